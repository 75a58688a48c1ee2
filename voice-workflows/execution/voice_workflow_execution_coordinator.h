#pragma once

#include "app/analytics/analytics_service.h"
#include "app/errors/caught_error.h"
#include "app/home/home_workflow_activity_projection_scope.h"
#include "app/localization/interface_language.h"
#include "app/workflows/voice_workflow_intent_category.h"
#include "app/workflows/voice_workflow_pending_states.h"
#include "insertion/hud/status_hud_controller.h"
#include "platform/system/tasks/result.h"
#include "voice-commands/effects/ledger/voice_command_effect_terminal.h"
#include "voice-workflows/hud/voice_workflow_hud_stage.h"
#include "voice-workflows/plan/voice_workflow_classification.h"
#include "voice-workflows/runs/voice_workflow_run_store.h"
#include "voice-workflows/session/voice_workflow_execution_session.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace venkal {

class AnalyticsService;
class FileVoiceCommandEffectLedger;
class HubPanelState;
class MCPIntentPreferenceStore;
class RuntimeStatusModel;
class StatusHUDController;
class VenkalHUDScreenContext;
class VoiceWorkflowDebugTimeline;

// One connector write of one plan step. The live writer hands the step to the connector
// executor, which builds the sanitized payload; tests plug in a scripted one.
class VoiceWorkflowStepWriter {
public:
    struct Write {
        QUuid runID;
        VoiceWorkflowPlanStep step;
        std::optional<QString> backendRunID;
        std::optional<QUuid> agentID;
        // The step's view of the plan (its transcript is some routes' fallback text).
        std::optional<VoiceWorkflowClassificationResponse> classification;
        // A run planned against a frozen catalog writes only to the step's locked route.
        bool bindsDestination = false;
        // The run's last word, called right before the one provider request: false refuses the
        // write and nothing is sent. True also means the run now holds the request as issued.
        std::function<bool()> authorize;
    };
    struct Receipt {
        std::optional<VoiceCommandEffectTerminal> effectTerminal;
        std::optional<QUuid> connectorID;
        // The connector's display name, when the connector said it.
        QString destinationName;
        // What proves the created item ("provider_object_id", "local_path", "verified_url"), and
        // the container it was created in; none for an accepted write or one without proof.
        std::optional<QString> createdEvidenceKind;
        QString createdTargetContainerID;
    };
    struct Failure {
        CaughtError error;
        // Whether the request had left the application when the write failed: a write that
        // failed after that may have taken effect.
        bool requestWasIssued = false;
    };

    virtual ~VoiceWorkflowStepWriter();
    virtual QCoro::Task<Result<Receipt, Failure>> write(Write write) = 0;
};

// What the run of a workflow needs of the rest of the application. The program fills it from
// the hub; tests fill it with the real stores and a scripted writer.
struct VoiceWorkflowExecutionHost {
    HubPanelState* panels = nullptr;
    VoiceWorkflowRunStore* runStore = nullptr;
    StatusHUDController* statusHUD = nullptr;
    AnalyticsService* analytics = nullptr;
    RuntimeStatusModel* runtimeStatus = nullptr;
    const MCPIntentPreferenceStore* preferenceStore = nullptr;
    std::shared_ptr<VoiceWorkflowStepWriter> writer;

    std::function<InterfaceLanguage()> interfaceLanguage;
    std::function<QDateTime()> now;
    std::function<QList<VoiceWorkflowConnectorConfig>(const std::optional<QUuid>& agentID)> enabledConnectors;
    std::function<QList<VoiceWorkflowConnectorConfig>(const std::optional<QUuid>& agentID)> enabledContentActionConnectors;
    // The user's text of an error; its own description when none is given.
    std::function<QString(const CaughtError&)> localizedErrorMessage;
    // Starts the application's single tracked processing task; false when one runs already or,
    // with `beginsBusyState`, when the application is busy.
    std::function<bool(bool beginsBusyState, std::function<QCoro::Task<void>()> work)> startTrackedTask;
    std::function<bool()> isProcessingTaskRunning;
    // A successful run in the Home workflow activity; false when it was counted before.
    std::function<bool(const QUuid& runID, const std::optional<QUuid>& agentID, const QDateTime& completedAt,
        const QString& topic, const HomeWorkflowActivityProjectionScope& scope)>
        recordWorkflowActivity;
    // Closes the voice-workflow clarification panel without it counting as a cancel.
    std::function<void()> hideClarificationHUD;
    // The panels of the parked questions, shown again by the restore: the clarification panel's
    // screen, the field question, the plan confirmation and the destination chooser. One left
    // empty keeps its question parked. The plan retry's panel is the coordinator's own.
    std::function<std::shared_ptr<VenkalHUDScreenContext>()> clarificationPlacementContext;
    std::function<void(const VoiceWorkflowPendingFieldClarification&)> renderFieldClarification;
    std::function<void(const VoiceWorkflowPendingPlanConfirmation&)> renderPlanConfirmation;
    std::function<void(const VoiceWorkflowPendingSelection&)> renderCandidateSelection;
    // Sends the automatic answer of a resolution request; false when the run must not go on.
    std::function<QCoro::Task<bool>(VoiceWorkflowResolutionIdentity identity, QString optionID)> performResolution;
    // The account namespace a content action must still match.
    std::function<std::optional<QString>()> accountNamespace;
    // The content-action path: whether its plan policy makes the single step a content-action
    // review, whether the run's assistant exists, and the hand-off that owns the plan from there.
    std::function<bool(const VoiceWorkflowExecutionSession&)> preparesContentActionReview;
    std::function<bool(const std::optional<QUuid>& agentID)> hasExpressionAgent;
    std::function<QCoro::Task<void>(VoiceWorkflowExecutionSession session)> resolveContentActionVoicePlan;

    // The revision's planning request: the tool catalog of the connectors (the voice-command
    // catalog, or the content actions' one with `voiceCommandV2` false), and the request itself,
    // which sends the body to "voice_workflow_plan" with the account's ID token and answers
    // with the reply body or why not.
    std::function<QCoro::Task<QList<VoiceWorkflowToolDescriptor>>(QList<VoiceWorkflowConnectorConfig> connectors,
        bool voiceCommandV2)>
        toolCatalog;
    std::function<QCoro::Task<Result<QByteArray, CaughtError>>(QByteArray body)> requestPlan;
    // The assistant's context sent with a plan request; none for built-in assistants and none.
    std::function<std::optional<QJsonObject>(const std::optional<QUuid>& agentID)> agentContext;
    // The transcript of the new run a revision starts (the hub's last transcripts).
    std::function<void(const QString& transcript)> setLastTranscript;
    // The progress panel of a stage (the runner shows "planning" while it starts the loop).
    std::function<void(const VoiceWorkflowHUDStage& stage)> showProgress;
    // Ends when the tracked processing task running now has ended; at once when none runs.
    std::function<QCoro::Task<void>()> trackedTaskEnded;
    // Internal test mode's debug timeline; none records nothing.
    VoiceWorkflowDebugTimeline* debugTimeline = nullptr;
    // Told of every effect the session decides, before the loop performs it (diagnostics).
    std::function<void(const QUuid& runID, const VoiceWorkflowExecutionEffect& effect)> observeEffect;
    // The effect ledger that lets each write of a contract run be issued at most once; without
    // one every contract write is refused as unavailable.
    std::shared_ptr<FileVoiceCommandEffectLedger> effectLedger;
    // "test" in internal test mode, else "live": part of every effect key.
    std::function<QString()> effectEnvironment;
    // Remembers a single-step run's route as the user's intent preference and reloads the
    // preferences the hub shows.
    std::function<void(VoiceWorkflowIntentCategory category, const std::optional<QString>& actionKind,
        const QString& serverID, const QString& toolName)>
        recordIntentPreference;
    // The round trip of an answer: the account's ID token (never forced to refresh), and the
    // planning backend's revised plan for the answer's resolution event.
    std::function<QCoro::Task<Result<QString, CaughtError>>()> idToken;
    std::function<QCoro::Task<Result<VoiceWorkflowPlanResponse, CaughtError>>(QString transcript,
        VoiceWorkflowQuickCommandRequestContext requestContext, std::optional<QUuid> agentID,
        VoiceWorkflowResolutionEvent resolutionEvent, QString idToken)>
        resolvePlan;
    // The error centre's entry of a failed write (title, the user's text, area, the error).
    std::function<void(const QString& title, const QString& detail, const QString& area, const CaughtError& error)>
        recordAppError;
    // The panel of the steps that still need the user once a retry wrote the others.
    std::function<void(const QUuid& runID, const VoiceWorkflowPlanResponse& response,
        const QList<VoiceWorkflowPlanStep>& attentionSteps, const QDateTime& startedAt, const std::optional<QUuid>& agentID)>
        presentRemainingAttention;
    // Offers the cancel of an open field question to the backend's control resolution first;
    // true when that took the cancel over (the question then stays).
    std::function<bool(const VoiceWorkflowPendingFieldClarification& pending, VoiceWorkflowResolutionEventKind kind)>
        startControlResolution;
    // Learns the container a verified write of a frozen-route run was created in.
    std::function<void(const VoiceWorkflowPlanStep& step, const VoiceWorkflowConnectorConfig& connector,
        const QString& createdTargetContainerID, const VoiceWorkflowQuickCommandRequestContext& requestContext)>
        learnTarget;
};

// The run of one voice workflow on the hub: the effect loop that carries out the session's
// decisions, finishing (with a known or an unknown outcome), the authorization failure of a
// resolution, the user's decision after an uncertain write, Retry, the continuation past the
// step limit, the recovery panel and its actions, and the analytics run tokens.
//
// Every operation copies the pending session, checks its run, changes the copy and stores it
// back; nothing suspends between the check and the store. GUI thread only.
class VoiceWorkflowExecutionCoordinator : public QObject {
    Q_OBJECT
public:
    explicit VoiceWorkflowExecutionCoordinator(VoiceWorkflowExecutionHost host, QObject* parent = nullptr);
    ~VoiceWorkflowExecutionCoordinator() override;

    const VoiceWorkflowExecutionHost& host() const { return m_host; }
    // The program fills the hooks of the clarification flows, which are made after the coordinator.
    VoiceWorkflowExecutionHost& host() { return m_host; }

    // --- Effect loop ---------------------------------------------------------------------
    QCoro::Task<void> advanceVoiceWorkflowExecutionSession(QUuid expectedRunID);
    // Stores the session (a new one built from the plan when none is given) and runs the loop.
    // The hand-off records the plan (debug events, analytics, the run entry) before it stores the
    // session; nothing suspends until the loop runs.
    struct PlanHandOff {
        VoiceWorkflowPlanResponse response;
        QUuid runID;
        QDateTime runStartedAt;
        // When the planning request began: the origin of the analytics durations (the run's
        // start when invalid).
        QDateTime pipelineStartedAt;
        QString debugEventPrefix = QStringLiteral("voice_plan_replacement");
        std::optional<QUuid> agentID;
        std::optional<VoiceWorkflowQuickCommandRequestContext> requestContext;
        QString plannedAnalyticsEvent;
        AnalyticsParameters plannedAnalyticsBaseParameters;
        std::optional<VoiceWorkflowExecutionSession> executionSession;
    };
    QCoro::Task<bool> resolveAndDispatchVoiceWorkflowPlan(PlanHandOff handOff);
    // The hand-off's records alone: debug events, the partial-plan, planned and route analytics,
    // and the run entry moved to `classified` unless it is closed.
    void recordHandOff(const PlanHandOff& handOff);
    // The loop as the single tracked processing task. While another task runs, the user is told
    // and the loop goes on once no task runs any more (also after tasks started meanwhile).
    void runVoiceWorkflowExecutionSession(const QUuid& expectedRunID);
    VoiceWorkflowLedgerStatuses voiceWorkflowExecutionLedgerStatuses(const QUuid& runID) const;

    // Writes the steps one after the other under the step ledger: `dispatching` before each
    // write, then `dispatched`, or `failed` / `outcomeUnknown` by the execution policy. False
    // when the run stopped being the pending one, or a step was written before.
    struct DispatchOutcome {
        bool completed = false;
        std::optional<CaughtError> error;
        // The steps handed to the writer, in order.
        QStringList attemptedStepIDs;
    };
    //
    // Each write is authorized right before its request (the session generation, the run still
    // pending and open, the step not in flight or uncertain, the run entry `dispatching`, the
    // effect claimed for a contract run, the step `dispatching`, the write phase issued) and its
    // outcome recorded in the step ledger, the effect ledger and the analytics. After the last
    // step the call closes its stage: `dispatched` with the success panel when it finalizes the
    // run, `awaitingUser` when the session still has work.
    struct DispatchOptions {
        // The run's start; the pending session's when invalid.
        QDateTime startedAt;
        bool rememberPreferenceForSingleStep = false;
        // The frozen-route context; the pending session's when none.
        std::optional<VoiceWorkflowQuickCommandRequestContext> requestContext;
        bool showsSuccessHUD = false;
        bool finalizesWorkflow = false;
    };
    QCoro::Task<DispatchOutcome> dispatchVoiceWorkflowPlanSteps(QList<VoiceWorkflowPlanStep> steps,
        VoiceWorkflowPlanResponse response, QUuid runID, std::optional<QUuid> agentID, DispatchOptions options);
    // The session loop's stage: not finalizing, the session's start and request context.
    QCoro::Task<DispatchOutcome> dispatchVoiceWorkflowPlanSteps(QList<VoiceWorkflowPlanStep> steps,
        VoiceWorkflowPlanResponse response, QUuid runID, std::optional<QUuid> agentID);
    // A step whose write may have happened: its entry is `dispatching` or `outcomeUnknown`.
    static bool isUncertainStep(const VoiceWorkflowLedgerStatuses& statuses, const QString& stepID);

    // --- Resolution round trip ---------------------------------------------------------------
    // Sends the user's answer to the run's active question and hands the revised plan to the
    // session: true only when the session took it. The session is read afresh after every
    // suspension; an answer that no longer owns its question is dropped without a word.
    struct ResolutionAnswer {
        std::optional<QString> selectedOptionID;
        std::optional<QString> customText;
        std::optional<VoiceWorkflowResolutionEventKind> controlKind;
        // The open field question the user answered through, when there is one.
        std::optional<VoiceWorkflowPendingFieldClarification> pendingClarification;
        bool logsVoiceCommandClarificationAnalytics = true;
    };
    QCoro::Task<bool> performVoiceWorkflowResolution(VoiceWorkflowResolutionIdentity identity, ResolutionAnswer answer);

    // --- Dispatch errors and the plan retry ------------------------------------------------
    // Closes the run after a dispatch stopped: `awaitingUser` when a retry is offered, else
    // `outcomeUnknown` while a step may have been written, `canceled` or `failed` when nothing
    // was, `partiallyDispatched` otherwise. No error stands for a cancellation. A closed entry is
    // kept, and no analytics are sent for it.
    void finishVoiceWorkflowPlanAfterDispatchError(const std::optional<CaughtError>& error,
        const std::optional<VoiceWorkflowPlanResponse>& response, const QUuid& runID,
        const QList<VoiceWorkflowPlanStep>& steps, const QDateTime& startedAt);
    static QString voiceWorkflowWriteFailureTitle(const CaughtError& error, InterfaceLanguage language);
    // Offers a failed dispatch again: the property the restore finds and the retry panel, with
    // the counts of done and unfinished actions. A plan with nothing left that is safe to send
    // is not offered: the run is closed with the error that stopped it, shown for 2.6 s.
    void presentVoiceWorkflowPlanRetry(const VoiceWorkflowPlanRetryError& retry);
    // The retry panel's action: sends again the steps still safe to send, as the tracked task.
    void retryPendingVoiceWorkflowPlan();

    // --- Closing an open question without an answer -------------------------------------------
    // Each makes sure the question is the one meant (none accepts any), hands a run still
    // executing to the session cancel, and otherwise closes the question and settles the run
    // from what the step ledger says was written. A stale call shows the pending question again.
    void cancelVoiceWorkflowPlanConfirmation(const std::optional<QUuid>& expectedRunID, const QString& reason, bool presentsHUD);
    void cancelVoiceWorkflowFieldClarification(const std::optional<QUuid>& expectedRunID,
        const std::optional<VoiceWorkflowResolutionIdentity>& expectedIdentity, const QString& reason, bool presentsHUD);
    void cancelVoiceWorkflowCandidateSelection(const std::optional<QUuid>& expectedRunID, const QString& reason, bool presentsHUD);
    void closePendingVoiceWorkflowPlanRetry(const std::optional<QUuid>& expectedRunID);

    // --- Another account -------------------------------------------------------------------
    // Called once the session generation was replaced: drops the running session, closes every
    // open question without a word, and closes a run whose write request was out as unknown.
    void invalidatePendingVoiceWorkflowForSessionChange();
    // Closes every run the ledger still shows open, from what its step ledger knows.
    void reconcileInterruptedVoiceWorkflowRunsForSessionChange();

    // --- Finishing -----------------------------------------------------------------------
    void finishVoiceWorkflowExecutionSession(const VoiceWorkflowExecutionSession& session);
    void finishVoiceWorkflowExecutionSessionWithUnknown(const VoiceWorkflowExecutionSession& session);
    void cancelVoiceWorkflowExecutionSession(const QUuid& expectedRunID);
    // Writes the run's entry unless it is closed (false then, and nothing else happens), and by
    // the status written: registers the Home scope of a started run, counts a run that created
    // something on the Home page, or forgets the scope of one that created nothing.
    bool recordVoiceWorkflowRun(const QUuid& id, VoiceWorkflowRunStatus status, const std::optional<VoiceWorkflowIntent>& intent,
        const std::optional<VoiceWorkflowCandidate>& candidate, const std::optional<QString>& errorCode,
        const QDateTime& startedAt, std::optional<int> resultCount,
        const std::optional<HomeWorkflowActivityProjectionScope>& homeActivityScope = std::nullopt);
    void projectSuccessfulVoiceWorkflowOutcome(const QUuid& id, const QDateTime& completedAt,
        const std::optional<VoiceWorkflowCandidate>& candidate, int resultCount);
    void trackWorkflowCompleted(const QString& status, std::optional<qint64> stepCount,
        std::optional<qint64> durationMilliseconds, const std::optional<QString>& errorCode);

    // --- Authorization failure and run tokens ----------------------------------------------
    bool transitionVoiceWorkflowResolutionAuthorizationFailureIfNeeded(const QUuid& expectedRunID,
        const std::optional<QString>& stepID, const std::optional<VoiceWorkflowResolutionIdentity>& identity);
    QString voiceCommandAnalyticsRunToken(const QUuid& runID);
    QString voiceCommandAnalyticsOutcomeToken(const QUuid& runID, const QString& outcomeID);
    void clearVoiceCommandAnalyticsTokens(const QUuid& runID);

    // --- The user's course after a stop ----------------------------------------------------
    void resolveVoiceWorkflowUnknownOutcome(const QUuid& expectedRunID, VoiceWorkflowUnknownOutcomeDecisionKind eventKind);
    void retryVoiceWorkflowExecutionSession(const QUuid& expectedRunID);
    void continueVoiceWorkflowOverflow(const QUuid& expectedRunID);
    // Plans the rest of the run again from the recovery's input; its own file.
    void reviseVoiceWorkflowExecutionSession(const QUuid& expectedRunID);

    // --- Recovery panel --------------------------------------------------------------------
    void renderVoiceWorkflowExecutionRecoveryHUD();
    QList<StatusHUDController::CandidateRow> voiceWorkflowPlanRows(
        const QList<VoiceWorkflowPlanStep>& steps, const std::optional<QUuid>& agentID) const;
    bool restorePendingVoiceWorkflowInteractionIfNeeded();

    // The interaction panels of the clarification flows; their least form keeps the pending
    // interaction on the hub's panel state.
    void presentVoiceWorkflowFieldClarification(const VoiceWorkflowExecutionSession& session,
        const VoiceWorkflowPlanStep& step, int completedStepCount);
    void presentVoiceWorkflowStructuredClarification(const VoiceWorkflowExecutionSession& session,
        const VoiceWorkflowPlanStep& step, const QString& preferredKind,
        const std::optional<VoiceWorkflowResolutionRequest>& activeRequest);
    void presentVoiceWorkflowPlanConfirmation(
        const VoiceWorkflowExecutionSession& session, const QList<VoiceWorkflowPlanStep>& steps);
    // The clarification flows that ask these questions install themselves here; one not set
    // keeps the least form above.
    struct ClarificationFlows {
        std::function<void(const VoiceWorkflowExecutionSession&, const VoiceWorkflowPlanStep&, int completedStepCount)>
            presentField;
        std::function<void(const VoiceWorkflowExecutionSession&, const VoiceWorkflowPlanStep&, const QString& preferredKind,
            const std::optional<VoiceWorkflowResolutionRequest>& activeRequest)>
            presentStructured;
        std::function<void(const VoiceWorkflowExecutionSession&, const QList<VoiceWorkflowPlanStep>&)> presentPlanConfirmation;
    };
    ClarificationFlows& clarificationFlows() { return m_clarificationFlows; }

    // How often the recovery panel or a pending interaction was shown again; tests and the
    // harness read it.
    int restoreCount() const { return m_restoreCount; }

    // The pending session, or none.
    std::optional<VoiceWorkflowExecutionSession> pendingSession() const;
    void storeSession(const VoiceWorkflowExecutionSession& session);

private:
    InterfaceLanguage language() const;
    QDateTime now() const;
    QList<VoiceWorkflowConnectorConfig> connectorsFor(const VoiceWorkflowExecutionSession& session) const;
    QString errorMessage(const CaughtError& error) const;
    void setLoopRecovery(VoiceWorkflowExecutionSession& session, VoiceWorkflowExecutionRecoveryKind kind,
        const std::optional<QString>& stepID, const QString& message);
    void clearPendingInteractions();
    void hideClarification();
    void setStatusMessage(const QString& message);
    // What one pass of the effect loop leaves to await, decided without suspending.
    struct LoopPass {
        enum class Kind { stop, dispatch, resolve, contentAction };
        Kind kind = Kind::stop;
        VoiceWorkflowExecutionSession session;
        QList<VoiceWorkflowPlanStep> steps;
        std::optional<VoiceWorkflowResolutionIdentity> identity;
        QString optionID;
    };
    LoopPass beginLoopPass(const QUuid& expectedRunID, QSet<QString>& dispatchedThisCall);
    QCoro::Task<void> runRevision(QUuid expectedRunID);
    QCoro::Task<void> continueWhenIdle(QUuid expectedRunID);
    void failRevision(const QUuid& expectedRunID, const CaughtError& error);
    QCoro::Task<bool> performDispatch(VoiceWorkflowExecutionSession copy, QList<VoiceWorkflowPlanStep> steps,
        QUuid expectedRunID, QSet<QString>* attempted);
    struct LastDispatched {
        std::optional<VoiceWorkflowIntent> intent;
        std::optional<VoiceWorkflowCandidate> candidate;
    };
    LastDispatched lastDispatchedStep(const VoiceWorkflowExecutionSession& session) const;
    // One write of the dispatch: what the gate and the outcome recording share.
    struct StepWrite;
    struct DispatchCall;
    enum class GateRefusal { none, stale, inFlight, effectUnavailable, effectIssuedBefore, effectSettled };
    GateRefusal authorizeStepWrite(StepWrite& write, DispatchCall& call);
    // True when the loop goes on; false with `outcome` filled when the call ends here.
    bool recordStepSuccess(const StepWrite& write, DispatchCall& call,
        const VoiceWorkflowStepWriter::Receipt& receipt, DispatchOutcome& outcome);
    void recordStepFailure(const StepWrite& write, DispatchCall& call,
        const VoiceWorkflowStepWriter::Failure& failure, DispatchOutcome& outcome);
    void recordRefusedStep(const StepWrite& write, DispatchCall& call, DispatchOutcome& outcome);
    // A step failure as the call reports it: a partial failure with its counts once a step of the
    // run is written, the error itself before that, an unknown outcome always as it is.
    CaughtError partialFailureWrapped(const CaughtError& error, int completedSteps, const DispatchCall& call,
        int listCount) const;
    // The tail of a dispatch that wrote or skipped every step; false when the run was closed
    // meanwhile, and nothing is done then.
    bool completeDispatch(const QList<VoiceWorkflowPlanStep>& steps, DispatchCall& call);
    void logOutcomeFinished(const StepWrite& write, const DispatchCall& call, const QString& terminal,
        const QString& evidenceKind, const std::optional<QString>& errorCode);
    // The resolution's way back to an answerable question after a failure of its token or request.
    bool failResolution(const VoiceWorkflowResolutionIdentity& identity, const VoiceWorkflowResolutionRequest& request,
        const ResolutionAnswer& answer, const CaughtError& error);
    void showResolutionRecovery(VoiceWorkflowExecutionSession& session, VoiceWorkflowExecutionRecovery recovery);
    QCoro::Task<void> runPlanRetry(VoiceWorkflowPlanRetryError retry);
    struct QuestionClose;
    void settleClosedQuestion(const QuestionClose& close);
    void recordDebugEvent(const QUuid& runID, const QString& event, const std::optional<QUuid>& agentID,
        const QVariantMap& details) const;

    VoiceWorkflowExecutionHost m_host;
    ClarificationFlows m_clarificationFlows;
    int m_restoreCount = 0;
    // The runs whose loop is running: a second loop of the same run (a restore's resume while the
    // first awaits a write) would dispatch its steps again.
    QSet<QUuid> m_advancingRuns;
    // Kept until they end: a tracked task is not awaited by its starter.
    std::vector<QCoro::Task<void>> m_detached;
};

// The stable lower-case analytics code of a caught error.
QString voiceWorkflowAnalyticsErrorCode(const CaughtError& error);

} // namespace venkal
