#include "dictation/recording/voice_writeback_route_decision.h"

namespace venkal {

std::optional<ExpressionWritebackInvocationContext> VoiceWritebackInvocationContextPolicy::context(
    const std::optional<QUuid>& agentID, const VoiceCaptureOperation& operation)
{
    if (operation.isVoiceWorkflow() || !agentID)
        return std::nullopt;
    if (*agentID == aiDictationAgentID)
        return ExpressionWritebackInvocationContext::builtInExpressionPolishMicrophone;
    if (*agentID == voiceTranslationAgentID)
        return ExpressionWritebackInvocationContext::builtInCrossLanguageMicrophone;
    return ExpressionWritebackInvocationContext::agentMicrophone;
}

VoiceWritebackRouteDecision VoiceWritebackRouteDecision::decide(const VoiceCaptureOperation& operation,
    bool internalEditorActive, std::optional<ExpressionWritebackInvocationContext> invocationContext,
    bool emergencyStopActive, UnifiedVoiceWritebackRollout rollout)
{
    if (!operation.isVoiceWorkflow() && internalEditorActive)
        return { VoiceWritebackDeliveryRoute::internalEditor, std::nullopt };
    if (!invocationContext)
        return { VoiceWritebackDeliveryRoute::manualCopyOnly, std::nullopt };
    // Switched-off delivery still takes the result-time route: the writeback sees the
    // rejection and falls back without writing.
    if (emergencyStopActive)
        return { VoiceWritebackDeliveryRoute::unifiedResultTime, DeliveryTargetRejection::emergencyStopActive };
    if (rollout == UnifiedVoiceWritebackRollout::disabled)
        return { VoiceWritebackDeliveryRoute::unifiedResultTime, DeliveryTargetRejection::unifiedDeliveryDisabled };
    return { VoiceWritebackDeliveryRoute::unifiedResultTime, std::nullopt };
}

} // namespace venkal
