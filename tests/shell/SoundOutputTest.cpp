// SoundOutputTest.cpp - the program's player against a real sound server: every game sound reaches
// the output whole, and the stream is closed again once the program falls silent. The test command
// starts a private PulseAudio server with a null sink and sets PULSE_SERVER; without one the tests
// say so and skip.
#include "Sounds.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace velmora::test {
namespace {

constexpr int kRate = 44100;
const char* const kMonitor = "velmora_null.monitor";

// Runs a PulseAudio tool against the test server; its output, or a null string when it failed.
QString Pactl(const QStringList& args) {
    QProcess p;
    p.start("pactl", args);
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return {};
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// Why the sound server of the tests cannot be used, or empty when it can.
QString ServerMissing() {
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        return "PULSE_SERVER is not set: no test sound server (test.sh starts one with a null sink)";
    if (QStandardPaths::findExecutable("parec").isEmpty() || QStandardPaths::findExecutable("pactl").isEmpty())
        return "parec/pactl (pulseaudio-utils) are not installed";
    const QString sinks = Pactl({"list", "short", "sinks"});
    if (sinks.isNull()) return "the test sound server at " + qEnvironmentVariable("PULSE_SERVER") + " does not answer";
    if (!sinks.contains("velmora_null")) return "the test sound server has no sink velmora_null";
    return {};
}

// What the null sink plays, recorded from its monitor as 16-bit mono samples.
class Recorder {
public:
    bool Start() {
        m_parec.start("parec", {"-d", kMonitor, "--format=s16le", "--rate=" + QString::number(kRate), "--channels=1",
                                "--raw", "--latency-msec=10"});
        if (!m_parec.waitForStarted(10000)) return false;
        // Recording has begun once the first samples arrive.
        return QTest::qWaitFor([&] { return m_parec.bytesAvailable() > 0; }, 10000);
    }
    std::vector<qint16> Stop() {
        m_parec.terminate();
        m_parec.waitForFinished(10000);
        const QByteArray raw = m_parec.readAllStandardOutput();
        const auto* s = reinterpret_cast<const qint16*>(raw.constData());
        return std::vector<qint16>(s, s + raw.size() / 2);
    }

private:
    QProcess m_parec;
};

double Energy(const qint16* s, size_t n) {
    double e = 0;
    for (size_t i = 0; i < n; ++i) e += double(s[i]) * s[i];
    return e;
}

// First and one past the last sample louder than threshold; {0, 0} when none is.
std::pair<size_t, size_t> Audible(const qint16* s, size_t n, int threshold) {
    size_t first = n, last = 0;
    for (size_t i = 0; i < n; ++i)
        if (std::abs(int(s[i])) > threshold) {
            first = std::min(first, i);
            last = i + 1;
        }
    return first < last ? std::make_pair(first, last) : std::make_pair(size_t(0), size_t(0));
}

TEST(SoundOutputTest, EverySoundReachesTheOutputWholeAndTheStreamClosesWhenSilent) {
    const QString missing = ServerMissing();
    if (!missing.isEmpty()) GTEST_SKIP() << missing.toStdString();

    auto player = MakeAudioPlayer();
    // Short sounds first: the stream opens for the first one, which must not lose its beginning.
    for (const char* name : {"Click.wav", "PjdSom1.wav", "Captura.wav", "Cheque.wav", "mate.wav", "Empate.wav",
                             "Bell.wav", "alarme.wav"}) {
        SCOPED_TRACE(name);
        const QByteArray wav = WavSamplesMono16(ProgramFolder() + name, kRate);
        ASSERT_FALSE(wav.isEmpty());
        const auto* expected = reinterpret_cast<const qint16*>(wav.constData());
        const size_t expectedCount = size_t(wav.size() / 2);

        Recorder recorder;
        ASSERT_TRUE(recorder.Start()) << "parec could not record " << kMonitor;
        player->Play(ProgramFolder() + name, SoundManner::Sync);
        QTest::qWait(400);  // the tail still in the server's buffers
        const std::vector<qint16> got = recorder.Stop();

        // The same energy arrives (a lost slice of the sound would lower it, a doubled one raise it)
        // and the audible part is no shorter than the file's (within 5 ms): nothing is cut at either
        // end. (On a loaded machine the server may insert a gap, which loses no sample.)
        const double want = Energy(expected, expectedCount);
        ASSERT_GT(want, 0.0);
        EXPECT_NEAR(Energy(got.data(), got.size()) / want, 1.0, 0.03);
        int peak = 0;
        for (size_t i = 0; i < expectedCount; ++i) peak = std::max(peak, std::abs(int(expected[i])));
        const auto [wantFirst, wantLast] = Audible(expected, expectedCount, peak / 50);
        const auto [gotFirst, gotLast] = Audible(got.data(), got.size(), peak / 50);
        ASSERT_LT(gotFirst, gotLast) << "nothing audible reached the sink";
        EXPECT_GE(double(gotLast - gotFirst), double(wantLast - wantFirst) - kRate * 0.005);
    }

    // Once silent for a few seconds, the program holds no stream open on the server.
    const bool closed = QTest::qWaitFor(
        [] {
            return Pactl({"list", "short", "sink-inputs"}).trimmed().isEmpty();
        },
        30000);
    EXPECT_TRUE(closed) << "the player's stream stays open: " << Pactl({"list", "short", "sink-inputs"}).toStdString();

    // And it opens again for the next sound.
    Recorder recorder;
    ASSERT_TRUE(recorder.Start());
    player->Play(ProgramFolder() + "Click.wav", SoundManner::Sync);
    QTest::qWait(400);
    const std::vector<qint16> got = recorder.Stop();
    const QByteArray click = WavSamplesMono16(ProgramFolder() + "Click.wav", kRate);
    EXPECT_NEAR(Energy(got.data(), got.size()) /
                    Energy(reinterpret_cast<const qint16*>(click.constData()), size_t(click.size() / 2)),
                1.0, 0.03);
}

}  // namespace
}  // namespace velmora::test
