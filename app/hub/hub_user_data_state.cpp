#include "app/hub/hub_user_data_state.h"

#include "app/hub/observed.h"

namespace venkal {

const QString HubUserDataState::initialSpeechModelName = QStringLiteral("gpt-4o-mini-transcribe");
const QString HubUserDataState::initialRewriteModelName = QStringLiteral("gpt-5.6-luna");

HubUserDataState::HubUserDataState(QObject* parent)
    : QObject(parent),
      m_workspace(ExpressionWorkspace::defaultWorkspace()),
      m_onboardingVozudiRidiLifecycle(OnboardingVozudiRidiLifecycle::fresh()),
      m_pipelineDiagnostics(PipelineDiagnosticsStats::fresh(initialSpeechModelName, initialRewriteModelName))
{ }

HubUserDataState::~HubUserDataState() = default;

template <class T, class U> void HubUserDataState::write(T& slot, U&& value, void (HubUserDataState::*changed)())
{
    if (storeObserved(slot, std::forward<U>(value)))
        emit(this->*changed)();
}

// ---- Custom assistant synchronisation

void HubUserDataState::setCustomAgentRemoteSyncTasks(const QHash<QUuid, HubTaskHandle>& value)
{
    write(m_customAgentRemoteSyncTasks, value, &HubUserDataState::customAgentRemoteSyncTasksChanged);
}

void HubUserDataState::setCustomAgentRemoteSyncTask(const QUuid& agentID, const std::optional<HubTaskHandle>& task)
{
    if (task)
        m_customAgentRemoteSyncTasks.insert(agentID, *task);
    else
        m_customAgentRemoteSyncTasks.remove(agentID);
    emit customAgentRemoteSyncTasksChanged();
}

void HubUserDataState::setCustomAgentRemoteSyncRevisions(const QHash<QUuid, int>& value)
{
    write(m_customAgentRemoteSyncRevisions, value, &HubUserDataState::customAgentRemoteSyncRevisionsChanged);
}

int HubUserDataState::advanceCustomAgentRemoteSyncRevision(const QUuid& agentID)
{
    const int revision = m_customAgentRemoteSyncRevisions.value(agentID, 0) + 1;
    m_customAgentRemoteSyncRevisions.insert(agentID, revision);
    emit customAgentRemoteSyncRevisionsChanged();
    return revision;
}

void HubUserDataState::setCustomAgentRemoteDeleteTasks(const QHash<QUuid, HubTaskHandle>& value)
{
    write(m_customAgentRemoteDeleteTasks, value, &HubUserDataState::customAgentRemoteDeleteTasksChanged);
}

void HubUserDataState::setCustomAgentRemoteDeleteTask(const QUuid& agentID, const std::optional<HubTaskHandle>& task)
{
    if (task)
        m_customAgentRemoteDeleteTasks.insert(agentID, *task);
    else
        m_customAgentRemoteDeleteTasks.remove(agentID);
    emit customAgentRemoteDeleteTasksChanged();
}

void HubUserDataState::setSynchronizingRemoteAgentsGeneration(const std::optional<QUuid>& value)
{
    write(m_synchronizingRemoteAgentsGeneration, value, &HubUserDataState::synchronizingRemoteAgentsGenerationChanged);
}

void HubUserDataState::cancelRemoteCustomAgentSync(const QUuid& agentID)
{
    if (const auto task = m_customAgentRemoteSyncTasks.constFind(agentID); task != m_customAgentRemoteSyncTasks.cend())
        task->cancel();
    setCustomAgentRemoteSyncTask(agentID, std::nullopt);
    advanceCustomAgentRemoteSyncRevision(agentID);
}

// ---- Workspace

void HubUserDataState::setWorkspace(const ExpressionWorkspace& value)
{
    const ExpressionWorkspace previous = m_workspace;
    write(m_workspace, value, &HubUserDataState::workspaceChanged);
    if (!m_isNormalizingWorkspace && m_workspaceReaction)
        m_workspaceReaction(previous);
}

void HubUserDataState::setWorkspaceReaction(std::function<void(const ExpressionWorkspace& previous)> reaction)
{
    m_workspaceReaction = std::move(reaction);
}

// ---- Pages and settings

void HubUserDataState::setSelectedTarvoPage(TarvoPage value)
{
    write(m_selectedTarvoPage, value, &HubUserDataState::selectedTarvoPageChanged);
}

void HubUserDataState::setPermissions(const PermissionSnapshot& value)
{
    // The snapshot counts as a record without equality: a refresh that reads the same
    // permissions still tells the pages that show them.
    m_permissions = value;
    emit permissionsChanged();
}

void HubUserDataState::setRequiredUpdateInfo(const std::optional<VenkalUpdateInfo>& value)
{
    write(m_requiredUpdateInfo, value, &HubUserDataState::requiredUpdateInfoChanged);
}

void HubUserDataState::setLastTrackedRequiredUpdateViewSignature(const std::optional<QString>& value)
{
    write(m_lastTrackedRequiredUpdateViewSignature, value,
        &HubUserDataState::lastTrackedRequiredUpdateViewSignatureChanged);
}

void HubUserDataState::setIsNormalizingSettings(bool value)
{
    write(m_isNormalizingSettings, value, &HubUserDataState::isNormalizingSettingsChanged);
}

void HubUserDataState::setIsNormalizingWorkspace(bool value)
{
    write(m_isNormalizingWorkspace, value, &HubUserDataState::isNormalizingWorkspaceChanged);
}

void HubUserDataState::setDiscoverCatalogError(bool value)
{
    write(m_discoverCatalogError, value, &HubUserDataState::discoverCatalogErrorChanged);
}

void HubUserDataState::setDiscoverRuntime(const DiscoverFlowRuntimeState& value)
{
    write(m_discoverRuntime, value, &HubUserDataState::discoverRuntimeChanged);
}

// ---- Onboarding

void HubUserDataState::setOnboardingVozudiRidiLifecycle(const OnboardingVozudiRidiLifecycle& value)
{
    write(m_onboardingVozudiRidiLifecycle, value, &HubUserDataState::onboardingVozudiRidiLifecycleChanged);
}

void HubUserDataState::reportOnboardingVozudiRidiEvent(const std::function<void(OnboardingVozudiRidiLifecycle&)>& event)
{
    OnboardingVozudiRidiLifecycle moved = m_onboardingVozudiRidiLifecycle;
    if (event)
        event(moved);
    setOnboardingVozudiRidiLifecycle(moved);
}

void HubUserDataState::setOnboardingSmartActionsHUDPhase(const std::optional<SmartTranslateHUDPresentationPhase>& value)
{
    write(m_onboardingSmartActionsHUDPhase, value, &HubUserDataState::onboardingSmartActionsHUDPhaseChanged);
}

void HubUserDataState::setLastHotkeyInvocation(const std::optional<HotkeyInvocation>& value)
{
    write(m_lastHotkeyInvocation, value, &HubUserDataState::lastHotkeyInvocationChanged);
}

void HubUserDataState::setLastVoiceCaptureFeedback(const std::optional<VoiceCaptureFeedbackEvent>& value)
{
    write(m_lastVoiceCaptureFeedback, value, &HubUserDataState::lastVoiceCaptureFeedbackChanged);
}

// ---- Personal dictionary and learning

void HubUserDataState::setPersonalDictionaryEntries(const QList<PersonalDictionaryEntry>& value)
{
    write(m_personalDictionaryEntries, value, &HubUserDataState::personalDictionaryEntriesChanged);
}

void HubUserDataState::setDictionaryLearning(const DictionaryLearningState& value)
{
    write(m_dictionaryLearning, value, &HubUserDataState::dictionaryLearningChanged);
}

void HubUserDataState::setCorrectionLearningSnapshot(const CorrectionLearningSnapshot& value)
{
    write(m_correctionLearningSnapshot, value, &HubUserDataState::correctionLearningSnapshotChanged);
}

void HubUserDataState::setCorrectionLearningMutationOutcomeUnknown(bool value)
{
    write(m_correctionLearningMutationOutcomeUnknown, value,
        &HubUserDataState::correctionLearningMutationOutcomeUnknownChanged);
}

void HubUserDataState::setCorrectionLearningPolicy(const CorrectionLearningPolicy& value)
{
    write(m_correctionLearningPolicy, value, &HubUserDataState::correctionLearningPolicyChanged);
}

void HubUserDataState::setPendingCorrectionLearningCandidate(
    const std::optional<PendingCorrectionLearningCandidate>& value)
{
    write(m_pendingCorrectionLearningCandidate, value, &HubUserDataState::pendingCorrectionLearningCandidateChanged);
}

void HubUserDataState::setPendingCorrectionLearningCandidateExpirationTask(const std::optional<HubTaskHandle>& value)
{
    write(m_pendingCorrectionLearningCandidateExpirationTask, value,
        &HubUserDataState::pendingCorrectionLearningCandidateExpirationTaskChanged);
}

void HubUserDataState::setCorrectionLearningHUDPendingID(const std::optional<QUuid>& value)
{
    write(m_correctionLearningHUDPendingID, value, &HubUserDataState::correctionLearningHUDPendingIDChanged);
}

void HubUserDataState::setActiveCorrectionLearningDeliveryContext(
    const std::optional<CorrectionLearningDeliveryContext>& value)
{
    write(m_activeCorrectionLearningDeliveryContext, value,
        &HubUserDataState::activeCorrectionLearningDeliveryContextChanged);
}

void HubUserDataState::setActiveVoiceTranslationLearningEntryID(const std::optional<QUuid>& value)
{
    write(m_activeVoiceTranslationLearningEntryID, value,
        &HubUserDataState::activeVoiceTranslationLearningEntryIDChanged);
}

void HubUserDataState::setLearningCardOutcomes(const QHash<QUuid, LearningCardOutcome>& value)
{
    write(m_learningCardOutcomes, value, &HubUserDataState::learningCardOutcomesChanged);
}

void HubUserDataState::setLearningCardOutcomeOrder(const QList<QUuid>& value)
{
    write(m_learningCardOutcomeOrder, value, &HubUserDataState::learningCardOutcomeOrderChanged);
}

void HubUserDataState::setPendingLearningCardEntryIDs(const QSet<QUuid>& value)
{
    write(m_pendingLearningCardEntryIDs, value, &HubUserDataState::pendingLearningCardEntryIDsChanged);
}

// ---- Statistics, home and diagnostics

void HubUserDataState::setUsageStats(const VoiceUsageStats& value)
{
    write(m_usageStats, value, &HubUserDataState::usageStatsChanged);
}

void HubUserDataState::setExpressionAnalytics(const ExpressionAnalyticsSnapshot& value)
{
    write(m_expressionAnalytics, value, &HubUserDataState::expressionAnalyticsChanged);
}

void HubUserDataState::setHomeWorkflowActivitySnapshot(const HomeWorkflowActivitySnapshot& value)
{
    write(m_homeWorkflowActivitySnapshot, value, &HubUserDataState::homeWorkflowActivitySnapshotChanged);
}

void HubUserDataState::setHomeSavingsPreviewPreparation(const std::optional<HomeSavingsPreviewPreparation>& value)
{
    // This pair counts as a value without equality: every write notifies.
    m_homeSavingsPreviewPreparation = value;
    emit homeSavingsPreviewPreparationChanged();
}

void HubUserDataState::setHomeSavingsPreparedCreate(const std::optional<HomeSavingsPreparedCreate>& value)
{
    write(m_homeSavingsPreparedCreate, value, &HubUserDataState::homeSavingsPreparedCreateChanged);
}

void HubUserDataState::setPipelineDiagnostics(const PipelineDiagnosticsStats& value)
{
    write(m_pipelineDiagnostics, value, &HubUserDataState::pipelineDiagnosticsChanged);
}

void HubUserDataState::setPipelineDiagnosticsComparisons(const QList<PipelineDiagnosticsProfileStats>& value)
{
    write(m_pipelineDiagnosticsComparisons, value, &HubUserDataState::pipelineDiagnosticsComparisonsChanged);
}

void HubUserDataState::setFirebasePipelineDiagnostics(const std::optional<PipelineDiagnosticsProfileStats>& value)
{
    write(m_firebasePipelineDiagnostics, value, &HubUserDataState::firebasePipelineDiagnosticsChanged);
}

void HubUserDataState::setDiagnosticsDocuments(const QHash<QString, QList<QVariantMap>>& value)
{
    write(m_diagnosticsDocuments, value, &HubUserDataState::diagnosticsDocumentsChanged);
}

void HubUserDataState::prependDiagnosticsDocumentEntry(const QString& key, const QVariantMap& entry, int maximumCount)
{
    QList<QVariantMap>& entries = m_diagnosticsDocuments[key];
    entries.prepend(entry);
    const qsizetype kept = qMax(0, maximumCount);
    if (entries.size() > kept)
        entries.resize(kept);
    emit diagnosticsDocumentsChanged();
}

void HubUserDataState::setResponsivenessMonitor(std::shared_ptr<AppResponsivenessMonitor> value)
{
    write(m_responsivenessMonitor, std::move(value), &HubUserDataState::responsivenessMonitorChanged);
}

void HubUserDataState::setResponsivenessStage(AppResponsivenessStage value)
{
    write(m_responsivenessStage, value, &HubUserDataState::responsivenessStageChanged);
}

// ---- Account change

void HubUserDataState::cancelCustomAgentRemoteSyncTasks()
{
    // Cancelling changes the map, so walk a copy of its keys.
    const QList<QUuid> agentIDs = m_customAgentRemoteSyncTasks.keys();
    for (const QUuid& agentID : agentIDs)
        cancelRemoteCustomAgentSync(agentID);
}

void HubUserDataState::cancelCustomAgentRemoteDeleteTasks()
{
    for (const HubTaskHandle& task : std::as_const(m_customAgentRemoteDeleteTasks))
        task.cancel();
    setCustomAgentRemoteDeleteTasks({});
}

void HubUserDataState::resetDiscoverRuntime()
{
    setDiscoverRuntime(DiscoverFlowRuntimeState::empty());
}

void HubUserDataState::dropPendingCorrectionLearningCandidate()
{
    if (m_pendingCorrectionLearningCandidateExpirationTask)
        m_pendingCorrectionLearningCandidateExpirationTask->cancel();
    setPendingCorrectionLearningCandidateExpirationTask(std::nullopt);
    setPendingCorrectionLearningCandidate(std::nullopt);
    setCorrectionLearningHUDPendingID(std::nullopt);
}

void HubUserDataState::forgetLearningCardOutcomes(const std::optional<QSet<QUuid>>& entryIDs)
{
    if (!entryIDs) {
        setLearningCardOutcomes({});
        setLearningCardOutcomeOrder({});
        return;
    }
    QHash<QUuid, LearningCardOutcome> outcomes = m_learningCardOutcomes;
    QList<QUuid> order = m_learningCardOutcomeOrder;
    for (const QUuid& entryID : *entryIDs)
        outcomes.remove(entryID);
    order.removeIf([&](const QUuid& entryID) { return entryIDs->contains(entryID); });
    setLearningCardOutcomes(outcomes);
    setLearningCardOutcomeOrder(order);
}

void HubUserDataState::dropHomeSavingsPreparations()
{
    setHomeSavingsPreviewPreparation(std::nullopt);
    setHomeSavingsPreparedCreate(std::nullopt);
}

} // namespace venkal

#include "moc_hub_user_data_state.cpp"
