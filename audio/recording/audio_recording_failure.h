#pragma once

#include "audio/recording/audio_recorder_error.h"
#include "audio/capture/realtime_audio_capture_error.h"

#include <QString>

#include <optional>

namespace venkal {

// Everything a recording start, a capture or a PCM sink can fail with: the recorder's own
// errors, the capture's errors, a cancellation, or a platform failure with its text and status.
class AudioRecordingFailure {
public:
    enum class Kind { cancelled, recorder, capture, platform, sink };

    static AudioRecordingFailure cancelled() { return AudioRecordingFailure(Kind::cancelled); }
    static AudioRecordingFailure recorder(AudioRecorderError error)
    {
        AudioRecordingFailure failure(Kind::recorder);
        failure.m_recorder = error;
        return failure;
    }
    static AudioRecordingFailure capture(RealtimeAudioCaptureError error)
    {
        AudioRecordingFailure failure(Kind::capture);
        failure.m_capture = error;
        return failure;
    }
    static AudioRecordingFailure platform(QString message, int code = 0)
    {
        AudioRecordingFailure failure(Kind::platform);
        failure.m_message = std::move(message);
        failure.m_code = code;
        return failure;
    }
    static AudioRecordingFailure sink(QString message)
    {
        AudioRecordingFailure failure(Kind::sink);
        failure.m_message = std::move(message);
        return failure;
    }

    Kind kind() const { return m_kind; }
    bool isCancellation() const { return m_kind == Kind::cancelled; }
    std::optional<AudioRecorderError> recorderError() const { return m_recorder; }
    std::optional<RealtimeAudioCaptureError> captureError() const { return m_capture; }
    const QString& message() const { return m_message; }
    int code() const { return m_code; }

    bool operator==(const AudioRecordingFailure&) const = default;

private:
    explicit AudioRecordingFailure(Kind kind) : m_kind(kind) {}

    Kind m_kind;
    std::optional<AudioRecorderError> m_recorder;
    std::optional<RealtimeAudioCaptureError> m_capture;
    QString m_message;
    int m_code = 0;
};

}  // namespace venkal
