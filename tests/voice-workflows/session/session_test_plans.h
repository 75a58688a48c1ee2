#pragma once

// Plans for the execution session's tests: contract plans that pass the plan's own contract
// check, with steps routed to one connector, built in code so that a test can bend one field.

#include "voice-workflows/session/voice_workflow_execution_session.h"

#include <QJsonObject>
#include <QTimeZone>

namespace venkal::session_test {

inline const QUuid connectorID = QUuid::fromString(QStringLiteral("{6f1c2a7e-0b5d-4c3e-9a8f-1d2e3f4a5b6c}"));
inline const QString serverID = connectorID.toString(QUuid::WithoutBraces);
inline const QString catalog = QStringLiteral("cat-1");
inline const QDateTime now = QDateTime(QDate(2026, 12, 19), QTime(12, 0), QTimeZone::utc());

inline QList<VoiceWorkflowConnectorConfig> connectors()
{
    VoiceWorkflowConnectorConfig connector;
    connector.id = connectorID;
    connector.kind = VoiceWorkflowConnectorKind::todoistAPI;
    connector.displayName = QStringLiteral("Todoist");
    return { connector };
}

inline VoiceWorkflowQuickCommandRequestContext requestContext()
{
    VoiceWorkflowQuickCommandRequestContext context;
    context.toolCatalog = { VoiceWorkflowToolDescriptor {
        serverID, QStringLiteral("Todoist"), std::nullopt, QStringLiteral("create_task"), QStringLiteral("Adds a task") } };
    context.currentTimeZone = QStringLiteral("Europe/Berlin");
    return context;
}

// A ready, dispatchable step locked to the test connector's task tool.
inline VoiceWorkflowPlanStep readyStep(const QString& id, qint64 index,
    VoiceWorkflowOutcomeDispatchPolicy policy = VoiceWorkflowOutcomeDispatchPolicy::independent,
    QStringList dependencies = {}, qint64 planVersion = 1)
{
    VoiceWorkflowPlanStep step;
    step.id = id;
    step.outcomeID = id;
    step.effectID = QStringLiteral("effect-") + id;
    step.utteranceActionOrdinal = index + 1;
    step.index = index;
    step.kind = QStringLiteral("create_task");
    step.status = VoiceWorkflowPlanStepStatus::ready;
    step.target = { serverID, QStringLiteral("Todoist"), QStringLiteral("create_task"), QStringLiteral("Todoist") };
    step.requiresConfirmation = false;
    step.needsClarification = false;
    step.isDispatchable = true;
    step.decision = VoiceWorkflowStepDecision::autoExecute;
    step.reason = QStringLiteral("Add ") + id;
    step.dispatchPolicy = policy;
    step.dependencyOutcomeIDs = std::move(dependencies);
    VoiceWorkflowDestinationBinding binding;
    binding.state = VoiceWorkflowDestinationBindingState::bound;
    binding.authority = VoiceWorkflowDestinationBindingAuthority::explicitUtterance;
    binding.candidateID = QStringLiteral("candidate-") + id;
    binding.serverID = serverID;
    binding.toolName = QStringLiteral("create_task");
    binding.operationKind = step.kind;
    binding.catalogFingerprint = catalog;
    binding.planVersion = planVersion;
    binding.bindingToken = QStringLiteral("token-") + id;
    binding.locked = true;
    step.destinationBinding = binding;
    return step;
}

// The plan fields that the contract check derives from the steps, filled in.
inline VoiceWorkflowPlanResponse contractPlan(QList<VoiceWorkflowPlanStep> steps, qint64 planVersion = 1)
{
    VoiceWorkflowPlanResponse plan;
    plan.runID = QStringLiteral("backend-run-1");
    plan.planID = QStringLiteral("plan-1");
    plan.transcript = QStringLiteral("add the tasks");
    plan.inputMode = QStringLiteral("voice");
    VoiceWorkflowWorkflow& w = plan.workflow;
    w.planVersion = planVersion;
    w.catalogFingerprint = catalog;
    w.summary = QStringLiteral("Add tasks");
    w.outcomeContractVersion = QString::fromLatin1(kVoiceCommandOutcomeContractVersion);
    VoiceCommandV2ScopeTree tree;
    for (qsizetype p = 0; p < steps.size(); ++p) {
        steps[p].utteranceActionOrdinal = p + 1;
        w.outcomeOrder.append(steps.at(p).id);
        tree.outcomeClauses.append(VoiceCommandV2OutcomeClause { steps.at(p).id, {} });
    }
    w.scopeTree = tree;
    w.steps = std::move(steps);
    w.stepCount = w.steps.size();
    w.requiresConfirmation = false;
    plan.basePlanSnapshot = VoiceWorkflowBasePlanSnapshot::fromWorkflow(w);
    return plan;
}

inline VoiceWorkflowExecutionSession contractSession(QList<VoiceWorkflowPlanStep> steps)
{
    VoiceWorkflowExecutionSession session = VoiceWorkflowExecutionSession::create(
        QUuid::createUuid(), now, std::nullopt, requestContext(), contractPlan(std::move(steps)));
    session.refreshWorkflowMetadata();
    session.basePlanSnapshot = VoiceWorkflowBasePlanSnapshot::fromWorkflow(session.response.workflow);
    session.response.basePlanSnapshot = session.basePlanSnapshot;
    return session;
}

// A plan without the contract marker, for a session without a request context (the step walk).
inline VoiceWorkflowExecutionSession legacySession(QList<VoiceWorkflowPlanStep> steps)
{
    VoiceWorkflowPlanResponse plan = contractPlan(std::move(steps));
    plan.workflow.outcomeContractVersion.reset();
    for (VoiceWorkflowPlanStep& step : plan.workflow.steps)
        step.destinationBinding.reset();
    return VoiceWorkflowExecutionSession::create(QUuid::createUuid(), now, std::nullopt, std::nullopt, plan);
}

// The snapshot with an integrity receipt that expires at `expiresAt` (seconds since 1970).
inline VoiceWorkflowBasePlanSnapshot withReceipt(const VoiceWorkflowBasePlanSnapshot& snapshot, qint64 expiresAt)
{
    QJsonObject object = snapshot.encode().toObject();
    object.insert(QStringLiteral("integrity_receipt"),
        QJsonObject { { "version", "venkal.voice-workflow-plan-receipt.v1" }, { "algorithm", "HMAC-SHA256" },
            { "key_id", "k" }, { "environment", "test" }, { "signature", "c2ln" }, { "issued_at", 1000 },
            { "expires_at", double(expiresAt) } });
    return VoiceWorkflowBasePlanSnapshot { *VoiceWorkflowJSONValue::decode(object) };
}

inline VoiceWorkflowUnknownOutcomeDecisionEvent decisionFor(
    const VoiceWorkflowUnknownOutcomeGate& gate, VoiceWorkflowUnknownOutcomeDecisionKind kind, const QString& id)
{
    return { id, kind, gate.backendRunID, gate.planVersion, gate.unknownOutcomeIDs, gate.unknownGateRevision, now };
}

} // namespace venkal::session_test
