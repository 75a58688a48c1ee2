// The time limit, the no-speech monitor and the single tracked processing task, on a manual
// clock with a real voice-activity session fed frames.

#include "tests/dictation/recording/recording_control_fixture.h"

#include "app/recording/recording_session.h"
#include "audio/recording/serial_dispatch_queue.h"

namespace venkal::testing {
namespace {

using Kind = StatusHUDController::Kind;

class RecordingWatchdogsTest : public RecordingControlFixture {
protected:
    // A tracked task whose work waits until the test releases it.
    std::shared_ptr<RecordingWakeup> holdTrackedSlot(bool beginsBusyState)
    {
        auto release = std::make_shared<RecordingWakeup>();
        const bool started = control->startTrackedVoiceProcessingTask(
            beginsBusyState, [release](QUuid, CancellationToken cancellation) -> QCoro::Task<void> {
                return waitFor(release, cancellation);
            });
        EXPECT_TRUE(started);
        return release;
    }
    static QCoro::Task<void> waitFor(std::shared_ptr<RecordingWakeup> release, CancellationToken cancellation)
    {
        auto registration = cancellation.onCancel([release] { release->resolve(false); });
        auto awaiter = release->wait();
        co_await awaiter;
    }
};

TEST_F(RecordingWatchdogsTest, TheTimeLimitWarnsAt225SecondsAndStopsAt240)
{
    startRecording();
    const QString file = *driver->currentFile();
    record(224.9, true);
    EXPECT_EQ(eventCount(QStringLiteral("voice_capture_duration_warning")), 0);
    record(0.2, true);
    EXPECT_TRUE(statusHistory.contains(QStringLiteral("Recording will stop and start processing in 15 seconds.")));
    EXPECT_EQ(eventCount(QStringLiteral("voice_capture_duration_warning")), 1);
    EXPECT_TRUE(hub->isRecording());
    // The warning and then the seconds left show on the recording HUD itself, not only in
    // the tray's status line.
    const auto shownToast = [&]() -> QString {
        const auto& shown = hud().currentPresentation();
        return shown && shown->kind == Kind::recording && shown->toast ? shown->toast->message : QString();
    };
    EXPECT_EQ(shownToast(), QStringLiteral("Recording will stop and start processing in 15 seconds."));
    record(1.0, true);
    EXPECT_EQ(shownToast(), QStringLiteral("Recording stops in 14 s"));
    record(12.0, true);
    EXPECT_EQ(shownToast(), QStringLiteral("Recording stops in 2 s"));
    record(1.0, true);
    EXPECT_EQ(shownToast(), QStringLiteral("Recording stops in 1 s"));
    record(0.8, true);
    EXPECT_TRUE(hub->isRecording());
    QStringList toasts;
    QObject::connect(&hud(), &StatusHUDController::presentationChanged, hub.get(), [&] {
        if (const auto& shown = hud().currentPresentation(); shown && shown->toast)
            toasts << shown->toast->message;
    });
    record(0.2, true);
    ASSERT_TRUE(waitUntil([&] { return !takenFiles.isEmpty(); }, "the time-limit stop"));
    EXPECT_EQ(takenFiles, QStringList { file });
    EXPECT_TRUE(statusHistory.contains(QStringLiteral("The recording hit the time limit and is now being processed.")));
    // The person, who may be speaking on, reads on the panel that the recording stopped.
    EXPECT_TRUE(toasts.contains(QStringLiteral("The recording hit the time limit and is now being processed."))) << toasts.join(u'|').toStdString();

    // Speaking on, the person presses to stop a moment after the limit stopped the take: that
    // press is the ended take's stop and starts no second take.
    // Its next press is the person's new take (a take the stop had started would be stopped or
    // cancelled by it instead).
    ASSERT_TRUE(waitUntil([&] { return !recording().voiceProcessingTask(); }, "the processing to end"));
    const int startsBefore = driver->starts;
    clock->advance(0.8);
    control->toggleBaseRecording();
    ManualRecordingClock::settle();
    startRecording();
    EXPECT_EQ(driver->starts, startsBefore + 1) << "the stop after the time limit started a new take";
    stopRecording();
}

// A stop at the limit that meets a running task is asked for again each second; the
// processing text appears only once a stop was accepted.
TEST_F(RecordingWatchdogsTest, ATimeLimitStopRefusedByARunningTaskIsRetried)
{
    startRecording();
    const auto release = holdTrackedSlot(false);
    record(240.1, true);
    EXPECT_TRUE(hub->isRecording());
    EXPECT_EQ(status(), QStringLiteral("Please wait for the current operation to finish."));
    EXPECT_FALSE(statusHistory.contains(QStringLiteral("The recording hit the time limit and is now being processed.")));
    release->resolve(true);
    ManualRecordingClock::settle();
    EXPECT_FALSE(recording().voiceProcessingTask());
    record(1.1, true);
    ASSERT_TRUE(waitUntil([&] { return takenFiles.size() == 1; }, "the retried stop"));
    EXPECT_TRUE(statusHistory.contains(QStringLiteral("The recording hit the time limit and is now being processed.")));
}

TEST_F(RecordingWatchdogsTest, AStopPressMeetingARunningTaskIsToldAndTheRecordingGoesOn)
{
    startRecording();
    const auto release = holdTrackedSlot(false);
    control->toggleBaseRecording();
    ManualRecordingClock::settle();
    EXPECT_TRUE(hub->isRecording());
    EXPECT_EQ(status(), QStringLiteral("Please wait for the current operation to finish."));
    ASSERT_TRUE(hud().currentPresentation());
    ASSERT_TRUE(hud().currentPresentation()->toast);
    EXPECT_EQ(hud().currentPresentation()->toast->message, QStringLiteral("Wait for the current task to finish"));
    release->resolve(true);
}

// A press while the last dictation is processed, or while its result is still being written
// and confirmed after the processing HUD has gone, starts nothing and says so where the person
// looks: on the processing HUD, or on a HUD of its own when none is on screen.
TEST_F(RecordingWatchdogsTest, APressWhileTheLastDictationIsUnderWayIsToldOnAHUD)
{
    struct Case {
        const char* name;
        bool processingHUDShown;
        bool beginsBusyState;
        Kind shownKind;
    };
    const Case cases[] = {
        { "processed, its HUD on screen", true, true, Kind::transcribing },
        { "its write being confirmed, no HUD left", false, false, Kind::error },
        { "processed, busy, no HUD left", false, true, Kind::error },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hud().hide(StatusHUDController::DismissReason::manual);
        statusHistory.clear();
        if (c.processingHUDShown) {
            StatusHUDController::Presentation processing;
            processing.kind = Kind::transcribing;
            processing.title = QStringLiteral("Processing...");
            hud().show(processing);
        }
        const auto release = holdTrackedSlot(c.beginsBusyState);
        ASSERT_EQ(recording().isBusy(), c.beginsBusyState);
        control->toggleBaseRecording();
        ManualRecordingClock::settle();
        EXPECT_FALSE(hub->isRecording());
        EXPECT_FALSE(recording().recordingStartupID());
        EXPECT_EQ(status(), QStringLiteral("Please wait for the current operation to finish."));
        const auto& shown = hud().currentPresentation();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->kind, c.shownKind);
        if (c.processingHUDShown) {
            ASSERT_TRUE(shown->toast);
            EXPECT_EQ(shown->toast->message, QStringLiteral("Wait for the current task to finish"));
        } else {
            EXPECT_EQ(shown->title, QStringLiteral("Wait for the current task to finish"));
            EXPECT_EQ(shown->detail, QStringLiteral("Please wait for the current operation to finish."));
        }
        release->resolve(true);
        ManualRecordingClock::settle();
        ASSERT_FALSE(recording().voiceProcessingTask());
    }
}

TEST_F(RecordingWatchdogsTest, SilenceWarnsAtTenSecondsAndEndsTheRecordingAtTwenty)
{
    startRecording();
    const QString file = *driver->currentFile();
    record(9.8, false);
    EXPECT_EQ(hud().currentPresentation()->actions.size(), 0);
    record(0.4, false);
    ASSERT_TRUE(hud().currentPresentation());
    ASSERT_EQ(hud().currentPresentation()->actions.size(), 1);
    EXPECT_EQ(hud().currentPresentation()->actions.first().title, QStringLiteral("Keep recording"));
    EXPECT_TRUE(hud().currentPresentation()->detail.startsWith(QStringLiteral("No speech detected yet.")));
    record(10, false);
    EXPECT_FALSE(hub->isRecording());
    EXPECT_FALSE(recording().session());
    ASSERT_TRUE(hud().currentPresentation());
    EXPECT_EQ(hud().currentPresentation()->kind, Kind::error);
    EXPECT_EQ(hud().currentPresentation()->title, QStringLiteral("No speech detected"));
    EXPECT_TRUE(status().startsWith(QStringLiteral("No speech was detected during the waiting period.")));
    EXPECT_FALSE(recording().voiceCancellationHotkeyID());
    EXPECT_FALSE(recording().recordingAutoStopTask());
    ASSERT_TRUE(waitUntil([&] { return !QFile::exists(file); }, "the silent recording's file to go"));
    EXPECT_TRUE(takenFiles.isEmpty());
}

// Speech after the warning, "Keep recording" and a stalled feed each keep the recording.
TEST_F(RecordingWatchdogsTest, SpeechKeepRecordingOrAStalledFeedNeverEndTheRecording)
{
    enum class Rescue { speech, keepRecording, stalledFeed };
    for (Rescue rescue : { Rescue::speech, Rescue::keepRecording, Rescue::stalledFeed }) {
        SCOPED_TRACE(int(rescue));
        hub.reset();
        makeHub();
        startRecording();
        if (rescue == Rescue::stalledFeed) {
            // Time passes, but no frame arrives.
            clock->advance(25);
            EXPECT_TRUE(hub->isRecording());
            control->cancelRecording();
            continue;
        }
        record(12, false);
        ASSERT_EQ(hud().currentPresentation()->actions.size(), 1);
        if (rescue == Rescue::speech) {
            record(1, true);
        } else {
            hud().currentPresentation()->actions.first().handler();
        }
        ManualRecordingClock::settle();
        ASSERT_TRUE(hud().currentPresentation());
        EXPECT_EQ(hud().currentPresentation()->kind, Kind::recording);
        EXPECT_TRUE(hud().currentPresentation()->actions.isEmpty()) << "the warning stayed";
        record(30, false);
        EXPECT_TRUE(hub->isRecording());
        control->cancelRecording();
    }
}

TEST_F(RecordingWatchdogsTest, ANewRecordingRearmsBothWatchdogsAndOldWakeUpsDoNothing)
{
    startRecording();
    record(200, true);
    control->cancelRecording();
    ASSERT_TRUE(waitUntil([&] {
        return control->recorder()->lifecycleState() == AudioRecorder::LifecycleState::idle;
    }, "the cancelled recorder to be idle"));
    startRecording();
    record(30, true);
    // 230 s after the first start: the first time limit would have warned by now.
    EXPECT_EQ(eventCount(QStringLiteral("voice_capture_duration_warning")), 0);
    record(196, true);
    EXPECT_EQ(eventCount(QStringLiteral("voice_capture_duration_warning")), 1);
}

TEST_F(RecordingWatchdogsTest, TheMeterLoopClampsAndTouchesOnlyARecordingPresentation)
{
    // The recorder reads the driver's level on its lifecycle queue and the meter shows the last
    // read: let a read of the new level land before the meter's next tick.
    const auto recorderHasRead = [&](double level) {
        return waitUntil([&] {
            const auto levels = control->recorder()->currentMeterLevels();
            return levels && levels->normalizedAverage == level;
        }, "the recorder to read the driver's new level");
    };
    startRecording();
    driver->level = 1.7;
    ASSERT_TRUE(recorderHasRead(1.7));
    clock->advance(0.2);
    EXPECT_DOUBLE_EQ(hud().currentPresentation()->level, 1.0);
    EXPECT_DOUBLE_EQ(hud().recordingLevel().value(), 1.0);
    driver->level = -0.4;
    ASSERT_TRUE(recorderHasRead(-0.4));
    clock->advance(0.2);
    EXPECT_DOUBLE_EQ(hud().recordingLevel().value(), 0.0);
    hud().show(StatusHUDController::Presentation { Kind::success, QStringLiteral("Other"), QString(), 0.3 });
    driver->level = 0.8;
    ASSERT_TRUE(recorderHasRead(0.8));
    clock->advance(0.2);
    EXPECT_DOUBLE_EQ(hud().currentPresentation()->level, 0.3);
    EXPECT_DOUBLE_EQ(hud().recordingLevel().value(), 0.0);
}

TEST_F(RecordingWatchdogsTest, OnlyATrackedTasksOwnEndFreesTheSlotAndTheBusyState)
{
    const auto first = holdTrackedSlot(true);
    const QUuid firstID = *recording().voiceProcessingTaskID();
    EXPECT_TRUE(recording().isBusy());
    // A second start is refused, with or without the busy state; the first keeps its slot.
    EXPECT_FALSE(control->startTrackedVoiceProcessingTask(false, {}));
    EXPECT_FALSE(control->startTrackedVoiceProcessingTask(true, {}));
    EXPECT_EQ(recording().voiceProcessingTaskID(), firstID);
    // Another owner's release leaves the busy state alone.
    control->finishTrackedVoiceProcessingBusy(QUuid::createUuid());
    EXPECT_TRUE(recording().isBusy());
    first->resolve(true);
    ManualRecordingClock::settle();
    EXPECT_FALSE(recording().voiceProcessingTask());
    EXPECT_FALSE(recording().voiceProcessingTaskID());
    EXPECT_FALSE(recording().isBusy());
    EXPECT_TRUE(control->voiceProcessingCancellations().entries().isEmpty());

    // With the hub busy for another reason, only a task that leaves the busy state alone starts.
    recording().setIsBusy(true);
    EXPECT_FALSE(control->startTrackedVoiceProcessingTask(true, {}));
    const auto second = holdTrackedSlot(false);
    second->resolve(true);
    ManualRecordingClock::settle();
    EXPECT_TRUE(recording().isBusy());
}

TEST_F(RecordingWatchdogsTest, CancellingProcessingRecordsTheFirstCauseAndNotifiesOnce)
{
    // Not busy: nothing is cancelled even with a task running.
    const auto idle = holdTrackedSlot(false);
    control->cancelVoiceProcessing();
    EXPECT_TRUE(recording().voiceProcessingTask());
    idle->resolve(true);
    ManualRecordingClock::settle();

    // A connector write in flight is never reported as cancelled.
    const auto writing = holdTrackedSlot(true);
    connectorWriteDestination = QStringLiteral("Notes");
    hud().show(StatusHUDController::Presentation { Kind::polishing, QStringLiteral("Processing") });
    EXPECT_TRUE(control->cancelActiveVoiceOperationViaEscape(QStringLiteral("system_hotkey")));
    EXPECT_EQ(status(), QStringLiteral("Request sent — confirming the result"));
    EXPECT_EQ(hud().currentPresentation()->toast->message,
        QStringLiteral("The request was sent to Notes. Wait for the result so it is not incorrectly reported as canceled."));
    EXPECT_TRUE(recording().voiceProcessingTask());
    EXPECT_FALSE(recording().voiceProcessingTask()->isCancelled());
    connectorWriteDestination.reset();

    const QUuid taskID = *recording().voiceProcessingTaskID();
    control->cancelVoiceProcessing(taskID, VoiceProcessingCancellationSource::identityChanged);
    control->cancelVoiceProcessing();
    EXPECT_EQ(control->voiceProcessingCancellations().source(taskID), VoiceProcessingCancellationSource::identityChanged);
    EXPECT_EQ(hud().currentPresentation()->title, QStringLiteral("Input canceled."));
    const quint64 shown = hud().presentationCount();
    control->cancelVoiceProcessing();
    EXPECT_EQ(hud().presentationCount(), shown) << "the cancelled notice was shown twice for one task";
    // The busy state stays until the cancelled work returns.
    EXPECT_TRUE(recording().isBusy());
    ManualRecordingClock::settle();
    EXPECT_FALSE(recording().isBusy());
    Q_UNUSED(writing);
}

TEST_F(RecordingWatchdogsTest, TheDeviceChoiceRunsOnTheLifecycleQueueAndPassesTheLid)
{
    AudioInputDeviceInfo builtIn;
    builtIn.uid = QStringLiteral("builtin");
    builtIn.name = QStringLiteral("Built-in");
    builtIn.transportType = AudioInputTransportType::builtIn;
    builtIn.isDefaultInput = true;
    builtIn.isAlive = true;
    builtIn.inputChannelCount = 1;
    AudioInputDeviceInfo usb = builtIn;
    usb.uid = QStringLiteral("usb");
    usb.name = QStringLiteral("USB");
    usb.transportType = AudioInputTransportType::usb;
    usb.isDefaultInput = false;

    devices = { builtIn, usb };
    const AudioInputDeviceSelection open = resultOf(control->audioInputSelectionForRecording(), "the selection");
    lidClosed = true;
    const AudioInputDeviceSelection closed = resultOf(control->audioInputSelectionForRecording(), "the selection");
    ASSERT_TRUE(open.selectedDevice && closed.selectedDevice);
    EXPECT_EQ(closed.selectedDevice->uid, QStringLiteral("usb"));

    devices.clear();
    const AudioInputDeviceSelection none = resultOf(control->audioInputSelectionForRecording(), "the selection");
    EXPECT_EQ(none.reason, AudioInputDeviceSelectionReason::noUsableInputDevice);

    // Work queued on the lifecycle queue before the choice runs before it.
    auto gate = std::make_shared<RecordingQueueGate>();
    std::atomic<bool> earlierRan { false };
    AudioRecorder::lifecycleQueue().async([gate, &earlierRan] {
        gate->pass();
        earlierRan = true;
    });
    QCoro::Task<AudioInputDeviceSelection> choosing = control->audioInputSelectionForRecording();
    ASSERT_TRUE(waitUntil([&] { return gate->arrived(); }, "the earlier work"));
    gate->open();
    resultOf(std::move(choosing), "the selection after the earlier work");
    EXPECT_TRUE(earlierRan);
}

} // namespace
} // namespace venkal::testing
