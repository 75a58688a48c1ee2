#include "voice-workflows/session/voice_workflow_execution_session.h"

#include <algorithm>
#include <limits>

namespace venkal {

namespace {

using Effect = VoiceWorkflowExecutionEffect;
using Kind = VoiceWorkflowExecutionRecoveryKind;
using LedgerStatus = VoiceWorkflowPlanStepLedgerStatus;

std::optional<LedgerStatus> statusOf(const VoiceWorkflowLedgerStatuses& statuses, const QString& stepID)
{
    const auto found = statuses.constFind(stepID);
    return found == statuses.constEnd() ? std::nullopt : std::optional(*found);
}

bool mayHaveWritten(const std::optional<LedgerStatus>& status)
{
    return status == LedgerStatus::outcomeUnknown || status == LedgerStatus::dispatching;
}

} // namespace

VoiceWorkflowExecutionEffect VoiceWorkflowExecutionSession::nextEffect(const QList<VoiceWorkflowConnectorConfig>& connectors,
    const MCPIntentPreferenceStore* preferenceStore, const VoiceWorkflowLedgerStatuses& ledgerStatuses)
{
    const QList<VoiceWorkflowPlanStep>& steps = response.workflow.steps;
    const std::optional<QString> firstStepID = steps.isEmpty() ? std::nullopt : std::optional(steps.first().id);

    if (recovery && recovery->kind != Kind::outcomeUnknown)
        return Effect::requestRecovery(*recovery);

    const bool contract = response.workflow.outcomeContractVersion == QLatin1String(kVoiceCommandOutcomeContractVersion);
    if (quickCommandRequestContext) {
        if (!contract)
            return storeRecovery({ Kind::invalidPlan, firstStepID,
                QStringLiteral("Voice Command returned an incompatible outcome contract. Run the command again."), {},
                std::nullopt, false, QStringLiteral("voice_command_contract_incompatible_outcome_version") });
        if (const auto issue = quickCommandPlanContractIssue()) {
            using IssueKind = VoiceWorkflowQuickCommandPlanContractIssue::Kind;
            const bool namesStep = issue->kind == IssueKind::contradictoryStepRequestState
                || (issue->kind == IssueKind::invalidOutcomeGraph && issue->identifier);
            return storeRecovery({ Kind::invalidPlan, namesStep ? issue->identifier : firstStepID,
                QStringLiteral("Voice Command returned an invalid plan contract. Run the command again."), {},
                std::nullopt, false, issue->errorCode() });
        }
    }

    if (steps.isEmpty())
        return storeRecovery(emptyWorkflowRecovery(response, std::nullopt, quickCommandRequestContext.has_value(),
            hasCompleteQuickCommandEnvelope(response) && snapshotAgreesWithPlan()));

    if (usesVoiceCommandV2HUDContract()) {
        QStringList unknown;
        for (const VoiceWorkflowPlanStep& step : steps) {
            if (mayHaveWritten(statusOf(ledgerStatuses, step.id)))
                unknown.append(step.id);
        }
        std::sort(unknown.begin(), unknown.end());
        if (unknown.isEmpty()) {
            unknownOutcomeGate.reset();
            eligibleUnrelatedOutcomeStepIDs.clear();
            acceptedUnknownOutcomeDecision.reset();
            unknownGateScopeSignature.reset();
        } else {
            refreshUnknownOutcomeGate(unknown, connectors);
            if (!unknownOutcomeGate)
                return Effect::finishWithUnknown();
            if (acceptedUnknownOutcomeDecision && acceptedUnknownOutcomeDecision->isBound(*unknownOutcomeGate)) {
                recovery.reset();
                if (acceptedUnknownOutcomeDecision->eventKind == VoiceWorkflowUnknownOutcomeDecisionKind::stopRemaining)
                    return Effect::finishWithUnknown();
            } else {
                acceptedUnknownOutcomeDecision.reset();
                for (const QString& id : unknown)
                    deferredOutcomeStepIDs.insert(id);
                // The failed write's own words on the same outcome stay with the question.
                std::optional<QString> detail;
                if (recovery && recovery->kind == Kind::outcomeUnknown && recovery->stepID == unknown.first())
                    detail = recovery->connectorDetail;
                return storeRecovery({ Kind::outcomeUnknown, unknown.first(),
                    QStringLiteral("A write may have completed. Venkal will not retry it. Choose whether to stop the "
                                   "remaining outcomes or continue only eligible unrelated outcomes."),
                    {}, std::nullopt, false, QStringLiteral("outcome_unknown"), std::move(detail) });
            }
        }
    }

    if (contract)
        return nextVoiceCommandV2Effect(connectors, preferenceStore, ledgerStatuses);

    // A plan without the contract marker: walk the steps from the cursor.
    const auto passed = [&](const VoiceWorkflowPlanStep& step) {
        return statusOf(ledgerStatuses, step.id) == LedgerStatus::dispatched || deferredOutcomeStepIDs.contains(step.id);
    };
    while (cursor < steps.size()) {
        const VoiceWorkflowPlanStep& step = steps.at(cursor);
        if (passed(step)) {
            ++cursor;
            continue;
        }
        if (mayHaveWritten(statusOf(ledgerStatuses, step.id)))
            return unknownOutcomeRecovery(step);
        break;
    }
    if (cursor >= steps.size()) {
        QStringList deferred(deferredOutcomeStepIDs.cbegin(), deferredOutcomeStepIDs.cend());
        std::sort(deferred.begin(), deferred.end());
        const auto position = deferred.isEmpty() ? std::nullopt : positionOf(deferred.first());
        if (!position)
            return Effect::finish();
        return unknownOutcomeRecovery(steps.at(*position));
    }

    const bool confirmingWholePlan = requiresFullPlanConfirmation && !fullPlanConfirmationGranted;
    QStringList collected;
    for (qsizetype position = cursor; position < response.workflow.steps.size(); ++position) {
        const VoiceWorkflowPlanStep step = response.workflow.steps.at(position);
        if (passed(step))
            continue;
        if (!confirmingWholePlan && mayHaveWritten(statusOf(ledgerStatuses, step.id)))
            return unknownOutcomeRecovery(step);
        const Effect effect = resolveEffect(position, connectors, preferenceStore, confirmingWholePlan);
        if (effect.kind != Effect::Kind::dispatch)
            return effect;
        collected.append(effect.stepIDs);
    }
    if (collected.isEmpty())
        return Effect::finish();
    return confirmingWholePlan ? Effect::requestConfirmation(collected, true) : Effect::dispatch(collected);
}

std::optional<VoiceWorkflowResolutionIdentity> VoiceWorkflowExecutionSession::activateResolution(
    const QString& requestID, const QDateTime& at)
{
    if (contentActionContext || !quickCommandRequestContext
        || resolutionAuthorizationState(at) != VoiceWorkflowResolutionAuthorizationState::authorized)
        return std::nullopt;
    const VoiceWorkflowWorkflow& workflow = response.workflow;
    const auto request = std::find_if(workflow.resolutionRequests.cbegin(), workflow.resolutionRequests.cend(),
        [&](const auto& r) { return r.id == requestID; });
    if (request == workflow.resolutionRequests.cend())
        return std::nullopt;
    const auto position = positionOf(request->stepID);
    if (!position)
        return std::nullopt;
    if (!request->hasVersionedResolutionContext() || request->runID != response.runID || request->planID != response.planID
        || request->planVersion != workflow.planVersion || request->catalogFingerprint != workflow.catalogFingerprint
        || workflow.steps.at(*position).index != request->stepIndex || !request->hasValidOutcomeScope()
        || request->hasMalformedVersionedOptions() || !snapshotAgreesWithPlan() || !response.planID
        || response.planID->isEmpty())
        return std::nullopt;
    if (activeResolutionIdentity && activeResolutionIdentity->runID == runID
        && activeResolutionIdentity->planID == *response.planID && activeResolutionIdentity->planVersion == workflow.planVersion
        && activeResolutionIdentity->requestID == requestID && !resolvingIdentity)
        return activeResolutionIdentity;
    if (resolutionLifecycleGeneration == std::numeric_limits<qint64>::max())
        return std::nullopt;
    ++resolutionLifecycleGeneration;
    activeResolutionIdentity
        = VoiceWorkflowResolutionIdentity { runID, *response.planID, workflow.planVersion, requestID, resolutionLifecycleGeneration };
    resolvingIdentity.reset();
    return activeResolutionIdentity;
}

std::optional<VoiceWorkflowResolutionRequest> VoiceWorkflowExecutionSession::activeVoiceCommandV2ResolutionRequest(
    const QString& stepID) const
{
    if (!usesVoiceCommandV2HUDContract() || quickCommandPlanContractIssue())
        return std::nullopt;
    std::optional<VoiceWorkflowResolutionRequest> first;
    for (const VoiceWorkflowResolutionRequest& request : response.workflow.resolutionRequests) {
        if (!covers(request, stepID))
            continue;
        if (request.required)
            return request;
        if (!first)
            first = request;
    }
    return first;
}

} // namespace venkal
