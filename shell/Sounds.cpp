// Sounds.cpp - the game's sounds: the audio-stream player, WAV lengths and PlaySound.
#include "Sounds.h"

#include <QApplication>
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>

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

// The game's sounds, decoded when the player is made so that the first of each plays at once.
const char* const kGameSounds[] = {"Click.wav", "PjdSom1.wav", "Captura.wav", "Cheque.wav",
                                   "mate.wav",  "Empate.wav",  "Bell.wav",    "alarme.wav"};

// Every sound is played as 16-bit samples at this rate, one channel, unless the device wants otherwise.
constexpr int kRate = 44100;
// The output is fed in slices of this length; the device buffer holds a few of them.
constexpr int kSliceMs = 10;
constexpr int kBufferMs = 80;

// Silence written ahead of a sound when the stream has just been opened, so that a sound server
// that starts a new stream late does not cut the sound's beginning.
constexpr int kPrimeMs = 30;
// The stream is closed after this long without a sound, so that an idle program holds no audio
// stream open and wakes for nothing.
constexpr int kCloseAfterMs = 3000;

// The audio stream, on a thread of its own so that a busy user-interface thread never starves it.
// It is opened when a sound is due and plays silence between sounds until it has been silent for
// kCloseAfterMs; then it is closed until the next sound.
class AudioStream {
public:
    explicit AudioStream(const QAudioDevice& device) : m_device(device) {}

    // Runs on the stream's thread.
    bool Open() {
        QAudioFormat format;
        format.setSampleRate(kRate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        if (!m_device.isFormatSupported(format)) {
            format = m_device.preferredFormat();
            format.setSampleFormat(QAudioFormat::Int16);
        }
        m_format = format;
        m_sink = std::make_unique<QAudioSink>(m_device, format);
        m_sink->setBufferSize(format.bytesForDuration(kBufferMs * 1000));
        m_io = m_sink->start();
        if (!m_io || m_sink->error() != QAudio::NoError) {
            Close();
            return false;
        }
        if (!m_feed) {
            m_feed = std::make_unique<QTimer>();
            m_feed->setTimerType(Qt::PreciseTimer);
            QObject::connect(m_feed.get(), &QTimer::timeout, [this] { Feed(); });
        }
        m_feed->start(kSliceMs / 2);
        return true;
    }

    // Runs on the stream's thread: the new sound replaces the one playing. Opens the stream when it
    // is closed; false when it cannot be opened.
    bool Play(const QByteArray& mono16) {
        const bool opening = !m_sink;
        if (opening && !Open()) return false;
        m_current = Convert(mono16);
        if (opening) m_current.prepend(QByteArray(m_format.bytesForDuration(kPrimeMs * 1000), '\0'));
        m_pos = 0;
        m_silentBytes = 0;
        return true;
    }

    // Runs on the stream's thread before it ends.
    void Release() {
        Close();
        m_feed.reset();
    }

    // Closes the stream; the feeding timer stops (it may be the caller, so it is kept).
    void Close() {
        if (m_feed) m_feed->stop();
        if (m_sink) m_sink->stop();
        m_sink.reset();
        m_io = nullptr;
        m_current.clear();
        m_pos = 0;
    }

private:
    // Mono 16-bit samples at kRate into the stream's own rate and channel count.
    QByteArray Convert(const QByteArray& mono16) const {
        const int rate = m_format.sampleRate();
        const int channels = std::max(1, m_format.channelCount());
        if (rate == kRate && channels == 1) return mono16;
        const auto* in = reinterpret_cast<const qint16*>(mono16.constData());
        const qsizetype inCount = mono16.size() / 2;
        const qsizetype outCount = inCount * rate / kRate;
        QByteArray out(outCount * channels * 2, Qt::Uninitialized);
        auto* o = reinterpret_cast<qint16*>(out.data());
        for (qsizetype i = 0; i < outCount; ++i) {
            const qint16 v = in[std::min(inCount - 1, i * kRate / rate)];
            for (int c = 0; c < channels; ++c) *o++ = v;
        }
        return out;
    }

    void Feed() {
        if (!m_sink || !m_io) return;
        const qsizetype slice = m_format.bytesForDuration(kSliceMs * 1000);
        qsizetype free = m_sink->bytesFree();
        while (free >= slice) {
            QByteArray chunk(slice, '\0');
            if (m_pos < m_current.size()) {
                const qsizetype n = std::min(slice, m_current.size() - m_pos);
                std::memcpy(chunk.data(), m_current.constData() + m_pos, size_t(n));
                m_pos += n;
            } else {
                m_silentBytes += slice;
            }
            m_io->write(chunk);
            free -= slice;
        }
        if (m_silentBytes >= m_format.bytesForDuration(kCloseAfterMs * 1000)) Close();
    }

    QAudioDevice m_device;
    QAudioFormat m_format;
    std::unique_ptr<QAudioSink> m_sink;
    QIODevice* m_io = nullptr;
    std::unique_ptr<QTimer> m_feed;
    QByteArray m_current;
    qsizetype m_pos = 0;
    qsizetype m_silentBytes = 0;  // silence written since the last sound ended
};

class StreamPlayer final : public SoundPlayer {
public:
    StreamPlayer() {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) return;
        m_stream = std::make_unique<AudioStream>(device);
        m_usable = true;
        for (const char* name : kGameSounds) Samples(ProgramFolder() + name);  // decode once, up front
    }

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
        const QByteArray* samples = Samples(path);
        if (!samples) {
            if (!silentWhenMissing) QApplication::beep();
            return;
        }
        if (!m_usable) return;  // no audio output: nothing to hear, nothing to wait for
        StartThread();
        auto play = [this, stream = m_stream.get(), data = *samples] {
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
        const int length = int(samples->size() / 2 * 1000 / kRate);
        QEventLoop loop;
        QTimer::singleShot(std::max(length, 1), Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }

private:
    // The stream's thread starts with the first sound; until then nothing of the player runs.
    void StartThread() {
        if (m_thread.isRunning()) return;
        m_thread.setObjectName("velmora-audio");
        m_thread.start();
        m_context = std::make_unique<QObject>();
        m_context->moveToThread(&m_thread);
    }

    // The decoded samples of a WAV file (16-bit mono at kRate), or null when it cannot be played.
    const QByteArray* Samples(const QString& path) {
        auto it = m_cache.find(path);
        if (it == m_cache.end()) it = m_cache.emplace(path, DecodeWav(path, kRate)).first;
        return it->second.isEmpty() ? nullptr : &it->second;
    }

    QThread m_thread;
    std::unique_ptr<QObject> m_context;  // lives on the audio thread; queued calls run there
    std::unique_ptr<AudioStream> m_stream;
    std::atomic<bool> m_usable{false};  // an audio output exists and its stream could be opened
    std::map<QString, QByteArray> m_cache;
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
    QString dir = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    if (!dir.endsWith(QDir::separator())) dir += QDir::separator();
    return dir;
}

int WavDurationMs(const QString& path) {
    const WavInfo info = ReadWavInfo(path);
    if (!info.valid || info.byteRate == 0) return -1;
    return int(info.dataSize * 1000 / info.byteRate);
}

QByteArray WavSamplesMono16(const QString& path, int rate) { return DecodeWav(path, rate); }

std::unique_ptr<SoundPlayer> MakeAudioPlayer() { return std::make_unique<StreamPlayer>(); }

SoundPlayer& CurrentSoundPlayer() { return g_player ? *g_player : OwnPlayer(); }

void SetSoundPlayer(SoundPlayer* player) { g_player = player; }

void PlaySound(bool soundOn, const QString& file, SoundManner manner) {
    if (!soundOn) return;
    CurrentSoundPlayer().Play(ProgramFolder() + file, manner);
}

}  // namespace velmora
