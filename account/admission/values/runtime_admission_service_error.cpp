#include "account/admission/values/runtime_admission_service_error.h"

#include "account/backend/text/backend_copy.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <array>

namespace venkal {
namespace {

using AdmissionErrorKind = RuntimeAdmissionServiceError::Kind;

const QString kUnknownServerCode = QStringLiteral("runtime_admission_unknown_server_error");

enum class AdmissionMessage { update, signIn, authorization, outcome, unavailability, preparation };

// The texts in the order of the eight interface languages: English, Spanish, German, French,
// Portuguese, Chinese, Japanese, Korean. They belong to the error itself, not to the catalog.
using AdmissionMessageTexts = std::array<const char*, 8>;

constexpr AdmissionMessageTexts kUpdateTexts = {
    "Update Venkal to continue.",
    "Actualiza Venkal para continuar.",
    "Aktualisiere Venkal, um fortzufahren.",
    "Mettez Venkal à jour pour continuer.",
    "Atualize o Venkal para continuar.",
    "请更新 Venkal 后继续使用。",
    "続行するには Venkal を更新してください。",
    "계속하려면 Venkal을 업데이트해 주세요.",
};
constexpr AdmissionMessageTexts kSignInTexts = {
    "Your sign-in could not be verified. Sign in again and retry.",
    "No se pudo verificar tu sesión. Inicia sesión de nuevo y vuelve a intentarlo.",
    "Deine Anmeldung konnte nicht bestätigt werden. Melde dich erneut an und versuche es noch einmal.",
    "Votre connexion n\u2019a pas pu être vérifiée. Reconnectez-vous et réessayez.",
    "Não foi possível verificar sua sessão. Entre novamente e tente outra vez.",
    "无法验证登录状态。请重新登录后重试。",
    "ログイン状態を確認できませんでした。再度ログインしてお試しください。",
    "로그인 상태를 확인할 수 없습니다. 다시 로그인한 후 재시도해 주세요.",
};
constexpr AdmissionMessageTexts kAuthorizationTexts = {
    "This request\u2019s authorization is no longer valid. Start a new request.",
    "La autorización de esta solicitud ya no es válida. Inicia una nueva solicitud.",
    "Die Autorisierung dieser Anfrage ist nicht mehr gültig. Starte eine neue Anfrage.",
    "L\u2019autorisation de cette demande n\u2019est plus valide. Lancez une nouvelle demande.",
    "A autorização desta solicitação não é mais válida. Inicie uma nova solicitação.",
    "此请求的授权已失效。请发起新请求。",
    "このリクエストの承認は無効になりました。新しいリクエストを開始してください。",
    "이 요청의 승인이 더 이상 유효하지 않습니다. 새 요청을 시작해 주세요.",
};
constexpr AdmissionMessageTexts kOutcomeTexts = {
    "The request outcome could not be confirmed. Check its status before trying again.",
    "No se pudo confirmar el resultado de la solicitud. Comprueba su estado antes de volver a intentarlo.",
    "Das Ergebnis der Anfrage konnte nicht bestätigt werden. Prüfe ihren Status, bevor du es erneut versuchst.",
    "Le résultat de la demande n\u2019a pas pu être confirmé. Vérifiez son état avant de réessayer.",
    "Não foi possível confirmar o resultado da solicitação. Verifique seu status antes de tentar novamente.",
    "无法确认请求结果。请先检查状态\uFF0C再决定是否重试。",
    "リクエストの結果を確認できませんでした。再試行する前に状態を確認してください。",
    "요청 결과를 확인할 수 없습니다. 다시 시도하기 전에 상태를 확인해 주세요.",
};
constexpr AdmissionMessageTexts kUnavailabilityTexts = {
    "Venkal is temporarily unavailable. Please try again later.",
    "Venkal no está disponible temporalmente. Inténtalo de nuevo más tarde.",
    "Venkal ist vorübergehend nicht verfügbar. Bitte versuche es später erneut.",
    "Venkal est temporairement indisponible. Veuillez réessayer plus tard.",
    "O Venkal está temporariamente indisponível. Tente novamente mais tarde.",
    "Venkal 服务暂时不可用。请稍后重试。",
    "Venkal を一時的に利用できません。しばらくしてからお試しください。",
    "Venkal을 일시적으로 사용할 수 없습니다. 잠시 후 다시 시도해 주세요.",
};
constexpr AdmissionMessageTexts kPreparationTexts = {
    "Venkal could not prepare this request. Please try again.",
    "Venkal no pudo preparar esta solicitud. Inténtalo de nuevo.",
    "Venkal konnte diese Anfrage nicht vorbereiten. Bitte versuche es erneut.",
    "Venkal n\u2019a pas pu préparer cette demande. Veuillez réessayer.",
    "O Venkal não conseguiu preparar esta solicitação. Tente novamente.",
    "Venkal 无法准备此请求。请重试。",
    "Venkal はこのリクエストを準備できませんでした。もう一度お試しください。",
    "Venkal이 이 요청을 준비하지 못했습니다. 다시 시도해 주세요.",
};

const AdmissionMessageTexts& admissionMessageTexts(AdmissionMessage message)
{
    switch (message) {
    case AdmissionMessage::update:
        return kUpdateTexts;
    case AdmissionMessage::signIn:
        return kSignInTexts;
    case AdmissionMessage::authorization:
        return kAuthorizationTexts;
    case AdmissionMessage::outcome:
        return kOutcomeTexts;
    case AdmissionMessage::unavailability:
        return kUnavailabilityTexts;
    case AdmissionMessage::preparation:
        break;
    }
    return kPreparationTexts;
}

QString admissionTypeWord(AdmissionErrorKind kind)
{
    switch (kind) {
    case AdmissionErrorKind::server:
        return QStringLiteral("server");
    case AdmissionErrorKind::updateRequired:
        return QStringLiteral("update_required");
    case AdmissionErrorKind::invalidEndpoint:
        return QStringLiteral("invalid_endpoint");
    case AdmissionErrorKind::missingAuthentication:
        return QStringLiteral("missing_authentication");
    case AdmissionErrorKind::invalidResponse:
        return QStringLiteral("invalid_response");
    case AdmissionErrorKind::invalidResponseBinding:
        return QStringLiteral("invalid_response_binding");
    case AdmissionErrorKind::cancelled:
        return QStringLiteral("cancelled");
    case AdmissionErrorKind::transport:
        return QStringLiteral("transport");
    case AdmissionErrorKind::superseded:
        return QStringLiteral("superseded");
    case AdmissionErrorKind::idToken:
        return QStringLiteral("id_token");
    }
    return QStringLiteral("unknown");
}

} // namespace

RuntimeAdmissionServiceError RuntimeAdmissionServiceError::rejection(RuntimeAdmissionSessionRejection reason)
{
    return server(runtimeAdmissionSessionRejectionStatus(reason), runtimeAdmissionSessionRejectionCode(reason));
}

const QSet<QString>& RuntimeAdmissionServiceError::serverDiagnosticCodes()
{
    static const QSet<QString> codes {
        QStringLiteral("method_not_allowed"),
        QStringLiteral("invalid_runtime_admission_request"),
        QStringLiteral("unsupported_runtime_admission_mode"),
        QStringLiteral("unauthorized"),
        QStringLiteral("internal_test_access_denied"),
        QStringLiteral("installation_id_required"),
        QStringLiteral("runtime_admission_full_revalidation_required"),
        QStringLiteral("runtime_admission_overloaded"),
        QStringLiteral("runtime_admission_unavailable"),
        QStringLiteral("auth_unavailable"),
        QStringLiteral("runtime_credential_invalid"),
        QStringLiteral("runtime_credential_expired"),
        QStringLiteral("runtime_session_revoked"),
        QStringLiteral("runtime_credential_binding_mismatch"),
        QStringLiteral("runtime_access_stale"),
        QStringLiteral("runtime_permit_superseded"),
        QStringLiteral("request_outcome_unknown"),
        QStringLiteral("runtime_permit_replay"),
        QStringLiteral("runtime_recording_already_consumed"),
        QStringLiteral("client_version_unsupported"),
        QStringLiteral("migration_authority_not_active"),
        QStringLiteral("internal_error"),
        QStringLiteral("request_rejected"),
        QStringLiteral("request_cancelled"),
        QStringLiteral("native_runtime_unavailable"),
        QStringLiteral("request_deadline_exceeded"),
        QStringLiteral("container_outcome_unknown"),
        QStringLiteral("runtime_admission_failed"),
    };
    return codes;
}

QString RuntimeAdmissionServiceError::normalizedServerCode(const QString& code)
{
    return serverDiagnosticCodes().contains(code) ? code : kUnknownServerCode;
}

QString RuntimeAdmissionServiceError::diagnosticCode() const
{
    switch (m_kind) {
    case AdmissionErrorKind::server:
        return normalizedServerCode(m_code);
    case AdmissionErrorKind::updateRequired:
        return QStringLiteral("client_version_unsupported");
    case AdmissionErrorKind::invalidEndpoint:
        return QStringLiteral("runtime_admission_invalid_endpoint");
    case AdmissionErrorKind::missingAuthentication:
        return QStringLiteral("runtime_admission_missing_authentication");
    case AdmissionErrorKind::invalidResponse:
        return QStringLiteral("runtime_admission_invalid_response");
    case AdmissionErrorKind::invalidResponseBinding:
        return QStringLiteral("runtime_admission_invalid_response_binding");
    case AdmissionErrorKind::cancelled:
        return QStringLiteral("runtime_admission_cancelled");
    case AdmissionErrorKind::transport:
        return isTimedOut() ? QStringLiteral("runtime_admission_timed_out")
                            : QStringLiteral("runtime_admission_transport_failed");
    case AdmissionErrorKind::superseded:
        return QStringLiteral("runtime_admission_bearer_changed");
    case AdmissionErrorKind::idToken:
        return QStringLiteral("runtime_admission_id_token_failed");
    }
    return kUnknownServerCode;
}

QString RuntimeAdmissionServiceError::diagnosticDetail() const
{
    return QStringLiteral("admission_error_type: ") + admissionTypeWord(m_kind) + QStringLiteral("\nadmission_error_code: ")
        + diagnosticCode();
}

QString RuntimeAdmissionServiceError::message(InterfaceLanguage language) const
{
    static const QSet<QString> authorizationCodes {
        QStringLiteral("runtime_credential_invalid"),
        QStringLiteral("runtime_credential_expired"),
        QStringLiteral("runtime_session_revoked"),
    };
    static const QSet<QString> unavailabilityCodes {
        QStringLiteral("migration_authority_not_active"),
        QStringLiteral("runtime_admission_unavailable"),
        QStringLiteral("runtime_admission_overloaded"),
        QStringLiteral("auth_unavailable"),
        QStringLiteral("internal_error"),
        QStringLiteral("native_runtime_unavailable"),
        QStringLiteral("request_deadline_exceeded"),
        QStringLiteral("container_outcome_unknown"),
    };
    AdmissionMessage choice = AdmissionMessage::preparation;
    const QString code = diagnosticCode();
    if (m_kind == AdmissionErrorKind::updateRequired)
        choice = AdmissionMessage::update;
    else if (m_kind == AdmissionErrorKind::server && m_statusCode == 401 && m_code == QStringLiteral("unauthorized"))
        choice = AdmissionMessage::signIn;
    else if (m_kind == AdmissionErrorKind::server && m_statusCode == 401 && authorizationCodes.contains(m_code))
        choice = AdmissionMessage::authorization;
    else if (code == QStringLiteral("request_outcome_unknown"))
        choice = AdmissionMessage::outcome;
    else if (unavailabilityCodes.contains(code))
        choice = AdmissionMessage::unavailability;

    const int index = int(language);
    const AdmissionMessageTexts& texts = admissionMessageTexts(choice);
    return QString::fromUtf8(texts[index >= 0 && index < int(texts.size()) ? index : 0]);
}

QString RuntimeAdmissionServiceError::localizedDescription() const
{
    return message(backend_language::english);
}

std::optional<RuntimeAdmissionServiceError> RuntimeAdmissionServiceError::updateRequirement(
    int statusCode, const QByteArray& body)
{
    if (statusCode != 426)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    std::optional<VenkalUpdateInfo> info = VenkalUpdateInfo::parse(document.object(), std::nullopt);
    if (!info)
        return std::nullopt;
    return updateRequired(std::move(*info));
}

bool RuntimeAdmissionServiceError::operator==(const RuntimeAdmissionServiceError& other) const
{
    if (m_kind != other.m_kind)
        return false;
    switch (m_kind) {
    case AdmissionErrorKind::server:
        return m_statusCode == other.m_statusCode && m_code == other.m_code;
    case AdmissionErrorKind::updateRequired:
        return m_updateInfo == other.m_updateInfo;
    case AdmissionErrorKind::transport:
        return m_transport && other.m_transport && m_transport->kind == other.m_transport->kind;
    case AdmissionErrorKind::idToken:
        return m_idTokenError && other.m_idTokenError && m_idTokenError->kind() == other.m_idTokenError->kind()
            && m_idTokenError->code() == other.m_idTokenError->code();
    default:
        return true;
    }
}

} // namespace venkal
