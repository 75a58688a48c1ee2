#pragma once

#include "audio/recording/audio_cancellation_token.h"
#include "audio/devices/audio_input_device_info.h"
#include "audio/devices/audio_input_device_restore_result.h"
#include "audio/devices/audio_input_device_switch_result.h"
#include "audio/recording/audio_recording_driver.h"
#include "audio/recording/audio_recording_failure.h"
#include "audio/recording/audio_recording_start_result.h"
#include "audio/capture/realtime_pcm_sink.h"
#include "platform/system/tasks/result.h"

#include <QObject>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace venkal {

class AudioDeviceSystem;
class AudioRecordingLifecycleControl;
class SerialDispatchQueue;
class UserDefaults;

// The one object through which the application records the microphone. It lives on the GUI
// thread and runs every driver call on the process-wide lifecycle queue; it keeps the
// recording's lifecycle, decides for every ending who receives the file (the caller of
// stop(), nobody, or the interruption handler), and settles the races between stop, cancel,
// cancellation of the awaiting call and an interruption that the driver reports. A file that
// nobody receives is deleted.
class AudioRecorder : public QObject {
    Q_OBJECT
    Q_PROPERTY(LifecycleState lifecycleState READ lifecycleState NOTIFY lifecycleStateChanged)

public:
    enum class LifecycleState { idle, starting, recording, stopping, cancelling };
    Q_ENUM(LifecycleState)

    using MeterLevels = AudioMeterLevels;
    using StartResult = Result<AudioRecordingStartResult, AudioRecordingFailure>;

    explicit AudioRecorder(std::shared_ptr<AudioRecordingDriver> driver, QObject* parent = nullptr);
    ~AudioRecorder() override;

    // The system driver on the lifecycle queue, over the live device system.
    static std::shared_ptr<AudioRecordingDriver> makeSystemDriver(std::shared_ptr<UserDefaults> defaults,
        std::shared_ptr<AudioDeviceSystem> devices = nullptr);
    // "com.venkal.audio-lifecycle": shared by every recorder and by the system driver.
    static SerialDispatchQueue& lifecycleQueue();

    LifecycleState lifecycleState() const;
    static QString rawValue(LifecycleState state);

    // Records from the device (none: the system default) and, with a sink, streams the PCM
    // to it while recording. Fails with alreadyRecording, failedToStart, a cancellation, or
    // the driver's own error unchanged.
    QCoro::Task<StartResult> start(std::optional<AudioInputDeviceInfo> inputDevice = std::nullopt,
        RealtimePCMSink realtimePCMSink = {}, std::shared_ptr<AudioCancellationToken> cancellation = nullptr);
    // Ends the recording and answers the finished file, or none when there is none to hand over.
    QCoro::Task<std::optional<QString>> stop(std::shared_ptr<AudioCancellationToken> cancellation = nullptr);
    // Ends the current lifecycle and throws its file away; returns at once.
    void cancel();
    // The application quits: whatever recording is under way (starting, recording or being
    // stopped) ends now. Its file stays finished where it is when `keepsRecording` (the words
    // said until the quit, which the next start keeps for the person), else it is deleted. The
    // driver stops on its queue; the caller waits at most `bound` for it, so a stuck sound
    // server never holds the quit. Answers whether the work ended within the bound.
    bool endForTermination(std::chrono::milliseconds bound, bool keepsRecording = false);
    // The cached levels (none unless recording); starts a refresh when none is under way.
    std::optional<MeterLevels> currentMeterLevels();

    // The launch repair of a default input device left switched by an earlier run.
    static QCoro::Task<AudioInputDeviceRestoreResult> recoverDanglingInputDeviceOverride(
        std::shared_ptr<UserDefaults> defaults, std::shared_ptr<AudioDeviceSystem> devices = nullptr);

    std::optional<QString> currentFileURL() const { return m_currentFileURL; }
    std::optional<AudioInputDeviceInfo> lastRecordedInputDevice() const { return m_lastRecordedInputDevice; }
    AudioInputDeviceSwitchResult lastInputDeviceSwitchResult() const { return m_lastSwitch; }
    AudioInputDeviceRestoreResult lastInputDeviceRestoreResult() const { return m_lastRestore; }

    // Receives the file (or none) of a recording that ended without being asked; it then owns
    // the file. Without a handler such a file is deleted.
    // `errorNumber` is why it ended, as errno (ENOSPC: its disk is full); 0 when nothing said (the
    // input went away).
    void setOnInterrupted(std::function<void(std::optional<QString> fileURL, int errorNumber)> handler)
    {
        m_onInterrupted = std::move(handler);
    }

Q_SIGNALS:
    void lifecycleStateChanged(venkal::AudioRecorder::LifecycleState state);

private:
    enum class Phase { idle, starting, recording, stopping };
    enum class FinalizationOwner { stop, discard, interruption };
    struct StartValue {
        AudioRecordingStartResult result;
        std::optional<AudioInputDeviceInfo> device;
    };
    struct Finalization;
    struct Anchor {
        AudioRecorder* recorder;
    };

    void interrupted(const QUuid& id, int errorNumber);
    std::shared_ptr<Finalization> beginFinalization(const QUuid& id,
        const std::shared_ptr<AudioRecordingLifecycleControl>& control, FinalizationOwner owner);
    void publishLifecycleState();
    void resetStartingPhase(const QUuid& id);
    // Runs the work on the GUI thread while this recorder still exists.
    static void onMainActor(std::weak_ptr<Anchor> anchor, std::function<void(AudioRecorder&)> work);

    std::shared_ptr<Anchor> m_anchor;
    std::optional<FinalizationOwner> m_finalizationOwner;
    std::shared_ptr<Finalization> m_finalization;
    std::shared_ptr<AudioRecordingDriver> m_driver;
    Phase m_phase = Phase::idle;
    std::optional<QUuid> m_lifecycleID;
    std::shared_ptr<AudioRecordingLifecycleControl> m_lifecycleControl;
    std::optional<MeterLevels> m_meters;
    bool m_meterReadPending = false;
    std::optional<QString> m_currentFileURL;
    // The file of the recording under way, kept until its lifecycle ends (unlike
    // `m_currentFileURL`, also while it is being stopped).
    std::optional<QString> m_lifecycleFileURL;
    std::optional<AudioInputDeviceInfo> m_lastRecordedInputDevice;
    AudioInputDeviceSwitchResult m_lastSwitch;
    AudioInputDeviceRestoreResult m_lastRestore;
    std::function<void(std::optional<QString>, int)> m_onInterrupted;
    // Why the recording being finalized for the handler ended, until the handler has it.
    int m_interruptionErrorNumber = 0;
    LifecycleState m_lastPublishedLifecycleState = LifecycleState::idle;
};

}  // namespace venkal
