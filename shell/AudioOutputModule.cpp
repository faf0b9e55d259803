// AudioOutputModule.cpp - the audio stream on Qt Multimedia, built as a module of its own that the
// sound player loads when the first sound is due.
#include "AudioOutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace velmora {
namespace {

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
class AudioStream final : public AudioOutput {
public:
    explicit AudioStream(const QAudioDevice& device) : m_device(device) {}

    bool Play(const QByteArray& mono16) override {
        const bool opening = !m_sink;
        if (opening && !Open()) return false;
        m_current = Convert(mono16);
        if (opening) m_current.prepend(QByteArray(m_format.bytesForDuration(kPrimeMs * 1000), '\0'));
        m_pos = 0;
        m_silentBytes = 0;
        return true;
    }

    void Release() override {
        Close();
        m_feed.reset();
    }

private:
    bool Open() {
        QAudioFormat format;
        format.setSampleRate(kAudioRate);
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

    // Closes the stream; the feeding timer stops (it may be the caller, so it is kept).
    void Close() {
        if (m_feed) m_feed->stop();
        if (m_sink) m_sink->stop();
        m_sink.reset();
        m_io = nullptr;
        m_current.clear();
        m_pos = 0;
    }

    // Mono 16-bit samples at kAudioRate into the stream's own rate and channel count.
    QByteArray Convert(const QByteArray& mono16) const {
        const int rate = m_format.sampleRate();
        const int channels = std::max(1, m_format.channelCount());
        if (rate == kAudioRate && channels == 1) return mono16;
        const auto* in = reinterpret_cast<const qint16*>(mono16.constData());
        const qsizetype inCount = mono16.size() / 2;
        const qsizetype outCount = inCount * rate / kAudioRate;
        QByteArray out(outCount * channels * 2, Qt::Uninitialized);
        auto* o = reinterpret_cast<qint16*>(out.data());
        for (qsizetype i = 0; i < outCount; ++i) {
            const qint16 v = in[std::min(inCount - 1, i * kAudioRate / rate)];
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

}  // namespace
}  // namespace velmora

extern "C" Q_DECL_EXPORT velmora::AudioOutput* VelmoraMakeAudioOutput() {
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) return nullptr;
    return new velmora::AudioStream(device);
}
