// AudioOutput.h - the audio stream the sound player writes into, kept in a module of its own.
// The module (and the sound libraries behind it) is loaded when the first sound is due, so a
// program that has not made a sound yet neither pays for loading them nor holds them in memory.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace velmora {

// Every sound reaches the output as 16-bit samples at this rate, one channel.
inline constexpr int kAudioRate = 44100;

// One audio stream to the system's default output. Made on the user-interface thread; Play and
// Release then run on the sound player's own thread.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // The new sound (16-bit mono samples at kAudioRate) replaces the one playing. Opens the stream
    // when it is closed; false when it cannot be opened.
    virtual bool Play(const QByteArray& mono16) = 0;
    // Closes the stream and lets go of everything made on the player's thread.
    virtual void Release() = 0;
};

// The module's one entry point: the output for the default device, or null when there is none.
using MakeAudioOutputFunction = AudioOutput* (*)();
inline constexpr char kMakeAudioOutputSymbol[] = "VelmoraMakeAudioOutput";

// Loads the module from the program's folder and makes the output for the default device; null
// when the module cannot be loaded (then *problem says why) or there is no audio output.
std::unique_ptr<AudioOutput> LoadAudioOutput(QString* problem = nullptr);

}  // namespace velmora
