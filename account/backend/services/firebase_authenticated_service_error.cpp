#include "account/backend/services/firebase_authenticated_service_error.h"

#include "account/backend/exchange/backend_request_address.h"
#include "account/backend/text/server_display_text.h"

#include <QJsonDocument>
#include <QStringDecoder>

namespace venkal {
namespace {

using AuthenticatedKind = FirebaseAuthenticatedServiceKind;
using AuthenticatedError = FirebaseAuthenticatedServiceError;

std::optional<QString> trimmedString(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? firebaseTrimmedNonEmpty(value.toString()) : std::nullopt;
}

std::optional<QString> strictUtf8(const QByteArray& data)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(data);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

std::optional<QJsonObject> firebaseServerErrorObject(const std::optional<QString>& detail)
{
    const auto trimmed = firebaseTrimmedNonEmpty(detail);
    if (!trimmed || trimmed->size() > ServerDisplayText::maximumParsedErrorBodyLength)
        return std::nullopt;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(trimmed->toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

AuthenticatedError AuthenticatedError::missingURL(AuthenticatedKind kind)
{
    return AuthenticatedError(Case::missingURL, kind);
}
AuthenticatedError AuthenticatedError::invalidURL(AuthenticatedKind kind)
{
    return AuthenticatedError(Case::invalidURL, kind);
}
AuthenticatedError AuthenticatedError::missingAuthToken(AuthenticatedKind kind)
{
    return AuthenticatedError(Case::missingAuthToken, kind);
}
AuthenticatedError AuthenticatedError::invalidResponse(AuthenticatedKind kind)
{
    return AuthenticatedError(Case::invalidResponse, kind);
}

AuthenticatedError AuthenticatedError::emptyField(AuthenticatedKind kind, QString field)
{
    AuthenticatedError error(Case::emptyField, kind);
    error.m_value = std::move(field);
    return error;
}

AuthenticatedError AuthenticatedError::invalidRemoteID(AuthenticatedKind kind, QString value)
{
    AuthenticatedError error(Case::invalidRemoteID, kind);
    error.m_value = std::move(value);
    return error;
}

AuthenticatedError AuthenticatedError::serverError(AuthenticatedKind kind, int statusCode, QString message, std::optional<QString> detail)
{
    AuthenticatedError error(Case::serverError, kind);
    error.m_server = ServerFailure { statusCode, std::move(message), std::move(detail) };
    return error;
}

std::optional<QString> AuthenticatedError::parseServerErrorCode(
    const std::optional<QString>& detail, const std::optional<QString>& fallbackMessage)
{
    if (const auto object = firebaseServerErrorObject(detail)) {
        if (auto code = trimmedString(*object, QStringLiteral("error_code")))
            return code;
        return trimmedString(*object, QStringLiteral("error"));
    }
    return firebaseTrimmedNonEmpty(fallbackMessage);
}

std::optional<QString> AuthenticatedError::genericServerErrorMessage(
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
        { "create_agent_failed", QStringLiteral("We could not create this assistant. Please try again."),
            QStringLiteral("无法创建这个助手，请稍后再试。") },
        { "official_catalog_failed", QStringLiteral("We could not load the assistant catalog. Please try again."),
            QStringLiteral("无法加载助手市场，请稍后再试。") },
        { "list_agents_failed", QStringLiteral("We could not load your assistants. Please try again."),
            QStringLiteral("无法加载你的助手，请稍后再试。") },
        { "update_agent_failed", QStringLiteral("We could not update this assistant. Please try again."),
            QStringLiteral("无法更新这个助手，请稍后再试。") },
        { "delete_agent_failed", QStringLiteral("We could not delete this assistant. Please try again."),
            QStringLiteral("无法删除这个助手，请稍后再试。") },
        { "pro_assistant_query_failed",
            QStringLiteral("The assistant could not finish this request. Please try again."),
            QStringLiteral("助手暂时无法完成这次请求，请稍后再试。") },
        { "voice_workflow_plan_failed", QStringLiteral("Vozudi Ridi could not plan this request. Please try again."),
            QStringLiteral("Vozudi Ridi 暂时无法规划这次请求，请稍后再试。") },
        { "audio_too_large", QStringLiteral("This recording is too long to process. Try a shorter recording."),
            QStringLiteral("这段录音太长，无法处理。请换一段更短的录音再试。") },
        { "invalid_tool_catalog",
            QStringLiteral("Vozudi Ridi received an invalid tool list. Please refresh and try again."),
            QStringLiteral("Vozudi Ridi 收到的工具列表无效，请刷新后重试。") },
    };
    for (const Entry& entry : entries) {
        if (*errorCode == QLatin1String(entry.code))
            return BackendCopy::text(language, entry.chinese, entry.english);
    }
    return std::nullopt;
}

QString AuthenticatedError::message(InterfaceLanguage language) const
{
    const QString e = englishName(m_kind);
    const QString z = chineseName(m_kind);
    // Texts received from the server are made safe before they are shown.
    const QString shownValue = ServerDisplayText::message(m_value);
    switch (m_case) {
    case Case::missingURL:
        return BackendCopy::text(language, z + QStringLiteral("接口地址未配置。"),
            QStringLiteral("The ") + e + QStringLiteral(" endpoint is missing."));
    case Case::invalidURL:
        return BackendCopy::text(language, z + QStringLiteral("接口地址无效。"),
            QStringLiteral("The ") + e + QStringLiteral(" endpoint is invalid."));
    case Case::missingAuthToken:
        return BackendCopy::text(language, z + QStringLiteral("接口缺少 Firebase 登录令牌。"),
            QStringLiteral("The ") + e + QStringLiteral(" request is missing a Firebase auth token."));
    case Case::invalidResponse:
        return BackendCopy::text(language, z + QStringLiteral("接口返回了无效响应。"),
            QStringLiteral("The ") + e + QStringLiteral(" endpoint returned an invalid response."));
    case Case::emptyField:
        return BackendCopy::text(language, z + QStringLiteral("接口没有返回 ") + shownValue + QStringLiteral("。"),
            QStringLiteral("The ") + e + QStringLiteral(" endpoint did not return ") + shownValue
                + QStringLiteral("."));
    case Case::invalidRemoteID:
        return BackendCopy::text(language, z + QStringLiteral("返回了无法识别的 ID：") + shownValue,
            QStringLiteral("The ") + e + QStringLiteral(" endpoint returned an unsupported id: ") + shownValue);
    case Case::serverError: {
        const ServerFailure& server = *m_server;
        const auto code = parseServerErrorCode(server.detail, server.message);
        if (auto text = genericServerErrorMessage(code, language))
            return *text;
        if (auto text = firebaseLocalizedServerMessage(server.detail, language))
            return ServerDisplayText::message(*text);
        return ServerDisplayText::message(server.message);
    }
    }
    return {};
}

std::optional<QString> AuthenticatedError::serverDetail() const
{
    if (m_case != Case::serverError)
        return std::nullopt;
    const auto trimmed = firebaseTrimmedNonEmpty(m_server->detail);
    if (!trimmed)
        return std::nullopt;
    return ServerDisplayText::detail(*trimmed);
}

FirebaseAuthenticatedServiceError firebaseAuthenticatedServerError(AuthenticatedKind kind, int statusCode, const QByteArray& data)
{
    const std::optional<QString> raw = strictUtf8(data);
    std::optional<QJsonObject> object;
    if (data.size() <= ServerDisplayText::maximumParsedErrorBodyLength) {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
        if (parseError.error == QJsonParseError::NoError && document.isObject())
            object = document.object();
    }

    std::optional<QString> message;
    if (object) {
        for (const char* key : { "error_code", "error", "message" }) {
            message = trimmedString(*object, QString::fromLatin1(key));
            if (message)
                break;
        }
    }
    if (!message)
        message = firebaseTrimmedNonEmpty(raw);
    if (!message)
        message = englishName(kind) + QStringLiteral(" request failed (HTTP ") + QString::number(statusCode)
            + QStringLiteral(").");
    return AuthenticatedError::serverError(kind, statusCode, *message, raw);
}

std::optional<QString> firebaseLocalizedServerMessage(const std::optional<QString>& body, InterfaceLanguage language)
{
    const auto object = firebaseServerErrorObject(body);
    if (!object)
        return std::nullopt;
    const QJsonValue messages = object->value(QStringLiteral("messages"));
    if (messages.isObject()) {
        const QJsonObject byLanguage = messages.toObject();
        if (auto text = trimmedString(byLanguage, interfaceLanguageCode(language)))
            return text;
        return trimmedString(byLanguage, QStringLiteral("en"));
    }
    return trimmedString(*object, QStringLiteral("message"));
}

} // namespace venkal
