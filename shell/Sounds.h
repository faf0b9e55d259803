// Sounds.h - the game's sounds: WAV files from the program's folder, played with or without waiting.
#pragma once

#include <QString>

#include <memory>

namespace velmora {

enum class SoundManner {
    Async,                 // start and go on; a new sound cuts the one playing
    Sync,                  // wait until the sound has ended
    SyncSilentWhenMissing  // wait, and stay silent when the file cannot be played
};

// Plays one file. The program's player uses Qt Multimedia; tests put in a recorder.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void Play(const QString& path, SoundManner manner) = 0;
};

// The program's folder of sounds and help pages, ending with the path separator: beside the
// program in a build, its installed data folder (share/velmora) otherwise.
QString ProgramFolder();

// Length in milliseconds of a PCM WAV file from its header; -1 when it cannot be read.
int WavDurationMs(const QString& path);

// The samples of an 8- or 16-bit PCM WAV file as 16-bit mono at rate; empty when it cannot be played.
QByteArray WavSamplesMono16(const QString& path, int rate);

// The player PlaySound uses; SetSoundPlayer(nullptr) brings back the program's own player.
// The caller keeps ownership of the player it sets.
SoundPlayer& CurrentSoundPlayer();
void SetSoundPlayer(SoundPlayer* player);

// Plays ProgramFolder() + file in the given manner when soundOn is set.
void PlaySound(bool soundOn, const QString& file, SoundManner manner);

// The program's player: one audio stream on a thread of its own, into which each sound is mixed as
// it is asked for (a new sound cuts the one playing). The stream is opened when a sound is due and
// closed after a few seconds of silence. A missing or unplayable file
// gives the system's default sound (except SyncSilentWhenMissing); a synchronous sound never
// waits longer than it lasts, and without an audio output nothing waits at all.
std::unique_ptr<SoundPlayer> MakeAudioPlayer();

}  // namespace velmora
