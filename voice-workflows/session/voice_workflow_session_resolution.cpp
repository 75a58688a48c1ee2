#include "voice-workflows/session/voice_workflow_execution_session.h"

#include <algorithm>
#include <limits>

namespace venkal {

namespace {

QSet<QString> outcomeIDs(const VoiceWorkflowWorkflow& workflow)
{
    QSet<QString> ids;
    for (const VoiceWorkflowPlanStep& step : workflow.steps)
        ids.insert(step.id);
    for (const VoiceWorkflowPlanStep& step : workflow.continuationSteps)
        ids.insert(step.id);
    return ids;
}

} // namespace

std::optional<VoiceWorkflowResolutionEvent> VoiceWorkflowExecutionSession::beginResolution(
    const VoiceWorkflowResolutionIdentity& identity, const std::optional<QString>& selectedOptionID,
    const std::optional<QString>& customText, std::optional<VoiceWorkflowResolutionEventKind> controlKind,
    const QDateTime& at)
{
    if (activeResolutionIdentity != identity || resolvingIdentity
        || resolutionAuthorizationState(at) != VoiceWorkflowResolutionAuthorizationState::authorized)
        return std::nullopt;
    const auto& requests = response.workflow.resolutionRequests;
    const auto found = std::find_if(
        requests.cbegin(), requests.cend(), [&](const auto& r) { return r.id == identity.requestID; });
    if (found == requests.cend())
        return std::nullopt;
    const VoiceWorkflowResolutionRequest request = *found;

    using EventKind = VoiceWorkflowResolutionEventKind;
    std::optional<VoiceWorkflowResolutionEvent> event;
    if (controlKind) {
        switch (*controlKind) {
        case EventKind::cancel:
            event = VoiceWorkflowResolutionEvent::control(request, EventKind::cancel, basePlanSnapshot);
            break;
        case EventKind::skipOptionalField:
            if (!request.required && request.skipAction == QLatin1String("skip_optional_field"))
                event = VoiceWorkflowResolutionEvent::control(request, EventKind::skipOptionalField, basePlanSnapshot);
            break;
        case EventKind::removeOutcome:
            if (request.hasVersionedResolutionContext() && request.scope == QLatin1String("step")
                && request.skipAction == QLatin1String("remove_outcome") && response.workflow.steps.size() >= 2)
                event = VoiceWorkflowResolutionEvent::control(request, EventKind::removeOutcome, basePlanSnapshot);
            break;
        case EventKind::selectOption:
        case EventKind::submitCustom:
            break;
        }
    } else if (customText) {
        const QString text = customText->trimmed();
        if (!text.isEmpty() && request.allowCustom)
            event = VoiceWorkflowResolutionEvent::custom(request, text, basePlanSnapshot);
    } else if (selectedOptionID) {
        for (const VoiceWorkflowResolutionOption& option : request.groundedOptions()) {
            if (option.optionID == *selectedOptionID) {
                event = VoiceWorkflowResolutionEvent::selecting(request, option, basePlanSnapshot);
                break;
            }
        }
    }
    if (!event || !beginResolving(identity, at))
        return std::nullopt;
    return event;
}

bool VoiceWorkflowExecutionSession::acceptResolvedPlan(
    const VoiceWorkflowPlanResponse& newResponse, const VoiceWorkflowResolutionIdentity& identity)
{
    const VoiceWorkflowWorkflow& current = response.workflow;
    const VoiceWorkflowWorkflow& next = newResponse.workflow;
    if (activeResolutionIdentity != identity || resolvingIdentity != identity)
        return false;
    if (response.planID != identity.planID || newResponse.runID != response.runID || newResponse.planID != identity.planID)
        return false;
    qint64 expectedVersion = 0;
    if (__builtin_add_overflow(identity.planVersion, qint64(1), &expectedVersion) || next.planVersion != expectedVersion)
        return false;
    if (next.catalogFingerprint != current.catalogFingerprint)
        return false;
    if (newResponse.basePlanSnapshot.integerValue(QStringLiteral("plan_version")).value_or(1) != next.planVersion
        || newResponse.basePlanSnapshot.catalogFingerprint() != next.catalogFingerprint)
        return false;
    if (std::any_of(next.resolutionRequests.cbegin(), next.resolutionRequests.cend(),
            [&](const auto& r) { return r.id == identity.requestID; }))
        return false;
    std::optional<QString> resolvedStepID;
    for (const VoiceWorkflowResolutionRequest& request : current.resolutionRequests) {
        if (request.id == identity.requestID) {
            resolvedStepID = request.stepID;
            break;
        }
    }
    if (current.outcomeContractVersion == QLatin1String(kVoiceCommandOutcomeContractVersion)) {
        if (next.outcomeContractVersion != QLatin1String(kVoiceCommandOutcomeContractVersion))
            return false;
        const QSet<QString> before = outcomeIDs(current);
        const QSet<QString> after = outcomeIDs(next);
        if (!(after - before).isEmpty())
            return false;
        const QSet<QString> gone = before - after;
        if (gone.size() > 1 || (gone.size() == 1 && *gone.cbegin() != resolvedStepID))
            return false;
        for (const QString& removed : current.removedOutcomeIDs + QStringList(gone.cbegin(), gone.cend())) {
            if (!next.removedOutcomeIDs.contains(removed))
                return false;
        }
    }
    if (resolutionLifecycleGeneration == std::numeric_limits<qint64>::max())
        return false;

    const qsizetype oldCursor = cursor;
    response = newResponse;
    basePlanSnapshot = newResponse.basePlanSnapshot;
    const auto position = resolvedStepID ? positionOf(*resolvedStepID) : std::nullopt;
    cursor = position ? *position : std::min(oldCursor, response.workflow.steps.size());
    recovery.reset();
    activeResolutionIdentity.reset();
    resolvingIdentity.reset();
    ++resolutionLifecycleGeneration;
    return true;
}

std::optional<VoiceWorkflowResolutionIdentity> VoiceWorkflowExecutionSession::resumeResolutionAfterFailure(
    const VoiceWorkflowResolutionIdentity& identity, const QDateTime& at)
{
    if (activeResolutionIdentity != identity || resolvingIdentity != identity
        || response.workflow.planVersion != identity.planVersion)
        return std::nullopt;
    const auto& requests = response.workflow.resolutionRequests;
    if (std::none_of(requests.cbegin(), requests.cend(), [&](const auto& r) { return r.id == identity.requestID; }))
        return std::nullopt;
    activeResolutionIdentity.reset();
    resolvingIdentity.reset();
    return activateResolution(identity.requestID, at);
}

void VoiceWorkflowExecutionSession::updateStep(const VoiceWorkflowPlanStep& step, const std::optional<QString>& resolvedRequestID)
{
    const auto position = positionOf(step.id);
    if (!position)
        return;
    response.workflow.steps[*position] = step;
    response.workflow.resolutionRequests.removeIf([&](const VoiceWorkflowResolutionRequest& request) {
        return resolvedRequestID ? request.id == *resolvedRequestID : covers(request, step.id);
    });
    refreshWorkflowMetadata();
}

bool VoiceWorkflowExecutionSession::skipOptionalField(const QString& stepID, const QString& requestID)
{
    auto& requests = response.workflow.resolutionRequests;
    const auto found = std::find_if(requests.cbegin(), requests.cend(), [&](const VoiceWorkflowResolutionRequest& r) {
        return r.id == requestID && r.stepID == stepID && !r.required && r.skipAction == QLatin1String("skip_optional_field");
    });
    if (found == requests.cend())
        return false;
    const auto position = positionOf(stepID);
    if (!position)
        return false;
    const QString field = found->field;
    requests.removeIf([&](const VoiceWorkflowResolutionRequest& r) { return r.id == requestID; });
    VoiceWorkflowPlanStep step = response.workflow.steps.at(*position);
    step.unresolvedFields.removeAll(field);
    if (step.clarification && step.clarification->field == field)
        step.clarification.reset();
    const bool stillAsked = std::any_of(requests.cbegin(), requests.cend(), [&](const auto& r) { return covers(r, stepID); });
    if (!stillAsked && step.unresolvedFields.isEmpty()) {
        step.needsClarification = false;
        step.status = VoiceWorkflowPlanStepStatus::ready;
        step.isDispatchable = !step.target.serverID.isEmpty() && !step.target.toolName.isEmpty();
    }
    response.workflow.steps[*position] = step;
    refreshWorkflowMetadata();
    return true;
}

} // namespace venkal
