#pragma once

#include "app/learning/correction_candidate.h"
#include "insertion/observation/correction_observation_cancellation_reason.h"
#include "insertion/observation/post_writeback_correction_observation_starting.h"
#include "app/learning/correction_observation_identity.h"
#include "app/learning/history_word_correction.h"
#include "app/learning/learning_card_requests.h"
#include "app/learning/personal_dictionary_entry.h"
#include "app/learning/personal_term_selection_context.h"
#include "app/actions/smart_translate_hud_presentation_phase.h"
#include "app/home/discover_state.h"
#include "app/home/home_savings_summary.h"
#include "app/home/home_savings_v1.h"
#include "app/shortcuts/hotkey_center.h"
#include "app/shortcuts/hotkey_invocation.h"
#include "app/hub/hub_task_handle.h"
#include "app/recording/voice_processing_cancellation_source.h"
#include "account/signin/identity_operation_error.h"
#include "platform/system/tasks/cancellation_token.h"
#include "platform/system/files/durable_ledger_file.h"
#include "platform/system/tasks/result.h"
#include "app/home/home_workflow_activity_snapshot.h"
#include "app/workflows/voice_command_plan_values.h"
#include "app/workflows/voice_command_preview_records.h"

#include <QDateTime>
#include <QSet>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <QVariantMap>

#include <QVariant>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace venkal {

class AgentRuntimeAdmission;
class AppState;
struct PipelineTimingSnapshot;
class FirebaseCrossLanguageAudioService;
class FirebaseProAssistantQueryService;
class FirebaseSmartReplyService;
class FirebaseSmartTranslateService;
class FirebaseVoiceWorkflowService;
class FileVoiceCommandPreviewRecoveryStore;
class VoiceCommandPreviewStore;
class VenkalHUDScreenContext;
enum class VoiceWorkflowConnectorKind;
class SecretStore;
class VoiceCommandPreviewEffectLedger;
class FileVoiceCommandEffectLedger;
class FirebaseExpressionPolishV2Service;
class ExpressionPolishAudioService;
class AudioRecorder;
class PrewarmableEndpoint;
class DictationRoutesHost;
class ReportableError;
class ExpressionWritebackCoordinating;
class ExpressionWritebackLifecycleValidating;
class HomeWorkflowActivityRecord;
class RuntimeAdmissionLifecycle;
class SyntheticKeyboard;
class TranslationLearningFeature;
class FirebaseRuntimeAdmissionService;
struct AppSettings;
struct VoiceUsageStats;
struct OfficialActionLifetime;
struct ExpressionWorkspace;
struct ExpressionAgent;
struct ContentActionCreateRequest;
struct ContentActionVoiceInstructionRequest;
struct ExpressionHistoryEntry;
struct ExpressionAnalyticsSnapshot;
struct FirebaseLocalDataScope;
struct HomeScopedData;
struct HomeWorkflowActivityRecordResult;
struct FirebaseAuthenticatedUser;
struct PermissionSnapshot;
struct RecordingSession;
struct VoiceWorkflowPlanRetryError;
enum class VoiceCaptureInvocation;

// The hub's seams towards the features that live in other folders.
//
// The state hub runs one start-up sequence, one termination sequence and a few shared
// reactions that reach into nearly every feature. Each feature implements the interface
// below that names its part of those sequences and hands the instance to the hub through
// `HubServices`. A slot left empty means the feature is not part of this build yet: its
// steps are skipped, and the hub holds the feature's initial state. Nothing here invents a
// feature's result.
//
// The operations are named as the hub calls them; their meaning is the feature's own.

// Custom-assistant synchronisation with the backend. The hub loads, refreshes and saves the
// workspace and the history itself, and keeps the per-assistant tasks and revisions.
class AssistantHubService {
public:
    virtual ~AssistantHubService() = default;
    // One reconciliation pass with the backend, run under the hub's `remoteAgentSyncTask`;
    // `finished` runs when it ends.
    virtual void synchronizeRemoteCustomAgents(std::function<void()> finished) = 0;
    virtual void cancelRemoteCustomAgentSync() = 0;
    // One saved custom assistant, created ("create") or updated ("update") on the backend as
    // stored. `revision` is the assistant's upload revision at the request and `accountGeneration`
    // the account's: the outcome is applied only while both still hold and `task` is not
    // cancelled. The service ends the task's entry in the hub. A build without the backend sync
    // does nothing.
    virtual void syncCustomAgent(const ExpressionAgent& agent, const QString& saveMode, int revision,
        const QUuid& accountGeneration, const HubTaskHandle& task)
    {
        Q_UNUSED(agent);
        Q_UNUSED(saveMode);
        Q_UNUSED(revision);
        Q_UNUSED(accountGeneration);
        Q_UNUSED(task);
    }
    // The backend removal of a custom assistant already removed here (`hardDelete` for a writing
    // workflow), owed in the workspace's pending removals until the backend settles it.
    virtual void deleteCustomAgent(
        const ExpressionAgent& agent, bool hardDelete, const QUuid& accountGeneration, const HubTaskHandle& task)
    {
        Q_UNUSED(agent);
        Q_UNUSED(hardDelete);
        Q_UNUSED(accountGeneration);
        Q_UNUSED(task);
    }
};

// Usage statistics, pipeline diagnostics, responsiveness watchdogs and analytics events.
class DiagnosticsHubService {
public:
    virtual ~DiagnosticsHubService() = default;
    // Once, while the hub is being made and before its start-up sequence: the feature makes
    // its stores and registers the account-scoped ones.
    virtual void attach(AppState& hub) { Q_UNUSED(hub); }
    virtual void loadUsageStats() = 0;
    virtual void reloadScopedUsageStats() = 0;
    virtual void reloadPipelineDiagnostics() = 0;
    // Persists the hub's usage statistics after a successful session changed them.
    virtual void saveUsageStats(const VoiceUsageStats& stats) { Q_UNUSED(stats); }
    // A successful run that carries its timings: added to its profile's aggregate, then the
    // hub's three pipeline aggregates are reloaded.
    virtual void recordPipelineRun(const std::optional<QUuid>& agentID, const PipelineTimingSnapshot& timing)
    {
        Q_UNUSED(agentID);
        Q_UNUSED(timing);
    }
    virtual void configureResponsivenessMonitoring() = 0;
    virtual void stopResponsivenessMonitoring() = 0;
    // The internal benchmark's recording ends, its audio discarded (the account changed).
    virtual void cancelBenchmarkRecording() { }
    virtual void trackAppOpened(const QString& entrySource) = 0;
    virtual void logEvent(const QString& name, const QVariantMap& parameters) = 0;
    // Sets the analytics user properties from the current settings, assistants, permissions
    // and account. Logs no event.
    virtual void syncUserProperties(const AppSettings& settings, const ExpressionWorkspace& workspace,
        const PermissionSnapshot& permissions, const std::optional<FirebaseAuthenticatedUser>& user)
        = 0;
};

// Personal dictionary, dictionary learning and correction learning.
class LearningHubService {
public:
    virtual ~LearningHubService() = default;
    // Once, while the hub is being made and before its start-up sequence: the feature makes
    // its stores over the hub's defaults and file store and registers them as scoped stores.
    virtual void attach(AppState& hub) { Q_UNUSED(hub); }
    // Loads, normalises and sorts the dictionary, the correction evidence and the learning
    // state, and saves the dictionary back when normalising changed it.
    virtual void loadAtStartup(const QDateTime& now) = 0;
    virtual void reloadScopedUserData(const QDateTime& now) = 0;
    virtual void cancelCorrectionLearningRuntime() = 0;
    // Stops a learning card that is being read aloud.
    virtual void stopLearningCardSpeech() = 0;
    // Invalidates every pending learning-card request.
    virtual void invalidateLearningCardRequests() = 0;
    // The learning cards follow a workspace change; `previousDiscover` is the replaced
    // workspace's Discover state.
    virtual void learningCardWorkspaceDidChange(const DiscoverState& previousDiscover) { Q_UNUSED(previousDiscover); }
    // The terms an output used, by term key, for the dictionary learning state's usage
    // record; the hub calls it only for the account the output belonged to.
    virtual void recordDictionaryUsage(const QSet<QString>& termKeys, const QDateTime& at)
    {
        Q_UNUSED(termKeys);
        Q_UNUSED(at);
    }
    // The entries with the usage the learning state recorded for their preferred terms added.
    virtual QList<PersonalDictionaryEntry> applyingDictionaryUsage(const QList<PersonalDictionaryEntry>& entries) const
    {
        return entries;
    }
    // The protected terms of an AI request, best first, at most `limit` (the personal term
    // selector over the hub's correction evidence). Without the feature a request carries none.
    virtual QStringList selectPersonalTerms(
        const QList<PersonalDictionaryEntry>& entries, const PersonalTermSelectionContext& context, int limit) const
    {
        Q_UNUSED(entries);
        Q_UNUSED(context);
        Q_UNUSED(limit);
        return {};
    }
    // Ends the observation of a correction in progress for the given reason: the confirmation
    // gate starts afresh and, with `clearsCandidate`, the waiting question and its card go.
    virtual void cancelCorrectionLearningRuntime(CorrectionObservationCancellationReason reason, bool clearsCandidate)
    {
        Q_UNUSED(reason);
        Q_UNUSED(clearsCandidate);
    }
    // The starter the result-time write-back coordinator hands each confirmed delivery to;
    // none without the feature.
    virtual std::shared_ptr<PostWritebackCorrectionObservationStarting> correctionObservationStarter()
    {
        return nullptr;
    }
    // A voice recording started: an observation still running ends (a settlement the user had
    // finished is still learned from), and the waiting question goes to the review list.
    virtual void correctionLearningRecordingDidStart() { }
    // The one-time question whether correction learning may run ("first_opportunity": right
    // after a confirmed delivery).
    virtual void presentCorrectionLearningConsent(const QString& source) { Q_UNUSED(source); }
    // One settled observation's candidates, in extraction order; learned, asked about or
    // deferred while correction learning is on and the observation's delivery context is set.
    virtual void handleCorrectionLearningCandidates(
        const CorrectionObservationIdentity& identity, const QList<CorrectionCandidate>& candidates)
    {
        Q_UNUSED(identity);
        Q_UNUSED(candidates);
    }
    // A word fixed by hand in a history entry, learned whatever the consent. Without the
    // feature nothing is stored.
    virtual HistoryWordCorrectionResult saveHistoryWordCorrection(
        const QUuid& entryID, const QString& observed, const QString& preferred)
    {
        Q_UNUSED(entryID);
        Q_UNUSED(observed);
        Q_UNUSED(preferred);
        return { HistoryWordCorrectionResult::Kind::failed, {} };
    }
    // Makes the hub's table of learning-card requests in flight, once, on first use, with the
    // two notices the hub listens to: every request dropped, and the entries still waiting.
    // Without it the hub keeps no requests and no card is delivered.
    virtual std::unique_ptr<LearningCardRequests> makeLearningCardRequests(
        std::function<void()> onPresentationInvalidation, std::function<void(const QSet<QUuid>&)> onPendingChange)
    {
        Q_UNUSED(onPresentationInvalidation);
        Q_UNUSED(onPendingChange);
        return nullptr;
    }
    // The translation learning cards; without them no voice translation asks for a card.
    virtual TranslationLearningFeature* translationLearning() { return nullptr; }
};

// The Home page's data: usage statistics, workflow activity and time savings. Every call is on
// the GUI thread; the hub publishes what the calls return.
class HomeHubService {
public:
    virtual ~HomeHubService() = default;
    // At start-up, before the account is known, with the history loaded then.
    virtual HomeScopedData loadAtStartup(const QList<ExpressionHistoryEntry>& history) = 0;
    // After the hub reloaded the history of a new account scope: the workflow activity, the
    // usage statistics (migrated with that history as evidence) and the import of the
    // retained inputs' time savings for the given workspace.
    virtual HomeScopedData reloadScopedUserData(
        const QList<ExpressionHistoryEntry>& history, const ExpressionWorkspace& workspace) = 0;
    // The account data scope: first the statistics and savings, then (after the hub dropped its
    // savings preparations) the workflow activity.
    virtual void setStatisticsAndSavingsScope(const FirebaseLocalDataScope& scope) { Q_UNUSED(scope); }
    virtual void setWorkflowActivityScope(const FirebaseLocalDataScope& scope) { Q_UNUSED(scope); }
    // The statistics after a counted session or a learning-count change.
    virtual void saveExpressionAnalytics(const ExpressionAnalyticsSnapshot& snapshot) = 0;
    // One successful workflow run, counted once per id.
    virtual HomeWorkflowActivityRecordResult recordSuccessfulRun(const QUuid& id, const QDateTime& completedAt,
        const std::optional<QUuid>& agentID, const std::optional<QString>& outcomePreview) = 0;
    // A confirmed voice-command run with its receipts' states, counted once per run id when one
    // of them was created or accepted; none without an activity store.
    virtual std::optional<HomeWorkflowActivityRecordResult> recordPreviewCompletion(const QString& runID,
        const QList<VoiceCommandEffectState>& states, const std::optional<QUuid>& agentID, const QDateTime& completedAt)
    {
        Q_UNUSED(runID);
        Q_UNUSED(states);
        Q_UNUSED(agentID);
        Q_UNUSED(completedAt);
        return std::nullopt;
    }
    // The recent workflow activities that the Home page's workflow clearing removes; null
    // when there is no activity record.
    virtual HomeWorkflowActivityRecord* workflowActivity() { return nullptr; }
    // A finished run for the time-savings summary; the hub has already checked that it
    // belongs to the current account.
    virtual void recordHomeSavings(const HomeSavingsV1::Observation& observation) { Q_UNUSED(observation); }
    // The estimate over the local days from `start`'s day to before `end`'s day (a missing
    // bound does not restrict); the empty summary while no savings are kept.
    virtual HomeSavingsSummary homeSavingsSummary(const std::optional<QDateTime>& start, const QDateTime& end) const
    {
        Q_UNUSED(start);
        Q_UNUSED(end);
        return HomeSavingsSummary::empty();
    }
};

// Voice-workflow connectors, intent preferences, run ledgers and the acceptance catalog.
class VoiceWorkflowHubService {
public:
    virtual ~VoiceWorkflowHubService() = default;
    virtual void loadConnectorsAndPreferences() = 0;
    virtual void reconcileInterruptedRuns(const QDateTime& now, const QString& beforeWriteErrorCode,
                                          const QString& partialResultErrorCode,
                                          const QString& afterRequestErrorCode) = 0;
    virtual void seedDefaultIntentPreferencesIfNeeded() = 0;
    virtual void exportVoiceCommandAcceptanceCatalogIfRequested() = 0;
    // The account change: pending workflow work of the old account ends, and runs it left
    // open are settled.
    virtual void invalidatePendingVoiceWorkflowForSessionChange() { }
    virtual void reconcileInterruptedVoiceWorkflowRunsForSessionChange() { }
    // An error presenter handed a plan that may be retried shows the retry offer instead.
    virtual void presentVoiceWorkflowPlanRetry(const VoiceWorkflowPlanRetryError& retry) { Q_UNUSED(retry); }
};

// Content actions, voice commands and casts left open by an earlier run.
class ContentActionHubService {
public:
    virtual ~ContentActionHubService() = default;
    virtual void migrateLegacyUnknownOutcomesForCurrentScope() = 0;
    virtual void reconcileInterrupted(const std::optional<QString>& accountScope, const QString& errorCode) = 0;
    virtual void restoreRestartedUnknownOutcomeIfNeeded() = 0;
    virtual void refreshPendingVoiceCommandTasks() = 0;
    virtual void refreshPendingCastTasks() = 0;
    // Calls `listed` once the listings of parked work asked for so far have been read, at once
    // when none is under way.
    virtual void whenPendingTasksListed(std::function<void()> listed) { listed(); }
    // The account change: what the old account had pending or on screen ends.
    virtual void invalidatePendingContentActionsForSessionChange() { }
    virtual void stopVoiceCommandPreviewExecution() { }
    virtual void resetCastCoordinator() { }
    virtual void cancelVoiceCommandPreviewStore() { }
    virtual void deletePendingVoiceCommandPreviewTasks() { }
    virtual void dismissVoiceCommandPreviewHUD() { }
    // The tray menu resumes one parked voice-command task or cast by its entry's id; the
    // feature runs the resume as its own task.
    virtual void resumePendingVoiceCommandTask(const QUuid& entryID) { Q_UNUSED(entryID); }
    // The feature's own word on whether a parked voice-command task may be picked now, beyond what
    // the hub holds (a preview on screen holds every pick back).
    virtual bool canResumePendingVoiceCommandTask() const { return true; }
    virtual void resumePendingCastTask(const QUuid& entryID) { Q_UNUSED(entryID); }
    // The tray's parked casts, whether their last read or parking failed, and whether one may be
    // resumed now; none, no and no without the cast.
    virtual QList<VoiceCommandPreviewPendingEntry> pendingCastTasks() const { return {}; }
    virtual bool castRecoveryReadFailed() const { return false; }
    virtual bool canResumePendingCastTask() const { return false; }
    // The Smart Actions draft's text, with the instruction (the draft's own when none), planned
    // as a cast for the draft's assistant. Returns once planning has ended; without the cast
    // nothing happens.
    virtual QCoro::Task<void> submitCast(QUuid agentID, std::optional<QString> instruction)
    {
        Q_UNUSED(agentID);
        Q_UNUSED(instruction);
        co_return;
    }
    // A content action that creates one item in a connected app (the Smart Actions panel's
    // create actions). Returns once the hand-off it chose has returned; without the content-
    // action flows nothing happens.
    virtual QCoro::Task<void> startContentActionCreate(std::shared_ptr<const ContentActionCreateRequest> request)
    {
        Q_UNUSED(request);
        co_return;
    }
    // A spoken instruction planned as a content action for the panel's content: true when it was
    // dealt with here (a review, the cast, a shown failure, or work that went stale), false when
    // the plan leaves it to the text answer. Without the content-action flows: the text answer.
    virtual QCoro::Task<bool> planVoiceInstruction(std::shared_ptr<const ContentActionVoiceInstructionRequest> request)
    {
        Q_UNUSED(request);
        co_return false;
    }
    // Before any content action starts: shows the pending question about a write whose outcome
    // is unknown again (this run's first, else an earlier run's) and answers true, so the new
    // action is refused; false when none is pending.
    virtual bool presentPendingUnknownOutcomeIfNeeded() { return false; }
};

// Recording control: interaction anchors and the recorder's interruption.
class RecordingHubService {
public:
    virtual ~RecordingHubService() = default;
    // Start-up: the monitors feed this hub's anchor state for the rest of its life.
    virtual void installInteractionAnchorMonitors(AppState& hub) = 0;
    virtual void setInterruptionHandler(std::function<void(std::optional<QUrl> fileURL)> handler) = 0;
    virtual void handleRecordingInterruption(const std::optional<QUrl>& fileURL) = 0;
};

// Recording control: what a press of a global shortcut starts, and the recorders whose
// lifecycle the hub's responsiveness stage follows.
class RecordingControlHubService {
public:
    virtual ~RecordingControlHubService() = default;
    // "onboarding" or "hotkey" is the caller's to decide from the onboarding gate.
    virtual void recordHotkeyInvocation(const HotkeyInvocation::Kind& kind) = 0;
    virtual void toggleBaseRecording() = 0;
    virtual void toggleVoiceInputRecording() = 0;
    virtual void toggleTranslationRecording() = 0;
    virtual void toggleCommonTextPalette(const QString& entrySource) = 0;
    virtual void toggleAgentRecording(const QUuid& agentID, const QString& analyticsEntrySource,
        const QString& analyticsSurface, VoiceCaptureInvocation invocation)
        = 0;
    virtual void recordModifierDoubleTapPostActivationTapSuppressed(quint32 modifierMask) = 0;
    // The dictation recorder and the benchmark recorder; null when not made yet.
    virtual AudioRecorder* recorder() = 0;
    virtual AudioRecorder* benchmarkRecorder() = 0;
    // The account change: the old account's recordings and processing end.
    virtual void cancelRecording() { }
    // The same, for an account that goes (a refused sign-in, a sign-out): the take under way is
    // not the person's to lose, and is kept for that account.
    virtual void endRecordingForAccountChange() { cancelRecording(); }
    // The start-up of the account: the recordings of its failed dictations, kept by an earlier
    // run, are offered again.
    virtual void offerKeptRecordingsAtStartup() { }
    // A recording an earlier run left (killed or quit before it was answered): true when it is
    // kept for the person, or must stay; may run off the GUI thread. Then, on the GUI thread,
    // what was kept is told and offered.
    virtual bool keepLeftoverRecording(const QString& recordingPath) { Q_UNUSED(recordingPath); return false; }
    virtual void offerLeftoverRecordings() { }
    // The account's data scope is set: the kept recordings of the data it takes over (a guest's
    // predecessor, the start before any account) move with that data.
    virtual void takeOverKeptRecordings(const FirebaseLocalDataScope& scope) { Q_UNUSED(scope); }
    // The application quits: a recording under way ends and its file is deleted before the
    // process goes (no one is left to process it). Bounded; called by the termination sequence.
    virtual void endRecordingForTermination() { }
    // Returns whether a panel scope was open.
    virtual bool cancelHUDProcessingCancellationScopeIfNeeded() { return false; }
    // An Escape: the voice operation under way is cancelled, or the panel it shows closed; true
    // when the press was taken so. A window of ours that answers Escape itself (the first run)
    // hands it here first, since the desktop's monitors leave such a window's keys to it.
    virtual bool cancelActiveVoiceOperationViaEscape(const QString& source)
    {
        Q_UNUSED(source);
        return false;
    }
    virtual void cancelVoiceProcessing(const std::optional<QUuid>& taskID, VoiceProcessingCancellationSource source)
    {
        Q_UNUSED(taskID);
        Q_UNUSED(source);
    }
    // Why the processing of a recording was cancelled; none while it was not.
    virtual std::optional<VoiceProcessingCancellationSource> voiceProcessingCancellationSource(
        const QUuid& recordingID) const
    {
        Q_UNUSED(recordingID);
        return std::nullopt;
    }
    virtual void cancelResultTimeWritebackIfNeeded(const std::optional<QUuid>& sessionID, quint64 generation)
    {
        Q_UNUSED(sessionID);
        Q_UNUSED(generation);
    }
};

// The smart-actions panel and the status HUD.
class PanelHubService {
public:
    virtual ~PanelHubService() = default;
    virtual void hideSmartTranslateHUD() = 0;
    // Whether the Smart Actions panel's window is on screen now.
    virtual bool isSmartTranslateHUDVisible() const { return false; }
    virtual void hideStatusHUD() = 0;
    // Every phase the Smart Actions panel reports from now on (each show and each hide) goes to
    // `observer`; an empty observer ends the reports. Panels without a phase report nothing.
    virtual void setSmartActionsPanelPhaseObserver(std::function<void(SmartTranslateHUDPresentationPhase)> observer)
    {
        Q_UNUSED(observer);
    }
    // The official-action lifetime follows the workspace; true when the action in flight lost
    // its owner in it.
    virtual bool officialActionWorkspaceDidChange(OfficialActionLifetime& lifetime, const ExpressionWorkspace& workspace)
        = 0;
};

// The Smart Actions panel's flow: the built-in Smart Actions assistant's shortcut opens its
// draft over the selection (or runs the selected action while the draft is open), and the
// hub's dismissals close it. An empty slot: the shortcut does nothing.
class SmartActionsFlowHubService {
public:
    virtual ~SmartActionsFlowHubService() = default;
    virtual void toggleBuiltInSmartTranslate(const QUuid& agentID) = 0;
    virtual void dismissSmartTranslateDraft(bool preservingHUD) = 0;
    // An Escape that another window of the program took (the first run's), meant for the panel a
    // press of the shortcut is opening or opened: that panel closes, or never opens. False when
    // there is neither, and the Escape is the other window's.
    virtual bool closePanelForEscape() = 0;
};

// The smart-reply panel's flow (smart-actions/reply/): a reply assistant's shortcut opens the
// draft over the selection, or submits the open one.
class SmartReplyFlowHubService {
public:
    virtual ~SmartReplyFlowHubService() = default;
    virtual void toggleBuiltInSmartReply(const QUuid& agentID) = 0;
    virtual void dismissSmartReplyDraft() = 0;
    virtual void dismissSmartReplyResultHUD() = 0;
};

// The professional assistant's flow (smart-actions/assistant/): an assistant's shortcut opens
// its question panel over the selection, submits the open question, or records a spoken one;
// the hub's dismissals close the question and the answer.
class ProfessionalAssistantFlowHubService {
public:
    virtual ~ProfessionalAssistantFlowHubService() = default;
    virtual void toggleProfessionalAssistantInteraction(const QUuid& agentID) = 0;
    virtual void dismissProfessionalAssistantDraft() = 0;
    virtual void dismissProfessionalAssistantResultHUD() = 0;
};

// The voice-command preview flow (voice-command-flow/): a finished voice-command recording
// planned into a preview and shown. An empty slot: such a recording has nowhere to go.
class VoiceCommandPreviewHubService {
public:
    // Why a run showed no preview: it went stale (a newer recording, an account change, a
    // cancel), or a step failed; `detail` is English, for diagnostics. `reason` is the failure
    // in its own words where it has some (a plan that could not be read, the planner's
    // refusal with its reason); without one the failure is told as the network's. A request
    // whose body could not be written here (the temporary disk full) names the system's error
    // number in `unwrittenBodyError`: told as the disk, never as the network.
    struct RunFailure {
        bool cancelled = false;
        QString detail;
        std::shared_ptr<const ReportableError> reason;
        int unwrittenBodyError = 0;
    };
    virtual ~VoiceCommandPreviewHubService() = default;
    virtual QCoro::Task<std::optional<RunFailure>> processVoiceCommandPreviewRecording(
        QString filePath, RecordingSession session, CancellationToken task)
        = 0;

    // What the connector operations ask of the flow that serves connection recoveries. Without
    // a flow no request is current, nothing waits to be requalified and no panel owns one.
    //
    // Whether the request is still the one offered: its identity, the signed-in account, the
    // environment and the owning preview store all agree.
    virtual bool isConnectionRecoveryCurrent(const VozudiRidiConnectionRecoveryRequest& request) const
    {
        (void)request;
        return false;
    }
    // After the saved connectors changed: the cast's preview, then the voice-command preview
    // waiting on screen, take the connections as they are now, each only while it is still
    // the preview that was read. None when done or nothing waits; else the status text of the
    // failure ("Connection not updated" in the interface language).
    virtual QCoro::Task<std::optional<QString>> requalifyActivePreviewsAfterConnectorChange() { co_return std::nullopt; }
    // The screen context of the preview panel that owns the request; none when it has none.
    virtual std::shared_ptr<VenkalHUDScreenContext> connectionRecoveryPlacement(const VozudiRidiConnectionRecoveryRequest& request) const
    {
        (void)request;
        return nullptr;
    }
};

// Connector configuration (connectors/configuration/): the connector operations of the
// application state that features below the connectors library ask for. An empty slot
// connects nothing.
class ConnectorConfigurationHubService {
public:
    virtual ~ConnectorConfigurationHubService() = default;
    // Enables (or makes) the connector of one of the desktop's own applications and commits
    // it, which tests it and asks the desktop for access; true when it was saved.
    virtual QCoro::Task<bool> connectAppleAppForOnboarding(AppState& state, VoiceWorkflowConnectorKind kind) = 0;
};

// Audio: the input-device override left by a crashed run, and orphaned recordings.
class AudioHubService {
public:
    virtual ~AudioHubService() = default;
    struct RestoreResult {
        QString status;  // "notNeeded", "restored", "skippedCurrentDefaultChanged", ...
        std::optional<QString> originalUID;
        std::optional<QString> forcedUID;
        std::optional<int> errorCode;
    };
    // Runs off the GUI thread; `done` is called back on the GUI thread.
    virtual void recoverDanglingInputDeviceOverride(std::function<void(RestoreResult)> done) = 0;
    // Clears what an earlier run left in the temporary folder; a recording is first offered to
    // `keep` (true: it was taken away), and `afterwards` runs once the sweep is done.
    virtual int removeOrphanedRecordings(const QString& directory, const QString& bundleIdentifier,
        std::function<bool(const QString& recordingPath)> keep = {}, std::function<void()> afterwards = {}) = 0;
};

// Runtime admission of AI requests: the makers of the broker and of the per-recording
// lifecycle, which the hub calls on first use, and the client of the admission requests
// (made on the hub's shared network session with a 15 s time-out).
class AdmissionHubService {
public:
    virtual ~AdmissionHubService() = default;
    virtual FirebaseRuntimeAdmissionService& firebaseRuntimeAdmissionService() = 0;
    virtual std::unique_ptr<AgentRuntimeAdmission> makeAgentRuntimeAdmission() = 0;
    virtual std::unique_ptr<RuntimeAdmissionLifecycle> makeRuntimeAdmissionLifecycle(
        AgentRuntimeAdmission& sessionOwner, std::chrono::seconds minimumPermitValidity)
        = 0;
};

// The AI features' backend clients. The hub makes each on its first read and keeps it for its
// whole life: a client fetches its token per request, so no account change replaces one. The
// clients belong to the features (dictation/polish/), so the program hands the live makers in
// (`LiveBackendClientsHubService`); a hub without a backend-clients service has no client.
class BackendClientsHubService {
public:
    struct Ingredients {
        // The process-wide network session.
        QNetworkAccessManager* session = nullptr;
        // The hub's admission broker, made for the client if it did not exist yet; none in a
        // build without an admission implementation.
        AgentRuntimeAdmission* admission = nullptr;
        // Given to the smart-actions client only: a fresh token after the backend refused
        // one; the cancellation error once the hub is gone.
        std::function<QCoro::Task<Result<QString, IdentityOperationError>>(QString rejected)> idTokenRefresher;
        // The installation identifier of the device identity headers, asked per request.
        std::function<QString()> installationIdentifier;
    };

    // A client as its maker gives it: the client, and the same object as a route of the backend
    // prewarm (every AI client is a `PrewarmableEndpoint`). The hub names the clients without
    // seeing their types, so the conversion is made where a maker returns the client it made.
    template <class Client> class Made {
    public:
        Made() = default;
        Made(std::nullptr_t) { }
        template <class Kind>
        Made(std::shared_ptr<Kind> client) // NOLINT(google-explicit-constructor): a maker returns its client
            : m_endpoint(client.get())
            , m_client(std::move(client))
        {
        }

        explicit operator bool() const { return static_cast<bool>(m_client); }
        const std::shared_ptr<Client>& client() const { return m_client; }
        PrewarmableEndpoint* endpoint() const { return m_endpoint; }

    private:
        PrewarmableEndpoint* m_endpoint = nullptr;
        std::shared_ptr<Client> m_client;
    };

    virtual ~BackendClientsHubService() = default;
    virtual Made<FirebaseSmartReplyService> makeSmartReplyService(const Ingredients& ingredients) = 0;
    virtual Made<FirebaseCrossLanguageAudioService> makeCrossLanguageAudioService(const Ingredients& ingredients) = 0;
    virtual Made<FirebaseSmartTranslateService> makeSmartTranslateService(const Ingredients& ingredients) = 0;
    virtual Made<FirebaseProAssistantQueryService> makeProAssistantQueryService(const Ingredients& ingredients) = 0;
    // The maker gives the client's confirmation requests a session of their own with 15 s
    // request and resource time-outs.
    virtual std::shared_ptr<FirebaseVoiceWorkflowService> makeVoiceWorkflowService(const Ingredients& ingredients) = 0;
    // The same function on the cast's surface, with a confirmation session of its own.
    virtual std::shared_ptr<FirebaseVoiceWorkflowService> makeCastPlanningService(const Ingredients& ingredients)
    {
        Q_UNUSED(ingredients);
        return nullptr;
    }
    // The two dictation polish clients; none unless a service makes them. The first generation's
    // is no route of the prewarm.
    virtual Made<FirebaseExpressionPolishV2Service> makeExpressionPolishV2Service(const Ingredients& ingredients)
    {
        Q_UNUSED(ingredients);
        return nullptr;
    }
    virtual std::shared_ptr<ExpressionPolishAudioService> makeExpressionPolishAudioService(
        const Ingredients& ingredients)
    {
        Q_UNUSED(ingredients);
        return nullptr;
    }
};

// The official catalog.
class CatalogHubService {
public:
    virtual ~CatalogHubService() = default;
    virtual void scheduleDiscoverStartupSyncIfNeeded() = 0;
    virtual void resetDiscoverStateForAccountChange() { }
    // Whether the workspace's cached catalog is the one a fetch confirmed in this run (its
    // capabilities can be relied on); never for a catalog only read from storage.
    virtual bool cachedCatalogConfirmed() const { return false; }
    // Fetches the catalog again; true when one was stored for the current account. A cancelled
    // refresh stores nothing, whenever its answer comes.
    virtual QCoro::Task<bool> refreshDiscoverCatalog(CancellationToken = {}) { co_return false; }
    // True at once for a confirmed cached catalog, else whether a refresh confirmed one.
    virtual QCoro::Task<bool> ensureOfficialCapabilitiesConfirmed()
    {
        const bool confirmed = cachedCatalogConfirmed();
        co_return confirmed;
    }
    // Refreshes when a backend's error code says an official item is no longer served; true
    // when it refreshed.
    virtual QCoro::Task<bool> refreshCatalogIfOfficialItemUnavailable(std::optional<QString> serverErrorCode)
    {
        Q_UNUSED(serverErrorCode);
        co_return false;
    }
};

// The dictation pipeline's ports. The result-time writeback coordinator is made when the first
// dictation's recording starts; without one every result-time delivery is answered
// `manualCopyReady` with `unifiedDeliveryDisabled` (nothing written, rejected before any
// effect) and the text is offered in the fallback panel. Without the routes' host a capture fails as an unconfigured
// polish service.
class PipelineHubService {
public:
    virtual ~PipelineHubService() = default;
    // `lifecycle` tells whether a delivery is still wanted; none: the dictation's pending
    // delivery decides. Other writes into other applications (a snippet) bring their own.
    virtual std::shared_ptr<ExpressionWritebackCoordinating> makeExpressionWritebackCoordinator(
        AppState& hub, std::shared_ptr<ExpressionWritebackLifecycleValidating> lifecycle)
    {
        Q_UNUSED(hub);
        Q_UNUSED(lifecycle);
        return nullptr;
    }
    virtual DictationRoutesHost* dictationRoutesHost(AppState& hub)
    {
        Q_UNUSED(hub);
        return nullptr;
    }
    // The keyboard the fallback panel's re-insert types with, beside the hub's text injector;
    // without one a re-insert never finds a field to type into and offers the text again.
    virtual std::shared_ptr<SyntheticKeyboard> typingKeyboard(AppState& hub)
    {
        Q_UNUSED(hub);
        return nullptr;
    }
};

// Owned by the hub for its whole life.
struct HubServices {
    std::unique_ptr<AssistantHubService> assistants;
    std::unique_ptr<DiagnosticsHubService> diagnostics;
    std::unique_ptr<LearningHubService> learning;
    std::unique_ptr<HomeHubService> home;
    std::unique_ptr<VoiceWorkflowHubService> voiceWorkflows;
    std::unique_ptr<ContentActionHubService> contentActions;
    std::unique_ptr<RecordingHubService> recording;
    std::unique_ptr<RecordingControlHubService> recordingControl;
    std::unique_ptr<PanelHubService> panels;
    std::unique_ptr<SmartActionsFlowHubService> smartActionsFlow;
    std::unique_ptr<SmartReplyFlowHubService> smartReplyFlow;
    std::unique_ptr<ProfessionalAssistantFlowHubService> professionalAssistantFlow;
    std::unique_ptr<VoiceCommandPreviewHubService> voiceCommandPreview;
    std::unique_ptr<ConnectorConfigurationHubService> connectorConfiguration;
    // The desktop's global-shortcut service.
    std::unique_ptr<HotkeyCenter> hotkeys;
    std::unique_ptr<AudioHubService> audio;
    std::unique_ptr<AdmissionHubService> admission;
    std::unique_ptr<BackendClientsHubService> backendClients;
    std::unique_ptr<CatalogHubService> catalog;
    std::unique_ptr<PipelineHubService> pipeline;
    // Makes the voice-command preview's snapshot store over the hub's secret store, once, as
    // the hub is made; without it the hub keeps no preview snapshots.
    std::function<std::shared_ptr<FileVoiceCommandPreviewRecoveryStore>(std::shared_ptr<SecretStore>)>
        makeVoiceCommandPreviewRecoveryStore;
    // Make the effect ledgers of the voice commands (the preview ledger, sealed under a key of
    // the hub's secret store), of the casts (likewise) and of the voice workflows (plain), each
    // once, on first use. Each reports a cause it became unavailable for once, with its file,
    // and a damaged file it kept aside and started again in place of.
    using EffectLedgerReport = std::function<void(const QString& cause, const QString& filePath)>;
    using EffectLedgerKeptAside = DurableLedgerFile::KeptAsideReport;
    std::function<std::shared_ptr<VoiceCommandPreviewEffectLedger>(std::shared_ptr<SecretStore>, EffectLedgerReport, EffectLedgerKeptAside)>
        makeVoiceCommandPreviewEffectLedger;
    std::function<std::shared_ptr<VoiceCommandPreviewEffectLedger>(std::shared_ptr<SecretStore>, EffectLedgerReport, EffectLedgerKeptAside)>
        makeCastEffectLedger;
    std::function<std::shared_ptr<FileVoiceCommandEffectLedger>(EffectLedgerReport, EffectLedgerKeptAside)> makeVoiceCommandEffectLedger;
    // Gives every voice-command preview store the hub makes what only the layers above the hub
    // can: the request correction's context (the connector executor's capability snapshot of
    // the preview's assistant and the account's remembered application choices). Without it a
    // store refuses every request correction.
    std::function<void(AppState& hub, VoiceCommandPreviewStore& store)> wireVoiceCommandPreviewStore;
};

}  // namespace venkal
