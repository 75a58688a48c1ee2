#include "dictation/pipeline/voice_pipeline_error.h"

#include "account/backend/services/firebase_builtin_agent_service_error.h"
#include "app/analytics/analytics_error_code.h"
#include "app/errors/reportable_error.h"
#include "app/localization/interface_language.h"

namespace venkal {

namespace {

QString pipelineNetworkText(InterfaceLanguage language)
{
    return interface_language::localized(language, QStringLiteral("网络或服务暂时不可用，请稍后重试。"),
        QStringLiteral("Network or service is temporarily unavailable. Please try again in a moment."));
}

QString pipelineEmptyOutputText(InterfaceLanguage language)
{
    return interface_language::localized(language, QStringLiteral("转写完成，但没有可写回的文本。"),
        QStringLiteral("The transcription finished, but there was nothing to insert."));
}

} // namespace

VoicePipelineError VoicePipelineError::silentCapturedAudio(std::optional<QString> inputDeviceName)
{
    VoicePipelineError error(Kind::silentCapturedAudio);
    error.m_inputDeviceName = std::move(inputDeviceName);
    return error;
}

VoicePipelineError VoicePipelineError::route(VoiceRouteError routeError)
{
    VoicePipelineError error(Kind::route);
    error.m_route = std::move(routeError);
    return error;
}

const FirebaseBuiltinAgentServiceError* VoicePipelineError::backendError() const
{
    if (!m_route || !m_route->backendError())
        return nullptr;
    return &*m_route->backendError();
}

bool VoicePipelineError::isCancellation() const
{
    if (m_kind == Kind::cancelled)
        return true;
    if (m_route && m_route->kind() == VoiceRouteError::Kind::cancelled)
        return true;
    // An identity failure that was a cancelled request counts as a cancellation too.
    return m_route && m_route->identityError() && analyticsErrorCode(*m_route->identityError()) == QLatin1String("cancelled");
}

namespace {

// The first-generation polish function's failure: the server's own error code when its body
// names one, else the client-side case.
QString transcriptServiceAnalyticsCode(const ExpressionPolishAudioServiceError& error)
{
    using Case = ExpressionPolishAudioServiceError::Case;
    switch (error.errorCase()) {
    case Case::serverError:
        return ExpressionPolishAudioServiceError::parseServerErrorCode(error.detail())
            .value_or(QStringLiteral("server_error"));
    case Case::missingURL: return QStringLiteral("missing_url");
    case Case::invalidURL: return QStringLiteral("invalid_url");
    case Case::missingAuthToken: return QStringLiteral("missing_auth_token");
    case Case::invalidResponse: return QStringLiteral("invalid_response");
    case Case::emptyTranscript: return QStringLiteral("empty_transcript");
    case Case::emptyResult: return QStringLiteral("empty_result");
    }
    return QStringLiteral("unknown");
}

} // namespace

QString VoicePipelineError::analyticsCode() const
{
    switch (m_kind) {
    case Kind::cancelled:
        return QStringLiteral("cancelled");
    case Kind::silentCapturedAudio:
        return QStringLiteral("silent_captured_audio");
    case Kind::emptyOutput:
        return QStringLiteral("empty_output");
    case Kind::route:
        break;
    }
    switch (m_route->kind()) {
    case VoiceRouteError::Kind::backend:
        return m_route->backendError()->analyticsCode();
    case VoiceRouteError::Kind::identity:
        return analyticsErrorCode(*m_route->identityError());
    case VoiceRouteError::Kind::cancelled: return QStringLiteral("cancelled");
    case VoiceRouteError::Kind::timedOut: return QStringLiteral("timed_out");
    case VoiceRouteError::Kind::network: return QStringLiteral("network_error");
    case VoiceRouteError::Kind::emptyOutput: return QStringLiteral("empty_output");
    case VoiceRouteError::Kind::professionalAssistantPreparing: return QStringLiteral("professional_assistant_preparing");
    case VoiceRouteError::Kind::professionalAssistantSetupFailed:
        return QStringLiteral("professional_assistant_setup_failed");
    case VoiceRouteError::Kind::voiceWorkflowNoCandidates: return QStringLiteral("voice_workflow_no_candidates");
    case VoiceRouteError::Kind::officialParameters: return QStringLiteral("official_parameters");
    case VoiceRouteError::Kind::admission: return QStringLiteral("runtime_admission_failed");
    case VoiceRouteError::Kind::assistantService: return QStringLiteral("pro_assistant_query_failed");
    case VoiceRouteError::Kind::decoding: return QStringLiteral("decoding_failed");
    case VoiceRouteError::Kind::reported:
        if (const ReportableError* reported = m_route->reportedError())
            return reported->analyticsCode();
        return QStringLiteral("unknown");
    case VoiceRouteError::Kind::transcriptService:
        return transcriptServiceAnalyticsCode(*m_route->transcriptServiceError());
    }
    return QStringLiteral("unknown");
}

QString VoicePipelineError::message(InterfaceLanguage language) const
{
    using interface_language::localized;
    switch (m_kind) {
    case Kind::cancelled:
        return localized(language, QStringLiteral("已取消。"), QStringLiteral("Cancelled."));
    case Kind::silentCapturedAudio:
        if (m_inputDeviceName && !m_inputDeviceName->isEmpty()) {
            return localized(language,
                QStringLiteral("没有录到麦克风声音。请检查麦克风权限、静音状态和默认输入设备（当前为 %1）。").arg(*m_inputDeviceName),
                QStringLiteral("No microphone audio was captured. Check microphone access, mute state, and the default "
                               "input device (currently %1).")
                    .arg(*m_inputDeviceName));
        }
        return localized(language, QStringLiteral("没有录到麦克风声音。请检查麦克风权限、静音状态和默认输入设备。"),
            QStringLiteral("No microphone audio was captured. Check microphone access, mute state, and the default input "
                           "device."));
    case Kind::emptyOutput:
        return pipelineEmptyOutputText(language);
    case Kind::route:
        break;
    }
    switch (m_route->kind()) {
    case VoiceRouteError::Kind::timedOut:
    case VoiceRouteError::Kind::network:
        return pipelineNetworkText(language);
    case VoiceRouteError::Kind::emptyOutput:
        return pipelineEmptyOutputText(language);
    case VoiceRouteError::Kind::professionalAssistantPreparing:
        return localized(language, QStringLiteral("我们正在准备 %1。通常只需几秒，准备完成后即可开始使用。").arg(m_route->text()),
            QStringLiteral("We're preparing %1. This usually takes a few seconds, and it will be ready to use once setup "
                           "finishes.")
                .arg(m_route->text()));
    case VoiceRouteError::Kind::professionalAssistantSetupFailed:
        return localized(language, QStringLiteral("%1 还没准备好。请重新保存或稍后再试。").arg(m_route->text()),
            QStringLiteral("%1 isn't ready yet. Save again or try later.").arg(m_route->text()));
    default:
        break;
    }
    const QString text = m_route->message(language);
    return text.isEmpty() ? pipelineNetworkText(language) : text;
}

} // namespace venkal
