#include "voice-command-flow/voice_command_preview_flow_hub_service.h"

#include "app/recording/recording_session.h"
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
    co_return RunFailure { false, failureDetail(ran.error()) };
}

} // namespace venkal
