#include "app/errors/expression_polish_audio_service_error.h"

#include "account/backend/exchange/backend_request_address.h"
#include "account/backend/speech/expression_polish_audio_payload.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace venkal {

ExpressionPolishAudioServiceError ExpressionPolishAudioServiceError::serverError(
    int statusCode, QString message, std::optional<QString> detail)
{
    ExpressionPolishAudioServiceError error(Case::serverError);
    error.m_statusCode = statusCode;
    error.m_message = std::move(message);
    error.m_detail = std::move(detail);
    return error;
}

QString ExpressionPolishAudioServiceError::message(InterfaceLanguage language) const
{
    const auto pair = [language](const char* chinese, const char* english) {
        return interface_language::localized(language, QString::fromUtf8(chinese), QString::fromUtf8(english));
    };
    switch (m_case) {
    case Case::serverError:
        return m_message;
    case Case::missingURL:
        return pair("语音输入音频接口地址未配置。", "The AI Dictation audio endpoint is missing.");
    case Case::invalidURL:
        return pair("语音输入音频接口地址无效。", "The AI Dictation audio endpoint is invalid.");
    case Case::missingAuthToken:
        return pair("语音输入音频接口缺少 Firebase 登录令牌。",
            "The AI Dictation audio request is missing a Firebase auth token.");
    case Case::invalidResponse:
        return pair("语音输入音频接口返回了无效响应。", "The AI Dictation audio endpoint returned an invalid response.");
    case Case::emptyTranscript:
        return pair("语音输入音频接口没有返回转写结果。", "The AI Dictation audio endpoint did not return a transcript.");
    case Case::emptyResult:
        break;
    }
    return pair("语音输入音频接口没有返回结果文本。", "The AI Dictation audio endpoint did not return any polished text.");
}

std::optional<FirebaseExpressionPolishCloudSTT> ExpressionPolishAudioServiceError::cloudSTTDiagnostics() const
{
    if (m_case != Case::serverError)
        return std::nullopt;
    const auto detail = firebaseTrimmedNonEmpty(m_detail);
    if (!detail)
        return std::nullopt;
    const auto payload = ExpressionPolishAudioPayload::decode(detail->toUtf8());
    if (!payload || !payload->cloudSTT)
        return std::nullopt;
    return FirebaseExpressionPolishCloudSTT::trimmed(*payload->cloudSTT);
}

std::optional<QString> ExpressionPolishAudioServiceError::parseServerErrorCode(const std::optional<QString>& detail)
{
    const auto trimmed = firebaseTrimmedNonEmpty(detail);
    if (!trimmed)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(trimmed->toUtf8());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    if (const QJsonValue code = object.value(QStringLiteral("error_code")); code.isString()) {
        if (const auto text = firebaseTrimmedNonEmpty(code.toString()))
            return text;
    }
    if (const QJsonValue error = object.value(QStringLiteral("error")); error.isString())
        return firebaseTrimmedNonEmpty(error.toString());
    return std::nullopt;
}

} // namespace venkal
