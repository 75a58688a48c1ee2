#pragma once

#include "app/hub/hub_services.h"
#include "app/hub/hub_task_handle.h"
#include "app/recording/voice_capture_operation.h"
#include "dictation/recording/voice_processing_cancellation_owner.h"
#include "audio/devices/audio_input_device_info.h"
#include "audio/devices/audio_input_device_selection.h"
#include "app/delivery/voice_writeback_delivery_route.h"
#include "app/hub/hub_live_preview.h"
#include "insertion/writeback/identity/delivery_target_rejection.h"
#include "dictation/recording/recording_writeback_target_host.h"
#include "dictation/recording/voice_connector_availability.h"
#include "insertion/hud/status_hud_controller.h"
#include "insertion/hud/voice_insert_fallback_hud_controller.h"

#include "app/onboarding/onboarding_vozudi_ridi_lifecycle.h"

#include <QObject>
#include <QPointer>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace venkal {

class AppState;
enum class BuiltInExpressionAgentKind;
enum class TranslationTargetLanguage;
struct ExpressionAgent;
class AudioRecorder;
class AudioRecordingDriver;
class EarlierRunsHistoryRecovery;
class InteractionAnchorRecordingService;
class RecordingClock;
class UserDefaults;
class VoiceActivitySession;
struct AudioRecordingStartResult;
struct InteractionAnchorSnapshot;
struct RecordingSession;

// The hub's recording control: a shortcut press becomes the start or the stop of a
// recording, the recording shows its phases and is watched by its time limit and its
// no-speech monitor, the work after it runs as the single tracked processing task, and
// Escape, the HUD's cancel and an account change cancel whatever is under way.
//
// It owns the dictation recorder and works on the hub's recording state; the hub is attached
// once it exists. Everything runs on the GUI thread; every asynchronous step holds the hub
// weakly and re-checks what it acts on after each suspension.
class RecordingControlService final : public QObject, public RecordingControlHubService {
    Q_OBJECT
public:
    struct Dependencies {
        // The dictation recorder's driver; the benchmark recorder's, when this build has one.
        std::shared_ptr<AudioRecordingDriver> driver;
        std::shared_ptr<AudioRecordingDriver> benchmarkDriver;
        // The watchdogs' time; the system clock when none.
        std::shared_ptr<RecordingClock> clock;
        // Where the per-device quality history lives.
        std::shared_ptr<UserDefaults> defaults;
        // Run on the recording lifecycle queue; the live device system when none.
        std::function<std::vector<AudioInputDeviceInfo>()> inputDevices;
        std::function<bool()> isClamshellClosed;
        // Whether the microphone may be used, asking when it can; the hub's permissions
        // manager when none.
        std::function<QCoro::Task<bool>()> obtainMicrophoneAccess;
        // Whether the accessibility bus serves us, read without prompting; the hub's
        // permissions manager when none.
        std::function<bool()> isAccessibilityTrusted;
        // The detector of each new recording; the real one when none.
        std::function<std::shared_ptr<VoiceActivitySession>()> makeVoiceActivity;
        // Who takes a finished recording's file until the dictation pipeline exists; true: it
        // took the file. A file nobody takes is deleted.
        std::function<bool(const QString& fileURL, const RecordingSession& session)> takeRecordedFile;
        // The destination of a connector write that has been sent and not yet answered; none
        // while no voice-workflow write is in flight.
        std::function<std::optional<QString>()> connectorWriteInFlight;
        // The anchors and Escape of the interaction monitors; none: neither.
        InteractionAnchorRecordingService* interactionAnchors = nullptr;
        // Where a recording's result may go and the evidence its later writeback checks;
        // none: every recording goes to manual copy.
        std::shared_ptr<RecordingWritebackTargetHost> writebackTargets;
        // The live transcript of a recording (internal test mode); the machine's recognizer
        // when none. `livePreviewHUD` is the status HUD's side of it.
        std::function<std::shared_ptr<LocalLivePreviewSession>(const QUuid& recordingID,
            std::function<void(const std::optional<LocalLivePreviewTranscript>&, bool)> present)>
            makeLivePreview;
        HubLivePreview::HUDTarget livePreviewHUD;
    };

    explicit RecordingControlService(Dependencies dependencies, QObject* parent = nullptr);
    ~RecordingControlService() override;

    // Binds the service to its hub: the Escape of the interaction monitors and the recorder's
    // interruption now reach it.
    void attach(AppState& hub);

    // --- Recording control of the hub --------------------------------------------------------
    void recordHotkeyInvocation(const HotkeyInvocation::Kind& kind) override;
    void toggleBaseRecording() override;
    void toggleVoiceInputRecording() override;
    void toggleTranslationRecording() override;
    void toggleCommonTextPalette(const QString& entrySource) override;
    void toggleAgentRecording(const QUuid& agentID, const QString& analyticsEntrySource,
        const QString& analyticsSurface, VoiceCaptureInvocation invocation) override;
    void recordModifierDoubleTapPostActivationTapSuppressed(quint32 modifierMask) override;
    AudioRecorder* recorder() override { return m_recorder.get(); }
    AudioRecorder* benchmarkRecorder() override { return m_benchmarkRecorder.get(); }
    void cancelRecording() override;
    void endRecordingForAccountChange() override;
    void endRecordingForTermination() override;
    bool cancelHUDProcessingCancellationScopeIfNeeded() override;
    void cancelVoiceProcessing(const std::optional<QUuid>& taskID, VoiceProcessingCancellationSource source) override;
    std::optional<VoiceProcessingCancellationSource> voiceProcessingCancellationSource(
        const QUuid& recordingID) const override
    {
        return m_cancellations.sourceForRecording(recordingID);
    }
    void cancelResultTimeWritebackIfNeeded(const std::optional<QUuid>& sessionID, quint64 generation) override;

    // The built-in assistant of the kind; a deleted one is restored with the built-ins
    // (the workspace is replaced); none when even that lacks it.
    std::optional<ExpressionAgent> ensuredBuiltInAgent(BuiltInExpressionAgentKind kind);
    TranslationTargetLanguage crossLanguageTargetLanguage(const ExpressionAgent& agent) const;
    // The recording operation of an assistant's mode.
    VoiceCaptureOperation captureOperation(const ExpressionAgent& agent) const;
    // The connected apps the assistant may write to; all enabled ones for no identifier.
    QList<VoiceWorkflowConnectorConfig> enabledVoiceWorkflowConnectors(const std::optional<QUuid>& agentID) const;
    QList<VoiceWorkflowConnectorConfig> enabledContentActionVoiceConnectors(const std::optional<QUuid>& agentID) const;

    // --- Start -------------------------------------------------------------------------------
    // Starts or stops a recording for the operation and assistant.
    void toggleRecording(const VoiceCaptureOperation& operation, const std::optional<QUuid>& agentID,
        const std::optional<QString>& analyticsEntrySource, const std::optional<QString>& analyticsSurface,
        VoiceCaptureInvocation invocation);
    QCoro::Task<void> startAdmittedRecording(VoiceCaptureOperation operation, std::optional<QUuid> agentID,
        std::optional<QString> analyticsEntrySource, std::optional<QString> analyticsSurface,
        VoiceCaptureInvocation invocation);
    // The microphone of the next recording, chosen on the recording lifecycle queue.
    QCoro::Task<AudioInputDeviceSelection> audioInputSelectionForRecording();

    // --- Phases and watchdogs ----------------------------------------------------------------
    QString recordingStatusMessage(const VoiceCaptureOperation& operation, const std::optional<QUuid>& agentID) const;
    QString recordingHUDTitle(const VoiceCaptureOperation& operation, const std::optional<QUuid>& agentID) const;
    void startRecordingHUD(const QString& title, const QString& detail, const QString& lifecycleID);
    void scheduleRecordingAutoStop(const QUuid& recordingID);
    void scheduleRecordingSilenceAutoStop(const QUuid& recordingID, std::shared_ptr<VoiceActivitySession> activity);
    void presentVoiceActivityRecordingHUD(const QUuid& sessionID, bool warning);
    StatusHUDController::Presentation voiceActivityWarningPresentation(
        std::function<void()> onContinue, std::function<void()> onCancel) const;
    void endRecordingDueToNoSpeechTimeout();

    // --- The tracked processing task ---------------------------------------------------------
    // The work gets its task id and the task's cancellation, which it observes itself.
    using TrackedWork = std::function<QCoro::Task<void>(QUuid taskID, CancellationToken cancellation)>;
    bool startTrackedVoiceProcessingTask(bool beginsBusyState, TrackedWork work);
    // A stop of the recording: the stop-and-process work as the tracked task. Answers whether
    // the task was started; a refused stop leaves the recording running.
    bool startVoiceProcessingTask(const QDateTime& stopRequestedAt, double stopRequestedUptime);
    void beginTrackedVoiceProcessingBusy(const QUuid& taskID);
    void finishTrackedVoiceProcessingBusy(const QUuid& taskID);
    void cancelVoiceProcessing();
    void presentProcessingHUD(const VoiceCaptureOperation& operation, const std::optional<QUuid>& agentID);
    // Until the dictation pipeline exists: stops the recorder, ends the recording's tasks and
    // HUD and hands the file on (or deletes it).
    QCoro::Task<void> stopRecordingAndProcess(
        QUuid taskID, QDateTime stopRequestedAt, double stopRequestedUptime, CancellationToken cancellation);
    void stopRecordingHUD();
    const VoiceProcessingCancellationOwner& voiceProcessingCancellations() const { return m_cancellations; }
    // The toast that tells the user another operation holds the busy state (panel flows too).
    void presentBusyInterruptionToast();

    // --- Cancellation and Escape -------------------------------------------------------------
    QUuid beginHUDProcessingCancellationScope();
    void finishHUDProcessingCancellationScope(const QUuid& scopeID);
    void presentInputCancelledHUD(const std::optional<QString>& lifecycleID);
    void installVoiceCancellationHotkeyIfNeeded();
    void uninstallVoiceCancellationHotkeyIfNeeded();
    bool cancelActiveVoiceOperationViaEscape(const QString& source) override;
    bool dismissActiveHUDViaEscape();

    // The recording's interruption: the recorder ended it without being asked. What it
    // recorded up to then is processed as if the person had stopped there, and the person is
    // told on the processing HUD (why, from `errorNumber`: errno, 0 for the microphone); without
    // a file (or with a task running) it is cancelled.
    void handleRecordingInterruption(const std::optional<QString>& fileURL, int errorNumber);
    // Whether a press now is the stop of a take that ended by itself a moment ago; asked once.
    bool pressMeantForTheEndedTake();
    // "Send again" on a kept recording: the same dictation processed again as the tracked
    // task; refused (and said so) while another task runs.
    void resendFailedRecording(const RecordingSession& session);
    void offerKeptRecordingsAtStartup() override;
    bool keepLeftoverRecording(const QString& recordingPath) override;
    void offerLeftoverRecordings() override;
    void takeOverKeptRecordings(const FirebaseLocalDataScope& scope) override;
    // The stop of the processing task: the file of a recording that ended by itself, else
    // the recorder's stop.
    QCoro::Task<std::optional<QString>> stopRecorderForProcessing();
    // Whether the last stopRecorderForProcessing() gave a recording that had ended by itself.
    bool lastStopEndedByItself() const { return m_lastStopEndedByItself; }

private:
    // The cancel of the recording under way; `keepsTake`: its take is stopped and kept for the
    // account it was spoken for rather than thrown away.
    void endRecording(bool keepsTake);
    // Holds the fallback panel on screen as a take's HUD is about to take its place (or keeps
    // the one a cancel notice is about to bring back).
    void holdThePanelUnderTheTake();
    void bringBackThePanelUnderTheTake();
    std::optional<QUuid> fallbackOfferID() const;
    QCoro::Task<void> keepEndedTake(RecordingSession session);
    // Cancels the recorder's take; what it was for, written beside it, goes with its file.
    void cancelRecorder();
    // Hands one event to the onboarding demo's lifecycle, which ignores what is not its own.
    void reportToOnboardingDemo(const std::function<void(OnboardingVozudiRidiLifecycle&)>& event);
    StatusHUDController& statusHUD() const;
    InterfaceLanguage language() const;
    void setStatusMessage(const QString& message);
    bool isCurrentStart(const QUuid& tokenID) const;
    void endStart(const QUuid& tokenID);
    void presentErrorHUD(const QString& title, const QString& detail, bool showsDetail, double autoHideAfter);
    void runTimeLimitStop(QUuid recordingID);
    QCoro::Task<void> timeLimitBody(QUuid recordingID, HubTaskHandle handle);
    // A toast on the recording HUD, while it shows.
    void showRecordingToast(const QString& message);
    QCoro::Task<void> warnWhenTheRecordingCannotBeProcessed(QUuid recordingID);
    QCoro::Task<void> silenceMonitorBody(QUuid recordingID, std::shared_ptr<VoiceActivitySession> activity,
        HubTaskHandle handle);
    QCoro::Task<void> meterLoop(HubTaskHandle handle);
    // Resolves the delivery context of a recording and writes it into its session while
    // that recording is still the current one.
    QCoro::Task<void> resolveDeliveryContext(QUuid recordingID, HubTaskHandle handle, VoiceCaptureOperation operation,
        std::shared_ptr<const InternalEditorContextSnapshot> internalEditor, VoiceWritebackDeliveryRoute route,
        std::optional<DeliveryTargetRejection> preflightRejection,
        std::optional<VoiceSourceApplicationIdentity> sourceApplication, bool accessibilityTrusted);
    bool contextSharingEnabled() const;
    QCoro::Task<void> runTracked(QUuid taskID, HubTaskHandle handle, TrackedWork work);
    void endRecordingTasks(const QUuid& recordingID);
    void refuseBusyStop();
    // The send of an earlier run's take waits for the start's reading of the ledger, told.
    void waitToResendFailedRecording(const RecordingSession& session, EarlierRunsHistoryRecovery& recovery);
    // The send of a kept take pressed while another take is recorded or processed goes after it.
    void sendAfterTheCurrentTake(const RecordingSession& session, EarlierRunsHistoryRecovery& waits);
    // A start refused by what is still under way: the toast on the HUD on screen, or, with
    // none, a HUD of its own, so that the press is never dropped unseen.
    void refuseStart(const QString& toast, const QString& status);
    void toggleBuiltInRecording(BuiltInExpressionAgentKind kind);
    void applyConnectorBlock(const ExpressionAgent& agent);

    Dependencies m_dependencies;
    std::shared_ptr<RecordingClock> m_clock;
    std::unique_ptr<AudioRecorder> m_recorder;
    std::unique_ptr<AudioRecorder> m_benchmarkRecorder;
    // The hub owns this service, so it outlives it.
    AppState* m_hub = nullptr;
    // The hub's start asked for the kept recordings' offer before it was attached (a start with
    // no stored session runs its account steps in the hub's constructor): made on attach.
    bool m_keptRecordingsOfferAwaitsTheHub = false;
    VoiceProcessingCancellationOwner m_cancellations;
    QString m_recordingLifecycleID;
    // The file of a recording that ended by itself, until its processing task takes it.
    std::optional<QString> m_endedTakeFile;
    // Why that take ended, as errno (the disk full); 0 for the microphone.
    int m_endedTakeErrorNumber = 0;
    // When the person was told that a take ended by itself (uptime): a press soon after was
    // meant to stop that take, seen as still recording, and starts none. Taken by that press.
    std::optional<double> m_endedTakeToldAt;
    // The last stop for processing gave the file of a recording that had ended by itself.
    bool m_lastStopEndedByItself = false;
    // The fallback panel (an earlier take's words, a kept recording's offer) on screen when the
    // current take's HUD took its place: shown again when the take ends as a cancel.
    std::optional<VoiceInsertFallbackHUDController::Presentation> m_panelUnderTheTake;
    // The offered words that panel's buttons act on, as they were then.
    std::optional<QUuid> m_panelUnderTheTakeOffer;
    // A cancel notice is on screen with that panel to come back after it.
    bool m_panelComesBackAfterTheNotice = false;
};

} // namespace venkal
