#include "app/hub/hub_panel_state.h"

#include "app/hub/observed.h"

#include <QWidget>

#include <utility>

namespace venkal {

HubPanelState::HubPanelState(QObject* parent) : QObject(parent) { }

HubPanelState::~HubPanelState() = default;

template <class T, class U> void HubPanelState::store(T& slot, U&& value, Signal changed)
{
    if (storeObserved(slot, std::forward<U>(value)))
        emit(this->*changed)();
}

void HubPanelState::setSmartReplyDraft(std::optional<SmartReplyDraftState> value)
{
    store(m_smartReplyDraft, std::move(value), &HubPanelState::smartReplyDraftChanged);
}

void HubPanelState::setSmartReplyResult(std::optional<SmartReplyResultState> value)
{
    store(m_smartReplyResult, std::move(value), &HubPanelState::smartReplyResultChanged);
}

void HubPanelState::setSmartReplyDismissTask(std::optional<HubTaskHandle> value)
{
    store(m_smartReplyDismissTask, std::move(value), &HubPanelState::smartReplyDismissTaskChanged);
}

void HubPanelState::setSmartReplyTriggerCooldownUntil(std::optional<QDateTime> value)
{
    store(m_smartReplyTriggerCooldownUntil, std::move(value), &HubPanelState::smartReplyTriggerCooldownUntilChanged);
}

void HubPanelState::setSmartTranslateResult(std::optional<SmartTranslateResultState> value)
{
    store(m_smartTranslateResult, std::move(value), &HubPanelState::smartTranslateResultChanged);
}

void HubPanelState::setSmartTranslateSelectionTask(std::optional<HubTaskHandle> value)
{
    store(m_smartTranslateSelectionTask, std::move(value), &HubPanelState::smartTranslateSelectionTaskChanged);
}

void HubPanelState::setSmartTranslateDismissTask(std::optional<HubTaskHandle> value)
{
    store(m_smartTranslateDismissTask, std::move(value), &HubPanelState::smartTranslateDismissTaskChanged);
}

void HubPanelState::setSmartTranslateActionClickTask(std::optional<HubTaskHandle> value)
{
    store(m_smartTranslateActionClickTask, std::move(value), &HubPanelState::smartTranslateActionClickTaskChanged);
}

void HubPanelState::setSmartTranslateTriggerCooldownUntil(std::optional<QDateTime> value)
{
    store(m_smartTranslateTriggerCooldownUntil, std::move(value),
        &HubPanelState::smartTranslateTriggerCooldownUntilChanged);
}

void HubPanelState::setSmartTranslateSubmitKeyMonitor(std::optional<UntypedEventMonitor> value)
{
    store(m_smartTranslateSubmitKeyMonitor, std::move(value), &HubPanelState::smartTranslateSubmitKeyMonitorChanged);
}

void HubPanelState::setSmartProcessingFileImportTask(std::optional<HubTaskHandle> value)
{
    store(m_smartProcessingFileImportTask, std::move(value), &HubPanelState::smartProcessingFileImportTaskChanged);
}

void HubPanelState::setSmartProcessingFileImportID(std::optional<QUuid> value)
{
    store(m_smartProcessingFileImportID, std::move(value), &HubPanelState::smartProcessingFileImportIDChanged);
}

void HubPanelState::setIsSmartProcessingFilePickerPresented(bool value)
{
    store(m_isSmartProcessingFilePickerPresented, std::move(value),
        &HubPanelState::isSmartProcessingFilePickerPresentedChanged);
}

void HubPanelState::setProfessionalAssistantDraft(std::optional<ProfessionalAssistantDraftState> value)
{
    store(m_professionalAssistantDraft, std::move(value), &HubPanelState::professionalAssistantDraftChanged);
}

void HubPanelState::setProfessionalAssistantResult(std::optional<ProfessionalAssistantResultState> value)
{
    store(m_professionalAssistantResult, std::move(value), &HubPanelState::professionalAssistantResultChanged);
}

void HubPanelState::setWritingCheckDelivery(std::shared_ptr<WritingCheckDelivery> value)
{
    store(m_writingCheckDelivery, std::move(value), &HubPanelState::writingCheckDeliveryChanged);
}

void HubPanelState::setOfficialActionLifetime(OfficialActionLifetime value)
{
    store(m_officialActionLifetime, std::move(value), &HubPanelState::officialActionLifetimeChanged);
}

void HubPanelState::setSmartReplyIntentLifecycle(SmartReplyIntentLifecycle value)
{
    store(m_smartReplyIntentLifecycle, std::move(value), &HubPanelState::smartReplyIntentLifecycleChanged);
}

void HubPanelState::setSmartReplyIntentSubmissionTask(std::optional<HubTaskHandle> value)
{
    store(m_smartReplyIntentSubmissionTask, std::move(value), &HubPanelState::smartReplyIntentSubmissionTaskChanged);
}

void HubPanelState::setCommonTextSourceApp(std::optional<RunningApplication> value)
{
    store(m_commonTextSourceApp, std::move(value), &HubPanelState::commonTextSourceAppChanged);
}

void HubPanelState::setCommonTextSourceBinding(std::optional<CommonTextSourceBinding> value)
{
    store(m_commonTextSourceBinding, std::move(value), &HubPanelState::commonTextSourceBindingChanged);
}

void HubPanelState::setCommonTextCaptureTask(std::optional<HubTaskHandle> value)
{
    store(m_commonTextCaptureTask, std::move(value), &HubPanelState::commonTextCaptureTaskChanged);
}

void HubPanelState::setCommonTextCaptureID(std::optional<QUuid> value)
{
    store(m_commonTextCaptureID, std::move(value), &HubPanelState::commonTextCaptureIDChanged);
}

void HubPanelState::setPendingContentActionReview(std::optional<ContentActionPreparedReview> value)
{
    store(m_pendingContentActionReview, std::move(value), &HubPanelState::pendingContentActionReviewChanged);
}

void HubPanelState::setPendingContentActionUnknownOutcomeRecovery(
    std::optional<ContentActionUnknownOutcomeRecovery> value)
{
    store(m_pendingContentActionUnknownOutcomeRecovery, std::move(value),
        &HubPanelState::pendingContentActionUnknownOutcomeRecoveryChanged);
}

void HubPanelState::setPendingRestartedContentActionUnknownOutcome(std::optional<ContentActionEffectSnapshot> value)
{
    store(m_pendingRestartedContentActionUnknownOutcome, std::move(value),
        &HubPanelState::pendingRestartedContentActionUnknownOutcomeChanged);
}

void HubPanelState::setActiveVoiceCommandPreviewExecutionTask(std::optional<HubTaskHandle> value)
{
    store(m_activeVoiceCommandPreviewExecutionTask, std::move(value),
        &HubPanelState::activeVoiceCommandPreviewExecutionTaskChanged);
}

void HubPanelState::setActiveVoiceCommandPreviewExecutionGeneration(std::optional<QUuid> value)
{
    store(m_activeVoiceCommandPreviewExecutionGeneration, std::move(value),
        &HubPanelState::activeVoiceCommandPreviewExecutionGenerationChanged);
}

void HubPanelState::setActiveVoiceCommandPreviewStop(std::function<void()> value)
{
    store(m_activeVoiceCommandPreviewStop, std::move(value), &HubPanelState::activeVoiceCommandPreviewStopChanged);
}

void HubPanelState::setIsRestoringVoiceCommandPreview(bool value)
{
    store(m_isRestoringVoiceCommandPreview, std::move(value), &HubPanelState::isRestoringVoiceCommandPreviewChanged);
}

void HubPanelState::setPendingVozudiRidiTasks(QList<VoiceCommandPreviewPendingEntry> value)
{
    store(m_pendingVozudiRidiTasks, std::move(value), &HubPanelState::pendingVozudiRidiTasksChanged);
}

void HubPanelState::setPendingVozudiRidiRecoveryReadFailed(bool value)
{
    store(m_pendingVozudiRidiRecoveryReadFailed, std::move(value),
        &HubPanelState::pendingVozudiRidiRecoveryReadFailedChanged);
}

void HubPanelState::setActiveVoiceCommandPreviewAnalyticsRunToken(std::optional<QString> value)
{
    store(m_activeVoiceCommandPreviewAnalyticsRunToken, std::move(value),
        &HubPanelState::activeVoiceCommandPreviewAnalyticsRunTokenChanged);
}

void HubPanelState::setActiveVoiceCommandPreviewAnalyticsOutcomeTokens(QHash<QString, QString> value)
{
    store(m_activeVoiceCommandPreviewAnalyticsOutcomeTokens, std::move(value),
        &HubPanelState::activeVoiceCommandPreviewAnalyticsOutcomeTokensChanged);
}

void HubPanelState::setVoiceCommandAnalyticsRunTokens(QHash<QUuid, QString> value)
{
    store(m_voiceCommandAnalyticsRunTokens, std::move(value), &HubPanelState::voiceCommandAnalyticsRunTokensChanged);
}

void HubPanelState::setVoiceCommandAnalyticsOutcomeTokens(QHash<QUuid, QHash<QString, QString>> value)
{
    store(m_voiceCommandAnalyticsOutcomeTokens, std::move(value),
        &HubPanelState::voiceCommandAnalyticsOutcomeTokensChanged);
}

void HubPanelState::setVozudiRidiConnectionRecoveryRequest(std::optional<VozudiRidiConnectionRecoveryRequest> value)
{
    store(m_vozudiRidiConnectionRecoveryRequest, std::move(value),
        &HubPanelState::vozudiRidiConnectionRecoveryRequestChanged);
}

void HubPanelState::setVozudiRidiSettingsRecoveryID(std::optional<QUuid> value)
{
    store(m_vozudiRidiSettingsRecoveryID, std::move(value), &HubPanelState::vozudiRidiSettingsRecoveryIDChanged);
}

void HubPanelState::setCastPlanningYielded(bool value)
{
    store(m_castPlanningYielded, std::move(value), &HubPanelState::castPlanningYieldedChanged);
}

void HubPanelState::setCastPlanningHUDLifecycleID(std::optional<QString> value)
{
    store(m_castPlanningHUDLifecycleID, std::move(value), &HubPanelState::castPlanningHUDLifecycleIDChanged);
}

void HubPanelState::setVoiceWorkflowWritePhase(VoiceWorkflowWritePhase value)
{
    store(m_voiceWorkflowWritePhase, std::move(value), &HubPanelState::voiceWorkflowWritePhaseChanged);
}

void HubPanelState::setPendingVoiceWorkflowSelection(std::optional<VoiceWorkflowPendingSelection> value)
{
    store(m_pendingVoiceWorkflowSelection, std::move(value), &HubPanelState::pendingVoiceWorkflowSelectionChanged);
}

void HubPanelState::setPendingVoiceWorkflowPlanConfirmation(std::optional<VoiceWorkflowPendingPlanConfirmation> value)
{
    store(m_pendingVoiceWorkflowPlanConfirmation, std::move(value),
        &HubPanelState::pendingVoiceWorkflowPlanConfirmationChanged);
}

void HubPanelState::setPendingVoiceWorkflowFieldClarification(
    std::optional<VoiceWorkflowPendingFieldClarification> value)
{
    store(m_pendingVoiceWorkflowFieldClarification, std::move(value),
        &HubPanelState::pendingVoiceWorkflowFieldClarificationChanged);
}

void HubPanelState::setPendingVoiceWorkflowPlanRetry(std::optional<VoiceWorkflowPlanRetryError> value)
{
    store(m_pendingVoiceWorkflowPlanRetry, std::move(value), &HubPanelState::pendingVoiceWorkflowPlanRetryChanged);
}

void HubPanelState::setPendingVoiceWorkflowExecutionSession(VoiceWorkflowExecutionSessionHandle value)
{
    // Sessions have no equality: every store is a change.
    m_pendingVoiceWorkflowExecutionSession = std::move(value);
    emit pendingVoiceWorkflowExecutionSessionChanged();
}

void HubPanelState::setVoiceWorkflowSelectionKeyMonitor(std::optional<UntypedEventMonitor> value)
{
    store(
        m_voiceWorkflowSelectionKeyMonitor, std::move(value), &HubPanelState::voiceWorkflowSelectionKeyMonitorChanged);
}

void HubPanelState::setHomeWorkflowActivityProjectionTracker(HomeWorkflowActivityProjectionTracker value)
{
    store(m_homeWorkflowActivityProjectionTracker, std::move(value),
        &HubPanelState::homeWorkflowActivityProjectionTrackerChanged);
}

void HubPanelState::setVoiceWorkflowConnectors(QList<VoiceWorkflowConnectorConfig> value)
{
    store(m_voiceWorkflowConnectors, std::move(value), &HubPanelState::voiceWorkflowConnectorsChanged);
}

void HubPanelState::setVoiceWorkflowIntentPreferences(QList<MCPIntentPreference> value)
{
    store(m_voiceWorkflowIntentPreferences, std::move(value), &HubPanelState::voiceWorkflowIntentPreferencesChanged);
}

void HubPanelState::setVoiceWorkflowConnectorSetupRequestID(std::optional<QUuid> value)
{
    store(m_voiceWorkflowConnectorSetupRequestID, std::move(value),
        &HubPanelState::voiceWorkflowConnectorSetupRequestIDChanged);
}

// ---- Reactions

void HubPanelState::setSmartTranslateDraft(std::optional<SmartTranslateDraftState> value)
{
    const bool wasOpen = m_smartTranslateDraft.has_value();
    store(m_smartTranslateDraft, std::move(value), &HubPanelState::smartTranslateDraftChanged);
    smartTranslateDraftStored(wasOpen);
}

bool HubPanelState::modifySmartTranslateDraft(const std::function<void(SmartTranslateDraftState&)>& edit)
{
    if (!m_smartTranslateDraft)
        return false;
    edit(*m_smartTranslateDraft);
    // An in-place edit notifies without comparing.
    emit smartTranslateDraftChanged();
    smartTranslateDraftStored(true);
    return true;
}

void HubPanelState::smartTranslateDraftStored(bool wasOpen)
{
    // A reply intent belongs to the draft it was started from: any other draft, an edit of it
    // or its dismissal ends the intent.
    if (wasOpen || m_smartTranslateDraft)
        cancelSmartReplyIntent();
}

void HubPanelState::cancelSmartReplyIntent()
{
    const bool presentationWasSet = m_officialActionLifetime.presentation.has_value();
    setOfficialActionLifetime(OfficialActionLifetime {});
    if (m_smartReplyIntentSubmissionTask)
        m_smartReplyIntentSubmissionTask->cancel();
    setSmartReplyIntentSubmissionTask(std::nullopt);
    setSmartReplyIntentLifecycle(SmartReplyIntentLifecycle {});
    emit smartReplyIntentCancelled(presentationWasSet);
}

void HubPanelState::setWritingCheckResult(std::optional<WritingCheckResult> value)
{
    if (!storeObserved(m_writingCheckResult, std::move(value)))
        return;
    emit writingCheckResultChanged();
    // The delivery states describe the check that was on screen; nothing may report into them
    // once another check (or none) is shown.
    if (m_writingCheckDelivery)
        m_writingCheckDelivery->invalidate();
    setWritingCheckDelivery(nullptr);
}

QWidget* HubPanelState::smartProcessingFilePickerHostWindow() const { return m_smartProcessingFilePickerHostWindow; }

QWidget* HubPanelState::vozudiRidiSettingsWindow() const { return m_vozudiRidiSettingsWindow; }

void HubPanelState::setSmartProcessingFilePickerHostWindow(QWidget* value)
{
    store(m_smartProcessingFilePickerHostWindow, value, &HubPanelState::smartProcessingFilePickerHostWindowChanged);
}

void HubPanelState::setVozudiRidiSettingsWindow(QWidget* value)
{
    store(m_vozudiRidiSettingsWindow, value, &HubPanelState::vozudiRidiSettingsWindowChanged);
}

// ---- Queries

bool HubPanelState::hasPendingContentActionExecutionState() const
{
    return m_pendingContentActionReview || m_pendingContentActionUnknownOutcomeRecovery
        || m_pendingRestartedContentActionUnknownOutcome;
}

bool HubPanelState::isCurrentVoiceCommandPreview(const QUuid& generation) const
{
    return generation == m_voiceCommandPreviewLifecycleGeneration;
}

bool HubPanelState::hasPendingVoiceWorkflowInteraction() const
{
    return m_pendingVoiceWorkflowSelection || m_pendingVoiceWorkflowPlanConfirmation
        || m_pendingVoiceWorkflowFieldClarification || m_pendingVoiceWorkflowPlanRetry
        || m_pendingVoiceWorkflowExecutionSession != nullptr;
}

// ---- Generations

QUuid HubPanelState::replaceVoiceCommandPreviewLifecycleGeneration()
{
    store(m_voiceCommandPreviewLifecycleGeneration, QUuid::createUuid(),
        &HubPanelState::voiceCommandPreviewLifecycleGenerationChanged);
    return m_voiceCommandPreviewLifecycleGeneration;
}

QUuid HubPanelState::replaceCastSourceCaptureGeneration()
{
    store(m_castSourceCaptureGeneration, QUuid::createUuid(), &HubPanelState::castSourceCaptureGenerationChanged);
    return m_castSourceCaptureGeneration;
}

QUuid HubPanelState::replaceVoiceWorkflowSessionGeneration()
{
    store(m_voiceWorkflowSessionGeneration, QUuid::createUuid(), &HubPanelState::voiceWorkflowSessionGenerationChanged);
    return m_voiceWorkflowSessionGeneration;
}

// ---- Analytics tokens

namespace {

QString makeAnalyticsToken()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

} // namespace

QString HubPanelState::voiceCommandAnalyticsRunToken(const QUuid& runID)
{
    if (const auto found = m_voiceCommandAnalyticsRunTokens.constFind(runID);
        found != m_voiceCommandAnalyticsRunTokens.constEnd())
        return *found;
    const QString token = makeAnalyticsToken();
    m_voiceCommandAnalyticsRunTokens.insert(runID, token);
    emit voiceCommandAnalyticsRunTokensChanged();
    return token;
}

QString HubPanelState::voiceCommandAnalyticsOutcomeToken(const QUuid& runID, const QString& outcomeID)
{
    if (const auto run = m_voiceCommandAnalyticsOutcomeTokens.constFind(runID);
        run != m_voiceCommandAnalyticsOutcomeTokens.constEnd()) {
        if (const auto found = run->constFind(outcomeID); found != run->constEnd())
            return *found;
    }
    const QString token = makeAnalyticsToken();
    m_voiceCommandAnalyticsOutcomeTokens[runID].insert(outcomeID, token);
    emit voiceCommandAnalyticsOutcomeTokensChanged();
    return token;
}

void HubPanelState::clearVoiceCommandAnalyticsTokens(const QUuid& runID)
{
    // In-place removals: each map notifies, whether or not the run had tokens in it.
    m_voiceCommandAnalyticsRunTokens.remove(runID);
    emit voiceCommandAnalyticsRunTokensChanged();
    m_voiceCommandAnalyticsOutcomeTokens.remove(runID);
    emit voiceCommandAnalyticsOutcomeTokensChanged();
}

// ---- Account change

bool HubPanelState::clearWritingCheckResult()
{
    const bool wasShown = m_writingCheckResult.has_value();
    setWritingCheckResult(std::nullopt);
    return wasShown;
}

bool HubPanelState::clearPendingContentActionReview()
{
    const bool wasPending = m_pendingContentActionReview.has_value();
    setPendingContentActionReview(std::nullopt);
    return wasPending;
}

void HubPanelState::clearPendingContentActionUnknownOutcomeRecovery()
{
    setPendingContentActionUnknownOutcomeRecovery(std::nullopt);
}

bool HubPanelState::clearPendingRestartedContentActionUnknownOutcome()
{
    const bool wasPending = m_pendingRestartedContentActionUnknownOutcome.has_value();
    setPendingRestartedContentActionUnknownOutcome(std::nullopt);
    return wasPending;
}

void HubPanelState::stopVoiceCommandPreviewExecution()
{
    if (m_activeVoiceCommandPreviewExecutionTask)
        m_activeVoiceCommandPreviewExecutionTask->cancel();
    setActiveVoiceCommandPreviewExecutionTask(std::nullopt);
    setActiveVoiceCommandPreviewExecutionGeneration(std::nullopt);
    // Taken out before it runs, so that a stop action that starts or stops an execution itself
    // finds a consistent state and is not called twice.
    std::function<void()> stop = std::exchange(m_activeVoiceCommandPreviewStop, {});
    if (stop) {
        emit activeVoiceCommandPreviewStopChanged();
        stop();
    }
}

void HubPanelState::clearActiveVoiceCommandPreviewExecutionGeneration()
{
    setActiveVoiceCommandPreviewExecutionGeneration(std::nullopt);
}

void HubPanelState::clearPendingVozudiRidiTasks()
{
    setPendingVozudiRidiTasks({});
}

void HubPanelState::clearPendingVozudiRidiRecoveryReadFailed()
{
    setPendingVozudiRidiRecoveryReadFailed(false);
}

void HubPanelState::clearPendingVoiceWorkflow()
{
    setPendingVoiceWorkflowSelection(std::nullopt);
    setPendingVoiceWorkflowPlanConfirmation(std::nullopt);
    setPendingVoiceWorkflowFieldClarification(std::nullopt);
    setPendingVoiceWorkflowPlanRetry(std::nullopt);
    setPendingVoiceWorkflowExecutionSession(nullptr);
    setVoiceWorkflowWritePhase(VoiceWorkflowWritePhase::idle());
}

void HubPanelState::emptyHomeWorkflowActivityProjectionTracker()
{
    setHomeWorkflowActivityProjectionTracker({});
}

} // namespace venkal

#include "moc_hub_panel_state.cpp"
