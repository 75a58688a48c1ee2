#pragma once

#include "app/actions/common_text_source_binding.h"
#include "app/actions/content_action_records.h"
#include "app/home/home_workflow_activity_projection_tracker.h"
#include "app/hub/hub_task_handle.h"
#include "app/actions/official_action_states.h"
#include "app/delivery/running_application.h"
#include "app/actions/smart_panel_states.h"
#include "app/workflows/voice_command_preview_records.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "app/workflows/voice_workflow_pending_states.h"
#include "app/actions/writing_check_states.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <any>
#include <functional>
#include <memory>
#include <optional>

QT_FORWARD_DECLARE_CLASS(QWidget)

namespace venkal {

// An event monitor as the desktop layer hands it out: held, never looked into, and without
// equality, so every write of one notifies.
using UntypedEventMonitor = std::any;

// The hub's state around the floating text panels, content actions waiting for the user,
// voice-command previews and casts, and voice workflows with their connectors.
//
// Every property follows the hub's observation rule: a write always stores, but notifies only
// when the value changed; records without equality (the official-action lifetime, event
// monitors, callbacks, a retry error, an execution session) notify on every write, windows
// compare by identity. The three generations are replaced, never cleared, and compared for
// equality only.
//
// An account change calls the operations under "Account change" below, in the order its own
// sequence fixes; each realises the "On account change" fate of the properties it names.
// Properties whose fate is "kept" or that the change does not touch have no such operation.
class HubPanelState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isSmartProcessingFilePickerPresented READ isSmartProcessingFilePickerPresented WRITE
            setIsSmartProcessingFilePickerPresented NOTIFY isSmartProcessingFilePickerPresentedChanged)
    Q_PROPERTY(QUuid voiceCommandPreviewLifecycleGeneration READ voiceCommandPreviewLifecycleGeneration NOTIFY
            voiceCommandPreviewLifecycleGenerationChanged)
    Q_PROPERTY(bool isRestoringVoiceCommandPreview READ isRestoringVoiceCommandPreview WRITE
            setIsRestoringVoiceCommandPreview NOTIFY isRestoringVoiceCommandPreviewChanged)
    Q_PROPERTY(bool pendingVozudiRidiRecoveryReadFailed READ pendingVozudiRidiRecoveryReadFailed WRITE
            setPendingVozudiRidiRecoveryReadFailed NOTIFY pendingVozudiRidiRecoveryReadFailedChanged)
    Q_PROPERTY(
        QUuid castSourceCaptureGeneration READ castSourceCaptureGeneration NOTIFY castSourceCaptureGenerationChanged)
    Q_PROPERTY(bool castPlanningYielded READ castPlanningYielded WRITE setCastPlanningYielded NOTIFY
            castPlanningYieldedChanged)
    Q_PROPERTY(QUuid voiceWorkflowSessionGeneration READ voiceWorkflowSessionGeneration NOTIFY
            voiceWorkflowSessionGenerationChanged)

public:
    explicit HubPanelState(QObject* parent = nullptr);
    ~HubPanelState() override;

    // ---- Text panels

    const std::optional<SmartReplyDraftState>& smartReplyDraft() const { return m_smartReplyDraft; }
    void setSmartReplyDraft(std::optional<SmartReplyDraftState> value);
    const std::optional<SmartReplyResultState>& smartReplyResult() const { return m_smartReplyResult; }
    void setSmartReplyResult(std::optional<SmartReplyResultState> value);
    const std::optional<HubTaskHandle>& smartReplyDismissTask() const { return m_smartReplyDismissTask; }
    void setSmartReplyDismissTask(std::optional<HubTaskHandle> value);
    const std::optional<QDateTime>& smartReplyTriggerCooldownUntil() const { return m_smartReplyTriggerCooldownUntil; }
    void setSmartReplyTriggerCooldownUntil(std::optional<QDateTime> value);

    // Any store, including an unchanged one, ends an open reply intent (`cancelSmartReplyIntent`),
    // except a store of none while no draft is open.
    const std::optional<SmartTranslateDraftState>& smartTranslateDraft() const { return m_smartTranslateDraft; }
    void setSmartTranslateDraft(std::optional<SmartTranslateDraftState> value);
    // Edits the open draft in place: one notification, whether or not the edit changed anything,
    // and the store's reaction. Returns false, doing nothing, when no draft is open.
    bool modifySmartTranslateDraft(const std::function<void(SmartTranslateDraftState&)>& edit);

    const std::optional<SmartTranslateResultState>& smartTranslateResult() const { return m_smartTranslateResult; }
    void setSmartTranslateResult(std::optional<SmartTranslateResultState> value);
    const std::optional<HubTaskHandle>& smartTranslateSelectionTask() const { return m_smartTranslateSelectionTask; }
    void setSmartTranslateSelectionTask(std::optional<HubTaskHandle> value);
    const std::optional<HubTaskHandle>& smartTranslateDismissTask() const { return m_smartTranslateDismissTask; }
    void setSmartTranslateDismissTask(std::optional<HubTaskHandle> value);
    const std::optional<HubTaskHandle>& smartTranslateActionClickTask() const
    {
        return m_smartTranslateActionClickTask;
    }
    void setSmartTranslateActionClickTask(std::optional<HubTaskHandle> value);
    const std::optional<QDateTime>& smartTranslateTriggerCooldownUntil() const
    {
        return m_smartTranslateTriggerCooldownUntil;
    }
    void setSmartTranslateTriggerCooldownUntil(std::optional<QDateTime> value);
    const std::optional<UntypedEventMonitor>& smartTranslateSubmitKeyMonitor() const
    {
        return m_smartTranslateSubmitKeyMonitor;
    }
    void setSmartTranslateSubmitKeyMonitor(std::optional<UntypedEventMonitor> value);

    // The import of a file picked as the smart-actions panel's input; its result reaches the
    // importer, the hub keeps only what cancels it.
    const std::optional<HubTaskHandle>& smartProcessingFileImportTask() const
    {
        return m_smartProcessingFileImportTask;
    }
    void setSmartProcessingFileImportTask(std::optional<HubTaskHandle> value);
    const std::optional<QUuid>& smartProcessingFileImportID() const { return m_smartProcessingFileImportID; }
    void setSmartProcessingFileImportID(std::optional<QUuid> value);
    QWidget* smartProcessingFilePickerHostWindow() const;
    void setSmartProcessingFilePickerHostWindow(QWidget* value);
    bool isSmartProcessingFilePickerPresented() const { return m_isSmartProcessingFilePickerPresented; }
    void setIsSmartProcessingFilePickerPresented(bool value);

    const std::optional<ProfessionalAssistantDraftState>& professionalAssistantDraft() const
    {
        return m_professionalAssistantDraft;
    }
    void setProfessionalAssistantDraft(std::optional<ProfessionalAssistantDraftState> value);
    const std::optional<ProfessionalAssistantResultState>& professionalAssistantResult() const
    {
        return m_professionalAssistantResult;
    }
    void setProfessionalAssistantResult(std::optional<ProfessionalAssistantResultState> value);

    // When the value changed, the delivery states of the check that was shown are invalidated
    // and dropped: they belong to that check only.
    const std::optional<WritingCheckResult>& writingCheckResult() const { return m_writingCheckResult; }
    void setWritingCheckResult(std::optional<WritingCheckResult> value);
    // Compared by identity; null is none.
    const std::shared_ptr<WritingCheckDelivery>& writingCheckDelivery() const { return m_writingCheckDelivery; }
    void setWritingCheckDelivery(std::shared_ptr<WritingCheckDelivery> value);

    const OfficialActionLifetime& officialActionLifetime() const { return m_officialActionLifetime; }
    void setOfficialActionLifetime(OfficialActionLifetime value);
    const SmartReplyIntentLifecycle& smartReplyIntentLifecycle() const { return m_smartReplyIntentLifecycle; }
    void setSmartReplyIntentLifecycle(SmartReplyIntentLifecycle value);
    const std::optional<HubTaskHandle>& smartReplyIntentSubmissionTask() const
    {
        return m_smartReplyIntentSubmissionTask;
    }
    void setSmartReplyIntentSubmissionTask(std::optional<HubTaskHandle> value);

    // Ends the reply-intent state: a fresh official-action generation without presentation or
    // owner, the submission cancelled and cleared, the session closed; then
    // `smartReplyIntentCancelled` asks for the panels to be hidden.
    void cancelSmartReplyIntent();

    const std::optional<RunningApplication>& commonTextSourceApp() const { return m_commonTextSourceApp; }
    void setCommonTextSourceApp(std::optional<RunningApplication> value);
    const std::optional<CommonTextSourceBinding>& commonTextSourceBinding() const { return m_commonTextSourceBinding; }
    void setCommonTextSourceBinding(std::optional<CommonTextSourceBinding> value);
    const std::optional<HubTaskHandle>& commonTextCaptureTask() const { return m_commonTextCaptureTask; }
    void setCommonTextCaptureTask(std::optional<HubTaskHandle> value);
    const std::optional<QUuid>& commonTextCaptureID() const { return m_commonTextCaptureID; }
    void setCommonTextCaptureID(std::optional<QUuid> value);

    // ---- Content actions

    const std::optional<ContentActionPreparedReview>& pendingContentActionReview() const
    {
        return m_pendingContentActionReview;
    }
    void setPendingContentActionReview(std::optional<ContentActionPreparedReview> value);
    const std::optional<ContentActionUnknownOutcomeRecovery>& pendingContentActionUnknownOutcomeRecovery() const
    {
        return m_pendingContentActionUnknownOutcomeRecovery;
    }
    void setPendingContentActionUnknownOutcomeRecovery(std::optional<ContentActionUnknownOutcomeRecovery> value);
    const std::optional<ContentActionEffectSnapshot>& pendingRestartedContentActionUnknownOutcome() const
    {
        return m_pendingRestartedContentActionUnknownOutcome;
    }
    void setPendingRestartedContentActionUnknownOutcome(std::optional<ContentActionEffectSnapshot> value);

    // While a review or an unknown outcome waits for the user, no other content action may start.
    bool hasPendingContentActionExecutionState() const;

    // ---- Voice commands and casts

    QUuid voiceCommandPreviewLifecycleGeneration() const { return m_voiceCommandPreviewLifecycleGeneration; }
    // Also replaced when a recording starts and when a voice-command recording is processed.
    QUuid replaceVoiceCommandPreviewLifecycleGeneration();
    // Whether a planning or execution result captured under `generation` may still be applied.
    bool isCurrentVoiceCommandPreview(const QUuid& generation) const;

    const std::optional<HubTaskHandle>& activeVoiceCommandPreviewExecutionTask() const
    {
        return m_activeVoiceCommandPreviewExecutionTask;
    }
    void setActiveVoiceCommandPreviewExecutionTask(std::optional<HubTaskHandle> value);
    const std::optional<QUuid>& activeVoiceCommandPreviewExecutionGeneration() const
    {
        return m_activeVoiceCommandPreviewExecutionGeneration;
    }
    void setActiveVoiceCommandPreviewExecutionGeneration(std::optional<QUuid> value);
    // Empty is none.
    const std::function<void()>& activeVoiceCommandPreviewStop() const { return m_activeVoiceCommandPreviewStop; }
    void setActiveVoiceCommandPreviewStop(std::function<void()> value);

    bool isRestoringVoiceCommandPreview() const { return m_isRestoringVoiceCommandPreview; }
    void setIsRestoringVoiceCommandPreview(bool value);
    const QList<VoiceCommandPreviewPendingEntry>& pendingVozudiRidiTasks() const { return m_pendingVozudiRidiTasks; }
    void setPendingVozudiRidiTasks(QList<VoiceCommandPreviewPendingEntry> value);
    bool pendingVozudiRidiRecoveryReadFailed() const { return m_pendingVozudiRidiRecoveryReadFailed; }
    void setPendingVozudiRidiRecoveryReadFailed(bool value);

    const std::optional<QString>& activeVoiceCommandPreviewAnalyticsRunToken() const
    {
        return m_activeVoiceCommandPreviewAnalyticsRunToken;
    }
    void setActiveVoiceCommandPreviewAnalyticsRunToken(std::optional<QString> value);
    const QHash<QString, QString>& activeVoiceCommandPreviewAnalyticsOutcomeTokens() const
    {
        return m_activeVoiceCommandPreviewAnalyticsOutcomeTokens;
    }
    void setActiveVoiceCommandPreviewAnalyticsOutcomeTokens(QHash<QString, QString> value);

    // Run and outcome identifiers never reach analytics: each run gets a random token on first
    // use, the same one on every later ask, until its tokens are cleared.
    const QHash<QUuid, QString>& voiceCommandAnalyticsRunTokens() const { return m_voiceCommandAnalyticsRunTokens; }
    void setVoiceCommandAnalyticsRunTokens(QHash<QUuid, QString> value);
    const QHash<QUuid, QHash<QString, QString>>& voiceCommandAnalyticsOutcomeTokens() const
    {
        return m_voiceCommandAnalyticsOutcomeTokens;
    }
    void setVoiceCommandAnalyticsOutcomeTokens(QHash<QUuid, QHash<QString, QString>> value);
    QString voiceCommandAnalyticsRunToken(const QUuid& runID);
    QString voiceCommandAnalyticsOutcomeToken(const QUuid& runID, const QString& outcomeID);
    // Forgets the run's token and the tokens of its outcomes.
    void clearVoiceCommandAnalyticsTokens(const QUuid& runID);

    const std::optional<VozudiRidiConnectionRecoveryRequest>& vozudiRidiConnectionRecoveryRequest() const
    {
        return m_vozudiRidiConnectionRecoveryRequest;
    }
    void setVozudiRidiConnectionRecoveryRequest(std::optional<VozudiRidiConnectionRecoveryRequest> value);
    const std::optional<QUuid>& vozudiRidiSettingsRecoveryID() const { return m_vozudiRidiSettingsRecoveryID; }
    void setVozudiRidiSettingsRecoveryID(std::optional<QUuid> value);
    // The connection settings window opened for a recovery; compared by identity, and none once
    // the window is destroyed.
    QWidget* vozudiRidiSettingsWindow() const;
    void setVozudiRidiSettingsWindow(QWidget* value);

    QUuid castSourceCaptureGeneration() const { return m_castSourceCaptureGeneration; }
    // Also replaced by a cast submission and when the smart-actions draft is dismissed.
    QUuid replaceCastSourceCaptureGeneration();
    bool castPlanningYielded() const { return m_castPlanningYielded; }
    void setCastPlanningYielded(bool value);
    const std::optional<QString>& castPlanningHUDLifecycleID() const { return m_castPlanningHUDLifecycleID; }
    void setCastPlanningHUDLifecycleID(std::optional<QString> value);

    // ---- Voice workflows and connectors

    QUuid voiceWorkflowSessionGeneration() const { return m_voiceWorkflowSessionGeneration; }
    QUuid replaceVoiceWorkflowSessionGeneration();

    const VoiceWorkflowWritePhase& voiceWorkflowWritePhase() const { return m_voiceWorkflowWritePhase; }
    void setVoiceWorkflowWritePhase(VoiceWorkflowWritePhase value);
    const std::optional<VoiceWorkflowPendingSelection>& pendingVoiceWorkflowSelection() const
    {
        return m_pendingVoiceWorkflowSelection;
    }
    void setPendingVoiceWorkflowSelection(std::optional<VoiceWorkflowPendingSelection> value);
    const std::optional<VoiceWorkflowPendingPlanConfirmation>& pendingVoiceWorkflowPlanConfirmation() const
    {
        return m_pendingVoiceWorkflowPlanConfirmation;
    }
    void setPendingVoiceWorkflowPlanConfirmation(std::optional<VoiceWorkflowPendingPlanConfirmation> value);
    const std::optional<VoiceWorkflowPendingFieldClarification>& pendingVoiceWorkflowFieldClarification() const
    {
        return m_pendingVoiceWorkflowFieldClarification;
    }
    void setPendingVoiceWorkflowFieldClarification(std::optional<VoiceWorkflowPendingFieldClarification> value);
    const std::optional<VoiceWorkflowPlanRetryError>& pendingVoiceWorkflowPlanRetry() const
    {
        return m_pendingVoiceWorkflowPlanRetry;
    }
    void setPendingVoiceWorkflowPlanRetry(std::optional<VoiceWorkflowPlanRetryError> value);
    // None while no quick command runs.
    const VoiceWorkflowExecutionSessionHandle& pendingVoiceWorkflowExecutionSession() const
    {
        return m_pendingVoiceWorkflowExecutionSession;
    }
    void setPendingVoiceWorkflowExecutionSession(VoiceWorkflowExecutionSessionHandle value);
    // True while any of the five pending voice-workflow properties is set.
    bool hasPendingVoiceWorkflowInteraction() const;

    const std::optional<UntypedEventMonitor>& voiceWorkflowSelectionKeyMonitor() const
    {
        return m_voiceWorkflowSelectionKeyMonitor;
    }
    void setVoiceWorkflowSelectionKeyMonitor(std::optional<UntypedEventMonitor> value);
    const HomeWorkflowActivityProjectionTracker& homeWorkflowActivityProjectionTracker() const
    {
        return m_homeWorkflowActivityProjectionTracker;
    }
    void setHomeWorkflowActivityProjectionTracker(HomeWorkflowActivityProjectionTracker value);
    const QList<VoiceWorkflowConnectorConfig>& voiceWorkflowConnectors() const { return m_voiceWorkflowConnectors; }
    void setVoiceWorkflowConnectors(QList<VoiceWorkflowConnectorConfig> value);
    const QList<MCPIntentPreference>& voiceWorkflowIntentPreferences() const
    {
        return m_voiceWorkflowIntentPreferences;
    }
    void setVoiceWorkflowIntentPreferences(QList<MCPIntentPreference> value);
    const std::optional<QUuid>& voiceWorkflowConnectorSetupRequestID() const
    {
        return m_voiceWorkflowConnectorSetupRequestID;
    }
    void setVoiceWorkflowConnectorSetupRequestID(std::optional<QUuid> value);

    // ---- Account change

    // `writingCheckResult` (and with it `writingCheckDelivery`): cleared. Returns whether a
    // result was shown, in which case the caller hides the smart-actions panel.
    bool clearWritingCheckResult();
    // `pendingContentActionReview`: cleared. Returns whether one was pending, in which case the
    // caller hides its panel.
    bool clearPendingContentActionReview();
    // `pendingContentActionUnknownOutcomeRecovery`: cleared.
    void clearPendingContentActionUnknownOutcomeRecovery();
    // `pendingRestartedContentActionUnknownOutcome`: cleared. Returns whether one was pending,
    // in which case the caller hides its panel; the new account's is looked up after its data
    // is loaded.
    bool clearPendingRestartedContentActionUnknownOutcome();
    // `activeVoiceCommandPreviewExecutionTask`: stopped. Cancels and clears the task, clears the
    // execution generation so that results still in flight are not applied, and calls the
    // execution's stop action once, after the state is cleared.
    void stopVoiceCommandPreviewExecution();
    // `activeVoiceCommandPreviewExecutionGeneration`: cleared.
    void clearActiveVoiceCommandPreviewExecutionGeneration();
    // `voiceCommandPreviewLifecycleGeneration`, `castSourceCaptureGeneration` and
    // `voiceWorkflowSessionGeneration`: replaced, by the replace operations above.
    // `pendingVozudiRidiTasks`: emptied (the caller deletes the parked tasks from the recovery
    // store and lists them again afterwards).
    void clearPendingVozudiRidiTasks();
    // `pendingVozudiRidiRecoveryReadFailed`: false.
    void clearPendingVozudiRidiRecoveryReadFailed();
    // The five pending voice-workflow properties: cleared; `voiceWorkflowWritePhase`: back to idle.
    void clearPendingVoiceWorkflow();
    // `homeWorkflowActivityProjectionTracker`: emptied.
    void emptyHomeWorkflowActivityProjectionTracker();

signals:
    void smartReplyDraftChanged();
    void smartReplyResultChanged();
    void smartReplyDismissTaskChanged();
    void smartReplyTriggerCooldownUntilChanged();
    void smartTranslateDraftChanged();
    void smartTranslateResultChanged();
    void smartTranslateSelectionTaskChanged();
    void smartTranslateDismissTaskChanged();
    void smartTranslateActionClickTaskChanged();
    void smartTranslateTriggerCooldownUntilChanged();
    void smartTranslateSubmitKeyMonitorChanged();
    void smartProcessingFileImportTaskChanged();
    void smartProcessingFileImportIDChanged();
    void smartProcessingFilePickerHostWindowChanged();
    void isSmartProcessingFilePickerPresentedChanged();
    void professionalAssistantDraftChanged();
    void professionalAssistantResultChanged();
    void writingCheckResultChanged();
    void writingCheckDeliveryChanged();
    void officialActionLifetimeChanged();
    void smartReplyIntentLifecycleChanged();
    void smartReplyIntentSubmissionTaskChanged();
    void commonTextSourceAppChanged();
    void commonTextSourceBindingChanged();
    void commonTextCaptureTaskChanged();
    void commonTextCaptureIDChanged();

    void pendingContentActionReviewChanged();
    void pendingContentActionUnknownOutcomeRecoveryChanged();
    void pendingRestartedContentActionUnknownOutcomeChanged();

    void voiceCommandPreviewLifecycleGenerationChanged();
    void activeVoiceCommandPreviewExecutionTaskChanged();
    void activeVoiceCommandPreviewExecutionGenerationChanged();
    void activeVoiceCommandPreviewStopChanged();
    void isRestoringVoiceCommandPreviewChanged();
    void pendingVozudiRidiTasksChanged();
    void pendingVozudiRidiRecoveryReadFailedChanged();
    void activeVoiceCommandPreviewAnalyticsRunTokenChanged();
    void activeVoiceCommandPreviewAnalyticsOutcomeTokensChanged();
    void voiceCommandAnalyticsRunTokensChanged();
    void voiceCommandAnalyticsOutcomeTokensChanged();
    void vozudiRidiConnectionRecoveryRequestChanged();
    void vozudiRidiSettingsRecoveryIDChanged();
    void vozudiRidiSettingsWindowChanged();
    void castSourceCaptureGenerationChanged();
    void castPlanningYieldedChanged();
    void castPlanningHUDLifecycleIDChanged();

    void voiceWorkflowSessionGenerationChanged();
    void voiceWorkflowWritePhaseChanged();
    void pendingVoiceWorkflowSelectionChanged();
    void pendingVoiceWorkflowPlanConfirmationChanged();
    void pendingVoiceWorkflowFieldClarificationChanged();
    void pendingVoiceWorkflowPlanRetryChanged();
    void pendingVoiceWorkflowExecutionSessionChanged();
    void voiceWorkflowSelectionKeyMonitorChanged();
    void homeWorkflowActivityProjectionTrackerChanged();
    void voiceWorkflowConnectorsChanged();
    void voiceWorkflowIntentPreferencesChanged();
    void voiceWorkflowConnectorSetupRequestIDChanged();

    // The reply intent was ended: the hub hides the reply-intent panel, and the smart-actions
    // panel too when an official presentation was set.
    void smartReplyIntentCancelled(bool officialPresentationWasSet);

private:
    using Signal = void (HubPanelState::*)();
    template <class T, class U> void store(T& slot, U&& value, Signal changed);
    void smartTranslateDraftStored(bool wasOpen);

    std::optional<SmartReplyDraftState> m_smartReplyDraft;
    std::optional<SmartReplyResultState> m_smartReplyResult;
    std::optional<HubTaskHandle> m_smartReplyDismissTask;
    std::optional<QDateTime> m_smartReplyTriggerCooldownUntil;
    std::optional<SmartTranslateDraftState> m_smartTranslateDraft;
    std::optional<SmartTranslateResultState> m_smartTranslateResult;
    std::optional<HubTaskHandle> m_smartTranslateSelectionTask;
    std::optional<HubTaskHandle> m_smartTranslateDismissTask;
    std::optional<HubTaskHandle> m_smartTranslateActionClickTask;
    std::optional<QDateTime> m_smartTranslateTriggerCooldownUntil;
    std::optional<UntypedEventMonitor> m_smartTranslateSubmitKeyMonitor;
    std::optional<HubTaskHandle> m_smartProcessingFileImportTask;
    std::optional<QUuid> m_smartProcessingFileImportID;
    QPointer<QWidget> m_smartProcessingFilePickerHostWindow;
    bool m_isSmartProcessingFilePickerPresented = false;
    std::optional<ProfessionalAssistantDraftState> m_professionalAssistantDraft;
    std::optional<ProfessionalAssistantResultState> m_professionalAssistantResult;
    std::optional<WritingCheckResult> m_writingCheckResult;
    std::shared_ptr<WritingCheckDelivery> m_writingCheckDelivery;
    OfficialActionLifetime m_officialActionLifetime;
    SmartReplyIntentLifecycle m_smartReplyIntentLifecycle;
    std::optional<HubTaskHandle> m_smartReplyIntentSubmissionTask;
    std::optional<RunningApplication> m_commonTextSourceApp;
    std::optional<CommonTextSourceBinding> m_commonTextSourceBinding;
    std::optional<HubTaskHandle> m_commonTextCaptureTask;
    std::optional<QUuid> m_commonTextCaptureID;

    std::optional<ContentActionPreparedReview> m_pendingContentActionReview;
    std::optional<ContentActionUnknownOutcomeRecovery> m_pendingContentActionUnknownOutcomeRecovery;
    std::optional<ContentActionEffectSnapshot> m_pendingRestartedContentActionUnknownOutcome;

    QUuid m_voiceCommandPreviewLifecycleGeneration = QUuid::createUuid();
    std::optional<HubTaskHandle> m_activeVoiceCommandPreviewExecutionTask;
    std::optional<QUuid> m_activeVoiceCommandPreviewExecutionGeneration;
    std::function<void()> m_activeVoiceCommandPreviewStop;
    bool m_isRestoringVoiceCommandPreview = false;
    QList<VoiceCommandPreviewPendingEntry> m_pendingVozudiRidiTasks;
    bool m_pendingVozudiRidiRecoveryReadFailed = false;
    std::optional<QString> m_activeVoiceCommandPreviewAnalyticsRunToken;
    QHash<QString, QString> m_activeVoiceCommandPreviewAnalyticsOutcomeTokens;
    QHash<QUuid, QString> m_voiceCommandAnalyticsRunTokens;
    QHash<QUuid, QHash<QString, QString>> m_voiceCommandAnalyticsOutcomeTokens;
    std::optional<VozudiRidiConnectionRecoveryRequest> m_vozudiRidiConnectionRecoveryRequest;
    std::optional<QUuid> m_vozudiRidiSettingsRecoveryID;
    QPointer<QWidget> m_vozudiRidiSettingsWindow;
    QUuid m_castSourceCaptureGeneration = QUuid::createUuid();
    bool m_castPlanningYielded = false;
    std::optional<QString> m_castPlanningHUDLifecycleID;

    QUuid m_voiceWorkflowSessionGeneration = QUuid::createUuid();
    VoiceWorkflowWritePhase m_voiceWorkflowWritePhase = VoiceWorkflowWritePhase::idle();
    std::optional<VoiceWorkflowPendingSelection> m_pendingVoiceWorkflowSelection;
    std::optional<VoiceWorkflowPendingPlanConfirmation> m_pendingVoiceWorkflowPlanConfirmation;
    std::optional<VoiceWorkflowPendingFieldClarification> m_pendingVoiceWorkflowFieldClarification;
    std::optional<VoiceWorkflowPlanRetryError> m_pendingVoiceWorkflowPlanRetry;
    VoiceWorkflowExecutionSessionHandle m_pendingVoiceWorkflowExecutionSession;
    std::optional<UntypedEventMonitor> m_voiceWorkflowSelectionKeyMonitor;
    HomeWorkflowActivityProjectionTracker m_homeWorkflowActivityProjectionTracker;
    QList<VoiceWorkflowConnectorConfig> m_voiceWorkflowConnectors;
    QList<MCPIntentPreference> m_voiceWorkflowIntentPreferences;
    std::optional<QUuid> m_voiceWorkflowConnectorSetupRequestID;
};

} // namespace venkal
