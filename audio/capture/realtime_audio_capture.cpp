#include "audio/capture/realtime_audio_capture.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <vector>

namespace venkal {

RealtimeAudioCapture::RealtimeAudioCapture(std::unique_ptr<AudioInputEngine> engine, QString filePath,
    std::function<void()> onFailure)
    : m_engine(std::move(engine))
    , m_queue(QStringLiteral("com.venkal.realtime-pcm"))
    , m_filePath(std::move(filePath))
    , m_onFailure(std::move(onFailure))
{
}

RealtimeAudioCapture::~RealtimeAudioCapture()
{
    // A capture dropped without stop still must not leave the engine calling into it.
    m_engine->setConfigurationChangeHandler(nullptr);
    m_engine->stop();
    m_engine->removeTap();
    m_queue.sync([] {});
}

Result<Done, AudioRecordingFailure> RealtimeAudioCapture::validateInputHardware(
    double hardwareSampleRate, int hardwareChannelCount, double tapSampleRate)
{
    if (hardwareChannelCount == 0 || !std::isfinite(hardwareSampleRate) || !(hardwareSampleRate > 0))
        return Unexpected { AudioRecordingFailure::recorder(AudioRecorderError::noInputDevice) };
    if (hardwareSampleRate != tapSampleRate)
        return Unexpected { AudioRecordingFailure::capture(RealtimeAudioCaptureError::invalidFormat) };
    return Done {};
}

Result<std::shared_ptr<RealtimeAudioCapture>, AudioRecordingFailure> RealtimeAudioCapture::create(
    std::unique_ptr<AudioInputEngine> engine, const QString& filePath, RealtimePCMSink sink,
    std::function<void()> onFailure)
{
    if (!engine)
        return Unexpected { AudioRecordingFailure::recorder(AudioRecorderError::noInputDevice) };
    const AudioStreamFormat tap = engine->tapFormat();
    const AudioStreamFormat hardware = engine->hardwareFormat();
    auto valid = validateInputHardware(hardware.sampleRate, hardware.channelCount, tap.sampleRate);
    if (!valid)
        return Unexpected { valid.error() };
    if (!tap.isFloat32 || tap.channelCount < 1)
        return Unexpected { AudioRecordingFailure::capture(RealtimeAudioCaptureError::invalidFormat) };

    std::shared_ptr<RealtimeAudioCapture> capture(
        new RealtimeAudioCapture(std::move(engine), filePath, std::move(onFailure)));
    auto writer = RealtimePCMWriter::create(tap, filePath, std::move(sink));
    if (!writer)
        return Unexpected { writer.error() };
    capture->m_writer = std::move(writer).value();
    std::weak_ptr<RealtimeAudioCapture> weak = capture;
    capture->m_engine->installTap(kTapBufferFrames, [weak](const AudioTapBuffer& buffer) {
        if (auto self = weak.lock())
            self->receive(buffer);
    });
    return capture;
}

Result<Done, AudioRecordingFailure> RealtimeAudioCapture::start()
{
    {
        std::lock_guard guard(m_lock);
        m_accepting = true;
    }
    std::weak_ptr<RealtimeAudioCapture> weak = weak_from_this();
    m_engine->setConfigurationChangeHandler([weak] {
        if (auto self = weak.lock())
            self->fail();
    });
    m_observing = true;
    auto started = m_engine->start();
    if (!started) {
        stop();
        return started;
    }
    return Done {};
}

void RealtimeAudioCapture::receive(const AudioTapBuffer& buffer)
{
    std::unique_lock guard(m_lock);
    if (!m_accepting || m_failed)
        return;
    if (buffer.frameCount > kMaxTapBufferFrames || !m_slots.try_acquire()) {
        guard.unlock();
        fail();
        return;
    }
    if (!buffer.samples || buffer.channelCount < 1 || buffer.frameCount < 0) {
        m_slots.release();
        guard.unlock();
        fail();
        return;
    }
    const size_t count = size_t(buffer.frameCount) * size_t(buffer.channelCount);
    auto copy = std::make_shared<std::vector<float>>(buffer.samples, buffer.samples + count);
    double peak = 0;
    double squares = 0;
    for (float sample : *copy) {
        const double magnitude = std::fabs(double(sample));
        peak = std::max(peak, magnitude);
        squares += double(sample) * double(sample);
    }
    const double n = double(count) < 1 ? 1.0 : double(count);
    m_peak = std::min(peak, 1.0);
    m_average = std::min(std::sqrt(squares / n), 1.0);
    const int frames = buffer.frameCount;
    guard.unlock();

    m_queue.async([this, copy, frames] {
        // Buffers queued before the input ended are still what the person said: only a
        // broken file stops the writing.
        bool broken;
        {
            std::lock_guard lock(m_lock);
            broken = m_fileBroken;
        }
        if (!broken && m_writer) {
            if (auto appended = m_writer->append(copy->data(), frames); !appended) {
                {
                    std::lock_guard lock(m_lock);
                    if (!m_failed)
                        m_endingErrorNumber = appended.error().code();
                }
                fail(Ending::fileBroken);
            }
        }
        m_slots.release();
    });
}

void RealtimeAudioCapture::fail(Ending ending)
{
    {
        std::lock_guard guard(m_lock);
        if (ending == Ending::fileBroken)
            m_fileBroken = true;
        if (m_failed)
            return;
        m_accepting = false;
        m_failed = true;
    }
    if (m_onFailure)
        m_onFailure();
}

bool RealtimeAudioCapture::hasEnded() const
{
    std::lock_guard guard(m_lock);
    return m_failed;
}

int RealtimeAudioCapture::endingErrorNumber() const
{
    std::lock_guard guard(m_lock);
    return m_endingErrorNumber;
}

bool RealtimeAudioCapture::stop()
{
    if (m_observing) {
        m_engine->setConfigurationChangeHandler(nullptr);
        m_observing = false;
    }
    // The engine hands over its last partial buffer while it stops, so the capture keeps
    // accepting until the engine is down.
    m_engine->stop();
    {
        std::lock_guard guard(m_lock);
        m_accepting = false;
    }
    m_engine->removeTap();
    bool keptWhatWasWritten = false;
    m_queue.sync([this, &keptWhatWasWritten] {
        if (m_writer) {
            if (!m_writer->finish())
                fail(Ending::fileBroken);
            keptWhatWasWritten = m_writer->keptWhatWasWritten();
            m_writer.reset();
        }
    });
    bool broken;
    {
        std::lock_guard guard(m_lock);
        broken = m_fileBroken;
    }
    // A failed writing (the disk full, the converter, the sink) left a whole recording of what
    // came before it: that is what the person said until then, kept as the recording. Only a
    // file that could not be finished goes.
    if (broken && !keptWhatWasWritten) {
        QFile::remove(m_filePath);
        return false;
    }
    return true;
}

double RealtimeAudioCapture::peak() const
{
    std::lock_guard guard(m_lock);
    return m_peak;
}

double RealtimeAudioCapture::average() const
{
    std::lock_guard guard(m_lock);
    return m_average;
}

}  // namespace venkal
