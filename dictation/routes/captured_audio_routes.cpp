#include "dictation/routes/captured_audio_routes.h"

#include "dictation/routes/dictation_route_tables.h"
#include "dictation/routes/dictation_routes_host.h"
#include "dictation/routes/expression_polish_v2_route.h"

namespace venkal {

QCoro::Task<CapturedAudioRoutes::RouteResult> CapturedAudioRoutes::processCapturedAudio(CapturedAudioInput input)
{
    const auto agent = input.session.agentID ? m_host.expressionAgent(*input.session.agentID) : std::nullopt;
    const auto& operation = input.session.operation;
    switch (chooseCapturedAudioRoute(operation, agent)) {
    case CapturedAudioRoute::polishV2WithAgent:
    case CapturedAudioRoute::polishV2WithoutAgent: {
        const bool withAgent = chooseCapturedAudioRoute(operation, agent) == CapturedAudioRoute::polishV2WithAgent;
        ExpressionPolishV2Route route(m_host, m_analysis);
        auto running = route.run(std::move(input), *operation.writingStyle(), withAgent ? agent : std::nullopt);
        co_return co_await running;
    }
    case CapturedAudioRoute::voiceTranslation:
        co_return Unexpected(VoiceRouteError::backend(
            FirebaseBuiltinAgentServiceError::missingURL(FirebaseBuiltinAgentServiceKind::crossLanguage)));
    case CapturedAudioRoute::professionalAssistant:
    case CapturedAudioRoute::smartReply:
    case CapturedAudioRoute::transcriptTranslation:
        co_return Unexpected(VoiceRouteError::backend(
            FirebaseBuiltinAgentServiceError::missingURL(FirebaseBuiltinAgentServiceKind::smartActions)));
    case CapturedAudioRoute::voiceWorkflowRefused:
        break;
    }
    co_return Unexpected(VoiceRouteError::voiceWorkflowNoCandidates());
}

} // namespace venkal
