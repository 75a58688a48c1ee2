#include "audio/capture/pulse_audio_input_engine.h"

#include "audio/capture/pulse_connection.h"

#include <algorithm>

namespace venkal {

namespace {

struct SourceFormat {
    bool found = false;
    bool isMonitor = false;
    pa_sample_spec spec {};
    pa_channel_map map {};
};

}  // namespace

PulseAudioInputEngine::PulseAudioInputEngine()
{
    m_connection = PulseConnection::open("Venkal recording", "pulse-recording", 3000, &m_libraryError);
    if (!m_connection)
        return;
    const PulseClientLibrary& pa = m_connection->pa();
    PulseConnection::Lock lock(*m_connection);
    PulseConnection::ServerDefaults defaults;
    if (!m_connection->readServerDefaults(defaults) || defaults.defaultSourceName.isEmpty())
        return;
    SourceFormat format;
    auto callback = [](pa_context*, const pa_source_info* source, int eol, void* userdata) {
        if (eol || !source)
            return;
        auto* f = static_cast<SourceFormat*>(userdata);
        f->found = true;
        f->isMonitor = source->monitor_of_sink != PA_INVALID_INDEX;
        f->spec = source->sample_spec;
        f->map = source->channel_map;
    };
    const QByteArray name = defaults.defaultSourceName.toUtf8();
    if (!m_connection->run(pa.context_get_source_info_by_name(m_connection->context(), name.constData(), callback, &format))
        || !format.found || format.isMonitor)
        return;
    m_sourceName = defaults.defaultSourceName;
    m_hardwareFormat = { double(format.spec.rate), int(format.spec.channels), format.spec.format == PA_SAMPLE_FLOAT32NE };
    m_tapFormat = { double(format.spec.rate), int(format.spec.channels), true };
}

PulseAudioInputEngine::~PulseAudioInputEngine()
{
    stop();
}

void PulseAudioInputEngine::installTap(int bufferFrames, std::function<void(const AudioTapBuffer&)> tap)
{
    if (!m_connection) {
        m_tap = std::move(tap);
        return;
    }
    PulseConnection::Lock lock(*m_connection);
    m_bufferFrames = std::max(1, bufferFrames);
    m_tap = std::move(tap);
    m_staging.assign(size_t(m_bufferFrames) * size_t(std::max(1, m_tapFormat.channelCount)), 0.0f);
    m_stagedFrames = 0;
}

void PulseAudioInputEngine::removeTap()
{
    if (!m_connection) {
        m_tap = nullptr;
        return;
    }
    PulseConnection::Lock lock(*m_connection);
    m_tap = nullptr;
}

void PulseAudioInputEngine::setConfigurationChangeHandler(std::function<void()> handler)
{
    if (!m_connection) {
        m_configurationChanged = std::move(handler);
        return;
    }
    PulseConnection::Lock lock(*m_connection);
    m_configurationChanged = std::move(handler);
}

Result<Done, AudioRecordingFailure> PulseAudioInputEngine::start()
{
    if (!m_libraryError.isEmpty())
        return Unexpected { AudioRecordingFailure::platform(
            QStringLiteral("The sound server's client library is missing: %1").arg(m_libraryError)) };
    if (!m_connection || m_sourceName.isEmpty() || m_tapFormat.channelCount <= 0)
        return Unexpected { AudioRecordingFailure::recorder(AudioRecorderError::noInputDevice) };
    if (m_started)
        return Done {};
    PulseConnection::Lock lock(*m_connection);
    const PulseClientLibrary& pa = m_connection->pa();
    pa_sample_spec spec {};
    spec.format = PA_SAMPLE_FLOAT32NE;
    spec.rate = uint32_t(m_tapFormat.sampleRate);
    spec.channels = uint8_t(m_tapFormat.channelCount);
    pa_channel_map map;
    pa.channel_map_init_extend(&map, spec.channels, PA_CHANNEL_MAP_DEFAULT);
    m_stream = pa.stream_new(m_connection->context(), "Venkal recording", &spec, &map);
    if (!m_stream)
        return Unexpected { AudioRecordingFailure::platform(QStringLiteral("The recording stream could not be made."),
            pa.context_errno(m_connection->context())) };
    pa.stream_set_read_callback(m_stream, &PulseAudioInputEngine::streamRead, this);
    pa.stream_set_state_callback(m_stream, &PulseAudioInputEngine::streamStateChanged, this);

    // The stream is tied to the source it started on (no move): a default source switched
    // meanwhile leaves the take where it is; only that source going away ends it.

    pa_buffer_attr attributes;
    attributes.maxlength = uint32_t(-1);
    attributes.tlength = uint32_t(-1);
    attributes.prebuf = uint32_t(-1);
    attributes.minreq = uint32_t(-1);
    // Fragments of 10 ms: the server hands data over when a fragment is full, so small
    // fragments keep the tail that a stop cannot collect (and the detector's delay) short.
    attributes.fragsize = uint32_t(pa.usec_to_bytes(10 * PA_USEC_PER_MSEC, &spec));
    const QByteArray device = m_sourceName.toUtf8();
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    if (pa.stream_connect_record(m_stream, device.constData(), &attributes, flags) < 0) {
        const int error = pa.context_errno(m_connection->context());
        pa.stream_set_read_callback(m_stream, nullptr, nullptr);
        pa.stream_set_state_callback(m_stream, nullptr, nullptr);
        pa.stream_unref(m_stream);
        m_stream = nullptr;
        return Unexpected { AudioRecordingFailure::platform(QString::fromUtf8(pa.strerror(error)), error) };
    }
    const bool ready = m_connection->waitUntil([&] {
        const auto state = pa.stream_get_state(m_stream);
        return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
    });
    m_started = true;
    if (!ready || pa.stream_get_state(m_stream) != PA_STREAM_READY) {
        const int error = pa.context_errno(m_connection->context());
        return Unexpected { AudioRecordingFailure::platform(
            QStringLiteral("The recording stream did not start: %1").arg(QString::fromUtf8(pa.strerror(error))), error) };
    }
    return Done {};
}

void PulseAudioInputEngine::stop()
{
    if (!m_connection)
        return;
    PulseConnection::Lock lock(*m_connection);
    const PulseClientLibrary& pa = m_connection->pa();
    if (m_stream) {
        pa.stream_set_read_callback(m_stream, nullptr, nullptr);
        pa.stream_set_state_callback(m_stream, nullptr, nullptr);
        pa.stream_disconnect(m_stream);
        pa.stream_unref(m_stream);
        m_stream = nullptr;
    }
    m_started = false;
    // The last, partial buffer is the end of what the user said.
    if (m_tap && m_stagedFrames > 0)
        m_tap(AudioTapBuffer { m_staging.data(), int(m_stagedFrames), std::max(1, m_tapFormat.channelCount) });
    m_stagedFrames = 0;
}

void PulseAudioInputEngine::streamRead(pa_stream* stream, size_t, void* userdata)
{
    auto* self = static_cast<PulseAudioInputEngine*>(userdata);
    const PulseClientLibrary& pa = self->m_connection->pa();
    const size_t frameBytes = sizeof(float) * size_t(std::max(1, self->m_tapFormat.channelCount));
    while (pa.stream_readable_size(stream) > 0) {
        const void* data = nullptr;
        size_t bytes = 0;
        if (pa.stream_peek(stream, &data, &bytes) < 0)
            return;
        if (bytes == 0)
            return;
        if (data)
            self->deliver(static_cast<const float*>(data), bytes / frameBytes);
        pa.stream_drop(stream);
    }
}

void PulseAudioInputEngine::deliver(const float* samples, size_t frames)
{
    if (!m_tap || m_staging.empty())
        return;
    // The server hands over fragments of its own size, often a few hundred frames. The
    // capture's backlog is counted in buffers, so it gets whole buffers of the size it asked
    // for: with smaller ones the same backlog would cover only a fraction of the time.
    const size_t channels = size_t(std::max(1, m_tapFormat.channelCount));
    const size_t capacity = size_t(m_bufferFrames);
    size_t offset = 0;
    while (offset < frames) {
        const size_t count = std::min(frames - offset, capacity - m_stagedFrames);
        std::copy_n(samples + offset * channels, count * channels, m_staging.data() + m_stagedFrames * channels);
        m_stagedFrames += count;
        offset += count;
        if (m_stagedFrames == capacity) {
            m_tap(AudioTapBuffer { m_staging.data(), int(capacity), int(channels) });
            m_stagedFrames = 0;
        }
    }
}

void PulseAudioInputEngine::streamStateChanged(pa_stream* stream, void* userdata)
{
    auto* self = static_cast<PulseAudioInputEngine*>(userdata);
    const auto state = self->m_connection->pa().stream_get_state(stream);
    self->m_connection->signal();
    if (self->m_started && (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED))
        self->reportConfigurationChange();
}

void PulseAudioInputEngine::reportConfigurationChange()
{
    if (m_changeReported.exchange(true))
        return;
    if (m_configurationChanged)
        m_configurationChanged();
}

}  // namespace venkal
