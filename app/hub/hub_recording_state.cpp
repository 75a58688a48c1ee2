#include "app/hub/hub_recording_state.h"

#include "audio/live-preview/local_live_preview_session.h"
#include "audio/analysis/voice_activity_session.h"
#include "audio/diagnostics/voice_preparation_diagnostics.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace venkal {

HubRecordingState::HubRecordingState(QObject* parent)
    : QObject(parent), m_audioAccountGeneration(QUuid::createUuid())
{ }

HubRecordingState::~HubRecordingState() = default;

void HubRecordingState::setSession(std::optional<RecordingSession> value)
{
    writeAlwaysNotifying(m_session, std::move(value), &HubRecordingState::sessionChanged);
}

void HubRecordingState::setRecordingStartupID(const std::optional<QUuid>& value)
{
    write(m_recordingStartupID, value, &HubRecordingState::recordingStartupIDChanged);
}

void HubRecordingState::setRecordingAutoStopTask(const std::optional<HubTaskHandle>& value)
{
    write(m_recordingAutoStopTask, value, &HubRecordingState::recordingAutoStopTaskChanged);
}

void HubRecordingState::setRecordingSilenceMonitorTask(const std::optional<HubTaskHandle>& value)
{
    write(m_recordingSilenceMonitorTask, value, &HubRecordingState::recordingSilenceMonitorTaskChanged);
}

void HubRecordingState::setRecordingMeterTask(const std::optional<HubTaskHandle>& value)
{
    write(m_recordingMeterTask, value, &HubRecordingState::recordingMeterTaskChanged);
}

void HubRecordingState::setRecordingVoiceActivity(std::shared_ptr<VoiceActivitySession> value)
{
    write(m_recordingVoiceActivity, std::move(value), &HubRecordingState::recordingVoiceActivityChanged);
}

void HubRecordingState::setRecordingDeliveryContextTasks(TaskMap value)
{
    write(m_recordingDeliveryContextTasks, std::move(value), &HubRecordingState::recordingDeliveryContextTasksChanged);
}

void HubRecordingState::setRecordingIDTokenTasks(IDTokenPreparationMap value)
{
    write(m_recordingIDTokenTasks, std::move(value), &HubRecordingState::recordingIDTokenTasksChanged);
}

void HubRecordingState::setRecordingVoiceWorkflowPrewarmTasks(TaskMap value)
{
    write(m_recordingVoiceWorkflowPrewarmTasks, std::move(value),
        &HubRecordingState::recordingVoiceWorkflowPrewarmTasksChanged);
}

void HubRecordingState::setRecordingExpressionWritebackPrewarmTasks(TaskMap value)
{
    write(m_recordingExpressionWritebackPrewarmTasks, std::move(value),
        &HubRecordingState::recordingExpressionWritebackPrewarmTasksChanged);
}

void HubRecordingState::setPendingRecordingHUDToast(const std::optional<QString>& value)
{
    write(m_pendingRecordingHUDToast, value, &HubRecordingState::pendingRecordingHUDToastChanged);
}

void HubRecordingState::setHomeFlowRecordingStart(const std::optional<HomeFlowRecordingStart>& value)
{
    write(m_homeFlowRecordingStart, value, &HubRecordingState::homeFlowRecordingStartChanged);
}

void HubRecordingState::setBenchmarkStartupID(const std::optional<QUuid>& value)
{
    write(m_benchmarkStartupID, value, &HubRecordingState::benchmarkStartupIDChanged);
}

void HubRecordingState::setIsBenchmarkRecording(bool value)
{
    write(m_isBenchmarkRecording, value, &HubRecordingState::isBenchmarkRecordingChanged);
}

void HubRecordingState::setDebugCloudSTTProviderOverride(FirebaseCloudSTTProviderOverride value)
{
    write(m_debugCloudSTTProviderOverride, value, &HubRecordingState::debugCloudSTTProviderOverrideChanged);
}

void HubRecordingState::setVoiceProcessingTask(const std::optional<HubTaskHandle>& value)
{
    write(m_voiceProcessingTask, value, &HubRecordingState::voiceProcessingTaskChanged);
}

void HubRecordingState::setVoiceProcessingTaskID(const std::optional<QUuid>& value)
{
    write(m_voiceProcessingTaskID, value, &HubRecordingState::voiceProcessingTaskIDChanged);
}

void HubRecordingState::setVoiceProcessingBusyOwnerID(const std::optional<QUuid>& value)
{
    write(m_voiceProcessingBusyOwnerID, value, &HubRecordingState::voiceProcessingBusyOwnerIDChanged);
}

void HubRecordingState::setIsBusy(bool value)
{
    write(m_isBusy, value, &HubRecordingState::isBusyChanged);
}

void HubRecordingState::setAgentTextBusyOwnerID(const std::optional<QUuid>& value)
{
    write(m_agentTextBusyOwnerID, value, &HubRecordingState::agentTextBusyOwnerIDChanged);
}

void HubRecordingState::setActiveHUDProcessingCancellationID(const std::optional<QUuid>& value)
{
    write(m_activeHUDProcessingCancellationID, value, &HubRecordingState::activeHUDProcessingCancellationIDChanged);
}

void HubRecordingState::setHudAgentOperationCancellations(OperationCancellationMap value)
{
    write(
        m_hudAgentOperationCancellations, std::move(value), &HubRecordingState::hudAgentOperationCancellationsChanged);
}

void HubRecordingState::setCancelledHUDProcessingCancellationIDs(QSet<QUuid> value)
{
    write(m_cancelledHUDProcessingCancellationIDs, std::move(value),
        &HubRecordingState::cancelledHUDProcessingCancellationIDsChanged);
}

void HubRecordingState::setVoiceCancellationHotkeyID(const std::optional<quint32>& value)
{
    write(m_voiceCancellationHotkeyID, value, &HubRecordingState::voiceCancellationHotkeyIDChanged);
}

void HubRecordingState::setLastVoiceEscapeCancellationAt(const std::optional<QDateTime>& value)
{
    write(m_lastVoiceEscapeCancellationAt, value, &HubRecordingState::lastVoiceEscapeCancellationAtChanged);
}

void HubRecordingState::setLastVoiceEscapeCancellationDebouncesFollowUps(bool value)
{
    write(m_lastVoiceEscapeCancellationDebouncesFollowUps, value,
        &HubRecordingState::lastVoiceEscapeCancellationDebouncesFollowUpsChanged);
}

void HubRecordingState::setInputCancellationHUDLifecycleGate(StatusHUDLifecycleGate value)
{
    write(m_inputCancellationHUDLifecycleGate, std::move(value),
        &HubRecordingState::inputCancellationHUDLifecycleGateChanged);
}

void HubRecordingState::setRecordedBuiltinAgentASRRouteAt(QHash<QUuid, QDateTime> value)
{
    write(
        m_recordedBuiltinAgentASRRouteAt, std::move(value), &HubRecordingState::recordedBuiltinAgentASRRouteAtChanged);
}

void HubRecordingState::setLastTranscript(const QString& value)
{
    write(m_lastTranscript, value, &HubRecordingState::lastTranscriptChanged);
}

void HubRecordingState::setLastCorrectedTranscript(const QString& value)
{
    write(m_lastCorrectedTranscript, value, &HubRecordingState::lastCorrectedTranscriptChanged);
}

void HubRecordingState::setLastOutput(const QString& value)
{
    write(m_lastOutput, value, &HubRecordingState::lastOutputChanged);
}

void HubRecordingState::setVoiceInsertFallbackState(const std::optional<VoiceInsertFallbackState>& value)
{
    write(m_voiceInsertFallbackState, value, &HubRecordingState::voiceInsertFallbackStateChanged);
}

void HubRecordingState::setInteractionAnchorMonitorTokens(EventMonitorTokens value)
{
    writeAlwaysNotifying(
        m_interactionAnchorMonitorTokens, std::move(value), &HubRecordingState::interactionAnchorMonitorTokensChanged);
}

void HubRecordingState::setInteractionAnchorEventRevision(quint64 value)
{
    write(m_interactionAnchorEventRevision, value, &HubRecordingState::interactionAnchorEventRevisionChanged);
}

void HubRecordingState::setSuppressedInteractionAnchorUntil(const std::optional<QDateTime>& value)
{
    write(m_suppressedInteractionAnchorUntil, value, &HubRecordingState::suppressedInteractionAnchorUntilChanged);
}

void HubRecordingState::setLastInteractionAnchor(const std::optional<InteractionAnchorSnapshot>& value)
{
    writeAlwaysNotifying(m_lastInteractionAnchor, value, &HubRecordingState::lastInteractionAnchorChanged);
}

void HubRecordingState::setLastMouseInteractionAnchor(const std::optional<InteractionAnchorSnapshot>& value)
{
    writeAlwaysNotifying(m_lastMouseInteractionAnchor, value, &HubRecordingState::lastMouseInteractionAnchorChanged);
}

void HubRecordingState::setLastExpressionWritebackDestinationAuthorityAnchor(
    const std::optional<InteractionAnchorSnapshot>& value)
{
    writeAlwaysNotifying(m_lastExpressionWritebackDestinationAuthorityAnchor, value,
        &HubRecordingState::lastExpressionWritebackDestinationAuthorityAnchorChanged);
}

void HubRecordingState::setLastExternalMouseInteractionAt(const std::optional<QDateTime>& value)
{
    write(m_lastExternalMouseInteractionAt, value, &HubRecordingState::lastExternalMouseInteractionAtChanged);
}

void HubRecordingState::setLastExpressionWritebackFocusNavigationAt(const std::optional<QDateTime>& value)
{
    write(m_lastExpressionWritebackFocusNavigationAt, value,
        &HubRecordingState::lastExpressionWritebackFocusNavigationAtChanged);
}

void HubRecordingState::setPendingExpressionMouseAnchorRecapture(
    const std::optional<PendingExpressionMouseAnchorRecapture>& value)
{
    write(m_pendingExpressionMouseAnchorRecapture, value,
        &HubRecordingState::pendingExpressionMouseAnchorRecaptureChanged);
}

void HubRecordingState::setPendingVoiceDeliverySession(std::optional<RecordingSession> value)
{
    writeAlwaysNotifying(
        m_pendingVoiceDeliverySession, std::move(value), &HubRecordingState::pendingVoiceDeliverySessionChanged);
}

void HubRecordingState::setVoiceDeliveryForegroundAuthority(const VoiceDeliveryForegroundAuthority& value)
{
    write(m_voiceDeliveryForegroundAuthority, value, &HubRecordingState::voiceDeliveryForegroundAuthorityChanged);
}

void HubRecordingState::setFrozenResultTimeWritebackKey(const std::optional<WritebackEffectKey>& value)
{
    write(m_frozenResultTimeWritebackKey, value, &HubRecordingState::frozenResultTimeWritebackKeyChanged);
}

void HubRecordingState::setNextExpressionWritebackGeneration(quint64 value)
{
    write(m_nextExpressionWritebackGeneration, value, &HubRecordingState::nextExpressionWritebackGenerationChanged);
}

void HubRecordingState::setHandledExpressionWritebackInteractionRevision(quint64 value)
{
    write(m_handledExpressionWritebackInteractionRevision, value,
        &HubRecordingState::handledExpressionWritebackInteractionRevisionChanged);
}

void HubRecordingState::setCompletedExpressionWritebackInteractionRevisions(QSet<quint64> value)
{
    write(m_completedExpressionWritebackInteractionRevisions, std::move(value),
        &HubRecordingState::completedExpressionWritebackInteractionRevisionsChanged);
}

// --- Recording ---------------------------------------------------------------------------

void HubRecordingState::removeRecordingTasks(const QUuid& recordingID)
{
    const auto removeFrom = [&recordingID](auto& tasks, auto cancel) {
        const auto it = tasks.find(recordingID);
        cancel(it.value());
        tasks.erase(it);
    };
    const auto cancelHandle = [](const HubTaskHandle& task) { task.cancel(); };
    if (m_recordingDeliveryContextTasks.contains(recordingID))
        modifyRecordingDeliveryContextTasks([&](TaskMap& tasks) { removeFrom(tasks, cancelHandle); });
    if (m_recordingIDTokenTasks.contains(recordingID)) {
        modifyRecordingIDTokenTasks([&](IDTokenPreparationMap& tasks) {
            removeFrom(tasks, [](const RecordingIDTokenPreparation& preparation) { preparation.task.cancel(); });
        });
    }
    if (m_recordingVoiceWorkflowPrewarmTasks.contains(recordingID))
        modifyRecordingVoiceWorkflowPrewarmTasks([&](TaskMap& tasks) { removeFrom(tasks, cancelHandle); });
    if (m_recordingExpressionWritebackPrewarmTasks.contains(recordingID))
        modifyRecordingExpressionWritebackPrewarmTasks([&](TaskMap& tasks) { removeFrom(tasks, cancelHandle); });
}

// --- Panel cancellation scopes -------------------------------------------------------------

QUuid HubRecordingState::openHUDProcessingCancellationScope()
{
    const QUuid scopeID = QUuid::createUuid();
    setActiveHUDProcessingCancellationID(scopeID);
    modify(
        m_hudAgentOperationCancellations,
        [&scopeID](OperationCancellationMap& tokens) {
            tokens.insert(scopeID, std::make_shared<AgentRuntimeOperationCancellation>());
        },
        &HubRecordingState::hudAgentOperationCancellationsChanged);
    if (m_cancelledHUDProcessingCancellationIDs.contains(scopeID)) {
        modify(
            m_cancelledHUDProcessingCancellationIDs, [&scopeID](QSet<QUuid>& ids) { ids.remove(scopeID); },
            &HubRecordingState::cancelledHUDProcessingCancellationIDsChanged);
    }
    return scopeID;
}

std::optional<QUuid> HubRecordingState::cancelActiveHUDProcessingCancellationScope()
{
    const std::optional<QUuid> scopeID = m_activeHUDProcessingCancellationID;
    if (!scopeID)
        return std::nullopt;
    modify(
        m_cancelledHUDProcessingCancellationIDs, [&scopeID](QSet<QUuid>& ids) { ids.insert(*scopeID); },
        &HubRecordingState::cancelledHUDProcessingCancellationIDsChanged);
    // Its observers abort the scope's backend requests. The token stays in the map until the
    // scope is closed.
    if (const auto token = m_hudAgentOperationCancellations.value(*scopeID))
        token->cancel();
    setActiveHUDProcessingCancellationID(std::nullopt);
    return scopeID;
}

void HubRecordingState::closeHUDProcessingCancellationScope(const QUuid& scopeID)
{
    if (m_activeHUDProcessingCancellationID == scopeID)
        setActiveHUDProcessingCancellationID(std::nullopt);
    if (m_cancelledHUDProcessingCancellationIDs.contains(scopeID)) {
        modify(
            m_cancelledHUDProcessingCancellationIDs, [&scopeID](QSet<QUuid>& ids) { ids.remove(scopeID); },
            &HubRecordingState::cancelledHUDProcessingCancellationIDsChanged);
    }
    if (m_hudAgentOperationCancellations.contains(scopeID)) {
        modify(
            m_hudAgentOperationCancellations, [&scopeID](OperationCancellationMap& tokens) { tokens.remove(scopeID); },
            &HubRecordingState::hudAgentOperationCancellationsChanged);
    }
}

// --- Escape ------------------------------------------------------------------------------

void HubRecordingState::adoptVoiceCancellationHotkey(quint32 hotkeyID)
{
    setVoiceCancellationHotkeyID(hotkeyID);
    setLastVoiceEscapeCancellationAt(std::nullopt);
    setLastVoiceEscapeCancellationDebouncesFollowUps(false);
}

void HubRecordingState::markVoiceEscapeCancellation(const QDateTime& pressedAt, bool debouncesFollowUps)
{
    setLastVoiceEscapeCancellationAt(pressedAt);
    setLastVoiceEscapeCancellationDebouncesFollowUps(debouncesFollowUps);
}

bool HubRecordingState::isVoiceEscapeFollowUp(const QDateTime& now) const
{
    if (!m_lastVoiceEscapeCancellationAt || !m_lastVoiceEscapeCancellationDebouncesFollowUps)
        return false;
    const qint64 elapsedMs = m_lastVoiceEscapeCancellationAt->msecsTo(now);
    return elapsedMs < qint64(kVoiceEscapeDebounceSeconds * 1000);
}

bool HubRecordingState::shouldPresentInputCancelledHUD(const QString& lifecycleID)
{
    bool accepted = false;
    modify(
        m_inputCancellationHUDLifecycleGate,
        [&](StatusHUDLifecycleGate& gate) { accepted = gate.shouldPresent(lifecycleID); },
        &HubRecordingState::inputCancellationHUDLifecycleGateChanged);
    return accepted;
}

// --- Interaction anchors -------------------------------------------------------------------

quint64 HubRecordingState::beginInteractionAnchorEvent()
{
    setInteractionAnchorEventRevision(m_interactionAnchorEventRevision + 1);
    return m_interactionAnchorEventRevision;
}

bool HubRecordingState::isInteractionAnchorCaptureSuppressed(const QDateTime& observedAt) const
{
    return m_suppressedInteractionAnchorUntil && observedAt < *m_suppressedInteractionAnchorUntil;
}

void HubRecordingState::suppressInteractionAnchorCapture(double seconds, const QDateTime& now)
{
    QDateTime until = now.addMSecs(qint64(std::llround(seconds * 1000)));
    if (m_suppressedInteractionAnchorUntil && *m_suppressedInteractionAnchorUntil > until)
        until = *m_suppressedInteractionAnchorUntil;
    setSuppressedInteractionAnchorUntil(until);

    if (m_lastInteractionAnchor && m_lastInteractionAnchor->kind == InteractionAnchorKind::keyDown) {
        const qint64 distanceMs = std::abs(m_lastInteractionAnchor->recordedAt.msecsTo(now));
        if (double(distanceMs) <= seconds * 1000)
            setLastInteractionAnchor(std::nullopt);
    }
}

// --- Result-time writeback -----------------------------------------------------------------

quint64 HubRecordingState::takeNextExpressionWritebackGeneration()
{
    quint64 next = m_nextExpressionWritebackGeneration + 1; // wraps to 0 past the largest value
    if (next == 0)
        next = 1;
    setNextExpressionWritebackGeneration(next);
    return next;
}

void HubRecordingState::markExpressionWritebackInteractionHandled(quint64 revision)
{
    if (revision <= m_handledExpressionWritebackInteractionRevision)
        return;
    quint64 handled = m_handledExpressionWritebackInteractionRevision;
    modify(
        m_completedExpressionWritebackInteractionRevisions,
        [&](QSet<quint64>& completed) {
            completed.insert(revision);
            while (completed.remove(handled + 1))
                ++handled;
        },
        &HubRecordingState::completedExpressionWritebackInteractionRevisionsChanged);
    setHandledExpressionWritebackInteractionRevision(handled);
}

// --- Account change --------------------------------------------------------------------------

void HubRecordingState::replaceAudioAccountGeneration()
{
    m_audioAccountGeneration = QUuid::createUuid();
    Q_EMIT audioAccountGenerationChanged();
}

void HubRecordingState::clearAgentTextBusyOwner()
{
    setAgentTextBusyOwnerID(std::nullopt);
}

void HubRecordingState::cancelRecordingIDTokenTasks()
{
    for (const auto& preparation : std::as_const(m_recordingIDTokenTasks))
        preparation.task.cancel();
    setRecordingIDTokenTasks({});
}

void HubRecordingState::clearVoiceProcessingTask()
{
    if (m_voiceProcessingTask)
        m_voiceProcessingTask->cancel();
    setVoiceProcessingTask(std::nullopt);
    setVoiceProcessingTaskID(std::nullopt);
    setVoiceProcessingBusyOwnerID(std::nullopt);
    setIsBusy(false);
}

void HubRecordingState::cancelRecordingAutoStopMonitors()
{
    // A timer that only lost its handle would still fire and end the next recording early.
    if (m_recordingAutoStopTask)
        m_recordingAutoStopTask->cancel();
    if (m_recordingSilenceMonitorTask)
        m_recordingSilenceMonitorTask->cancel();
    setRecordingAutoStopTask(std::nullopt);
    setRecordingSilenceMonitorTask(std::nullopt);
}

std::optional<quint32> HubRecordingState::takeVoiceCancellationHotkeyID()
{
    const std::optional<quint32> hotkeyID = m_voiceCancellationHotkeyID;
    setVoiceCancellationHotkeyID(std::nullopt);
    return hotkeyID;
}

void HubRecordingState::clearLastDictationTexts()
{
    setLastTranscript(QString());
    setLastCorrectedTranscript(QString());
    setLastOutput(QString());
}

} // namespace venkal

#include "moc_hub_recording_state.cpp"
