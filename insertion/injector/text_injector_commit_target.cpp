#include "insertion/injector/text_injector.h"

#include "insertion/focus/voice_selection_replacement_intent.h"
#include "insertion/focus/write_policies.h"

namespace venkal {

ExpressionWritebackRequest TextInjector::writePlanRequest(const WritePlan& plan) const
{
    ExpressionWritebackRequest request;
    request.sessionID = plan.requestID;
    request.lifecycleGeneration = 0;
    request.resultReadyAt = currentDate();
    request.invocationContext = plan.sourceFlow;
    request.selectionReplacementIntent = plan.selectionReplacementIntent;
    request.requiresDestinationIntent = plan.commitLease && plan.commitLease->requiresDestinationContinuity;
    return request;
}

std::variant<FocusedExternalTarget, DeliveryTargetRejection> TextInjector::resolveExpressionCommitTargetResult(
    const WritePlan& plan, bool allowingExpectedContentChange)
{
    const InputCapabilityClass capabilityClass = plan.capability.capabilityClass;
    if (capabilityClass == InputCapabilityClass::currentFrontmostPasteReceiver || capabilityClass == InputCapabilityClass::pasteOpaque) {
        auto receiver = systemPasteReceiver(plan.requestID);
        if (std::holds_alternative<DeliveryTargetRejection>(receiver))
            return receiver;
        const FocusedExternalTarget& target = std::get<FocusedExternalTarget>(receiver);
        if (target.appPID && *target.appPID == plan.targetToken.processIdentity.pid)
            return target;
        return DeliveryTargetRejection::targetChangedBeforeCommit;
    }
    if (std::optional<FocusedExternalTarget> target = resolveNonPasteExpressionCommitTarget(plan, allowingExpectedContentChange))
        return *target;
    return DeliveryTargetRejection::targetChangedBeforeCommit;
}

std::optional<FocusedExternalTarget> TextInjector::resolveNonPasteExpressionCommitTarget(
    const WritePlan& plan, bool allowingExpectedContentChange)
{
    if (const std::optional<ExpressionWritebackCommitLease>& lease = plan.commitLease) {
        const uint64_t now = uptimeNanoseconds();
        // The lease holds from its issue up to, not including, its expiry.
        if (lease->requestKey.sessionID != plan.requestID || lease->targetToken != plan.targetToken
            || !permitsWrite(lease->protection) || now < lease->issuedAtUptimeNanoseconds || now >= lease->expiresAtUptimeNanoseconds)
            return std::nullopt;
        if (lease->requiresDestinationContinuity)
            return std::nullopt;
    }
    const ExpressionWritebackRequest request = writePlanRequest(plan);
    const auto resolved = resolveCurrentExpressionWritebackTargetAndToken(plan.targetToken, request, allowingExpectedContentChange);
    if (!resolved)
        return std::nullopt;
    std::optional<InteractionAnchorSnapshot> anchor;
    if (const auto found = m_records.expressionWritebackAnchors.constFind(plan.requestID);
        found != m_records.expressionWritebackAnchors.constEnd())
        anchor = *found;
    std::optional<VoiceSelectionReplacementIntent> intent;
    if (plan.selectionReplacementIntent)
        intent = *plan.selectionReplacementIntent;
    if (!VoiceSelectionCommitPolicy::permits(resolved->first.snapshot, intent, anchor))
        return std::nullopt;
    return resolved->first;
}

} // namespace venkal
