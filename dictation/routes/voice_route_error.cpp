#include "dictation/routes/voice_route_error.h"

#include "app/errors/reportable_error.h"
#include "app/localization/interface_language.h"

namespace venkal {

VoiceRouteError VoiceRouteError::backend(FirebaseBuiltinAgentServiceError error)
{
    VoiceRouteError routeError(Kind::backend);
    routeError.m_backend = std::move(error);
    return routeError;
}

VoiceRouteError VoiceRouteError::identity(IdentityOperationError error)
{
    // A cancelled token request is the route's cancellation, not a sign-in failure.
    if (error.isCancellation())
        return cancelled();
    VoiceRouteError routeError(Kind::identity);
    routeError.m_identity = std::move(error);
    return routeError;
}

VoiceRouteError VoiceRouteError::network(QString detail)
{
    VoiceRouteError routeError(Kind::network);
    routeError.m_text = std::move(detail);
    return routeError;
}

VoiceRouteError VoiceRouteError::unwrittenRequestBody(QString detail, int errorNumber)
{
    // Told apart from the network by its cause alone: it too never reached the service, and the
    // take is kept for it as for any request that got no answer.
    VoiceRouteError routeError = network(std::move(detail));
    routeError.m_requestBodyError = errorNumber;
    return routeError;
}

VoiceRouteError VoiceRouteError::professionalAssistantPreparing(QString agentName)
{
    VoiceRouteError routeError(Kind::professionalAssistantPreparing);
    routeError.m_text = std::move(agentName);
    return routeError;
}

VoiceRouteError VoiceRouteError::professionalAssistantSetupFailed(QString agentName)
{
    VoiceRouteError routeError(Kind::professionalAssistantSetupFailed);
    routeError.m_text = std::move(agentName);
    return routeError;
}

VoiceRouteError VoiceRouteError::officialParameters(QString detail)
{
    VoiceRouteError routeError(Kind::officialParameters);
    routeError.m_text = std::move(detail);
    return routeError;
}

VoiceRouteError VoiceRouteError::admission(RuntimeAdmissionServiceError error)
{
    using AdmissionKind = RuntimeAdmissionServiceError::Kind;
    if (error.isCancellation())
        return cancelled();
    if (error.kind() == AdmissionKind::idToken && error.idTokenError())
        return identity(*error.idTokenError());
    VoiceRouteError routeError(Kind::admission);
    routeError.m_admission = std::move(error);
    return routeError;
}

VoiceRouteError VoiceRouteError::transcriptService(const ExpressionPolishAudioFailure& failure)
{
    if (failure.service) {
        VoiceRouteError routeError(Kind::transcriptService);
        routeError.m_transcript = *failure.service;
        return routeError;
    }
    if (failure.transport)
        return voiceRouteError(*failure.transport);
    return network(QString());
}

VoiceRouteError VoiceRouteError::assistantService(FirebaseAuthenticatedServiceError error)
{
    VoiceRouteError routeError(Kind::assistantService);
    routeError.m_assistant = std::move(error);
    return routeError;
}

VoiceRouteError VoiceRouteError::decoding(QString detail)
{
    VoiceRouteError routeError(Kind::decoding);
    routeError.m_text = std::move(detail);
    return routeError;
}

VoiceRouteError VoiceRouteError::reported(std::shared_ptr<const ReportableError> error, QString detail)
{
    VoiceRouteError routeError(Kind::reported);
    routeError.m_reported = std::move(error);
    routeError.m_text = std::move(detail);
    return routeError;
}

QString VoiceRouteError::message(InterfaceLanguage language) const
{
    switch (m_kind) {
    case Kind::reported:
        return m_reported ? m_reported->message(language) : m_text;
    case Kind::backend:
        return m_backend->message(language);
    case Kind::identity:
        return m_identity->localizedDescription();
    case Kind::admission:
        return m_admission->message(language);
    case Kind::transcriptService:
        return m_transcript->message(language);
    case Kind::assistantService:
        return m_assistant->message(language);
    case Kind::voiceWorkflowNoCandidates:
        return interface_language::localized(language, QStringLiteral("这段语音没有匹配到合适的写入目标。"),
            QStringLiteral("No suitable destination matched this voice input."));
    case Kind::decoding:
        return interface_language::localized(
            language, QStringLiteral("服务返回的数据格式不正确，无法读取。"), QStringLiteral("The service's answer could not be read."));
    case Kind::cancelled:
    case Kind::timedOut:
    case Kind::network:
    case Kind::emptyOutput:
    case Kind::professionalAssistantPreparing:
    case Kind::professionalAssistantSetupFailed:
    case Kind::officialParameters:
        break;
    }
    // The pipeline that reports the failure owns these texts; the route only names the case.
    return m_text;
}

bool VoiceRouteError::operator==(const VoiceRouteError& other) const
{
    if (m_kind != other.m_kind || m_text != other.m_text || m_backend != other.m_backend
        || m_requestBodyError != other.m_requestBodyError)
        return false;
    if (m_admission.has_value() != other.m_admission.has_value()
        || (m_admission && m_admission->kind() != other.m_admission->kind()))
        return false;
    if (m_transcript != other.m_transcript || m_assistant != other.m_assistant)
        return false;
    if (bool(m_reported) != bool(other.m_reported)
        || (m_reported
            && (m_reported->analyticsCode() != other.m_reported->analyticsCode()
                || m_reported->message(InterfaceLanguage::english) != other.m_reported->message(InterfaceLanguage::english))))
        return false;
    if (m_identity.has_value() != other.m_identity.has_value())
        return false;
    return !m_identity
        || (m_identity->kind() == other.m_identity->kind() && m_identity->code() == other.m_identity->code());
}

bool VoiceRouteError::isBearerRejection() const
{
    if (m_kind == Kind::admission && m_admission)
        return m_admission->isServer(401, QStringLiteral("unauthorized"))
            || m_admission->isServer(401, QStringLiteral("runtime_admission_failed"));
    if (m_kind != Kind::backend || !m_backend || !m_backend->server() || m_backend->server()->statusCode != 401)
        return false;
    const std::optional<QString> code = FirebaseBuiltinAgentServiceError::parseServerErrorCode(m_backend->server()->detail, std::nullopt);
    return !code || *code == QLatin1String("unauthorized");
}

VoiceRouteError voiceRouteError(const FirebaseExpressionPolishFailure& failure)
{
    using Kind = FirebaseExpressionPolishFailure::Kind;
    switch (failure.kind) {
    case Kind::service:
        if (failure.service)
            return VoiceRouteError::backend(*failure.service);
        break;
    case Kind::cancelled:
        return VoiceRouteError::cancelled();
    case Kind::timedOut:
        return VoiceRouteError::timedOut();
    case Kind::admission:
        if (failure.admission)
            return VoiceRouteError::admission(*failure.admission);
        break;
    case Kind::file:
        return VoiceRouteError::unwrittenRequestBody(failure.description, failure.fileErrorNumber);
    case Kind::hostNotFound:
    case Kind::network:
        break;
    }
    return VoiceRouteError::network(failure.description);
}

} // namespace venkal
