#pragma once

#include "audio/devices/audio_device_system.h"
#include "audio/devices/audio_input_device_switch_result.h"
#include "audio/recording/audio_recording_driver.h"
#include "audio/capture/realtime_audio_capture.h"
#include "audio/recording/serial_dispatch_queue.h"

#include <QUuid>

#include <memory>

namespace venkal {

class UserDefaults;

// Records the default input device into a new 16 kHz mono 16-bit WAV file in the temporary
// directory, through the real-time capture (with or without a PCM sink). When the caller
// names a device it becomes the system default input for the length of the recording; a
// record in user defaults lets the next launch put the user's default back after a crash.
// At most one driver records in the process at any time. Every member runs on the lifecycle
// queue given at construction.
class SystemAudioRecordingDriver final : public AudioRecordingDriver,
                                         public std::enable_shared_from_this<SystemAudioRecordingDriver> {
public:
    static inline const QString kPendingOverrideKey = QStringLiteral("venkal.audio-input.pending-default-override.v1");
    // How often a new default is read back before the switch counts as not confirmed.
    static constexpr int kConfirmationReads = 5;
    static constexpr int kConfirmationIntervalMs = 20;

    static std::shared_ptr<SystemAudioRecordingDriver> create(SerialDispatchQueue* queue,
        std::shared_ptr<AudioDeviceSystem> devices, std::shared_ptr<UserDefaults> defaults,
        QString temporaryDirectory = {}, QString bundleIdentifier = {});
    ~SystemAudioRecordingDriver() override;

    void setOnInterrupted(InterruptionHandler handler) override;
    std::optional<AudioInputDeviceInfo> lastRecordedInputDevice() const override { return m_lastRecordedInputDevice; }
    AudioInputDeviceRestoreResult lastInputDeviceRestoreResult() const override { return m_lastRestore; }
    AudioInputDeviceSwitchResult lastInputDeviceSwitchResult() const { return m_lastSwitch; }
    std::optional<QString> currentFileURL() const { return m_currentFileURL; }

    Result<AudioRecordingStartResult, AudioRecordingFailure> start(const std::optional<AudioInputDeviceInfo>& inputDevice,
        RealtimePCMSink realtimePCMSink, const std::function<bool()>& isCancelled) override;
    std::optional<QString> stop() override;
    std::optional<AudioMeterLevels> currentMeterLevels() override;

    // The launch repair of a default input device left switched by an earlier run.
    static AudioInputDeviceRestoreResult recoverDanglingInputDeviceOverride(UserDefaults& defaults,
        AudioDeviceSystem& devices);

private:
    struct ActiveOverride {
        AudioInputDeviceInfo originalDevice;
        AudioInputDeviceInfo forcedDevice;
    };

    SystemAudioRecordingDriver(SerialDispatchQueue* queue, std::shared_ptr<AudioDeviceSystem> devices,
        std::shared_ptr<UserDefaults> defaults, QString temporaryDirectory, QString bundleIdentifier);

    AudioInputDeviceSwitchResult beginOverride(const std::optional<AudioInputDeviceInfo>& device);
    AudioInputDeviceRestoreResult restoreOverride();
    void unexpectedStop();
    void releaseActiveSlot();

    SerialDispatchQueue* m_queue;
    std::shared_ptr<AudioDeviceSystem> m_devices;
    std::shared_ptr<UserDefaults> m_defaults;
    QString m_temporaryDirectory;
    QString m_bundleIdentifier;

    std::shared_ptr<RealtimeAudioCapture> m_capture;
    std::optional<QUuid> m_captureID;
    bool m_hasHandledUnexpectedStop = false;
    std::optional<ActiveOverride> m_activeOverride;
    std::optional<QString> m_currentFileURL;
    std::optional<AudioInputDeviceInfo> m_lastRecordedInputDevice;
    AudioInputDeviceSwitchResult m_lastSwitch;
    AudioInputDeviceRestoreResult m_lastRestore;
    InterruptionHandler m_onInterrupted;
};

}  // namespace venkal
