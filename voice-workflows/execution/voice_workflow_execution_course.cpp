// The user's course after a run stopped: the decision after an uncertain write, Retry, and the
// continuation past the per-run step limit. None of them writes a step itself, and none ever
// sends a write whose result is unknown again.

#include "voice-workflows/execution/voice_workflow_execution_coordinator.h"

#include <QHash>
#include <QUuid>

namespace venkal {

void VoiceWorkflowExecutionCoordinator::resolveVoiceWorkflowUnknownOutcome(
    const QUuid& expectedRunID, VoiceWorkflowUnknownOutcomeDecisionKind eventKind)
{
    const std::optional<VoiceWorkflowExecutionSession> session = pendingSession();
    if (!session || session->runID != expectedRunID || !session->unknownOutcomeGate) {
        restorePendingVoiceWorkflowInteractionIfNeeded();
        return;
    }
    const VoiceWorkflowUnknownOutcomeGate& gate = *session->unknownOutcomeGate;
    const QDateTime at = now();
    VoiceWorkflowUnknownOutcomeDecisionEvent decision { QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(),
        eventKind, gate.backendRunID, gate.planVersion, gate.unknownOutcomeIDs, gate.unknownGateRevision, at };
    if (!m_host.runStore->saveUnknownOutcomeDecision(decision))
        return;

    VoiceWorkflowExecutionSession copy = *session;
    const std::optional<VoiceWorkflowUnknownOutcomeDecisionApplication> applied
        = copy.applyUnknownOutcomeDecision(decision, voiceWorkflowExecutionLedgerStatuses(copy.runID));
    if (!applied) {
        m_host.runStore->clearUnknownOutcomeDecision();
        return;
    }
    if (applied->kind == VoiceWorkflowUnknownOutcomeDecisionApplication::Kind::stopRemaining) {
        QHash<QString, const VoiceWorkflowPlanStep*> steps;
        for (const VoiceWorkflowPlanStep& step : copy.response.workflow.steps)
            steps.insert(step.id, &step);
        for (const QString& id : applied->stepIDs) {
            const VoiceWorkflowPlanStep* step = steps.value(id);
            if (!step)
                continue;
            const std::optional<VoiceWorkflowCandidate> candidate = step->legacyCandidate();
            // The store's own record: the earlier entry's identities are kept, and the ledger's
            // cap never drops a write that may have happened to make room for this one.
            VoiceWorkflowRunStore::StepRecord record;
            record.runID = copy.runID;
            record.backendRunID = copy.response.runID;
            record.stepID = step->id;
            record.stepIndex = step->index;
            record.status = VoiceWorkflowPlanStepLedgerStatus::skipped;
            record.serverID = candidate ? std::optional(candidate->serverID) : std::nullopt;
            record.toolName = candidate ? std::optional(candidate->toolName) : std::nullopt;
            record.errorCode = QStringLiteral("stopped_after_unknown");
            record.at = now();
            m_host.runStore->recordStepStatus(record);
        }
    }
    storeSession(copy);
    runVoiceWorkflowExecutionSession(expectedRunID);
}

void VoiceWorkflowExecutionCoordinator::retryVoiceWorkflowExecutionSession(const QUuid& expectedRunID)
{
    std::optional<VoiceWorkflowExecutionSession> copy = pendingSession();
    if (!copy || copy->runID != expectedRunID) {
        restorePendingVoiceWorkflowInteractionIfNeeded();
        return;
    }
    using Kind = VoiceWorkflowExecutionRecoveryKind;
    const bool replansFromText = copy->response.workflow.steps.isEmpty() && copy->recovery
        && (copy->recovery->kind == Kind::connectorUnavailable || copy->recovery->kind == Kind::retryableFailure
            || copy->recovery->kind == Kind::rateLimited);
    if (!replansFromText) {
        copy->recovery.reset();
        storeSession(*copy);
        runVoiceWorkflowExecutionSession(expectedRunID);
        return;
    }
    if (copy->recovery->input.trimmed().isEmpty()) {
        copy->recovery->input = copy->response.transcript;
        copy->recovery->validationMessage.reset();
    }
    storeSession(*copy);
    reviseVoiceWorkflowExecutionSession(expectedRunID);
}

void VoiceWorkflowExecutionCoordinator::continueVoiceWorkflowOverflow(const QUuid& expectedRunID)
{
    std::optional<VoiceWorkflowExecutionSession> copy = pendingSession();
    if (!copy || copy->runID != expectedRunID || !copy->continueOverflow()) {
        restorePendingVoiceWorkflowInteractionIfNeeded();
        return;
    }
    storeSession(*copy);
    runVoiceWorkflowExecutionSession(expectedRunID);
}

} // namespace venkal
