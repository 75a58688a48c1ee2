#include "voice-commands/backend/voice_workflow_planning_transfer_error.h"

#include "app/localization/interface_language.h"
#include "voice-commands/preview/voice_command_preview_backend_failure.h"

namespace venkal {

std::optional<VoiceWorkflowPlanningTransferError> VoiceWorkflowPlanningTransferError::of(
    const VoiceCommandPreviewBackendFailure& failure)
{
    VoiceWorkflowPlanningTransferError error;
    if (const auto* service = failure.as<FirebaseAuthenticatedServiceError>()) {
        if (service->kind() != FirebaseAuthenticatedServiceKind::voiceWorkflowPlan
            || service->errorCase() != FirebaseAuthenticatedServiceError::Case::invalidResponse)
            return std::nullopt;
        error.errorCase = Case::unreadableAnswer;
        return error;
    }
    const auto* transport = failure.as<BackendTransportError>();
    if (!transport)
        return std::nullopt;
    switch (transport->kind) {
    case BackendTransportError::Kind::responseTooLarge:
        error.errorCase = Case::answerTooLarge;
        return error;
    case BackendTransportError::Kind::timedOut:
        error.errorCase = Case::noAnswerInTime;
        return error;
    default:
        return std::nullopt;
    }
}

QString VoiceWorkflowPlanningTransferError::message(InterfaceLanguage language) const
{
    switch (errorCase) {
    case Case::answerTooLarge:
        return interface_language::localized(language, QStringLiteral("Vozudi Ridi 规划服务的回复过大，无法读取。请尝试更短的请求。"),
            QStringLiteral("The Vozudi Ridi planning service sent an answer too large to read. Try a shorter request."));
    case Case::unreadableAnswer:
        return interface_language::localized(language, QStringLiteral("Vozudi Ridi 规划服务的回复过大或格式有误，无法读取。请尝试更短的请求。"),
            QStringLiteral("The Vozudi Ridi planning service sent a plan too large or malformed to read. Try a shorter request."));
    case Case::noAnswerInTime:
        break;
    }
    return interface_language::localized(language, QStringLiteral("Vozudi Ridi 规划服务没有及时回复。请重试。"),
        QStringLiteral("The Vozudi Ridi planning service did not answer in time. Please try again."));
}

QString VoiceWorkflowPlanningTransferError::analyticsCode() const
{
    switch (errorCase) {
    case Case::answerTooLarge:
        return QStringLiteral("voice_workflow_plan_answer_too_large");
    case Case::unreadableAnswer:
        return QStringLiteral("voice_workflow_plan_unreadable");
    case Case::noAnswerInTime:
        break;
    }
    return QStringLiteral("voice_workflow_plan_timed_out");
}

} // namespace venkal
