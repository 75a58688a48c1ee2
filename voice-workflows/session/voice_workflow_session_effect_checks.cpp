#include "voice-workflows/session/voice_workflow_execution_session.h"

#include <QStack>

#include <functional>

#include <algorithm>

namespace venkal {

namespace {

using Effect = VoiceWorkflowExecutionEffect;
using Kind = VoiceWorkflowExecutionRecoveryKind;
using Decision = VoiceWorkflowStepDecision;

const QStringList& clarifyingConfirmationReasons()
{
    static const QStringList reasons { "ambiguous_action", "model_uncertainty", "multiple_items", "transcription_conflict" };
    return reasons;
}

const QStringList& terminalBlockingReasons()
{
    static const QStringList reasons { "unsafe_capability", "external_tool_unverified", "forbidden_arguments",
        "forbidden_existing_content_action" };
    return reasons;
}

bool hasAnyReason(const VoiceWorkflowPlanStep& step, const QStringList& reasons)
{
    return std::any_of(step.confirmationReasons.cbegin(), step.confirmationReasons.cend(),
        [&](const QString& reason) { return reasons.contains(reason); });
}

bool isBlankCheckText(const std::optional<QString>& text)
{
    return !text || text->trimmed().isEmpty();
}

int candidatesWithConnector(const VoiceWorkflowPlanStep& step, const QList<VoiceWorkflowConnectorConfig>& connectors)
{
    return int(std::count_if(step.routeCandidates.cbegin(), step.routeCandidates.cend(), [&](const auto& candidate) {
        return VoiceWorkflowConnectorMatch::preferredConnector(candidate, connectors).has_value();
    }));
}

// The effect of a step's decision when it asks something of the user; none for the others.
std::optional<Effect> decisionEffect(const VoiceWorkflowPlanStep& step)
{
    if (!step.decision)
        return std::nullopt;
    switch (*step.decision) {
    case Decision::clarifyTranscript:
    case Decision::clarifyAction:
    case Decision::clarifyInstruction:
        return Effect::requestClarification(step.id);
    case Decision::clarifyDestination:
        return Effect::requestDestination(step.id);
    case Decision::clarifyField:
        return Effect::requestField(step.id);
    case Decision::noAction:
        return Effect::finish();
    case Decision::autoExecute:
    case Decision::exception:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

VoiceWorkflowExecutionEffect VoiceWorkflowExecutionSession::resolveEffect(qsizetype position,
    const QList<VoiceWorkflowConnectorConfig>& connectors, const MCPIntentPreferenceStore* preferenceStore,
    bool ignoresConfirmation)
{
    Q_ASSERT(position >= 0 && position < response.workflow.steps.size());
    const VoiceWorkflowPlanStep step = response.workflow.steps.at(position);
    const VoiceWorkflowWorkflow& workflow = response.workflow;
    const bool quickCommand = quickCommandRequestContext.has_value();
    const QString planText = workflow.reason.value_or(workflow.summary);
    const QString stepText = step.reason.value_or(planText);
    const auto recoveryOf = [&](Kind kind, QString message, std::optional<QString> code = std::nullopt) {
        return storeRecovery({ kind, step.id, std::move(message), {}, std::nullopt, false, std::move(code) });
    };

    if (auto terminal = quickCommandTypedTerminalEffect(step))
        return *terminal;

    if (quickCommand && step.isDispatchable && !hasCompleteQuickCommandEnvelope())
        return recoveryOf(Kind::policyBlocked,
            QStringLiteral("Voice Command returned an invalid plan identity. Run the command again."),
            QStringLiteral("voice_command_contract_invalid_plan_identity"));

    if (quickCommand) {
        const bool needsRequest = step.requiresConfirmation || step.needsClarification
            || step.status != VoiceWorkflowPlanStepStatus::ready
            || (step.decision && *step.decision != Decision::autoExecute && *step.decision != Decision::exception
                && *step.decision != Decision::noAction);
        bool anyCovering = false;
        bool allValid = true;
        for (const VoiceWorkflowResolutionRequest& request : workflow.resolutionRequests) {
            if (!covers(request, step.id))
                continue;
            anyCovering = true;
            const auto own = positionOf(request.stepID);
            allValid = allValid && own && request.hasVersionedResolutionContext() && request.runID == response.runID
                && request.planID == response.planID && request.planVersion == workflow.planVersion
                && request.catalogFingerprint == workflow.catalogFingerprint
                && request.stepIndex == workflow.steps.at(*own).index && request.hasValidOutcomeScope()
                && !request.hasMalformedVersionedOptions();
        }
        if (!allValid || (needsRequest && !anyCovering))
            return recoveryOf(Kind::policyBlocked,
                QStringLiteral("Voice Command returned an invalid clarification request. Run the command again."),
                QStringLiteral("voice_command_contract_invalid_clarification_request"));
    }

    const VoiceWorkflowResolutionRequest* own = nullptr;
    for (const bool required : { true, false }) {
        for (const VoiceWorkflowResolutionRequest& request : workflow.resolutionRequests) {
            if (!own && request.stepID == step.id && request.required == required)
                own = &request;
        }
    }
    if (own) {
        const QList<VoiceWorkflowResolutionOption> grounded = own->groundedOptions();
        if (own->hasVersionedResolutionContext() && grounded.size() == 1)
            return Effect::resolveOption(step.id, own->id, grounded.first().optionID);
        if (own->hasVersionedResolutionContext() && grounded.isEmpty() && !own->options.isEmpty())
            return recoveryOf(Kind::policyBlocked, QStringLiteral("Voice Command returned an invalid resolution request."),
                QStringLiteral("voice_command_contract_invalid_resolution_request"));
        if (own->kind == QLatin1String("destination_choice"))
            return Effect::requestDestination(step.id);
        if (own->required)
            return own->kind == QLatin1String("field_input") ? Effect::requestField(step.id)
                                                              : Effect::requestClarification(step.id);
        return own->kind == QLatin1String("action_choice") ? Effect::requestClarification(step.id)
                                                            : Effect::requestField(step.id);
    }

    if (quickCommand) {
        const auto& binding = step.destinationBinding;
        const bool usable = binding && step.hasValidLockedDestinationBinding()
            && binding->planVersion == workflow.planVersion && binding->catalogFingerprint == workflow.catalogFingerprint;
        if (usable && !quickCommandRequestContext->containsExactFrozenRoute(*binding))
            return recoveryOf(Kind::invalidPlan,
                QStringLiteral("Voice Command returned a route outside the frozen catalog. Run the command again."),
                QStringLiteral("voice_command_contract_route_outside_frozen_catalog"));
        if (!usable) {
            using State = VoiceWorkflowDestinationBindingState;
            const bool unavailable = binding
                && (binding->state == State::bound || binding->state == State::unavailable
                    || binding->state == State::invalidated || binding->planVersion != workflow.planVersion
                    || binding->catalogFingerprint != workflow.catalogFingerprint
                    || (binding->state == State::missing && step.missingCapability));
            return recoveryOf(unavailable ? Kind::connectorUnavailable : Kind::policyBlocked, planText);
        }
    }

    const VoiceWorkflowPlanResolvedSteps routed
        = VoiceWorkflowPlanStepResolver::resolve({ step }, connectors, preferenceStore, quickCommand);
    if (!routed.readySteps.isEmpty()) {
        const VoiceWorkflowPlanStep& ready = routed.readySteps.first();
        response.workflow.steps[position] = ready;
        if (ready.onlyAmbiguousDestinationNeedsConfirmation() && candidatesWithConnector(ready, connectors) > 1)
            return Effect::requestDestination(ready.id);
        if (!ignoresConfirmation && ready.requiresConfirmation && !confirmedStepIDs.contains(ready.id)) {
            if (auto asked = decisionEffect(ready))
                return *asked;
            if (hasAnyReason(ready, clarifyingConfirmationReasons()))
                return Effect::requestClarification(ready.id);
            return storeRecovery({ Kind::policyBlocked, ready.id, ready.reason.value_or(planText), {}, std::nullopt,
                false, std::nullopt });
        }
        return Effect::dispatch({ ready.id });
    }

    const VoiceWorkflowPlanStep held = routed.attentionSteps.isEmpty() ? step : routed.attentionSteps.first();
    response.workflow.steps[position] = held;
    const QString heldText = held.reason.value_or(planText);
    const auto heldRecovery = [&](Kind kind, QString message, bool allowsRetry = false) {
        return storeRecovery({ kind, held.id, std::move(message), {}, std::nullopt, allowsRetry, std::nullopt });
    };
    if (held.missingCapability == QLatin1String("workflow_step_overflow"))
        return heldRecovery(Kind::stepOverflow, heldText);
    if (held.missingCapability == QLatin1String("multiple_content_action_outcomes"))
        return heldRecovery(Kind::multipleOutcomes, heldText);
    if (auto asked = decisionEffect(held))
        return *asked;
    if (held.hasFocusedFieldClarification())
        return Effect::requestField(held.id);
    if (held.onlyAmbiguousDestinationNeedsConfirmation() && candidatesWithConnector(held, connectors) > 0)
        return Effect::requestDestination(held.id);
    const QString withCapability = held.reason ? *held.reason : held.missingCapability.value_or(planText);
    if (hasAnyReason(held, { QStringLiteral("unsafe_capability"), QStringLiteral("forbidden_arguments") }))
        return heldRecovery(Kind::policyBlocked, withCapability);
    const std::optional<VoiceWorkflowCandidate> legacy = held.legacyCandidate();
    if (legacy && VoiceWorkflowConnectorMatch::preferredConnector(*legacy, connectors) && !held.target.serverID.isEmpty()
        && !held.target.toolName.isEmpty() && !held.missingCapability)
        return heldRecovery(Kind::missingInformation, withCapability);
    return heldRecovery(Kind::connectorUnavailable, withCapability, !quickCommand);
}

std::optional<VoiceWorkflowExecutionEffect> VoiceWorkflowExecutionSession::quickCommandTypedTerminalEffect(
    const VoiceWorkflowPlanStep& step)
{
    if (!quickCommandRequestContext || !hasCompleteQuickCommandEnvelope(response) || !snapshotAgreesWithPlan()
        || step.isDispatchable || !step.decision)
        return std::nullopt;
    const VoiceWorkflowWorkflow& workflow = response.workflow;
    const auto& requests = workflow.resolutionRequests;
    const bool covered = std::any_of(requests.cbegin(), requests.cend(), [&](const auto& r) { return covers(r, step.id); });
    if (*step.decision == Decision::noAction)
        return covered ? std::nullopt : std::optional(Effect::finish());
    if (*step.decision != Decision::exception)
        return std::nullopt;
    Kind kind = Kind::policyBlocked;
    const bool blocked = hasAnyReason(step, terminalBlockingReasons())
        || (response.intentRoute && response.intentRoute->reason == QLatin1String("forbidden_existing_content_action"));
    const auto& binding = step.destinationBinding;
    if (!blocked && binding && binding->planVersion == workflow.planVersion
        && binding->catalogFingerprint == workflow.catalogFingerprint
        && (binding->state == VoiceWorkflowDestinationBindingState::unavailable
            || (binding->state == VoiceWorkflowDestinationBindingState::missing && !isBlankCheckText(step.missingCapability)
                && !covered)))
        kind = Kind::connectorUnavailable;
    const QString planText = workflow.reason.value_or(workflow.summary);
    return storeRecovery({ kind, step.id, step.reason.value_or(planText), {}, std::nullopt, false, std::nullopt });
}

QSet<QString> VoiceWorkflowExecutionSession::signedUnrelatedOutcomeIDs(
    const QStringList& unknownOutcomeIDs, const QList<VoiceWorkflowConnectorConfig>& connectors) const
{
    const VoiceWorkflowWorkflow& workflow = response.workflow;
    if (workflow.outcomeContractVersion != QLatin1String(kVoiceCommandOutcomeContractVersion))
        return {};
    VoiceWorkflowDependencyGraph graph;
    for (const VoiceWorkflowPlanStep& step : workflow.steps)
        graph.insert(step.id, QSet<QString>(step.dependencyOutcomeIDs.cbegin(), step.dependencyOutcomeIDs.cend()));
    for (auto it = graph.cbegin(); it != graph.cend(); ++it) {
        for (const QString& dependency : it.value()) {
            if (!graph.contains(dependency) || dependency == it.key())
                return {};
        }
    }
    if (hasDependencyCycle(graph))
        return {};
    QSet<QString> signedIDs;
    for (const VoiceWorkflowPlanStep& step : workflow.steps) {
        const auto& binding = step.destinationBinding;
        if (unknownOutcomeIDs.contains(step.id) || step.dispatchPolicy != VoiceWorkflowOutcomeDispatchPolicy::independent
            || !step.isDispatchable || !binding || !binding->hasLockedExactRoute() || !binding->serverID
            || !binding->toolName)
            continue;
        if (binding->serverID->compare(step.target.serverID, Qt::CaseInsensitive) != 0
            || *binding->toolName != step.target.toolName || binding->operationKind != step.kind
            || binding->planVersion != workflow.planVersion || binding->catalogFingerprint != workflow.catalogFingerprint)
            continue;
        const bool related = std::any_of(unknownOutcomeIDs.cbegin(), unknownOutcomeIDs.cend(), [&](const QString& unknown) {
            return hasDependencyPath(step.id, unknown, graph) || hasDependencyPath(unknown, step.id, graph);
        });
        if (related)
            continue;
        const std::optional<VoiceWorkflowCandidate> legacy = step.legacyCandidate();
        if (legacy && VoiceWorkflowConnectorMatch::preferredConnector(*legacy, connectors))
            signedIDs.insert(step.id);
    }
    return signedIDs;
}

bool VoiceWorkflowExecutionSession::hasDependencyPath(
    const QString& from, const QString& to, const VoiceWorkflowDependencyGraph& graph)
{
    QStack<QString> pending;
    for (const QString& dependency : graph.value(from))
        pending.push(dependency);
    QSet<QString> expanded;
    while (!pending.isEmpty()) {
        const QString next = pending.pop();
        if (next == to)
            return true;
        if (expanded.contains(next))
            continue;
        expanded.insert(next);
        for (const QString& dependency : graph.value(next))
            pending.push(dependency);
    }
    return false;
}

bool VoiceWorkflowExecutionSession::hasDependencyCycle(const VoiceWorkflowDependencyGraph& graph)
{
    QSet<QString> onPath;
    QSet<QString> done;
    const std::function<bool(const QString&)> visit = [&](const QString& id) {
        if (onPath.contains(id))
            return true;
        if (done.contains(id))
            return false;
        onPath.insert(id);
        for (const QString& dependency : graph.value(id)) {
            if (visit(dependency))
                return true;
        }
        onPath.remove(id);
        done.insert(id);
        return false;
    };
    for (auto it = graph.cbegin(); it != graph.cend(); ++it) {
        if (visit(it.key()))
            return true;
    }
    return false;
}

} // namespace venkal
