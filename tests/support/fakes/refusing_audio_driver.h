#pragma once

#include "audio/recording/audio_recording_driver.h"

#include <QString>

namespace venkal::testing {

// A microphone that never records: every start fails at once. For programs that measure or
// test what happens around a recording (the Smart Actions panels) and must never open a device.
class RefusingAudioDriver final : public AudioRecordingDriver {
public:
    void setOnInterrupted(InterruptionHandler) override { }
    std::optional<AudioInputDeviceInfo> lastRecordedInputDevice() const override { return std::nullopt; }
    AudioInputDeviceRestoreResult lastInputDeviceRestoreResult() const override { return {}; }
    Result<AudioRecordingStartResult, AudioRecordingFailure> start(
        const std::optional<AudioInputDeviceInfo>&, RealtimePCMSink, const std::function<bool()>&) override
    {
        return Unexpected { AudioRecordingFailure::platform(QStringLiteral("no microphone in this program")) };
    }
    std::optional<QString> stop() override { return std::nullopt; }
    std::optional<AudioMeterLevels> currentMeterLevels() override { return std::nullopt; }
};

} // namespace venkal::testing
