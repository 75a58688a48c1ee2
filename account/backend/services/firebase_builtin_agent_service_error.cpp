#include "account/backend/services/firebase_builtin_agent_service_error.h"

#include "account/backend/exchange/backend_request_address.h"
#include "account/backend/services/firebase_authenticated_service_error.h"
#include "account/backend/text/server_display_text.h"

#include <mutex>

namespace venkal {
namespace {

using AgentKind = FirebaseBuiltinAgentServiceKind;
using AgentError = FirebaseBuiltinAgentServiceError;

std::mutex& neighboursLock()
{
    static std::mutex lock;
    return lock;
}

AgentError::Neighbours& installedNeighbours()
{
    static AgentError::Neighbours neighbours;
    return neighbours;
}

// The runtime-admission texts for the codes this error maps, until the admission client
// installs its own function (which also knows the six other languages).
QString defaultRuntimeAdmissionMessage(int statusCode, const QString& code, InterfaceLanguage language)
{
    if (statusCode == 503)
        return BackendCopy::text(language, QStringLiteral("Venkal 服务暂时不可用。请稍后重试。"),
            QStringLiteral("Venkal is temporarily unavailable. Please try again later."));
    if (code == QLatin1String("unauthorized"))
        return BackendCopy::text(language, QStringLiteral("无法验证登录状态。请重新登录后重试。"),
            QStringLiteral("Your sign-in could not be verified. Sign in again and retry."));
    return BackendCopy::text(language, QStringLiteral("此请求的授权已失效。请发起新请求。"),
        QStringLiteral("This request’s authorization is no longer valid. Start a new request."));
}

QString runtimeAdmissionMessage(int statusCode, const QString& code, InterfaceLanguage language)
{
    const auto installed = AgentError::neighbours().runtimeAdmissionMessage;
    return installed ? installed(statusCode, code, language)
                     : defaultRuntimeAdmissionMessage(statusCode, code, language);
}

std::optional<QString> trimmedAgentErrorString(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? firebaseTrimmedNonEmpty(value.toString()) : std::nullopt;
}

QString smartActionsQualityText(InterfaceLanguage language)
{
    switch (language) {
    case backend_language::english:
        return QStringLiteral("This result did not pass the quality check, so it was not shown. Please try again.");
    case backend_language::spanish:
        return QStringLiteral(
            "Este resultado no superó el control de calidad, así que no se mostró. Inténtalo de nuevo.");
    case backend_language::german:
        return QStringLiteral("Dieses Ergebnis hat die Qualitätsprüfung nicht bestanden und wurde daher nicht "
                              "angezeigt. Bitte versuche es erneut.");
    case backend_language::french:
        return QStringLiteral(
            "Ce résultat n’a pas passé le contrôle qualité ; il n’a donc pas été affiché. Réessayez.");
    case backend_language::portuguese:
        return QStringLiteral(
            "Este resultado não passou na verificação de qualidade, por isso não foi exibido. Tente novamente.");
    case backend_language::chinese:
        return QStringLiteral("这次结果没有通过质量校验，所以没有显示。请再试一次。");
    case backend_language::japanese:
        return QStringLiteral(
            "今回の結果は品質チェックを通過しなかったため、表示されませんでした。もう一度お試しください。");
    case backend_language::korean:
        return QStringLiteral("이번 결과가 품질 검사를 통과하지 못해 표시되지 않았습니다. 다시 시도해 주세요.");
    }
    return {};
}

} // namespace

std::optional<QString> firebaseEnumSafeErrorCode(const std::optional<QString>& text)
{
    const auto trimmed = firebaseTrimmedNonEmpty(text);
    if (!trimmed)
        return std::nullopt;
    const QString code = trimmed->toLower();
    if (code.size() > 64)
        return std::nullopt;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const char16_t c = code[i].unicode();
        const bool letter = c >= u'a' && c <= u'z';
        const bool digit = c >= u'0' && c <= u'9';
        if (i == 0 ? !letter : !(letter || digit || c == u'_'))
            return std::nullopt;
    }
    return code;
}

void AgentError::installNeighbours(Neighbours neighbours)
{
    std::lock_guard guard(neighboursLock());
    installedNeighbours() = std::move(neighbours);
}

AgentError::Neighbours AgentError::neighbours()
{
    std::lock_guard guard(neighboursLock());
    return installedNeighbours();
}

AgentError AgentError::missingURL(AgentKind kind)
{
    return AgentError(Case::missingURL, kind);
}
AgentError AgentError::invalidURL(AgentKind kind)
{
    return AgentError(Case::invalidURL, kind);
}
AgentError AgentError::missingAuthToken(AgentKind kind)
{
    return AgentError(Case::missingAuthToken, kind);
}
AgentError AgentError::invalidResponse(AgentKind kind)
{
    return AgentError(Case::invalidResponse, kind);
}

AgentError AgentError::emptyField(AgentKind kind, QString field)
{
    AgentError error(Case::emptyField, kind);
    error.m_field = std::move(field);
    return error;
}

AgentError AgentError::serverError(AgentKind kind, int statusCode, QString message, std::optional<QString> detail,
    std::optional<VenkalBackendRuntimeDiagnostics> runtimeDiagnostics, std::optional<qint64> retryAfterSeconds)
{
    AgentError error(Case::serverError, kind);
    error.m_server = ServerFailure { statusCode, std::move(message), std::move(detail), std::move(runtimeDiagnostics),
        retryAfterSeconds };
    return error;
}

std::optional<QJsonObject> AgentError::parseServerErrorPayload(const std::optional<QString>& detail)
{
    return firebaseServerErrorObject(detail);
}

std::optional<QString> AgentError::parseServerErrorCode(
    const std::optional<QString>& detail, const std::optional<QString>& fallbackMessage)
{
    if (const auto object = parseServerErrorPayload(detail)) {
        if (auto code = trimmedAgentErrorString(*object, QStringLiteral("error_code")))
            return code;
        if (auto code = trimmedAgentErrorString(*object, QStringLiteral("error")))
            return code;
    }
    return firebaseTrimmedNonEmpty(fallbackMessage);
}

std::optional<FirebaseCloudSTTPayload> AgentError::parseCloudSTTDiagnostics(const std::optional<QString>& detail)
{
    const auto object = parseServerErrorPayload(detail);
    if (!object)
        return std::nullopt;
    const QJsonValue cloud = object->value(QStringLiteral("cloud_stt"));
    if (!cloud.isObject())
        return std::nullopt;
    return FirebaseCloudSTTPayload::parseLenient(cloud.toObject());
}

std::optional<QString> AgentError::genericServerErrorMessage(
    const std::optional<QString>& errorCode, InterfaceLanguage language)
{
    if (!errorCode)
        return std::nullopt;
    struct Entry {
        const char* code;
        QString english;
        QString chinese;
    };
    static const Entry entries[] = {
        { "expression_polish_failed", QStringLiteral("AI Dictation could not finish this request. Please try again."),
            QStringLiteral("语音输入未能完成，请重试。") },
        { "smart_reply_failed", QStringLiteral("Smart Reply could not finish this request. Please try again."),
            QStringLiteral("智能回复暂时不可用，请稍后再试。") },
        { "smart_translate_failed", QStringLiteral("Smart Actions could not finish this request. Please try again."),
            QStringLiteral("智能操作暂时不可用，请稍后再试。") },
        { "cross_language_failed", QStringLiteral("Voice Translation could not finish this request. Please try again."),
            QStringLiteral("语音翻译未能完成，请重试。") },
        { "translation_quality_unresolved",
            QStringLiteral(
                "This translation did not pass the quality check, so it was not inserted. Please try again."),
            QStringLiteral("这次翻译未通过质量校验，因此没有自动插入。请再试一次。") },
        { "agent_output_quality_unresolved",
            QStringLiteral(
                "This result did not pass the delivery quality check, so it was not inserted. Please try again."),
            QStringLiteral("这次结果未通过交付质量校验，因此没有自动写入。请再试一次。") },
    };
    for (const Entry& entry : entries) {
        if (*errorCode == QLatin1String(entry.code))
            return BackendCopy::text(language, entry.chinese, entry.english);
    }
    return std::nullopt;
}

std::optional<QString> AgentError::smartActionsRecoveryMessage(int statusCode, const std::optional<QString>& errorCode,
    const std::optional<QString>& detail, InterfaceLanguage language)
{
    if (errorCode) {
        QString labelKey;
        if (*errorCode == QLatin1String("official_action_retired")
            || *errorCode == QLatin1String("unknown_official_action"))
            labelKey = QStringLiteral("action_unavailable");
        else if (*errorCode == QLatin1String("invalid_official_parameters"))
            labelKey = QStringLiteral("action_settings_outdated");
        else if (*errorCode == QLatin1String("invalid_local_authorization"))
            labelKey = QStringLiteral("action_local_authorization_failed");
        if (!labelKey.isEmpty()) {
            const auto label = neighbours().officialParameterKeyLabel;
            return label ? label(labelKey, language) : std::nullopt;
        }
    }

    // The second code comes from the body only, never from the client's message.
    std::optional<QString> bodyCode;
    if (const auto object = parseServerErrorPayload(detail)) {
        bodyCode = trimmedAgentErrorString(*object, QStringLiteral("error_code"));
        if (!bodyCode)
            bodyCode = trimmedAgentErrorString(*object, QStringLiteral("error"));
    }

    if (statusCode == 401) {
        if (bodyCode
            && (*bodyCode == QLatin1String("runtime_credential_invalid")
                || *bodyCode == QLatin1String("runtime_credential_expired")
                || *bodyCode == QLatin1String("runtime_session_revoked")))
            return runtimeAdmissionMessage(401, *bodyCode, language);
        if (!bodyCode || *bodyCode == QLatin1String("unauthorized"))
            return runtimeAdmissionMessage(401, QStringLiteral("unauthorized"), language);
        return std::nullopt;
    }
    if (statusCode == 503) {
        if (bodyCode
            && (*bodyCode == QLatin1String("native_runtime_unavailable")
                || *bodyCode == QLatin1String("auth_unavailable")))
            return runtimeAdmissionMessage(503, *bodyCode, language);
        return std::nullopt;
    }
    return std::nullopt;
}

QString AgentError::serverMessage(InterfaceLanguage language) const
{
    const ServerFailure& server = *m_server;
    const auto object = parseServerErrorPayload(server.detail);

    if (m_kind == AgentKind::crossLanguage && object && object->contains(QStringLiteral("failure_diagnostics"))) {
        const auto failureMessage = neighbours().voiceTranslationFailureMessage;
        if (failureMessage) {
            if (auto text = failureMessage(*object, language); text && !text->isEmpty())
                return *text;
        }
        return *genericServerErrorMessage(QStringLiteral("cross_language_failed"), language);
    }

    const auto code = parseServerErrorCode(server.detail, server.message);
    if (m_kind == AgentKind::smartActions) {
        if (code == QLatin1String("agent_output_quality_unresolved"))
            return smartActionsQualityText(language);
        if (auto text = smartActionsRecoveryMessage(server.statusCode, code, server.detail, language))
            return *text;
    }
    if (auto text = genericServerErrorMessage(code, language))
        return *text;
    if (auto text = firebaseLocalizedServerMessage(server.detail, language))
        return *text;
    return server.message;
}

QString AgentError::message(InterfaceLanguage language) const
{
    const QString name = localizedName(m_kind, language);
    switch (m_case) {
    case Case::missingURL:
        return BackendCopy::templated(
            language, QStringLiteral("{0}接口地址未配置。"), QStringLiteral("The {0} endpoint is missing."), { name });
    case Case::invalidURL:
        return BackendCopy::templated(
            language, QStringLiteral("{0}接口地址无效。"), QStringLiteral("The {0} endpoint is invalid."), { name });
    case Case::missingAuthToken:
        return BackendCopy::templated(language, QStringLiteral("{0}请求缺少 Firebase 登录令牌。"),
            QStringLiteral("The {0} request is missing a Firebase auth token."), { name });
    case Case::invalidResponse:
        return BackendCopy::templated(language, QStringLiteral("{0}接口返回了无效响应。"),
            QStringLiteral("The {0} endpoint returned an invalid response."), { name });
    case Case::emptyField:
        return BackendCopy::templated(language, QStringLiteral("{0}接口没有返回 {1}。"),
            QStringLiteral("The {0} endpoint did not return {1}."), { name, ServerDisplayText::message(m_field) });
    case Case::serverError:
        // Whatever the server or the client put here is shown in the HUD: keep it one safe line.
        return ServerDisplayText::message(serverMessage(language));
    }
    return {};
}

QString AgentError::analyticsCode() const
{
    switch (m_case) {
    case Case::missingURL:
        return QStringLiteral("missing_url");
    case Case::invalidURL:
        return QStringLiteral("invalid_url");
    case Case::missingAuthToken:
        return QStringLiteral("missing_auth_token");
    case Case::invalidResponse:
        return QStringLiteral("invalid_response");
    case Case::emptyField:
        return QStringLiteral("empty_field");
    case Case::serverError:
        if (auto code = firebaseEnumSafeErrorCode(parseServerErrorCode(m_server->detail, m_server->message)))
            return *code;
        if (isServiceUnavailable())
            return QStringLiteral("service_unavailable");
        return QStringLiteral("http_") + QString::number(m_server->statusCode);
    }
    return {};
}

std::optional<QString> AgentError::serverDetail() const
{
    if (m_case != Case::serverError)
        return std::nullopt;
    if (m_kind == AgentKind::crossLanguage) {
        if (const auto object = parseServerErrorPayload(m_server->detail)) {
            const auto sanitize = neighbours().voiceTranslationSanitizedDetail;
            if (sanitize) {
                if (auto detail = sanitize(*object))
                    return ServerDisplayText::detail(*detail);
            }
        }
    }
    const auto trimmed = firebaseTrimmedNonEmpty(m_server->detail);
    if (!trimmed)
        return std::nullopt;
    return ServerDisplayText::detail(*trimmed);
}

} // namespace venkal
