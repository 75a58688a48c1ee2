#include "voice-workflows/session/voice_workflow_execution_session.h"

#include <QHashFunctions>

namespace venkal {

QString VoiceWorkflowExecutionRecovery::terminalErrorCode() const
{
    const QString code = errorCode.value_or(QString()).trimmed();
    return code.isEmpty() ? QStringLiteral("user_finished_recovery") : code;
}

bool VoiceWorkflowExecutionRecovery::defaultAllowsRetry(VoiceWorkflowExecutionRecoveryKind kind)
{
    using Kind = VoiceWorkflowExecutionRecoveryKind;
    return kind == Kind::connectorUnavailable || kind == Kind::rateLimited || kind == Kind::planningServiceUnavailable
        || kind == Kind::retryableFailure;
}

size_t qHash(const VoiceWorkflowResolutionIdentity& i, size_t seed)
{
    return qHashMulti(seed, i.runID, i.planID, i.planVersion, i.requestID, i.lifecycleGeneration);
}

using Effect = VoiceWorkflowExecutionEffect;

Effect Effect::dispatch(QStringList stepIDs)
{
    Effect e;
    e.kind = Kind::dispatch;
    e.stepIDs = std::move(stepIDs);
    return e;
}

Effect Effect::resolveOption(QString stepID, QString requestID, QString optionID)
{
    Effect e;
    e.kind = Kind::resolveOption;
    e.stepID = std::move(stepID);
    e.requestID = std::move(requestID);
    e.optionID = std::move(optionID);
    return e;
}

static Effect singleStepEffect(Effect::Kind kind, QString stepID)
{
    Effect e;
    e.kind = kind;
    e.stepID = std::move(stepID);
    return e;
}

Effect Effect::requestField(QString stepID)
{
    return singleStepEffect(Kind::requestField, std::move(stepID));
}

Effect Effect::requestDestination(QString stepID)
{
    return singleStepEffect(Kind::requestDestination, std::move(stepID));
}

Effect Effect::requestClarification(QString stepID)
{
    return singleStepEffect(Kind::requestClarification, std::move(stepID));
}

Effect Effect::requestConfirmation(QStringList stepIDs, bool isFullPlan)
{
    Effect e;
    e.kind = Kind::requestConfirmation;
    e.stepIDs = std::move(stepIDs);
    e.isFullPlan = isFullPlan;
    return e;
}

Effect Effect::requestRecovery(VoiceWorkflowExecutionRecovery recovery)
{
    Effect e;
    e.kind = Kind::requestRecovery;
    e.recovery = std::move(recovery);
    return e;
}

Effect Effect::finishWithUnknown()
{
    Effect e;
    e.kind = Kind::finishWithUnknown;
    return e;
}

Effect Effect::finish()
{
    return Effect {};
}

VoiceWorkflowExecutionSession VoiceWorkflowExecutionSession::create(const QUuid& runID, const QDateTime& startedAt,
    std::optional<QUuid> agentID, std::optional<VoiceWorkflowQuickCommandRequestContext> requestContext,
    VoiceWorkflowPlanResponse response)
{
    VoiceWorkflowExecutionSession session;
    session.runID = runID;
    session.startedAt = startedAt;
    session.agentID = agentID;
    session.quickCommandRequestContext = std::move(requestContext);
    session.basePlanSnapshot = response.basePlanSnapshot;
    session.response = std::move(response);
    return session;
}

void VoiceWorkflowExecutionSession::setRecovery(VoiceWorkflowExecutionRecoveryKind kind, std::optional<QString> stepID,
    QString message, std::optional<bool> allowsRetry, std::optional<QString> errorCode)
{
    if (kind == VoiceWorkflowExecutionRecoveryKind::outcomeUnknown && stepID)
        deferredOutcomeStepIDs.insert(*stepID);
    recovery = VoiceWorkflowExecutionRecovery { kind, std::move(stepID), std::move(message), QString(), std::nullopt,
        allowsRetry.value_or(VoiceWorkflowExecutionRecovery::defaultAllowsRetry(kind)), std::move(errorCode) };
}

Effect VoiceWorkflowExecutionSession::storeRecovery(VoiceWorkflowExecutionRecovery stored)
{
    stored.input.clear();
    stored.validationMessage.reset();
    recovery = stored;
    return Effect::requestRecovery(std::move(stored));
}

QString VoiceWorkflowExecutionSession::messageOfStep(const VoiceWorkflowPlanStep& step) const
{
    if (step.reason)
        return *step.reason;
    return response.workflow.reason.value_or(response.workflow.summary);
}

Effect VoiceWorkflowExecutionSession::unknownOutcomeRecovery(const VoiceWorkflowPlanStep& step)
{
    deferredOutcomeStepIDs.insert(step.id);
    return storeRecovery({ VoiceWorkflowExecutionRecoveryKind::outcomeUnknown, step.id, messageOfStep(step), {},
        std::nullopt, false, std::nullopt });
}

std::optional<qsizetype> VoiceWorkflowExecutionSession::positionOf(const QString& stepID) const
{
    const QList<VoiceWorkflowPlanStep>& steps = response.workflow.steps;
    for (qsizetype i = 0; i < steps.size(); ++i) {
        if (steps.at(i).id == stepID)
            return i;
    }
    return std::nullopt;
}

// Plan predicates.

static bool isBlankText(const std::optional<QString>& text)
{
    return !text || text->trimmed().isEmpty();
}

bool VoiceWorkflowExecutionSession::usesVoiceCommandV2HUDContract() const
{
    return quickCommandRequestContext && !contentActionContext
        && (!response.inputMode || response.inputMode->toLower() != QLatin1String("text"));
}

bool VoiceWorkflowExecutionSession::hasCompleteQuickCommandEnvelope(const VoiceWorkflowPlanResponse& plan)
{
    return !isBlankText(plan.runID) && !isBlankText(plan.planID) && plan.workflow.planVersion > 0
        && !plan.workflow.catalogFingerprint.trimmed().isEmpty();
}

bool VoiceWorkflowExecutionSession::snapshotAgreesWithPlan() const
{
    return basePlanSnapshot.integerValue(QStringLiteral("plan_version")).value_or(1) == response.workflow.planVersion
        && basePlanSnapshot.catalogFingerprint() == response.workflow.catalogFingerprint;
}

bool VoiceWorkflowExecutionSession::hasCompleteQuickCommandEnvelope() const
{
    return hasCompleteQuickCommandEnvelope(response) && snapshotAgreesWithPlan();
}

VoiceWorkflowResolutionAuthorizationState VoiceWorkflowExecutionSession::resolutionAuthorizationState(
    const QDateTime& at) const
{
    if (!quickCommandRequestContext || contentActionContext
        || response.workflow.outcomeContractVersion != QLatin1String(kVoiceCommandOutcomeContractVersion)
        || response.workflow.resolutionRequests.isEmpty())
        return VoiceWorkflowResolutionAuthorizationState::authorized;
    return basePlanSnapshot.resolutionAuthorizationState(at);
}

bool VoiceWorkflowExecutionSession::covers(const VoiceWorkflowResolutionRequest& request, const QString& stepID)
{
    if (request.scope == QLatin1String("shared"))
        return request.affectedOutcomeIDs.contains(stepID);
    return request.stepID == stepID;
}

bool VoiceWorkflowResolutionCompletionGate::owns(
    const VoiceWorkflowResolutionIdentity& identity, const VoiceWorkflowExecutionSession* execution)
{
    return execution && execution->runID == identity.runID && execution->resolvingIdentity
        && *execution->resolvingIdentity == identity;
}

} // namespace venkal
