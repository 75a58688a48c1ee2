#include "voice-workflows/execution/voice_workflow_revision_planning.h"

#include "account/backend/services/firebase_authenticated_service_error.h"
#include "account/backend/services/firebase_authenticated_service_kind.h"
#include "voice-commands/backend/firebase_voice_workflow_service.h"
#include "voice-commands/backend/voice_workflow_planning_transfer_error.h"
#include "voice-commands/preview/voice_command_preview_backend_failure.h"

#include <QUrl>

namespace venkal {

namespace {

constexpr auto kind = FirebaseAuthenticatedServiceKind::voiceWorkflowPlan;

} // namespace

CaughtError voiceWorkflowPlanningFailureError(const VoiceCommandPreviewBackendFailure& failure)
{
    if (const auto* error = failure.as<VoiceWorkflowResolutionServiceError>())
        return *error;
    if (const auto* error = failure.as<FirebaseAuthenticatedServiceError>())
        return *error;
    if (const auto* error = failure.as<FirebaseAuthServiceError>())
        return *error;
    if (const auto* error = failure.as<VoiceWorkflowPlanServiceError>())
        return *error;
    if (const auto* error = failure.as<RuntimeAdmissionServiceError>())
        return *error;
    if (std::optional<VoiceWorkflowPlanningTransferError> transfer = VoiceWorkflowPlanningTransferError::of(failure))
        return *std::move(transfer);
    // Cancelled, or no HTTP answer at all.
    return FirebaseAuthenticatedServiceError::serverError(kind, 0, QString(), std::nullopt);
}

VoiceWorkflowPlanRequest voiceWorkflowRevisionPlanRequest(
    std::shared_ptr<const FirebaseVoiceWorkflowService> service, VoiceWorkflowIDTokenSource idToken)
{
    return [service = std::move(service), idToken = std::move(idToken)](
               QByteArray body) -> QCoro::Task<Result<QByteArray, CaughtError>> {
        if (!idToken)
            co_return Unexpected { CaughtError(FirebaseAuthenticatedServiceError::missingAuthToken(kind)) };
        QCoro::Task<Result<QString, CaughtError>> fetching = idToken();
        const Result<QString, CaughtError> token = co_await std::move(fetching);
        if (!token)
            co_return Unexpected { token.error() };
        const QString endpoint = service ? service->endpointText().trimmed() : QString();
        if (endpoint.isEmpty())
            co_return Unexpected { CaughtError(FirebaseAuthenticatedServiceError::missingURL(kind)) };
        const QUrl url(endpoint);
        if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
            co_return Unexpected { CaughtError(FirebaseAuthenticatedServiceError::invalidURL(kind)) };
        QCoro::Task<Result<QByteArray, VoiceCommandPreviewBackendFailure>> sending
            = service->performJSONRequest(url, kind, std::move(body), token.value(), false, false);
        const Result<QByteArray, VoiceCommandPreviewBackendFailure> reply = co_await std::move(sending);
        if (!reply)
            co_return Unexpected { voiceWorkflowPlanningFailureError(reply.error()) };
        co_return reply.value();
    };
}

} // namespace venkal
