// A recording from the shortcut: start, phases, stop, cancel and Escape, on a scripted
// recorder and a manual clock.

#include "tests/dictation/recording/recording_control_fixture.h"

#include "account/signin/firebase_authenticated_user.h"
#include "app/design/hud/venkal_hud_presentation_arbiter.h"
#include "app/errors/app_error_log_entry.h"
#include "app/errors/error_center_log.h"
#include "app/hub/hub_panel_state.h"
#include "app/recording/recording_session.h"
#include "audio/recording/audio_recorder_error.h"
#include "dictation/pipeline/leftover_recording.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace venkal::testing {
namespace {

using Kind = StatusHUDController::Kind;

class RecordingControlTest : public RecordingControlFixture { };

// The fixture's hub has no sign-in: the token the upload will need fails as the recording
// starts, and the recording HUD says so while the person speaks, not minutes later.
TEST_F(RecordingControlTest, ARecordingWhoseSignInFailsSaysAtOnceOnItsHUDThatItCannotBeProcessed)
{
    startRecording();
    const QString notice = QStringLiteral("This dictation can't be processed now: no account is signed in.");
    ASSERT_TRUE(waitUntil([&] {
        const auto& shown = hud().currentPresentation();
        return shown && shown->kind == Kind::recording && shown->toast && shown->toast->message == notice;
    }, "the notice on the recording HUD"));
    EXPECT_TRUE(hub->isRecording()) << "the person may still finish speaking";
    stopRecording();
}

TEST_F(RecordingControlTest, ShortcutStartsARecordingAndTheSecondPressHandsItsFileOn)
{
    startRecording();
    ASSERT_TRUE(recording().session());
    EXPECT_FALSE(recording().recordingStartupID());
    // The built-in AI dictation's recording says what it will do with the speech.
    EXPECT_EQ(status(), QStringLiteral("Polish"));
    ASSERT_TRUE(hud().currentPresentation());
    EXPECT_EQ(hud().currentPresentation()->kind, Kind::recording);
    EXPECT_EQ(hud().currentPresentation()->title, QStringLiteral("Polish"));
    EXPECT_TRUE(hud().currentPresentation()->lifecycleID->startsWith(QStringLiteral("voice-capture-")));
    // Escape is grabbed while the recording runs, once.
    ASSERT_TRUE(recording().voiceCancellationHotkeyID());
    EXPECT_EQ(hotkeys->calls.filter(QStringLiteral("registerTransient")).size(), 1);
    EXPECT_TRUE(recording().recordingAutoStopTask());
    EXPECT_TRUE(recording().recordingSilenceMonitorTask());
    EXPECT_EQ(eventCount(QStringLiteral("voice_capture_start")), 1);
    const QString file = *driver->currentFile();

    stopRecording();
    EXPECT_EQ(takenFiles, QStringList { file });
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_FALSE(hub->isRecording());
    EXPECT_FALSE(recording().session());
    EXPECT_FALSE(recording().isBusy());
    EXPECT_FALSE(recording().voiceProcessingTaskID());
    EXPECT_FALSE(recording().voiceCancellationHotkeyID()) << "the Escape grab outlived the recording";
    EXPECT_FALSE(hud().isVisible());
    EXPECT_EQ(control->recorder()->lifecycleState(), AudioRecorder::LifecycleState::idle);
}

TEST_F(RecordingControlTest, AFileNobodyTakesIsDeleted)
{
    keepsFiles = false;
    startRecording();
    const QString file = *driver->currentFile();
    stopRecording();
    EXPECT_EQ(takenFiles.size(), 1);
    EXPECT_FALSE(QFile::exists(file));
}

// Without a microphone the user reads what is missing on this desktop (no input device, or no
// sound server), never a permission to grant.
TEST_F(RecordingControlTest, DeniedMicrophoneSetsTheStatusShowsTheErrorAndReleasesEscape)
{
    microphoneGranted = false;
    control->toggleBaseRecording();
    ASSERT_TRUE(waitUntil([&] { return !recording().recordingStartupID(); }, "the start to end"));
    EXPECT_EQ(driver->starts, 0);
    EXPECT_FALSE(hub->isRecording());
    EXPECT_TRUE(statusHistory.contains(QStringLiteral("No microphone detected")));
    ASSERT_TRUE(hud().currentPresentation());
    EXPECT_EQ(hud().currentPresentation()->kind, Kind::error);
    EXPECT_EQ(hud().currentPresentation()->title, QStringLiteral("No microphone detected"));
    EXPECT_TRUE(hud().currentPresentation()->detail.contains(QStringLiteral("sound server")))
        << hud().currentPresentation()->detail.toStdString();
    EXPECT_FALSE(recording().voiceCancellationHotkeyID());

    // With the status panel already showing something, the message goes on it.
    hub->runtimeStatus().setStatusMessage(QString());
    hud().show(StatusHUDController::Presentation { Kind::success, QStringLiteral("Done") });
    control->toggleBaseRecording();
    ASSERT_TRUE(waitUntil([&] { return !recording().recordingStartupID(); }, "the second start to end"));
    EXPECT_EQ(status(), QStringLiteral("No microphone detected"));
    EXPECT_EQ(hud().currentPresentation()->title, QStringLiteral("Done"));
    ASSERT_TRUE(hud().currentPresentation()->toast);
    EXPECT_EQ(hud().currentPresentation()->toast->message, QStringLiteral("No microphone detected"));

    // Another panel on screen (a learning card) does not leave the shortcut answering nothing.
    hud().hide(StatusHUDController::DismissReason::manual);
    QObject card;
    VenkalHUDPresentationArbiter::shared().registerHUD<QObject>(
        &card, true, [](QObject&) { }, [](QObject&) { return true; }, [](QObject&) { });
    ASSERT_TRUE(VenkalHUDPresentationArbiter::shared().hasVisiblePresentation());
    control->toggleBaseRecording();
    ASSERT_TRUE(waitUntil([&] { return !recording().recordingStartupID(); }, "the third start to end"));
    ASSERT_TRUE(hud().currentPresentation()) << "the shortcut answered nothing";
    EXPECT_EQ(hud().currentPresentation()->title, QStringLiteral("No microphone detected"));
}

// No input device: the microphone is not determined, the start asks (the manager reads the
// sound server again) and, still without a device, takes the permission path.
TEST_F(RecordingControlTest, WithoutAnInputDeviceTheStartAsksAgainThenTakesThePermissionPath)
{
    hub.reset();
    usesHubPermissions = true;
    makeHub();
    const int before = microphoneProbe->askCount();
    control->toggleBaseRecording();
    ASSERT_TRUE(waitUntil([&] { return !recording().recordingStartupID(); }, "the start to end"));
    EXPECT_GE(microphoneProbe->askCount() - before, 2) << "the request did not read the devices again";
    EXPECT_EQ(driver->starts, 0);
    EXPECT_EQ(status(), QStringLiteral("No microphone detected"));

    microphoneProbe->setGranted(true);
    startRecording();
    EXPECT_EQ(driver->starts, 1);
}

// A start left stale while it waits (cancelled, or the account changed) ends at its next
// check without starting the recorder or touching newer state, and releases Escape.
TEST_F(RecordingControlTest, AStaleStartEndsSilentlyAtEachSuspension)
{
    enum class Wait { microphone, deviceSelection, recorderStart };
    for (Wait wait : { Wait::microphone, Wait::deviceSelection, Wait::recorderStart }) {
        SCOPED_TRACE(int(wait));
        hub.reset();
        driver = std::make_shared<RecordingControlDriver>(recordingsDir.path());
        microphoneHeld = wait == Wait::microphone;
        devicesGate = wait == Wait::deviceSelection ? std::make_shared<RecordingQueueGate>() : nullptr;
        driver->startGate = wait == Wait::recorderStart ? std::make_shared<RecordingQueueGate>() : nullptr;
        makeHub();

        control->toggleBaseRecording();
        ASSERT_TRUE(recording().recordingStartupID());
        switch (wait) {
        case Wait::microphone: ASSERT_TRUE(waitUntil([&] { return microphoneRequests == 1; }, "the question")); break;
        case Wait::deviceSelection: ASSERT_TRUE(waitUntil([&] { return devicesGate->arrived(); }, "the selection")); break;
        case Wait::recorderStart: ASSERT_TRUE(waitUntil([&] { return driver->startGate->arrived(); }, "the start")); break;
        }
        // A second press while the start waits cancels it.
        control->toggleBaseRecording();
        EXPECT_FALSE(recording().recordingStartupID());
        EXPECT_FALSE(recording().voiceCancellationHotkeyID());
        releaseMicrophone();
        if (devicesGate)
            devicesGate->open();
        if (driver->startGate)
            driver->startGate->open();
        ASSERT_TRUE(waitUntil([&] {
            return control->recorder()->lifecycleState() == AudioRecorder::LifecycleState::idle;
        }, "the recorder to be idle"));
        // Nothing of this round may still run on the queue when the next one begins.
        AudioRecorder::lifecycleQueue().sync([] { });
        ManualRecordingClock::settle();
        EXPECT_FALSE(hub->isRecording());
        EXPECT_FALSE(recording().session());
        EXPECT_FALSE(recording().voiceCancellationHotkeyID());
        if (wait != Wait::recorderStart)
            EXPECT_EQ(driver->starts, 0);
        else if (driver->currentFile())
            ADD_FAILURE() << "a cancelled start left its recording running";
    }
}

// The first guest sign-in, which a start's own token request may set off, can end while the
// start waits: the start goes on under the guest, whose first dictation it is, instead of
// ending without a word. A later sign-in of another account ends it and says so.
TEST_F(RecordingControlTest, AStartGoesOnUnderTheGuestWhoseFirstSignInEndedWhileItWaited)
{
    struct Case {
        const char* name;
        FirebaseAuthenticatedUser user;
        bool records;
    };
    const Case cases[] = {
        { "the first guest", FirebaseAuthenticatedUser { QStringLiteral("guest-1"), std::nullopt, std::nullopt, true }, true },
        { "an account signed in", FirebaseAuthenticatedUser { QStringLiteral("person-1"), QStringLiteral("p@example.com"), std::nullopt, false },
            false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hub.reset();
        driver = std::make_shared<RecordingControlDriver>(recordingsDir.path());
        microphoneHeld = true;
        microphoneRequests = 0;
        makeHub();
        ASSERT_FALSE(hub->firebaseDataNamespace());
        control->toggleBaseRecording();
        ASSERT_TRUE(waitUntil([&] { return microphoneRequests == 1; }, "the question"));
        hub->handleFirebaseSessionChange(c.user);
        ASSERT_TRUE(hub->firebaseDataNamespace());
        releaseMicrophone();
        if (c.records) {
            ASSERT_TRUE(waitUntil([&] { return hub->isRecording(); }, "the recording to start under the guest"));
            EXPECT_EQ(driver->starts, 1);
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return !recording().recordingStartupID(); }, "the start to end"));
        ManualRecordingClock::settle();
        EXPECT_FALSE(hub->isRecording());
        EXPECT_EQ(driver->starts, 0);
        ASSERT_TRUE(hud().currentPresentation()) << "the person is told the start ended";
    }
}

TEST_F(RecordingControlTest, ASecondStartWhileTheFirstWaitsReturnsAtOnce)
{
    microphoneHeld = true;
    QCoro::Task<void> first = control->startAdmittedRecording(VoiceCaptureOperation::aiVoiceInput(WritingStyle::concise),
        std::nullopt, std::nullopt, std::nullopt, VoiceCaptureInvocation::other);
    ASSERT_TRUE(waitUntil([&] { return microphoneRequests == 1; }, "the question"));
    const std::optional<QUuid> token = recording().recordingStartupID();
    statusHistory.clear();
    QCoro::Task<void> second = control->startAdmittedRecording(VoiceCaptureOperation::aiVoiceInput(WritingStyle::concise),
        std::nullopt, std::nullopt, std::nullopt, VoiceCaptureInvocation::other);
    resultOf(std::move(second), "the second start");
    EXPECT_EQ(recording().recordingStartupID(), token);
    EXPECT_TRUE(statusHistory.isEmpty());
    EXPECT_EQ(microphoneRequests, 1);
    releaseMicrophone();
    resultOf(std::move(first), "the first start");
    EXPECT_TRUE(hub->isRecording());
}

TEST_F(RecordingControlTest, ARecorderThatCannotStartReportsItsText)
{
    driver->startFailure = AudioRecordingFailure::recorder(AudioRecorderError::failedToStart);
    control->toggleBaseRecording();
    ASSERT_TRUE(waitUntil([&] { return !recording().recordingStartupID(); }, "the start to end"));
    EXPECT_TRUE(status().startsWith(QStringLiteral("Failed to start recording: "))) << status().toStdString();
    EXPECT_GT(status().size(), QStringLiteral("Failed to start recording: ").size());
    ASSERT_TRUE(hud().currentPresentation());
    EXPECT_EQ(hud().currentPresentation()->kind, Kind::error);
    EXPECT_FALSE(hub->isRecording());
    EXPECT_FALSE(recording().voiceCancellationHotkeyID());
}

// No room on the disk for the recording's file: the person reads, on the HUD where they pressed,
// that the disk is full (a title alone sent them to the error center for why); another system
// failure keeps the title alone.
TEST_F(RecordingControlTest, ARecordingTheFullDiskCannotStartSaysSoOnTheHUD)
{
    struct Case {
        const char* name;
        AudioRecordingFailure failure;
        bool toldTheDisk;
    };
    const Case cases[] = {
        { "the disk full", AudioRecordingFailure::platform(QStringLiteral("write: No space left on device"), ENOSPC), true },
        { "over the quota", AudioRecordingFailure::platform(QStringLiteral("write: Disk quota exceeded"), EDQUOT), true },
        { "the folder refused", AudioRecordingFailure::platform(QStringLiteral("open: Permission denied"), EACCES), false },
    };
    // What is on screen when the person presses: nothing, another panel (a draft, the fallback
    // text, a preview, a result card), or the HUD of an earlier take.
    enum class OnScreen { nothing, anotherPanel, anEarlierTake };
    const std::pair<OnScreen, const char*> screens[] = {
        { OnScreen::nothing, "nothing on screen" },
        { OnScreen::anotherPanel, "another panel on screen" },
        { OnScreen::anEarlierTake, "an earlier take's HUD on screen" },
    };
    for (const auto& [onScreen, screenName] : screens) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(screenName) + ", " + c.name);
            driver->startFailure = c.failure;
            hud().hide(StatusHUDController::DismissReason::manual);
            QObject panel;
            bool panelShown = false;
            if (onScreen == OnScreen::anotherPanel) {
                panelShown = true;
                VenkalHUDPresentationArbiter::shared().registerHUD<QObject>(
                    &panel, true, [&panelShown](QObject&) { panelShown = false; },
                    [&panelShown](QObject&) { return panelShown; }, [](QObject&) { });
                ASSERT_TRUE(VenkalHUDPresentationArbiter::shared().hasVisiblePresentation());
            } else if (onScreen == OnScreen::anEarlierTake) {
                hud().show(StatusHUDController::Presentation { Kind::error, QStringLiteral("Try again") });
            }
            const qsizetype recorded = hub->errorCenter().appErrorLogEntries().size();
            control->toggleBaseRecording();
            ASSERT_TRUE(waitUntil([&] { return !recording().recordingStartupID(); }, "the start to end"));
            const QList<AppErrorLogEntry>& log = hub->errorCenter().appErrorLogEntries();
            const QString reason = c.toldTheDisk ? QStringLiteral("The disk is full. Free some space, then record again.")
                                                 : log.size() > recorded ? log.first().detail : QStringLiteral("(not recorded)");
            ASSERT_TRUE(hud().currentPresentation()) << "the press answered nothing";
            const StatusHUDController::Presentation shown = *hud().currentPresentation();
            if (onScreen == OnScreen::anEarlierTake) {
                // A message on that take's HUD, which keeps its own offer in view.
                EXPECT_EQ(shown.title, QStringLiteral("Try again"));
                ASSERT_TRUE(shown.toast);
                EXPECT_EQ(shown.toast->message, QStringLiteral("Recording failed to start. ") + reason);
            } else {
                EXPECT_EQ(shown.kind, Kind::error);
                EXPECT_EQ(shown.title, QStringLiteral("Recording failed to start."));
                EXPECT_EQ(shown.showsDetail, c.toldTheDisk);
                EXPECT_EQ(shown.detail, reason);
                EXPECT_FALSE(panelShown) << "the other panel stayed over the failure";
            }
            if (c.toldTheDisk) {
                EXPECT_EQ(status(), QStringLiteral("Failed to start recording: The disk is full. Free some space, then record again."));
            }
            // Recorded as every failed start is, whatever was on screen.
            ASSERT_EQ(log.size(), recorded + 1);
            EXPECT_EQ(log.first().title, QStringLiteral("Recording failed to start."));
            EXPECT_EQ(log.first().detail, reason);
            EXPECT_EQ(log.first().area, QStringLiteral("voice_input"));
            EXPECT_FALSE(hub->isRecording());
        }
    }
}

// A started recording renews the voice-command preview's lifecycle, so a preview still being
// prepared for an earlier recording is dropped; a start that failed leaves it as it was.
TEST_F(RecordingControlTest, OnlyAStartedRecordingRenewsThePreviewLifecycle)
{
    driver->startFailure = AudioRecordingFailure::recorder(AudioRecorderError::failedToStart);
    const QUuid before = hub->panels().voiceCommandPreviewLifecycleGeneration();
    control->toggleBaseRecording();
    ASSERT_TRUE(waitUntil([&] { return !recording().recordingStartupID(); }, "the failed start to end"));
    EXPECT_EQ(hub->panels().voiceCommandPreviewLifecycleGeneration(), before);

    driver->startFailure.reset();
    startRecording();
    ASSERT_TRUE(recording().session());
    EXPECT_NE(hub->panels().voiceCommandPreviewLifecycleGeneration(), before);
}

TEST_F(RecordingControlTest, ABusyHubRefusesTheStartWithTheWaitMessage)
{
    recording().setIsBusy(true);
    control->toggleBaseRecording();
    ASSERT_TRUE(waitUntil([&] { return !recording().recordingStartupID(); }, "the start to end"));
    EXPECT_EQ(status(), QStringLiteral("Please wait for the current operation to finish."));
    EXPECT_EQ(microphoneRequests, 0);
    EXPECT_FALSE(hub->isRecording());
}

TEST_F(RecordingControlTest, CancellingARecordingLeavesNothingBehindAndNotifiesOnce)
{
    startRecording();
    const QString file = *driver->currentFile();
    const QUuid id = recording().session()->id;
    control->cancelRecording();
    EXPECT_FALSE(hub->isRecording());
    EXPECT_FALSE(recording().session());
    EXPECT_FALSE(recording().recordingAutoStopTask());
    EXPECT_FALSE(recording().recordingSilenceMonitorTask());
    EXPECT_FALSE(recording().recordingIDTokenTasks().contains(id));
    EXPECT_FALSE(recording().voiceCancellationHotkeyID());
    ASSERT_TRUE(waitUntil([&] { return !QFile::exists(file); }, "the cancelled file to go"));
    EXPECT_TRUE(takenFiles.isEmpty());
    ASSERT_TRUE(hud().currentPresentation());
    EXPECT_EQ(hud().currentPresentation()->title, QStringLiteral("Input canceled."));
    EXPECT_EQ(hud().currentPresentation()->lifecycleID,
        QStringLiteral("voice-input-cancelled:") + id.toString(QUuid::WithoutBraces).toLower());

    const quint64 shown = hud().presentationCount();
    control->cancelRecording();
    EXPECT_EQ(hud().presentationCount(), shown);
}

// A quitting application runs no more of its event loop: a recording under way, or one whose
// stop was asked for a moment ago, ends within the termination sequence. What was said stays,
// with what it is for beside it, for the next start to keep and offer (a logout is no reason
// to lose the words).
TEST_F(RecordingControlTest, QuittingEndsTheRecordingAndLeavesItsFileForTheNextStartBeforeTheProcessGoes)
{
    for (const bool stopAsked : { false, true }) {
        SCOPED_TRACE(stopAsked ? "stop asked" : "recording");
        makeHub();
        startRecording();
        const QString file = *driver->currentFile();
        ASSERT_TRUE(QFile::exists(file));
        const QUuid id = recording().session()->id;
        if (stopAsked)
            control->toggleBaseRecording();
        emit lifecycle.willTerminate();
        EXPECT_TRUE(QFile::exists(file)) << "the words said until the quit were deleted";
        QFile description(LeftoverRecording::descriptionPath(file));
        ASSERT_TRUE(description.open(QIODevice::ReadOnly)) << "what the take is for is not beside it";
        EXPECT_EQ(QJsonDocument::fromJson(description.readAll()).object().value("dictationID").toString(),
            id.toString(QUuid::WithoutBraces));
        EXPECT_FALSE(hub->isRecording());
        EXPECT_FALSE(recording().session());
        EXPECT_EQ(control->recorder()->lifecycleState(), AudioRecorder::LifecycleState::idle);
        EXPECT_TRUE(takenFiles.isEmpty());
    }
}

TEST_F(RecordingControlTest, EscapeCancelsTheRecordingAndSwallowsAQuickFollowUp)
{
    startRecording();
    const QString description = LeftoverRecording::descriptionPath(*driver->currentFile());
    ASSERT_TRUE(QFile::exists(description));
    const quint32 grab = *recording().voiceCancellationHotkeyID();
    ASSERT_TRUE(pressEscape());
    EXPECT_FALSE(hub->isRecording());
    EXPECT_FALSE(QFile::exists(description)) << "what the cancelled take was for stayed in the temporary folder";
    EXPECT_FALSE(recording().voiceCancellationHotkeyID());
    EXPECT_TRUE(hotkeys->calls.contains(QStringLiteral("removeTransientHotkey(%1)").arg(grab)));
    // A follow-up within 0.35 s is taken and does nothing; after it, Escape acts again.
    clock->advance(0.2);
    EXPECT_TRUE(control->cancelActiveVoiceOperationViaEscape(QStringLiteral("event_monitor")));
    EXPECT_EQ(eventCount(QStringLiteral("voice_escape_cancel_triggered")), 1);
    clock->advance(0.2);
    EXPECT_FALSE(control->cancelActiveVoiceOperationViaEscape(QStringLiteral("event_monitor")));
}

TEST_F(RecordingControlTest, EscapeWithNothingActiveReleasesTheGrabAndALeftOverRecordingHUDIsHidden)
{
    control->installVoiceCancellationHotkeyIfNeeded();
    ASSERT_TRUE(recording().voiceCancellationHotkeyID());
    EXPECT_FALSE(control->cancelActiveVoiceOperationViaEscape(QStringLiteral("system_hotkey")));
    EXPECT_FALSE(recording().voiceCancellationHotkeyID());

    control->installVoiceCancellationHotkeyIfNeeded();
    hud().show(StatusHUDController::Presentation { Kind::recording, QStringLiteral("Recording") });
    EXPECT_TRUE(control->cancelActiveVoiceOperationViaEscape(QStringLiteral("system_hotkey")));
    EXPECT_FALSE(hud().isVisible());
    EXPECT_FALSE(recording().voiceCancellationHotkeyID());
    // A mere dismissal does not debounce: the next press acts at once.
    EXPECT_FALSE(recording().lastVoiceEscapeCancellationDebouncesFollowUps());

    // A refused grab is reported and leaves no id; the next install tries again.
    hotkeys->refusesTransientHotkeys = true;
    control->installVoiceCancellationHotkeyIfNeeded();
    EXPECT_FALSE(recording().voiceCancellationHotkeyID());
    EXPECT_EQ(eventCount(QStringLiteral("voice_escape_cancel_hotkey_reg_failed")), 1);
    hotkeys->refusesTransientHotkeys = false;
    control->installVoiceCancellationHotkeyIfNeeded();
    EXPECT_TRUE(recording().voiceCancellationHotkeyID());
}

TEST_F(RecordingControlTest, PanelScopesHoldEscapeUntilTheLastEnds)
{
    const QUuid first = control->beginHUDProcessingCancellationScope();
    EXPECT_TRUE(recording().voiceCancellationHotkeyID());
    const QUuid second = control->beginHUDProcessingCancellationScope();
    EXPECT_TRUE(control->cancelHUDProcessingCancellationScopeIfNeeded());
    EXPECT_TRUE(recording().cancelledHUDProcessingCancellationIDs().contains(second));
    EXPECT_FALSE(control->cancelHUDProcessingCancellationScopeIfNeeded());
    // The older scope is not cancelled by the newer one's cancel.
    EXPECT_FALSE(recording().cancelledHUDProcessingCancellationIDs().contains(first));
    control->finishHUDProcessingCancellationScope(second);
    control->finishHUDProcessingCancellationScope(first);
    EXPECT_FALSE(recording().voiceCancellationHotkeyID());
}

} // namespace
} // namespace venkal::testing
