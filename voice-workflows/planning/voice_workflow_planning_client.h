#pragma once

#include "voice-commands/backend/firebase_voice_workflow_service.h"
#include "voice-workflows/plan/voice_workflow_plan_response.h"
#include "voice-workflows/planning/voice_workflow_transcript_request_payload.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace venkal {

// The planning requests of voice workflows, sent by the one client of "voice_workflow_plan"
// (its session, admission broker and sender rules). First plans and re-plans go through
// `plan`, answers to a plan's question through `resolve`; both give a checked plan. A plan
// request's failure status is the account-bound `serverError`; a resolution's is the
// resolution service's refusal, with its code, message, status and retry flag.
class VoiceWorkflowPlanningClient {
public:
    using Failure = VoiceCommandPreviewBackendFailure;
    template <class T> using Answer = Result<T, Failure>;

    // `service` must outlive the client.
    explicit VoiceWorkflowPlanningClient(const FirebaseVoiceWorkflowService& service) : m_service(&service) { }

    // One planning request as built by its flow (entry point, catalog, context...), sent as it stands.
    QCoro::Task<Answer<VoiceWorkflowPlanResponse>> plan(
        TranscriptRequestPayload payload, QString idToken, CancellationToken task = {}) const;

    // The user's answer to a question of a plan: the run's transcript and the request context
    // kept with the plan, the run's assistant, the event the session built. The revised plan.
    QCoro::Task<Answer<VoiceWorkflowPlanResponse>> resolve(QString transcript,
        VoiceWorkflowQuickCommandRequestContext requestContext, std::optional<ExpressionAgent> agent,
        VoiceWorkflowResolutionEvent resolutionEvent, QString idToken, CancellationToken task = {}) const;

    // The body `resolve` sends.
    static TranscriptRequestPayload resolutionPayload(const QString& transcript,
        const VoiceWorkflowQuickCommandRequestContext& requestContext, const ExpressionAgent* agent,
        const VoiceWorkflowResolutionEvent& resolutionEvent);

    // A success body read as a plan: schema 2 and the authoritative-text contract, else
    // `invalidResponse`.
    static Answer<VoiceWorkflowPlanResponse> checkedPlan(const QByteArray& body);

    // Opens the connection early (no token); see FirebaseVoiceWorkflowService::prewarmPlanEndpoint.
    QCoro::Task<void> prewarmPlanEndpoint() const { return m_service->prewarmPlanEndpoint(); }

private:
    const FirebaseVoiceWorkflowService* m_service;
};

} // namespace venkal
