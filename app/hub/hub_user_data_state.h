#pragma once

#include "app/lifecycle/app_responsiveness_stage.h"
#include "app/lifecycle/app_stall_telemetry.h"
#include "app/learning/correction_learning_delivery_context.h"
#include "app/learning/correction_learning_policy.h"
#include "app/learning/correction_learning_snapshot.h"
#include "app/learning/dictionary_learning_state.h"
#include "app/home/discover_flow_runtime_state.h"
#include "app/home/expression_analytics_snapshot.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/home/home_workflow_activity_snapshot.h"
#include "app/shortcuts/hotkey_invocation.h"
#include "app/hub/hub_task_handle.h"
#include "app/learning/cards/learning_card_outcome.h"
#include "app/onboarding/onboarding_vozudi_ridi_lifecycle.h"
#include "app/learning/pending_correction_learning_candidate.h"
#include "app/learning/personal_dictionary_entry.h"
#include "app/recording/pipeline_diagnostics_profile_stats.h"
#include "app/recording/pipeline_diagnostics_stats.h"
#include "app/recording/recording_session.h"
#include "app/actions/smart_translate_hud_presentation_phase.h"
#include "app/shell/tarvo_page.h"
#include "account/backend/update/venkal_update_info.h"
#include "app/recording/voice_capture_feedback_event.h"
#include "app/recording/voice_usage_stats.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QVariantMap>

#include <functional>

#include <memory>
#include <optional>
#include <utility>

namespace venkal {

class AppResponsivenessMonitor;

// The hub's state around the user's data and the pages that show it: the custom-assistant
// synchronisation, the main window's page and settings state, onboarding, the personal
// dictionary and learning, usage statistics, the dashboard and diagnostics.
//
// Every observed property follows the hub's rule: a write always stores, and notifies only
// when the value changed; records without equality (the permission snapshot, the Discover
// runtime, the correction-learning policy and delivery context, the pending candidate, the
// voice-command savings preparation) notify on every write, monitors compare by identity.
// A change of one entry of a map (a task, a revision, a document list) notifies without
// comparing. `stallMonitor` and `stallTelemetry` are plain: nobody is told of their writes.
//
// An account change calls the operations under "Account change" below, in the order its own
// sequence fixes; each realises the "On account change" fate of the properties it names.
// Values whose fate is "reloaded" are written through their setters by the reload; values
// the change does not touch have no operation.
class HubUserDataState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isNormalizingSettings READ isNormalizingSettings WRITE setIsNormalizingSettings NOTIFY
            isNormalizingSettingsChanged)
    Q_PROPERTY(bool isNormalizingWorkspace READ isNormalizingWorkspace WRITE setIsNormalizingWorkspace NOTIFY
            isNormalizingWorkspaceChanged)
    Q_PROPERTY(bool discoverCatalogError READ discoverCatalogError WRITE setDiscoverCatalogError NOTIFY
            discoverCatalogErrorChanged)
    Q_PROPERTY(bool correctionLearningMutationOutcomeUnknown READ correctionLearningMutationOutcomeUnknown WRITE
            setCorrectionLearningMutationOutcomeUnknown NOTIFY correctionLearningMutationOutcomeUnknownChanged)

public:
    // The (run identifier, seconds) estimate prepared for a voice-command execution.
    using HomeSavingsPreviewPreparation = std::pair<QString, double>;
    // The (item identifier, seconds) estimate prepared for an item made by smart processing.
    using HomeSavingsPreparedCreate = std::pair<QUuid, double>;

    // The speech and rewrite model names of the diagnostics summary row before any run.
    static const QString initialSpeechModelName;
    static const QString initialRewriteModelName;

    explicit HubUserDataState(QObject* parent = nullptr);
    ~HubUserDataState() override;

    // ---- Custom assistant synchronisation

    // Per assistant, the running upload of its changes.
    const QHash<QUuid, HubTaskHandle>& customAgentRemoteSyncTasks() const { return m_customAgentRemoteSyncTasks; }
    void setCustomAgentRemoteSyncTasks(const QHash<QUuid, HubTaskHandle>& value);
    // Sets (or, with none, removes) one assistant's upload.
    void setCustomAgentRemoteSyncTask(const QUuid& agentID, const std::optional<HubTaskHandle>& task);
    // Per assistant, the revision of the last enqueued upload; a finishing upload whose
    // revision is no longer this one drops its result.
    const QHash<QUuid, int>& customAgentRemoteSyncRevisions() const { return m_customAgentRemoteSyncRevisions; }
    void setCustomAgentRemoteSyncRevisions(const QHash<QUuid, int>& value);
    int customAgentRemoteSyncRevision(const QUuid& agentID) const
    {
        return m_customAgentRemoteSyncRevisions.value(agentID, 0);
    }
    // Raises one assistant's revision by one (from 0) and returns the new revision.
    int advanceCustomAgentRemoteSyncRevision(const QUuid& agentID);
    // Per assistant, the running delete request.
    const QHash<QUuid, HubTaskHandle>& customAgentRemoteDeleteTasks() const { return m_customAgentRemoteDeleteTasks; }
    void setCustomAgentRemoteDeleteTasks(const QHash<QUuid, HubTaskHandle>& value);
    void setCustomAgentRemoteDeleteTask(const QUuid& agentID, const std::optional<HubTaskHandle>& task);
    // The generation of the running full synchronisation.
    const std::optional<QUuid>& synchronizingRemoteAgentsGeneration() const
    {
        return m_synchronizingRemoteAgentsGeneration;
    }
    void setSynchronizingRemoteAgentsGeneration(const std::optional<QUuid>& value);

    // Cancels one assistant's upload, forgets it and raises its revision, so that a late
    // result of the cancelled upload is dropped. Also for an assistant without an upload.
    void cancelRemoteCustomAgentSync(const QUuid& agentID);

    // ---- Workspace

    // The user's assistants, profile, onboarding progress and preferences.
    const ExpressionWorkspace& workspace() const { return m_workspace; }
    // Stores the workspace, notifying only on a change, then runs the workspace reaction after
    // every store, changed or not, except while `isNormalizingWorkspace` is set: that is the
    // reaction's own store of the normalised workspace, which must not react again.
    void setWorkspace(const ExpressionWorkspace& value);
    void setWorkspaceReaction(std::function<void(const ExpressionWorkspace& previous)> reaction);

    // ---- Pages and settings

    TarvoPage selectedTarvoPage() const { return m_selectedTarvoPage; }
    void setSelectedTarvoPage(TarvoPage value);
    // The shortcuts that failed to register in the last registration pass.
    const PermissionSnapshot& permissions() const { return m_permissions; }
    void setPermissions(const PermissionSnapshot& value);
    const std::optional<VenkalUpdateInfo>& requiredUpdateInfo() const { return m_requiredUpdateInfo; }
    void setRequiredUpdateInfo(const std::optional<VenkalUpdateInfo>& value);
    const std::optional<QString>& lastTrackedRequiredUpdateViewSignature() const
    {
        return m_lastTrackedRequiredUpdateViewSignature;
    }
    void setLastTrackedRequiredUpdateViewSignature(const std::optional<QString>& value);
    // Guards of the settings and workspace reactions against their own nested writes.
    bool isNormalizingSettings() const { return m_isNormalizingSettings; }
    void setIsNormalizingSettings(bool value);
    bool isNormalizingWorkspace() const { return m_isNormalizingWorkspace; }
    void setIsNormalizingWorkspace(bool value);
    bool discoverCatalogError() const { return m_discoverCatalogError; }
    void setDiscoverCatalogError(bool value);
    const DiscoverFlowRuntimeState& discoverRuntime() const { return m_discoverRuntime; }
    void setDiscoverRuntime(const DiscoverFlowRuntimeState& value);

    // ---- Onboarding

    // Which onboarding demo owns the global shortcuts.
    const OnboardingVozudiRidiLifecycle& onboardingVozudiRidiLifecycle() const
    {
        return m_onboardingVozudiRidiLifecycle;
    }
    void setOnboardingVozudiRidiLifecycle(const OnboardingVozudiRidiLifecycle& value);
    // Applies one reported event to the demo's lifecycle in place; observers hear of it only
    // when it moved something.
    void reportOnboardingVozudiRidiEvent(const std::function<void(OnboardingVozudiRidiLifecycle&)>& event);
    const std::optional<SmartTranslateHUDPresentationPhase>& onboardingSmartActionsHUDPhase() const
    {
        return m_onboardingSmartActionsHUDPhase;
    }
    void setOnboardingSmartActionsHUDPhase(const std::optional<SmartTranslateHUDPresentationPhase>& value);
    const std::optional<HotkeyInvocation>& lastHotkeyInvocation() const { return m_lastHotkeyInvocation; }
    void setLastHotkeyInvocation(const std::optional<HotkeyInvocation>& value);
    const std::optional<VoiceCaptureFeedbackEvent>& lastVoiceCaptureFeedback() const
    {
        return m_lastVoiceCaptureFeedback;
    }
    void setLastVoiceCaptureFeedback(const std::optional<VoiceCaptureFeedbackEvent>& value);

    // ---- Personal dictionary and learning

    const QList<PersonalDictionaryEntry>& personalDictionaryEntries() const { return m_personalDictionaryEntries; }
    void setPersonalDictionaryEntries(const QList<PersonalDictionaryEntry>& value);
    const CorrectionLearningSnapshot& correctionLearningSnapshot() const { return m_correctionLearningSnapshot; }
    void setCorrectionLearningSnapshot(const CorrectionLearningSnapshot& value);
    // The review list, suppressions and term usage learned from corrections; the learning
    // feature changes it and writes it back.
    const DictionaryLearningState& dictionaryLearning() const { return m_dictionaryLearning; }
    void setDictionaryLearning(const DictionaryLearningState& value);
    bool correctionLearningMutationOutcomeUnknown() const { return m_correctionLearningMutationOutcomeUnknown; }
    void setCorrectionLearningMutationOutcomeUnknown(bool value);
    const CorrectionLearningPolicy& correctionLearningPolicy() const { return m_correctionLearningPolicy; }
    void setCorrectionLearningPolicy(const CorrectionLearningPolicy& value);
    const std::optional<PendingCorrectionLearningCandidate>& pendingCorrectionLearningCandidate() const
    {
        return m_pendingCorrectionLearningCandidate;
    }
    void setPendingCorrectionLearningCandidate(const std::optional<PendingCorrectionLearningCandidate>& value);
    const std::optional<HubTaskHandle>& pendingCorrectionLearningCandidateExpirationTask() const
    {
        return m_pendingCorrectionLearningCandidateExpirationTask;
    }
    void setPendingCorrectionLearningCandidateExpirationTask(const std::optional<HubTaskHandle>& value);
    const std::optional<QUuid>& correctionLearningHUDPendingID() const { return m_correctionLearningHUDPendingID; }
    void setCorrectionLearningHUDPendingID(const std::optional<QUuid>& value);
    const std::optional<CorrectionLearningDeliveryContext>& activeCorrectionLearningDeliveryContext() const
    {
        return m_activeCorrectionLearningDeliveryContext;
    }
    void setActiveCorrectionLearningDeliveryContext(const std::optional<CorrectionLearningDeliveryContext>& value);
    const std::optional<QUuid>& activeVoiceTranslationLearningEntryID() const
    {
        return m_activeVoiceTranslationLearningEntryID;
    }
    void setActiveVoiceTranslationLearningEntryID(const std::optional<QUuid>& value);
    // The latest learning-card outcome of each history entry, and the entries in the order
    // their outcomes were recorded.
    const QHash<QUuid, LearningCardOutcome>& learningCardOutcomes() const { return m_learningCardOutcomes; }
    void setLearningCardOutcomes(const QHash<QUuid, LearningCardOutcome>& value);
    const QList<QUuid>& learningCardOutcomeOrder() const { return m_learningCardOutcomeOrder; }
    void setLearningCardOutcomeOrder(const QList<QUuid>& value);
    // History entries whose learning card is still being produced.
    const QSet<QUuid>& pendingLearningCardEntryIDs() const { return m_pendingLearningCardEntryIDs; }
    void setPendingLearningCardEntryIDs(const QSet<QUuid>& value);

    // ---- Statistics, home and diagnostics

    const VoiceUsageStats& usageStats() const { return m_usageStats; }
    void setUsageStats(const VoiceUsageStats& value);
    const ExpressionAnalyticsSnapshot& expressionAnalytics() const { return m_expressionAnalytics; }
    void setExpressionAnalytics(const ExpressionAnalyticsSnapshot& value);
    const HomeWorkflowActivitySnapshot& homeWorkflowActivitySnapshot() const { return m_homeWorkflowActivitySnapshot; }
    void setHomeWorkflowActivitySnapshot(const HomeWorkflowActivitySnapshot& value);
    const std::optional<HomeSavingsPreviewPreparation>& homeSavingsPreviewPreparation() const
    {
        return m_homeSavingsPreviewPreparation;
    }
    void setHomeSavingsPreviewPreparation(const std::optional<HomeSavingsPreviewPreparation>& value);
    const std::optional<HomeSavingsPreparedCreate>& homeSavingsPreparedCreate() const
    {
        return m_homeSavingsPreparedCreate;
    }
    void setHomeSavingsPreparedCreate(const std::optional<HomeSavingsPreparedCreate>& value);
    const PipelineDiagnosticsStats& pipelineDiagnostics() const { return m_pipelineDiagnostics; }
    void setPipelineDiagnostics(const PipelineDiagnosticsStats& value);
    const QList<PipelineDiagnosticsProfileStats>& pipelineDiagnosticsComparisons() const
    {
        return m_pipelineDiagnosticsComparisons;
    }
    void setPipelineDiagnosticsComparisons(const QList<PipelineDiagnosticsProfileStats>& value);
    const std::optional<PipelineDiagnosticsProfileStats>& firebasePipelineDiagnostics() const
    {
        return m_firebasePipelineDiagnostics;
    }
    void setFirebasePipelineDiagnostics(const std::optional<PipelineDiagnosticsProfileStats>& value);
    // The diagnostics documents by key, each a list of JSON objects, filled as they are used.
    const QHash<QString, QList<QVariantMap>>& diagnosticsDocuments() const { return m_diagnosticsDocuments; }
    void setDiagnosticsDocuments(const QHash<QString, QList<QVariantMap>>& value);
    // Puts an entry first under its key and keeps at most `maximumCount` entries there (none
    // when the maximum is not positive).
    void prependDiagnosticsDocumentEntry(const QString& key, const QVariantMap& entry, int maximumCount);
    // The first of the two main-thread watchdogs; compared by identity.
    const std::shared_ptr<AppResponsivenessMonitor>& responsivenessMonitor() const { return m_responsivenessMonitor; }
    void setResponsivenessMonitor(std::shared_ptr<AppResponsivenessMonitor> value);
    AppResponsivenessStage responsivenessStage() const { return m_responsivenessStage; }
    void setResponsivenessStage(AppResponsivenessStage value);
    // Plain: written directly, nobody is told.
    std::shared_ptr<AppResponsivenessMonitor>& stallMonitor() { return m_stallMonitor; }
    AppStallTelemetry& stallTelemetry() { return m_stallTelemetry; }

    // ---- Account change
    //
    // "customAgentRemoteSyncTasks: cancelled" (revisions raised so that late results drop):
    // each assistant's upload through `cancelRemoteCustomAgentSync`, over a snapshot of the keys.
    void cancelCustomAgentRemoteSyncTasks();
    // "customAgentRemoteDeleteTasks: cancelled": every delete request cancelled, the map emptied.
    void cancelCustomAgentRemoteDeleteTasks();
    // "discoverRuntime: reset": back to the empty runtime state.
    void resetDiscoverRuntime();
    // "pendingCorrectionLearningCandidate: cleared", with its expiration task cancelled and the
    // correction panel's pending identifier cleared.
    void dropPendingCorrectionLearningCandidate();
    // "learningCardOutcomes, learningCardOutcomeOrder: forgotten": removes the outcomes of the
    // given history entries from both, or every outcome when none is given.
    void forgetLearningCardOutcomes(const std::optional<QSet<QUuid>>& entryIDs);
    // The time-savings estimates prepared for the old account's work are dropped when the
    // stores change scope.
    void dropHomeSavingsPreparations();

signals:
    void workspaceChanged();
    void customAgentRemoteSyncTasksChanged();
    void customAgentRemoteSyncRevisionsChanged();
    void customAgentRemoteDeleteTasksChanged();
    void synchronizingRemoteAgentsGenerationChanged();
    void selectedTarvoPageChanged();
    void permissionsChanged();
    void requiredUpdateInfoChanged();
    void lastTrackedRequiredUpdateViewSignatureChanged();
    void isNormalizingSettingsChanged();
    void isNormalizingWorkspaceChanged();
    void discoverCatalogErrorChanged();
    void discoverRuntimeChanged();
    void onboardingVozudiRidiLifecycleChanged();
    void onboardingSmartActionsHUDPhaseChanged();
    void lastHotkeyInvocationChanged();
    void lastVoiceCaptureFeedbackChanged();
    void personalDictionaryEntriesChanged();
    void correctionLearningSnapshotChanged();
    void dictionaryLearningChanged();
    void correctionLearningMutationOutcomeUnknownChanged();
    void correctionLearningPolicyChanged();
    void pendingCorrectionLearningCandidateChanged();
    void pendingCorrectionLearningCandidateExpirationTaskChanged();
    void correctionLearningHUDPendingIDChanged();
    void activeCorrectionLearningDeliveryContextChanged();
    void activeVoiceTranslationLearningEntryIDChanged();
    void learningCardOutcomesChanged();
    void learningCardOutcomeOrderChanged();
    void pendingLearningCardEntryIDsChanged();
    void usageStatsChanged();
    void expressionAnalyticsChanged();
    void homeWorkflowActivitySnapshotChanged();
    void homeSavingsPreviewPreparationChanged();
    void homeSavingsPreparedCreateChanged();
    void pipelineDiagnosticsChanged();
    void pipelineDiagnosticsComparisonsChanged();
    void firebasePipelineDiagnosticsChanged();
    void diagnosticsDocumentsChanged();
    void responsivenessMonitorChanged();
    void responsivenessStageChanged();

private:
    // Stores the value and emits the signal when the hub's rule says observers must hear.
    template <class T, class U> void write(T& slot, U&& value, void (HubUserDataState::*changed)());

    QHash<QUuid, HubTaskHandle> m_customAgentRemoteSyncTasks;
    QHash<QUuid, int> m_customAgentRemoteSyncRevisions;
    QHash<QUuid, HubTaskHandle> m_customAgentRemoteDeleteTasks;
    std::optional<QUuid> m_synchronizingRemoteAgentsGeneration;

    ExpressionWorkspace m_workspace;
    std::function<void(const ExpressionWorkspace& previous)> m_workspaceReaction;
    TarvoPage m_selectedTarvoPage = TarvoPage::dashboard;
    PermissionSnapshot m_permissions;
    std::optional<VenkalUpdateInfo> m_requiredUpdateInfo;
    std::optional<QString> m_lastTrackedRequiredUpdateViewSignature;
    bool m_isNormalizingSettings = false;
    bool m_isNormalizingWorkspace = false;
    bool m_discoverCatalogError = false;
    DiscoverFlowRuntimeState m_discoverRuntime;

    OnboardingVozudiRidiLifecycle m_onboardingVozudiRidiLifecycle;
    std::optional<SmartTranslateHUDPresentationPhase> m_onboardingSmartActionsHUDPhase;
    std::optional<HotkeyInvocation> m_lastHotkeyInvocation;
    std::optional<VoiceCaptureFeedbackEvent> m_lastVoiceCaptureFeedback;

    QList<PersonalDictionaryEntry> m_personalDictionaryEntries;
    CorrectionLearningSnapshot m_correctionLearningSnapshot;
    DictionaryLearningState m_dictionaryLearning;
    bool m_correctionLearningMutationOutcomeUnknown = false;
    CorrectionLearningPolicy m_correctionLearningPolicy;
    std::optional<PendingCorrectionLearningCandidate> m_pendingCorrectionLearningCandidate;
    std::optional<HubTaskHandle> m_pendingCorrectionLearningCandidateExpirationTask;
    std::optional<QUuid> m_correctionLearningHUDPendingID;
    std::optional<CorrectionLearningDeliveryContext> m_activeCorrectionLearningDeliveryContext;
    std::optional<QUuid> m_activeVoiceTranslationLearningEntryID;
    QHash<QUuid, LearningCardOutcome> m_learningCardOutcomes;
    QList<QUuid> m_learningCardOutcomeOrder;
    QSet<QUuid> m_pendingLearningCardEntryIDs;

    VoiceUsageStats m_usageStats;
    ExpressionAnalyticsSnapshot m_expressionAnalytics = ExpressionAnalyticsSnapshot::empty();
    HomeWorkflowActivitySnapshot m_homeWorkflowActivitySnapshot;
    std::optional<HomeSavingsPreviewPreparation> m_homeSavingsPreviewPreparation;
    std::optional<HomeSavingsPreparedCreate> m_homeSavingsPreparedCreate;
    PipelineDiagnosticsStats m_pipelineDiagnostics;
    QList<PipelineDiagnosticsProfileStats> m_pipelineDiagnosticsComparisons;
    std::optional<PipelineDiagnosticsProfileStats> m_firebasePipelineDiagnostics;
    QHash<QString, QList<QVariantMap>> m_diagnosticsDocuments;
    std::shared_ptr<AppResponsivenessMonitor> m_responsivenessMonitor;
    AppResponsivenessStage m_responsivenessStage = AppResponsivenessStage::idle;
    std::shared_ptr<AppResponsivenessMonitor> m_stallMonitor;
    AppStallTelemetry m_stallTelemetry;
};

} // namespace venkal
