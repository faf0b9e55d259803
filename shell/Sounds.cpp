// Sounds.cpp - the game's sounds: the audio-stream player, WAV lengths and PlaySound.
#include "Sounds.h"

#include "AudioOutput.h"
#include "ProgramFiles.h"
#include "ProgramModule.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace velmora {

namespace {

quint32 LittleEndian32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint32(u[0]) | (quint32(u[1]) << 8) | (quint32(u[2]) << 16) | (quint32(u[3]) << 24);
}

quint16 LittleEndian16(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint16(u[0] | (u[1] << 8));
}

// What the header of a WAV file says, and where its samples are.
struct WavInfo {
    bool valid = false;
    int format = 0;  // 1 = integer PCM
    int channels = 0;
    int rate = 0;
    int bits = 0;
    quint32 byteRate = 0;
    qint64 dataPos = 0;
    qint64 dataSize = 0;  // cut to what the file really holds
};

WavInfo ReadWavInfo(const QString& path) {
    WavInfo info;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return info;
    const QByteArray head = file.read(12);
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE") return info;
    bool haveFormat = false;
    // Walk the chunks: "fmt " describes the samples, "data" holds them.
    while (true) {
        const qint64 start = file.pos();
        char chunk[8];
        if (file.read(chunk, sizeof chunk) != qint64(sizeof chunk)) return info;
        const quint32 size = LittleEndian32(chunk + 4);
        const QByteArray id(chunk, 4);
        if (id == "data") {
            if (!haveFormat) return info;
            info.dataPos = file.pos();
            info.dataSize = std::min<qint64>(size, std::max<qint64>(file.size() - file.pos(), 0));
            info.valid = true;
            return info;
        }
        if (id == "fmt ") {
            char fmt[16];
            if (file.read(fmt, sizeof fmt) != qint64(sizeof fmt)) return info;
            info.format = LittleEndian16(fmt);
            info.channels = LittleEndian16(fmt + 2);
            info.rate = int(LittleEndian32(fmt + 4));
            info.byteRate = LittleEndian32(fmt + 8);
            info.bits = LittleEndian16(fmt + 14);
            haveFormat = true;
        }
        if (!file.seek(start + 8 + qint64(size) + (size & 1))) return info;
    }
}

// The samples of an 8- or 16-bit PCM WAV file as 16-bit mono at rate; empty when it cannot be played.
QByteArray DecodeWav(const QString& path, int rate) {
    const WavInfo info = ReadWavInfo(path);
    if (!info.valid || info.format != 1 || (info.bits != 8 && info.bits != 16) || info.channels < 1 ||
        info.channels > 8 || info.rate < 1000 || info.rate > 384000)
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(info.dataPos)) return {};
    const QByteArray raw = file.read(info.dataSize);
    const int frameBytes = info.channels * info.bits / 8;
    const qsizetype frames = raw.size() / frameBytes;
    if (frames == 0) return {};
    auto sample = [&](qsizetype frame) {
        int sum = 0;
        const char* p = raw.constData() + frame * frameBytes;
        for (int c = 0; c < info.channels; ++c)
            sum += info.bits == 16 ? qint16(LittleEndian16(p + 2 * c))
                                   : (static_cast<int>(static_cast<quint8>(p[c])) - 128) * 256;
        return qint16(sum / info.channels);
    };
    const qsizetype outFrames = frames * rate / info.rate;
    QByteArray out(outFrames * 2, Qt::Uninitialized);
    auto* o = reinterpret_cast<qint16*>(out.data());
    for (qsizetype i = 0; i < outFrames; ++i) o[i] = sample(std::min(frames - 1, i * info.rate / rate));
    return out;
}

class StreamPlayer final : public SoundPlayer {
public:
    ~StreamPlayer() override {
        if (!m_thread.isRunning()) return;
        QMetaObject::invokeMethod(
            m_context.get(),
            [this] {
                m_stream->Release();
                m_context.reset();
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    void Play(const QString& path, SoundManner manner) override {
        const bool silentWhenMissing = manner == SoundManner::SyncSilentWhenMissing;
        // Decoded at each play (well under a millisecond for the game's sounds), so that no
        // sound's samples stay in memory between plays.
        const QByteArray samples = DecodeWav(path, kAudioRate);
        if (samples.isEmpty()) {
            if (!silentWhenMissing) QApplication::beep();
            return;
        }
        if (!OutputReady()) return;  // no audio output: nothing to hear, nothing to wait for
        StartThread();
        auto play = [this, stream = m_stream.get(), data = samples] {
            if (!stream->Play(data)) m_usable = false;
        };
        if (manner == SoundManner::Async) {
            QMetaObject::invokeMethod(m_context.get(), play, Qt::QueuedConnection);
            return;
        }
        // A sound the caller waits for: know first whether the stream could play it at all.
        QMetaObject::invokeMethod(m_context.get(), play, Qt::BlockingQueuedConnection);
        if (!m_usable) return;

        // Wait as long as the sound lasts, letting events run meanwhile.
        const int length = int(samples.size() / 2 * 1000 / kAudioRate);
        QEventLoop loop;
        QTimer::singleShot(std::max(length, 1), Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }

private:
    // The audio output is looked for when the first sound is due; false while there is none.
    bool OutputReady() {
        if (!m_outputSought) {
            m_outputSought = true;
            QString problem;
            m_stream = LoadAudioOutput(&problem);
            if (!problem.isEmpty()) qWarning("velmora: sem som: %s", qPrintable(problem));
            m_usable = m_stream != nullptr;
        }
        return m_usable;
    }

    // The stream's thread starts with the first sound; until then nothing of the player runs.
    void StartThread() {
        if (m_thread.isRunning()) return;
        m_thread.setObjectName("velmora-audio");
        m_thread.start();
        m_context = std::make_unique<QObject>();
        m_context->moveToThread(&m_thread);
    }

    QThread m_thread;
    std::unique_ptr<QObject> m_context;  // lives on the audio thread; queued calls run there
    std::unique_ptr<AudioOutput> m_stream;
    bool m_outputSought = false;        // the audio output has been looked for
    std::atomic<bool> m_usable{false};  // an audio output exists and its stream could be opened
};

SoundPlayer* g_player = nullptr;

SoundPlayer* g_ownPlayer = nullptr;

// The program's own player lives until the application object goes away (its audio
// stream and thread must not outlive it).
SoundPlayer& OwnPlayer() {
    if (!g_ownPlayer) {
        g_ownPlayer = MakeAudioPlayer().release();
        qAddPostRoutine([] {
            delete g_ownPlayer;
            g_ownPlayer = nullptr;
        });
    }
    return *g_ownPlayer;
}

}  // namespace

QString ProgramFolder() {
    QString dir = QDir::toNativeSeparators(ProgramDataFolder());
    if (!dir.endsWith(QDir::separator())) dir += QDir::separator();
    return dir;
}

int WavDurationMs(const QString& path) {
    const WavInfo info = ReadWavInfo(path);
    if (!info.valid || info.byteRate == 0) return -1;
    return int(info.dataSize * 1000 / info.byteRate);
}

QByteArray WavSamplesMono16(const QString& path, int rate) { return DecodeWav(path, rate); }

std::unique_ptr<AudioOutput> LoadAudioOutput(QString* problem) {
    auto make = reinterpret_cast<MakeAudioOutputFunction>(
        ProgramModuleEntry(QStringLiteral("velmora-audio"), kMakeAudioOutputSymbol, problem));
    return std::unique_ptr<AudioOutput>(make ? make() : nullptr);
}

std::unique_ptr<SoundPlayer> MakeAudioPlayer() { return std::make_unique<StreamPlayer>(); }

SoundPlayer& CurrentSoundPlayer() { return g_player ? *g_player : OwnPlayer(); }

void SetSoundPlayer(SoundPlayer* player) { g_player = player; }

void PlaySound(bool soundOn, const QString& file, SoundManner manner) {
    if (!soundOn) return;
    CurrentSoundPlayer().Play(ProgramFolder() + file, manner);
}

}  // namespace velmora
