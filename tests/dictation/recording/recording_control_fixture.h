#pragma once

// A hub with the recording control over a scripted recorder driver, a manual clock, a
// scripted microphone permission and a shortcut center without a desktop.

#include "app/hub/app_state.h"
#include "app/hub/hub_recording_state.h"
#include "app/shell/runtime_status_model.h"
#include "audio/recording/audio_recorder.h"
#include "audio/recording/audio_recording_driver.h"
#include "audio/recording/serial_dispatch_queue.h"
#include "audio/analysis/voice_activity_session.h"
#include "dictation/recording/recording_clock.h"
#include "dictation/recording/recording_control_service.h"
#include "dictation/recording/recording_writeback_target_host.h"
#include "insertion/hud/status_hud_controller.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/fake/scripted_permission_probe.h"
#include "platform/session/lifecycle_notices.h"
#include "tests/app/hub_test_environment.h"
#include "tests/support/fakes/fake_hotkey_center.h"
#include "tests/support/fakes/manual_recording_clock.h"
#include "tests/support/fakes/recording_analytics_service.h"
#include "tests/support/runner/test_wait.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace venkal::testing {

// Holds the lifecycle queue inside a driver call until the test opens it.
class RecordingQueueGate {
public:
    void pass()
    {
        std::unique_lock guard(m_lock);
        m_arrived = true;
        m_changed.wait_for(guard, testWaitDeadline(), [&] { return m_open; });
    }
    void open()
    {
        std::lock_guard guard(m_lock);
        m_open = true;
        m_changed.notify_all();
    }
    bool arrived()
    {
        std::lock_guard guard(m_lock);
        return m_arrived;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_open = false;
    bool m_arrived = false;
};

// A recorder driver whose recordings are small real files; it keeps the PCM sink so a test
// can feed the recording's audio.
class RecordingControlDriver final : public AudioRecordingDriver {
public:
    explicit RecordingControlDriver(QString directory) : m_directory(std::move(directory)) { }

    void setOnInterrupted(InterruptionHandler handler) override { m_onInterrupted = std::move(handler); }
    std::optional<AudioInputDeviceInfo> lastRecordedInputDevice() const override { return std::nullopt; }
    AudioInputDeviceRestoreResult lastInputDeviceRestoreResult() const override { return {}; }
    Result<AudioRecordingStartResult, AudioRecordingFailure> start(const std::optional<AudioInputDeviceInfo>& device,
        RealtimePCMSink sink, const std::function<bool()>&) override
    {
        if (startGate)
            startGate->pass();
        if (startFailure)
            return Unexpected { *startFailure };
        std::lock_guard guard(m_lock);
        const QString path = m_directory + QStringLiteral("/take-%1.wav").arg(++starts);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("RIFF");
        m_file = path;
        m_sink = std::move(sink);
        requestedDevice = device;
        return AudioRecordingStartResult { path, QDateTime::currentDateTimeUtc(), {} };
    }
    std::optional<QString> stop() override
    {
        std::lock_guard guard(m_lock);
        m_sink = {};
        return std::exchange(m_file, std::nullopt);
    }
    std::optional<AudioMeterLevels> currentMeterLevels() override { return AudioMeterLevels { 0.5, level }; }

    // The sound server ends the recording by itself (its device went away): the partial
    // file goes to the interruption handler, as the real driver hands it over; a recording
    // whose file broke hands over none.
    void interrupt(bool withFile = true)
    {
        std::optional<QString> file = stop();
        if (!withFile && file) {
            QFile::remove(*file);
            file.reset();
        }
        if (m_onInterrupted)
            m_onInterrupted(file, interruptionError);
    }

    // Feeds 10 ms frames of silence or of "speech" (any non-zero sample) to the recording.
    void feed(int frames, bool voiced)
    {
        RealtimePCMSink sink;
        {
            std::lock_guard guard(m_lock);
            sink = m_sink;
        }
        if (!sink)
            return;
        QByteArray pcm(frames * 160 * 2, '\0');
        if (voiced)
            pcm.fill('\x10');
        (void)sink(pcm);
    }
    std::optional<QString> currentFile()
    {
        std::lock_guard guard(m_lock);
        return m_file;
    }

    std::shared_ptr<RecordingQueueGate> startGate;
    std::optional<AudioRecordingFailure> startFailure;
    std::optional<AudioInputDeviceInfo> requestedDevice;
    std::atomic<int> starts { 0 };
    double level = 0.25;
    // Why interrupt() says the recording ended (errno; 0: the input went away).
    int interruptionError = 0;

private:
    QString m_directory;
    std::mutex m_lock;
    InterruptionHandler m_onInterrupted;
    std::optional<QString> m_file;
    RealtimePCMSink m_sink;
};

// Classifies a frame as speech when its first sample is not zero.
inline int32_t recordingControlFrameClassifier(Fvad*, const int16_t* frame, size_t)
{
    return frame[0] != 0 ? 1 : 0;
}

// The injector and capture coordinators as the recording start sees them: every call is
// logged; the focus capture and the source-context capture can be held by the test.
class FakeWritebackTargets final : public RecordingWritebackTargetHost {
public:
    std::shared_ptr<const InternalEditorContextSnapshot> captureInternalEditorContext() override
    {
        calls << QStringLiteral("captureInternalEditorContext");
        return nullptr;
    }
    std::optional<VoiceSourceApplicationIdentity> expressionPolishSourceApplication() override
    {
        calls << QStringLiteral("sourceApplication");
        return sourceApplication;
    }
    InputCounters readInputCounters() override { return counters; }
    void beginExpressionWriteback(const QUuid& requestID, const std::optional<InteractionAnchorSnapshot>&) override
    {
        calls << QStringLiteral("begin ") + requestID.toString();
    }
    QCoro::Task<bool> captureSystemPasteFocus(QUuid requestID) override
    {
        calls << QStringLiteral("captureFocus ") + requestID.toString();
        if (holdFocusCapture) {
            auto wakeup = std::make_shared<RecordingWakeup>();
            focusWakeup = wakeup;
            auto awaiter = wakeup->wait();
            co_await awaiter;
        }
        co_return true;
    }
    void applySystemPasteFocusGuard(const QUuid& requestID, bool) override
    {
        calls << QStringLiteral("applyFocus ") + requestID.toString();
    }
    void invalidateExpressionWritebackPrewarm(const QUuid& requestID, const QDateTime&) override
    {
        calls << QStringLiteral("invalidate ") + requestID.toString();
    }
    void finishExpressionWriteback(const QUuid& requestID) override
    {
        calls << QStringLiteral("finish ") + requestID.toString();
    }
    QCoro::Task<std::optional<VoiceSourceContextSnapshot>> captureSourceContext(
        VoiceSourceApplicationIdentity application, double timeoutSeconds) override
    {
        calls << QStringLiteral("sourceContext %1 %2").arg(application.appName).arg(timeoutSeconds);
        if (holdSourceContext) {
            auto wakeup = std::make_shared<RecordingWakeup>();
            sourceWakeup = wakeup;
            auto awaiter = wakeup->wait();
            co_await awaiter;
        }
        co_return VoiceSourceContextSnapshot { application.bundleIdentifier, application.appName,
            QStringLiteral("Draft"), false };
    }

    QStringList calls;
    std::optional<VoiceSourceApplicationIdentity> sourceApplication;
    InputCounters counters {};
    bool holdFocusCapture = false;
    bool holdSourceContext = false;
    std::weak_ptr<RecordingWakeup> focusWakeup;
    std::weak_ptr<RecordingWakeup> sourceWakeup;
};

class RecordingControlFixture : public ::testing::Test {
protected:
    void SetUp() override { makeHub(); }

    void makeHub()
    {
        AppState::Environment env = hubTestEnvironment(defaults, storeDir.path(), lifecycle);
        env.analytics = analytics;
        env.microphonePermission = microphoneProbe;
        env.accessibilityPermission = accessibilityProbe;
        HubServices services;
        auto hotkeyCenter = std::make_unique<FakeHotkeyCenter>();
        hotkeys = hotkeyCenter.get();
        services.hotkeys = std::move(hotkeyCenter);
        RecordingControlService::Dependencies dependencies;
        dependencies.driver = driver;
        dependencies.clock = clock;
        dependencies.defaults = defaults;
        dependencies.inputDevices = [this, gate = devicesGate] {
            if (gate)
                gate->pass();
            return devices;
        };
        dependencies.isClamshellClosed = [this] { return lidClosed.load(); };
        if (!usesHubPermissions)
            dependencies.obtainMicrophoneAccess = [this]() -> QCoro::Task<bool> { return askMicrophone(); };
        dependencies.makeVoiceActivity = [] {
            return std::make_shared<VoiceActivitySession>(&fvad_new, &recordingControlFrameClassifier);
        };
        if (!runsPipeline) {
            dependencies.takeRecordedFile = [this](const QString& file, const RecordingSession&) {
                takenFiles << file;
                return keepsFiles;
            };
        }
        dependencies.connectorWriteInFlight = [this] { return connectorWriteDestination; };
        dependencies.writebackTargets = writebackTargets;
        auto service = std::make_unique<RecordingControlService>(std::move(dependencies));
        control = service.get();
        services.recordingControl = std::move(service);
        if (prepareHub)
            prepareHub(env, services);
        hub = std::make_unique<AppState>(std::move(env), std::move(services));
        control->attach(*hub);
        QObject::connect(&hub->runtimeStatus(), &RuntimeStatusModel::statusMessageChanged,
            [this](const QString& message) { statusHistory << message; });
    }

    QCoro::Task<bool> askMicrophone()
    {
        ++microphoneRequests;
        if (microphoneHeld) {
            QCoro::Task<bool> held = clockedWait();
            co_await std::move(held);
        }
        co_return microphoneGranted;
    }
    // Holds the microphone question until `releaseMicrophone`.
    QCoro::Task<bool> clockedWait()
    {
        auto wakeup = std::make_shared<RecordingWakeup>();
        microphoneWakeup = wakeup;
        auto awaiter = wakeup->wait();
        const bool value = co_await awaiter;
        co_return value;
    }
    void releaseMicrophone()
    {
        if (auto wakeup = microphoneWakeup.lock())
            wakeup->resolve(true);
    }

    HubRecordingState& recording() { return hub->recording(); }
    StatusHUDController& hud() { return hub->statusHUD(); }
    QString status() { return hub->runtimeStatus().statusMessage(); }

    void startRecording()
    {
        control->toggleBaseRecording();
        ASSERT_TRUE(waitUntil([&] { return hub->isRecording(); }, "the recording to start"));
    }
    void stopRecording()
    {
        control->toggleBaseRecording();
        ASSERT_TRUE(waitUntil([&] { return !recording().voiceProcessingTask(); }, "the stop to finish"));
    }
    // Escape as the desktop delivers it through the transient grab.
    bool pressEscape()
    {
        const std::optional<quint32> id = recording().voiceCancellationHotkeyID();
        if (!id || !hotkeys->pressTransient(*id))
            return false;
        ManualRecordingClock::settle();
        return true;
    }
    // Feeds `seconds` of audio in 100 ms steps while the clock moves with it.
    void record(double seconds, bool voiced)
    {
        const int steps = qRound(seconds * 10);
        for (int i = 0; i < steps; ++i) {
            driver->feed(10, voiced);
            clock->advance(0.1);
        }
    }
    int eventCount(const QString& name) const
    {
        int count = 0;
        for (const auto& event : analytics->events)
            count += event.name == name ? 1 : 0;
        return count;
    }

    QTemporaryDir storeDir;
    QTemporaryDir recordingsDir;
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    LifecycleNotices lifecycle;
    std::shared_ptr<RecordingAnalyticsService> analytics = std::make_shared<RecordingAnalyticsService>();
    std::shared_ptr<RecordingControlDriver> driver = std::make_shared<RecordingControlDriver>(recordingsDir.path());
    std::shared_ptr<ManualRecordingClock> clock = std::make_shared<ManualRecordingClock>();
    std::vector<AudioInputDeviceInfo> devices;
    std::shared_ptr<RecordingQueueGate> devicesGate;
    std::atomic<bool> lidClosed { false };
    bool microphoneGranted = true;
    // The start asks the hub's permissions manager (over the two probes) instead.
    bool usesHubPermissions = false;
    std::shared_ptr<ScriptedPermissionProbe> microphoneProbe = std::make_shared<ScriptedPermissionProbe>(false);
    std::shared_ptr<ScriptedPermissionProbe> accessibilityProbe = std::make_shared<ScriptedPermissionProbe>(true);
    bool microphoneHeld = false;
    int microphoneRequests = 0;
    std::weak_ptr<RecordingWakeup> microphoneWakeup;
    bool keepsFiles = true;
    QStringList takenFiles;
    // The hub's dictation pipeline takes the stopped recording instead of the test.
    bool runsPipeline = false;
    // Adds to the hub's environment and services before the hub is made.
    std::function<void(AppState::Environment&, HubServices&)> prepareHub;
    QStringList statusHistory;
    std::optional<QString> connectorWriteDestination;
    std::shared_ptr<FakeWritebackTargets> writebackTargets = std::make_shared<FakeWritebackTargets>();
    FakeHotkeyCenter* hotkeys = nullptr;
    RecordingControlService* control = nullptr;
    std::unique_ptr<AppState> hub;
};

} // namespace venkal::testing
