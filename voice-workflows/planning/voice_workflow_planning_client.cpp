#include "voice-workflows/planning/voice_workflow_planning_client.h"

#include "account/backend/exchange/backend_request_address.h"
#include "app/assistants/agents/expression_agent.h"
#include "app/workflows/voice_workflow_resolution_service_error.h"

namespace venkal {

namespace {

constexpr auto planKind = FirebaseAuthenticatedServiceKind::voiceWorkflowPlan;

VoiceCommandPreviewBackendFailure invalidResponse()
{
    return VoiceCommandPreviewBackendFailure { FirebaseAuthenticatedServiceError::invalidResponse(planKind) };
}

} // namespace

auto VoiceWorkflowPlanningClient::checkedPlan(const QByteArray& body) -> Answer<VoiceWorkflowPlanResponse>
{
    auto plan = VoiceWorkflowPlanResponse::decode(body);
    if (!plan || !plan->hasValidAuthoritativeTextV8Contract())
        return Unexpected { invalidResponse() };
    return std::move(*plan);
}

TranscriptRequestPayload VoiceWorkflowPlanningClient::resolutionPayload(const QString& transcript,
    const VoiceWorkflowQuickCommandRequestContext& requestContext, const ExpressionAgent* agent,
    const VoiceWorkflowResolutionEvent& resolutionEvent)
{
    TranscriptRequestPayload payload = TranscriptRequestPayload::fromRequestContext(requestContext);
    payload.transcript = transcript;
    payload.entryPoint = QString::fromLatin1(TranscriptRequestPayload::quickCommandEntryPoint);
    payload.agentContext = AgentContextPayload::of(agent);
    payload.resolutionEvent = resolutionEvent;
    return payload;
}

auto VoiceWorkflowPlanningClient::plan(TranscriptRequestPayload payload, QString idToken, CancellationToken task) const
    -> QCoro::Task<Answer<VoiceWorkflowPlanResponse>>
{
    const FirebaseVoiceWorkflowService* service = m_service;
    auto endpoint = firebaseResolvedAuthenticatedURL(service->endpointText(), planKind);
    if (!endpoint)
        co_return Unexpected { Failure { endpoint.error() } };
    auto sending = service->performJSONRequest(
        *endpoint, planKind, payload.toJson(), std::move(idToken), false, false, std::move(task));
    auto body = co_await std::move(sending);
    if (!body)
        co_return Unexpected { body.error() };
    co_return checkedPlan(*body);
}

auto VoiceWorkflowPlanningClient::resolve(QString transcript, VoiceWorkflowQuickCommandRequestContext requestContext,
    std::optional<ExpressionAgent> agent, VoiceWorkflowResolutionEvent resolutionEvent, QString idToken,
    CancellationToken task) const -> QCoro::Task<Answer<VoiceWorkflowPlanResponse>>
{
    const FirebaseVoiceWorkflowService* service = m_service;
    auto endpoint = firebaseResolvedAuthenticatedURL(service->endpointText(), planKind);
    if (!endpoint)
        co_return Unexpected { Failure { endpoint.error() } };
    const QByteArray body
        = resolutionPayload(transcript, requestContext, agent ? &*agent : nullptr, resolutionEvent).toJson();
    // The sender reads the broker's generation before anything else and checks the task and
    // the token before it sends.
    auto exchanging = service->exchangeJSON(*endpoint, planKind, body, std::move(idToken), false, std::move(task));
    auto answer = co_await std::move(exchanging);
    if (!answer)
        co_return Unexpected { answer.error() };
    if (!answer->isSuccess())
        co_return Unexpected { Failure { VoiceWorkflowResolutionServiceError::fromFailureReply(answer->statusCode, answer->body) } };
    co_return checkedPlan(answer->body);
}

} // namespace venkal
