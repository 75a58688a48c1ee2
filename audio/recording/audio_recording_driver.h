#pragma once

#include "audio/devices/audio_input_device_info.h"
#include "audio/devices/audio_input_device_restore_result.h"
#include "audio/recording/audio_recording_failure.h"
#include "audio/recording/audio_recording_start_result.h"
#include "audio/capture/realtime_pcm_sink.h"
#include "platform/system/tasks/result.h"

#include <functional>
#include <optional>

namespace venkal {

// Levels of the running recording, each in 0...1.
struct AudioMeterLevels {
    double normalizedPeak = 0;
    double normalizedAverage = 0;

    bool operator==(const AudioMeterLevels&) const = default;
};

// What the recorder facade drives. Every member is called on the recorder's lifecycle queue.
class AudioRecordingDriver {
public:
    // `errorNumber` is why the recording ended, as errno (ENOSPC: the disk it was written to is
    // full); 0 when nothing said (the input went away).
    using InterruptionHandler = std::function<void(std::optional<QString> fileURL, int errorNumber)>;

    virtual ~AudioRecordingDriver() = default;

    // Called at most once per recording, from any thread, when it ends without being asked,
    // with the partial file or none.
    virtual void setOnInterrupted(InterruptionHandler handler) = 0;
    virtual std::optional<AudioInputDeviceInfo> lastRecordedInputDevice() const = 0;
    virtual AudioInputDeviceRestoreResult lastInputDeviceRestoreResult() const = 0;
    // Leaves nothing running when it fails. `isCancelled` is valid only during the call.
    virtual Result<AudioRecordingStartResult, AudioRecordingFailure> start(
        const std::optional<AudioInputDeviceInfo>& inputDevice, RealtimePCMSink realtimePCMSink,
        const std::function<bool()>& isCancelled)
        = 0;
    // The finished file or none; safe when nothing records.
    virtual std::optional<QString> stop() = 0;
    virtual std::optional<AudioMeterLevels> currentMeterLevels() = 0;
};

}  // namespace venkal
