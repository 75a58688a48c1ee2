#pragma once

#include "audio/capture/audio_input_engine.h"

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

struct pa_stream;

namespace venkal {

class PulseConnection;

// Records the server's default source as it was when the engine was made, as 32-bit float
// samples at the source's own rate and channel count. The server's main-loop thread is the
// audio thread: the tap runs there. A change of the default source, the source going away
// or the server failing are reported as a configuration change.
class PulseAudioInputEngine final : public AudioInputEngine {
public:
    PulseAudioInputEngine();
    ~PulseAudioInputEngine() override;

    AudioStreamFormat tapFormat() const override { return m_tapFormat; }
    AudioStreamFormat hardwareFormat() const override { return m_hardwareFormat; }
    void installTap(int bufferFrames, std::function<void(const AudioTapBuffer&)> tap) override;
    void removeTap() override;
    void setConfigurationChangeHandler(std::function<void()> handler) override;
    Result<Done, AudioRecordingFailure> start() override;
    void stop() override;

    // The source the engine records.
    const QString& sourceName() const { return m_sourceName; }

private:
    static void streamRead(pa_stream* stream, size_t bytes, void* userdata);
    static void streamStateChanged(pa_stream* stream, void* userdata);
    void deliver(const float* samples, size_t frames);
    void reportConfigurationChange();

    std::unique_ptr<PulseConnection> m_connection;
    // Why the sound server's client library could not be loaded; empty when it was.
    QString m_libraryError;
    QString m_sourceName;
    AudioStreamFormat m_tapFormat;
    AudioStreamFormat m_hardwareFormat;
    pa_stream* m_stream = nullptr;
    bool m_started = false;
    int m_bufferFrames = 1024;
    // Tap and handler are set on the lifecycle queue and read on the audio thread, always
    // under the main loop's lock.
    std::function<void(const AudioTapBuffer&)> m_tap;
    // Collects the server's fragments into whole tap buffers; sized once when the tap is
    // installed so that the audio thread never allocates.
    std::vector<float> m_staging;
    size_t m_stagedFrames = 0;
    std::function<void()> m_configurationChanged;
    std::atomic<bool> m_changeReported { false };
};

}  // namespace venkal
