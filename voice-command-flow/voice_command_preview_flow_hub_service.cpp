#include "voice-command-flow/voice_command_preview_flow_hub_service.h"

#include "account/backend/exchange/backend_http_response.h"
#include "app/recording/recording_session.h"
#include "voice-commands/backend/voice_workflow_planning_refusal.h"
#include "voice-commands/backend/voice_workflow_planning_transfer_error.h"
#include "voice-command-flow/voice_command_preview_flow.h"

#include <variant>

namespace venkal {

namespace {

// What failed, in English, without any of the request's content.
QString failureDetail(const VoiceCommandPreviewBackendFailure& failure)
{
    if (const auto* session = failure.as<VoiceCommandPreviewUIError>()) {
        switch (*session) {
        case VoiceCommandPreviewUIError::confirmationFailed:
            return QStringLiteral("No account is signed in.");
        case VoiceCommandPreviewUIError::authorizationFailed:
            return QStringLiteral("The account's sign-in could not be used.");
        default:
            return QStringLiteral("The preview could not be prepared.");
        }
    }
    if (failure.isAuthenticationFailure())
        return QStringLiteral("The account's sign-in could not be used.");
    return QStringLiteral("The planning request failed.");
}

// The planning request's own failure in its words: a plan too large or unreadable, or none in
// time, or the planner's refusal with the reason it named (the network reached the planner,
// which is what failed). Only the rest is told as the network's.
std::shared_ptr<const ReportableError> failureReason(const VoiceCommandPreviewBackendFailure& failure)
{
    if (const std::optional<VoiceWorkflowPlanningTransferError> transfer = VoiceWorkflowPlanningTransferError::of(failure))
        return std::make_shared<const VoiceWorkflowPlanningTransferError>(*transfer);
    if (const std::optional<VoiceWorkflowPlanningRefusal> refusal = VoiceWorkflowPlanningRefusal::of(failure))
        return std::make_shared<const VoiceWorkflowPlanningRefusal>(*refusal);
    return nullptr;
}

// The system's error number of a request body that could not be written on this machine; 0
// for a request that went out, or failed any other way.
int unwrittenBodyError(const VoiceCommandPreviewBackendFailure& failure)
{
    const auto* transport = failure.as<BackendTransportError>();
    return transport && transport->kind == BackendTransportError::Kind::bodyUnavailable ? transport->errorNumber : 0;
}

} // namespace

VoiceCommandPreviewFlowHubService::VoiceCommandPreviewFlowHubService(VoiceCommandPreviewFlow& flow)
    : m_flow(flow)
{
}

QCoro::Task<std::optional<VoiceCommandPreviewHubService::RunFailure>>
VoiceCommandPreviewFlowHubService::processVoiceCommandPreviewRecording(
    QString filePath, RecordingSession session, CancellationToken task)
{
    QCoro::Task<Result<Done, VoiceCommandPreviewBackendFailure>> running
        = m_flow.processVoiceCommandPreviewV1Recording(std::move(filePath), std::move(session), std::move(task));
    const Result<Done, VoiceCommandPreviewBackendFailure> ran = co_await std::move(running);
    if (ran)
        co_return std::nullopt;
    if (ran.error().isCancelled())
        co_return RunFailure { true, QString() };
    co_return RunFailure { false, failureDetail(ran.error()), failureReason(ran.error()), unwrittenBodyError(ran.error()) };
}

} // namespace venkal
