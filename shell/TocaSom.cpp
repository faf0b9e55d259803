// TocaSom.cpp - the game's sounds: the QSoundEffect player, WAV lengths and TocaSom.
#include "TocaSom.h"

#include <QApplication>
#include <QAudioDevice>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <map>

namespace velmora {

namespace {

// Extra time a synchronous sound may take beyond its length (start-up of the audio output).
constexpr int kSyncMarginMs = 120;

// Reads four bytes as an unsigned little-endian number, the byte order of RIFF headers: bytes 01
// 02 00 00 give 513. Going through unsigned char keeps bytes above 0x7f from being sign-extended.
quint32 LittleEndian32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint32(u[0]) | (quint32(u[1]) << 8) | (quint32(u[2]) << 16) | (quint32(u[3]) << 24);
}

// Keeps one QSoundEffect per full path, made on its first play and reused afterwards, so a sound
// played again is not loaded again.
class EffectPlayer final : public SoundPlayer {
public:
    void Play(const QString& path, SoundManner manner) override {
        const bool silentWhenMissing = manner == SoundManner::SyncSilentWhenMissing;
        // A path that is not a regular file is turned away before any effect is made, so nothing
        // is cached for it.
        if (!QFileInfo(path).isFile()) {
            if (!silentWhenMissing) QApplication::beep();
            return;
        }
        // Without an audio output nothing can be heard, and nothing is worth waiting for.
        if (QMediaDevices::defaultAudioOutput().isNull()) return;

        // Stopping the effect started last is what lets a new sound cut the one playing.
        if (m_current) m_current->stop();
        QSoundEffect* effect = Effect(path);
        // Refuses an effect whose load has already failed. A load that fails later is reported by
        // the statusChanged handler made in Effect.
        if (effect->status() == QSoundEffect::Error) {
            if (!silentWhenMissing) QApplication::beep();
            return;
        }
        // Kept per effect because that handler may fire after Play has returned, and it must know
        // whether this play asked for silence.
        m_silent[effect] = silentWhenMissing;
        m_current = effect;
        effect->play();
        // Async returns with the sound still running; its end is not followed.
        if (manner == SoundManner::Async) return;

        // Wait while events run until the sound ends, fails, or has had all the time it lasts.
        const int length = WavDurationMs(path);
        QEventLoop loop;
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        // Without this flag, an effect still loading would report that it is not playing and end
        // the wait before the sound had begun.
        bool started = effect->isPlaying();
        auto check = [&] {
            if (effect->isPlaying()) started = true;
            // Ends the wait on a load error, or once the sound has started and then stopped.
            if (effect->status() == QSoundEffect::Error || (started && !effect->isPlaying())) loop.quit();
        };
        const auto c1 = QObject::connect(effect, &QSoundEffect::playingChanged, &loop, check);
        const auto c2 = QObject::connect(effect, &QSoundEffect::statusChanged, &loop, check);
        // Waits for the length plus the margin. A 2000 ms file waits at most 2120 ms; an
        // unreadable length (-1) counts as 0, so the wait lasts 120 ms.
        deadline.start(std::max(length, 0) + kSyncMarginMs);
        // Checked once at once, because the effect may have started or failed before the
        // connections existed, and then no signal would come.
        check();
        if (deadline.isActive()) loop.exec();
        // The connections go because the cached effect outlives this call, while loop and check
        // refer to its locals.
        QObject::disconnect(c1);
        QObject::disconnect(c2);
    }

private:
    // m_effects[path] inserts an empty pointer on a path's first use; it is filled here and then
    // returned on every later call.
    QSoundEffect* Effect(const QString& path) {
        auto& slot = m_effects[path];
        if (!slot) {
            slot = std::make_unique<QSoundEffect>();
            QSoundEffect* effect = slot.get();
            // The effect itself is the context object, so the connection ends with the effect.
            QObject::connect(effect, &QSoundEffect::statusChanged, effect, [this, effect] {
                if (effect->status() == QSoundEffect::Error && !m_silent[effect]) QApplication::beep();
            });
            // The source is set after the connection, so a load error reported during or after
            // loading reaches the handler.
            effect->setSource(QUrl::fromLocalFile(path));
        }
        return slot.get();
    }

    std::map<QString, std::unique_ptr<QSoundEffect>> m_effects;
    // Keyed by effect pointer; the entries stay valid while m_effects owns those effects.
    std::map<QSoundEffect*, bool> m_silent;
    // Does not own the effect; it points to the last effect started, which the next Play stops.
    QSoundEffect* m_current = nullptr;
};

// The player given to SetSoundPlayer, not owned here; null means the program's own player.
SoundPlayer* g_player = nullptr;

SoundPlayer* g_ownPlayer = nullptr;

// The program's own player lives until the application object goes away (its sound
// effects must not outlive it).
SoundPlayer& OwnPlayer() {
    if (!g_ownPlayer) {
        // release hands ownership to the raw pointer, which the post routine below frees.
        g_ownPlayer = MakeEffectPlayer().release();
        // qAddPostRoutine runs as the QCoreApplication is destroyed, so the effects go while the
        // application object still exists.
        qAddPostRoutine([] {
            delete g_ownPlayer;
            g_ownPlayer = nullptr;
        });
    }
    return *g_ownPlayer;
}

}  // namespace

// Always ends with the native separator, so a file name can be appended directly: "/usr/bin"
// becomes "/usr/bin/".
QString PastaPrograma() {
    QString dir = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    if (!dir.endsWith(QDir::separator())) dir += QDir::separator();
    return dir;
}

// Length = data bytes × 1000 / bytes per second from the "fmt " chunk: 88200 bytes at 44100 bytes
// per second give 2000 ms.
int WavDurationMs(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QByteArray head = file.read(12);
    // A RIFF file starts with "RIFF", a 4-byte size and "WAVE"; anything else gives -1.
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE") return -1;
    quint32 byteRate = 0;
    // Walk the chunks: "fmt " gives the bytes per second, "data" the length of the samples.
    while (true) {
        const qint64 start = file.pos();
        const QByteArray chunk = file.read(8);
        // Running out of chunks before "data" gives -1.
        if (chunk.size() < 8) return -1;
        const quint32 size = LittleEndian32(chunk.constData() + 4);
        const QByteArray id = chunk.left(4);
        if (id == "data") {
            // A "data" chunk that comes before any "fmt " chunk gives -1, which also keeps the
            // division from dividing by zero.
            if (byteRate == 0) return -1;
            // The stated size is cut to the bytes that are really left, so a cut-off file gives
            // the length of what is present: 100000 stated with 50000 left uses 50000.
            const qint64 bytes = std::min<qint64>(size, std::max<qint64>(file.size() - file.pos(), 0));
            return int(bytes * 1000 / byteRate);
        }
        if (id == "fmt ") {
            // The first 12 bytes of the fmt body are the format tag, channels, sample rate and
            // byte rate; the byte rate sits at offset 8.
            const QByteArray fmt = file.read(12);
            if (fmt.size() < 12) return -1;
            byteRate = LittleEndian32(fmt.constData() + 8);
        }
        // The next chunk starts after the 8-byte header, the body and one pad byte when the size
        // is odd: a 17-byte chunk at 36 is followed by one at 62.
        if (!file.seek(start + 8 + qint64(size) + (size & 1))) return -1;
    }
}

std::unique_ptr<SoundPlayer> MakeEffectPlayer() { return std::make_unique<EffectPlayer>(); }

// The program's own player is made on the first call that finds no player set.
SoundPlayer& CurrentSoundPlayer() { return g_player ? *g_player : OwnPlayer(); }

void SetSoundPlayer(SoundPlayer* player) { g_player = player; }

// With sound off nothing happens at all, not even the beep for a missing file.
void TocaSom(bool soundOn, const QString& file, SoundManner manner) {
    if (!soundOn) return;
    CurrentSoundPlayer().Play(PastaPrograma() + file, manner);
}

}  // namespace velmora
