#include "voice-workflows/plan/voice_workflow_plan_contract.h"

#include "voice-workflows/plan/voice_workflow_plan_response.h"

#include <QHash>
#include <QSet>

#include <array>

namespace venkal {

using Issue = VoiceWorkflowQuickCommandPlanContractIssue;
using IssueKind = Issue::Kind;

QString Issue::errorCode() const
{
    static const std::array<const char*, 12> codes { "voice_command_contract_duplicate_outcome",
        "voice_command_contract_duplicate_request", "voice_command_contract_orphaned_request",
        "voice_command_contract_invalid_request_identity", "voice_command_contract_invalid_request_presentation",
        "voice_command_contract_duplicate_option", "voice_command_contract_contradictory_outcome_request",
        "voice_command_contract_unsupported_version", "voice_command_contract_invalid_outcome_graph",
        "voice_command_contract_incomplete_envelope", "voice_command_contract_invalid_terminal_shape",
        "voice_command_contract_invalid_resolution_receipt" };
    return QLatin1String(codes[static_cast<std::size_t>(kind)]);
}

namespace {

using plan_coding::isBlank;
using Steps = QList<VoiceWorkflowPlanStep>;
using Requests = QList<const VoiceWorkflowResolutionRequest*>;

bool needsInput(const VoiceWorkflowPlanStep& step)
{
    return step.status == VoiceWorkflowPlanStepStatus::needsClarification
        || step.status == VoiceWorkflowPlanStepStatus::blocked || step.requiresConfirmation || step.needsClarification;
}

// Whether a step's decision agrees with the requests that concern it.
bool decisionAgrees(const VoiceWorkflowPlanStep& step, const Requests& requests)
{
    using D = VoiceWorkflowStepDecision;
    const auto everyKindIn = [&](const char* kind) {
        return std::all_of(requests.begin(), requests.end(), [&](const VoiceWorkflowResolutionRequest* request) {
            return request->kind == QLatin1String("workflow_revision") || request->kind == QLatin1String(kind);
        });
    };
    const bool asks = needsInput(step) && !requests.isEmpty();
    if (!step.decision)
        return needsInput(step) == !requests.isEmpty();
    switch (*step.decision) {
    case D::autoExecute:
        return !needsInput(step) && requests.isEmpty();
    case D::clarifyTranscript:
        return asks && everyKindIn("transcript_choice");
    case D::clarifyAction:
        return asks && everyKindIn("action_choice");
    case D::clarifyDestination:
        return asks && everyKindIn("destination_choice");
    case D::clarifyField:
        return asks && everyKindIn("field_input");
    case D::clarifyInstruction:
        return asks && everyKindIn("workflow_revision");
    case D::exception:
    case D::noAction:
        break;
    }
    return requests.isEmpty();
}

bool isTrimmedNonEmpty(const QString& text)
{
    return !text.trimmed().isEmpty() && text.trimmed() == text;
}

std::optional<Issue> requestIssue(const VoiceWorkflowPlanResponse& response, const VoiceWorkflowResolutionRequest& request,
    const QHash<QString, const VoiceWorkflowPlanStep*>& stepMap)
{
    const VoiceWorkflowWorkflow& workflow = response.workflow;
    const auto identity = [&] { return Issue::of(IssueKind::invalidRequestIdentity, request.id); };
    const auto found = stepMap.constFind(request.stepID);
    if (found == stepMap.constEnd())
        return Issue::of(IssueKind::orphanedRequest, request.id);
    const VoiceWorkflowPlanStep& step = **found;
    if (!request.hasVersionedResolutionContext() || !request.runID || !response.runID || *request.runID != *response.runID
        || !request.planID || !response.planID || *request.planID != *response.planID
        || request.planVersion != workflow.planVersion || request.catalogFingerprint != workflow.catalogFingerprint
        || request.stepID != step.id || request.stepIndex != step.index || !request.hasValidOutcomeScope()
        || request.hasMalformedVersionedOptions())
        return identity();
    const QStringList affected = request.affectedOutcomes();
    if (affected.isEmpty())
        return identity();
    for (const QString& outcome : affected) {
        if (!stepMap.contains(outcome))
            return identity();
    }
    QSet<QString> optionIDs;
    for (const VoiceWorkflowResolutionOption& option : request.options) {
        if (!isTrimmedNonEmpty(option.optionID))
            return identity();
        if (optionIDs.contains(option.optionID))
            return Issue { IssueKind::duplicateOptionID, request.id, option.optionID };
        optionIDs.insert(option.optionID);
    }
    return std::nullopt;
}

std::optional<Issue> outcomeOrderIssue(const VoiceWorkflowPlanResponse& response, const QStringList& stepIDs)
{
    const VoiceWorkflowWorkflow& w = response.workflow;
    const Issue graph = Issue::of(IssueKind::invalidOutcomeGraph);
    if (stepIDs.size() < 1 || stepIDs.size() > 5 || !w.continuationSteps.isEmpty())
        return graph;
    if (w.outcomeOrder != stepIDs || QSet<QString>(stepIDs.begin(), stepIDs.end()).size() != stepIDs.size())
        return graph;
    QSet<QString> effects;
    for (qsizetype p = 0; p < w.steps.size(); ++p) {
        const VoiceWorkflowPlanStep& step = w.steps.at(p);
        if (step.outcomeID != step.id || step.utteranceActionOrdinal != p + 1 || !step.effectID || step.effectID->isEmpty() || (step.requiresConfirmation && step.isDispatchable))
            return graph;
        if (effects.contains(*step.effectID))
            return graph;
        effects.insert(*step.effectID);
    }
    if (!w.scopeTree)
        return graph;
    QStringList clauses;
    for (const VoiceCommandV2OutcomeClause& clause : w.scopeTree->outcomeClauses)
        clauses.append(clause.outcomeID);
    if (clauses != w.outcomeOrder)
        return graph;
    if (!w.clarificationBundle)
        return std::nullopt;
    const VoiceCommandV2ClarificationBundle& bundle = *w.clarificationBundle;
    if (!response.runID || bundle.runID != *response.runID || bundle.planRevision != w.planVersion || bundle.bundleID.isEmpty()
        || bundle.items.size() < 1 || bundle.items.size() > 8)
        return graph;
    QSet<QString> itemIDs;
    for (const VoiceCommandV2ClarificationItem& item : bundle.items) {
        if (itemIDs.contains(item.itemID))
            return graph;
        itemIDs.insert(item.itemID);
    }
    QHash<QString, const VoiceWorkflowResolutionRequest*> requestsByID;
    for (const VoiceWorkflowResolutionRequest& request : w.resolutionRequests)
        requestsByID.insert(request.id, &request);
    if (itemIDs != QSet<QString>(requestsByID.keyBegin(), requestsByID.keyEnd()))
        return graph;
    QHash<QString, int> uses;
    for (const VoiceCommandV2ClarificationItem& item : bundle.items) {
        for (const QString& outcome : item.outcomeIDs) {
            if (!stepIDs.contains(outcome))
                return graph;
            ++uses[outcome];
        }
    }
    for (const int count : uses) {
        if (count > 3)
            return graph;
    }
    for (const VoiceCommandV2ClarificationItem& item : bundle.items) {
        const VoiceWorkflowResolutionRequest& request = *requestsByID.value(item.itemID);
        const QStringList affected = request.affectedOutcomes();
        if (request.field != item.fieldName
            || QSet<QString>(item.outcomeIDs.begin(), item.outcomeIDs.end()) != QSet<QString>(affected.begin(), affected.end()))
            return graph;
    }
    return std::nullopt;
}

std::optional<Issue> dependencyIssue(const VoiceWorkflowWorkflow& w, const Steps& all, const QStringList& stepIDs)
{
    const QSet<QString> known(stepIDs.begin(), stepIDs.end());
    QSet<QString> removed;
    for (const QString& outcome : w.removedOutcomeIDs) {
        if (removed.contains(outcome) || known.contains(outcome) || !isTrimmedNonEmpty(outcome))
            return Issue::of(IssueKind::invalidOutcomeGraph);
        removed.insert(outcome);
    }
    QHash<QString, QSet<QString>> dependencies;
    for (const VoiceWorkflowPlanStep& step : all) {
        const QSet<QString> set(step.dependencyOutcomeIDs.begin(), step.dependencyOutcomeIDs.end());
        const bool allKnown = std::all_of(set.begin(), set.end(), [&](const QString& id) { return known.contains(id); });
        if (!step.dispatchPolicy || set.size() != step.dependencyOutcomeIDs.size() || set.contains(step.id) || !allKnown)
            return Issue::of(IssueKind::invalidOutcomeGraph, step.id);
        dependencies.insert(step.id, set);
    }
    // Depth-first, with the identifiers on the current path and those already finished; an
    // explicit stack, so a long chain of dependencies cannot exhaust the call stack.
    QSet<QString> finished;
    for (const VoiceWorkflowPlanStep& root : all) {
        if (finished.contains(root.id))
            continue;
        QSet<QString> onPath { root.id };
        QList<std::pair<QString, QList<QString>>> stack { { root.id, dependencies.value(root.id).values() } };
        while (!stack.isEmpty()) {
            auto& [node, pending] = stack.last();
            if (pending.isEmpty()) {
                onPath.remove(node);
                finished.insert(node);
                stack.removeLast();
                continue;
            }
            const QString next = pending.takeLast();
            if (onPath.contains(next))
                return Issue::of(IssueKind::invalidOutcomeGraph);
            if (finished.contains(next))
                continue;
            onPath.insert(next);
            stack.append({ next, dependencies.value(next).values() });
        }
    }
    QSet<QString> dependedOn;
    for (const QSet<QString>& set : dependencies)
        dependedOn.unite(set);
    for (const VoiceWorkflowPlanStep& step : all) {
        if (step.dispatchPolicy == VoiceWorkflowOutcomeDispatchPolicy::independent
            && (!dependencies.value(step.id).isEmpty() || dependedOn.contains(step.id)))
            return Issue::of(IssueKind::invalidOutcomeGraph, step.id);
    }
    return std::nullopt;
}

} // namespace

std::optional<Issue> VoiceWorkflowPlanResponse::quickCommandPlanContractIssue() const
{
    const VoiceWorkflowWorkflow& w = workflow;
    if (isBlank(runID) || isBlank(planID) || w.planVersion < 1 || w.catalogFingerprint.trimmed().isEmpty())
        return Issue::of(IssueKind::incompleteEnvelope);
    if (!w.outcomeContractVersion)
        return Issue::of(IssueKind::unsupportedOutcomeContract, QStringLiteral("missing"));
    if (*w.outcomeContractVersion != QLatin1String(kVoiceCommandOutcomeContractVersion))
        return Issue::of(IssueKind::unsupportedOutcomeContract, *w.outcomeContractVersion);
    if (!w.resolutionRequests.isEmpty() && !basePlanSnapshot.validatedResolutionReceipt())
        return Issue::of(IssueKind::invalidResolutionReceipt);
    if (w.terminalDecision ? !(w.steps.isEmpty() && w.continuationSteps.isEmpty() && w.resolutionRequests.isEmpty())
                           : w.terminalReason.has_value())
        return Issue::of(IssueKind::invalidTerminalShape);

    QHash<QString, const VoiceWorkflowPlanStep*> stepMap;
    for (const VoiceWorkflowPlanStep& step : w.steps) {
        if (!isTrimmedNonEmpty(step.id))
            return Issue::of(IssueKind::duplicateStepID, step.id.trimmed());
        if (stepMap.contains(step.id))
            return Issue::of(IssueKind::duplicateStepID, step.id);
        stepMap.insert(step.id, &step);
    }

    QSet<QString> requestIDs;
    QHash<QString, Requests> requestsOfStep;
    for (const VoiceWorkflowResolutionRequest& request : w.resolutionRequests) {
        if (!isTrimmedNonEmpty(request.id))
            return Issue::of(IssueKind::invalidRequestIdentity, request.id.trimmed());
        if (requestIDs.contains(request.id))
            return Issue::of(IssueKind::duplicateRequestID, request.id);
        requestIDs.insert(request.id);
        if (auto issue = requestIssue(*this, request, stepMap))
            return issue;
        for (const QString& outcome : request.affectedOutcomes())
            requestsOfStep[outcome].append(&request);
    }
    for (const VoiceWorkflowPlanStep& step : w.steps) {
        if (!decisionAgrees(step, requestsOfStep.value(step.id)))
            return Issue::of(IssueKind::contradictoryStepRequestState, step.id);
    }

    const Steps all = w.steps + w.continuationSteps;
    QStringList stepIDs;
    for (const VoiceWorkflowPlanStep& step : all)
        stepIDs.append(step.id);
    if (w.terminalDecision) {
        if (!w.outcomeOrder.isEmpty() || w.clarificationBundle || !w.overflowSummary
            || w.overflowSummary->errorCode != QLatin1String("E_TOO_MANY_OUTCOMES")
            || w.overflowSummary->detectedOutcomeCount <= 5)
            return Issue::of(IssueKind::invalidTerminalShape);
    } else if (auto issue = outcomeOrderIssue(*this, stepIDs)) {
        return issue;
    }
    return dependencyIssue(w, all, stepIDs);
}

} // namespace venkal
