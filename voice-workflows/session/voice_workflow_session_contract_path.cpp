#include "voice-workflows/session/voice_workflow_execution_session.h"

#include <algorithm>
#include <limits>

namespace venkal {

namespace {

using Effect = VoiceWorkflowExecutionEffect;
using Kind = VoiceWorkflowExecutionRecoveryKind;

const QStringList& typedTerminalReasons()
{
    static const QStringList reasons { "unsafe_capability", "external_tool_unverified", "forbidden_arguments",
        "forbidden_existing_content_action", "too_many_outcomes", "too_many_missing_fields" };
    return reasons;
}

// The dispatch of a step that may run alone: only its own id.
Effect firstDispatchOnly(Effect effect)
{
    if (effect.kind == Effect::Kind::dispatch && effect.stepIDs.size() > 1)
        effect.stepIDs = effect.stepIDs.mid(0, 1);
    return effect;
}

} // namespace

std::optional<VoiceWorkflowQuickCommandPlanContractIssue> VoiceWorkflowExecutionSession::quickCommandPlanContractIssue() const
{
    using Issue = VoiceWorkflowQuickCommandPlanContractIssue;
    if (!hasCompleteQuickCommandEnvelope())
        return Issue::of(Issue::Kind::incompleteEnvelope);
    if (auto issue = response.quickCommandPlanContractIssue())
        return issue;
    if (usesVoiceCommandV2HUDContract()) {
        for (const VoiceWorkflowResolutionRequest& request : response.workflow.resolutionRequests) {
            if (!request.hasValidVoiceCommandV2HUDMetadata())
                return Issue::of(Issue::Kind::invalidRequestPresentation, request.id);
        }
    }
    return std::nullopt;
}

void VoiceWorkflowExecutionSession::refreshWorkflowMetadata()
{
    VoiceWorkflowWorkflow& workflow = response.workflow;
    const QList<VoiceWorkflowPlanStep>& steps = workflow.steps;
    workflow.dispatchableStepCount = std::count_if(steps.cbegin(), steps.cend(), [](const auto& s) { return s.isDispatchable; });
    workflow.requiresConfirmation
        = std::any_of(steps.cbegin(), steps.cend(), [](const auto& s) { return s.requiresConfirmation; });
    if (steps.isEmpty())
        workflow.mode = VoiceWorkflowPlanMode::none;
    else if (std::any_of(steps.cbegin(), steps.cend(), [](const auto& s) {
                 return s.needsClarification || s.status == VoiceWorkflowPlanStepStatus::blocked;
             }))
        workflow.mode = VoiceWorkflowPlanMode::clarificationRequired;
    else
        workflow.mode = steps.size() == 1 ? VoiceWorkflowPlanMode::single : VoiceWorkflowPlanMode::multi;
}

bool VoiceWorkflowExecutionSession::beginResolving(const VoiceWorkflowResolutionIdentity& identity, const QDateTime& at)
{
    if (!activeResolutionIdentity || *activeResolutionIdentity != identity || resolvingIdentity)
        return false;
    if (resolutionAuthorizationState(at) != VoiceWorkflowResolutionAuthorizationState::authorized)
        return false;
    if (response.workflow.planVersion != identity.planVersion || response.planID != identity.planID)
        return false;
    const auto& requests = response.workflow.resolutionRequests;
    if (std::none_of(requests.cbegin(), requests.cend(), [&](const auto& r) { return r.id == identity.requestID; }))
        return false;
    resolvingIdentity = identity;
    return true;
}

std::optional<qsizetype> VoiceWorkflowExecutionSession::overflowContinuationIndex() const
{
    if (!recovery || recovery->kind != Kind::stepOverflow || !recovery->stepID
        || response.workflow.continuationSteps.isEmpty())
        return std::nullopt;
    return positionOf(*recovery->stepID);
}

VoiceWorkflowExecutionRecovery VoiceWorkflowExecutionSession::emptyWorkflowRecovery(const VoiceWorkflowPlanResponse& plan,
    std::optional<QString> stepID, bool requiresVoiceCommandV2TerminalContract, bool hasCompleteEnvelope)
{
    const VoiceWorkflowWorkflow& workflow = plan.workflow;
    const QString reason = workflow.reason.value_or(QString()).trimmed();
    const QString message = reason.isEmpty() ? workflow.summary.trimmed() : reason;
    VoiceWorkflowExecutionRecovery recovery { Kind::noAction, std::move(stepID), message, {}, std::nullopt, false,
        std::nullopt };
    if (!requiresVoiceCommandV2TerminalContract) {
        if (plan.intentRoute && plan.intentRoute->reason == QLatin1String("forbidden_existing_content_action"))
            recovery.kind = Kind::policyBlocked;
        return recovery;
    }
    const QString terminalReason = workflow.terminalReason.value_or(QString()).trimmed();
    const bool wellFormed = hasCompleteEnvelope && workflow.mode == VoiceWorkflowPlanMode::none && workflow.stepCount == 0
        && workflow.dispatchableStepCount == 0 && workflow.continuationSteps.isEmpty()
        && workflow.resolutionRequests.isEmpty() && !workflow.requiresConfirmation && !workflow.hasMoreSteps
        && !terminalReason.isEmpty();
    if (wellFormed && workflow.terminalDecision == VoiceWorkflowTerminalDecision::exception
        && typedTerminalReasons().contains(terminalReason)) {
        recovery.kind = Kind::policyBlocked;
        return recovery;
    }
    if (wellFormed && workflow.terminalDecision == VoiceWorkflowTerminalDecision::noAction)
        return recovery;
    recovery.kind = Kind::policyBlocked;
    recovery.message = QStringLiteral("Voice Command returned an invalid terminal plan. Run the command again.");
    recovery.errorCode = QStringLiteral("voice_command_contract_invalid_terminal_plan");
    return recovery;
}

void VoiceWorkflowExecutionSession::refreshUnknownOutcomeGate(
    const QStringList& unknownOutcomeIDs, const QList<VoiceWorkflowConnectorConfig>& connectors)
{
    const QString backendRunID = response.runID.value_or(QString()).trimmed();
    const qint64 planVersion = response.workflow.planVersion;
    if (backendRunID.isEmpty() || planVersion <= 0) {
        unknownOutcomeGate.reset();
        eligibleUnrelatedOutcomeStepIDs.clear();
        return;
    }
    const QSet<QString> signedIDs = signedUnrelatedOutcomeIDs(unknownOutcomeIDs, connectors);
    QStringList sortedSigned(signedIDs.cbegin(), signedIDs.cend());
    std::sort(sortedSigned.begin(), sortedSigned.end());
    const QString signature = QStringList { backendRunID, QString::number(planVersion),
        unknownOutcomeIDs.join(QLatin1Char(',')), sortedSigned.join(QLatin1Char(',')) }
                                  .join(QLatin1Char('|'));
    if (unknownGateScopeSignature != signature) {
        // A revision that cannot rise would let an answer to the old scope bind to the new one:
        // no gate then, and the run finishes with its outcome unknown.
        if (unknownGateRevisionCounter == std::numeric_limits<qint64>::max()) {
            unknownOutcomeGate.reset();
            eligibleUnrelatedOutcomeStepIDs.clear();
            acceptedUnknownOutcomeDecision.reset();
            return;
        }
        ++unknownGateRevisionCounter;
        unknownGateScopeSignature = signature;
        acceptedUnknownOutcomeDecision.reset();
    }
    eligibleUnrelatedOutcomeStepIDs = signedIDs;
    QStringList ids = unknownOutcomeIDs;
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    unknownOutcomeGate = VoiceWorkflowUnknownOutcomeGate { backendRunID, planVersion, ids,
        std::max<qint64>(unknownGateRevisionCounter, 1) };
}

VoiceWorkflowExecutionEffect VoiceWorkflowExecutionSession::nextVoiceCommandV2Effect(
    const QList<VoiceWorkflowConnectorConfig>& connectors, const MCPIntentPreferenceStore* preferenceStore,
    const VoiceWorkflowLedgerStatuses& ledgerStatuses)
{
    QList<VoiceWorkflowPlanStep> sorted = response.workflow.steps;
    std::stable_sort(sorted.begin(), sorted.end(), [](const VoiceWorkflowPlanStep& a, const VoiceWorkflowPlanStep& b) {
        return a.index != b.index ? a.index < b.index : a.id < b.id;
    });
    const bool continuesUnrelated = acceptedUnknownOutcomeDecision
        && acceptedUnknownOutcomeDecision->eventKind == VoiceWorkflowUnknownOutcomeDecisionKind::continueUnrelated;
    const auto& requests = response.workflow.resolutionRequests;
    const auto coveredByRequest = [&](const VoiceWorkflowPlanStep& step) {
        return std::any_of(requests.cbegin(), requests.cend(), [&](const auto& r) { return covers(r, step.id); });
    };
    const auto open = [&](const VoiceWorkflowPlanStep& step) {
        return !ledgerStatuses.contains(step.id) && !deferredOutcomeStepIDs.contains(step.id);
    };
    const auto resolve = [&](const VoiceWorkflowPlanStep& step) {
        return resolveEffect(*positionOf(step.id), connectors, preferenceStore, false);
    };

    for (const VoiceWorkflowPlanStep& step : sorted) {
        if (open(step) && step.dispatchPolicy == VoiceWorkflowOutcomeDispatchPolicy::independent
            && (!continuesUnrelated || eligibleUnrelatedOutcomeStepIDs.contains(step.id))
            && step.status == VoiceWorkflowPlanStepStatus::ready && step.isDispatchable && !step.needsClarification
            && !coveredByRequest(step))
            return firstDispatchOnly(resolve(step));
    }
    if (continuesUnrelated)
        return Effect::finishWithUnknown();
    for (const VoiceWorkflowPlanStep& step : sorted) {
        if (open(step)
            && (step.needsClarification || step.status != VoiceWorkflowPlanStepStatus::ready || coveredByRequest(step)))
            return resolve(step);
    }
    for (const VoiceWorkflowPlanStep& step : sorted) {
        if (!open(step) || step.dispatchPolicy != VoiceWorkflowOutcomeDispatchPolicy::barrier
            || step.status != VoiceWorkflowPlanStepStatus::ready || !step.isDispatchable)
            continue;
        const bool dependenciesDone = std::all_of(step.dependencyOutcomeIDs.cbegin(), step.dependencyOutcomeIDs.cend(),
            [&](const QString& id) { return ledgerStatuses.value(id, VoiceWorkflowPlanStepLedgerStatus::failed)
                                         == VoiceWorkflowPlanStepLedgerStatus::dispatched
                                         && ledgerStatuses.contains(id); });
        if (dependenciesDone)
            return firstDispatchOnly(resolve(step));
    }
    return Effect::finish();
}

} // namespace venkal
