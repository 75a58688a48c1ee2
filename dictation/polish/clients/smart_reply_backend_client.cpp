#include "dictation/polish/clients/smart_reply_backend_client.h"

#include "account/backend/exchange/backend_request_address.h"
#include "account/backend/exchange/json_field_reader.h"
#include "app/storage/raw_value_enum.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace venkal {
namespace {

QString smartReplyStyleWord(SmartReplyStyle style)
{
    switch (style) {
    case SmartReplyStyle::highEQ:
        return QStringLiteral("concise");
    case SmartReplyStyle::humorous:
        return QStringLiteral("casual");
    case SmartReplyStyle::business:
        return QStringLiteral("business");
    }
    return QStringLiteral("concise");
}

struct SmartReplyPayload {
    std::optional<QStringList> replies;
    BackendFunctionClient::AnswerFields answer;
};

// Strict: a key of the wrong type makes the whole body unreadable.
std::optional<SmartReplyPayload> smartReplyPayload(const QByteArray& body)
{
    const auto parsed = BackendFunctionClient::answerObject(body);
    if (!parsed)
        return std::nullopt;
    const QJsonObject& object = *parsed;
    JsonFieldReader reader(object);
    SmartReplyPayload payload;
    const QJsonValue replies = object.value(QStringLiteral("replies"));
    if (!replies.isUndefined() && !replies.isNull()) {
        if (!replies.isArray())
            return std::nullopt;
        QStringList list;
        for (const QJsonValue& item : replies.toArray()) {
            if (!item.isString())
                return std::nullopt;
            list << item.toString();
        }
        payload.replies = list;
    }
    payload.answer = BackendFunctionClient::answerFields(reader);
    if (!reader.ok())
        return std::nullopt;
    return payload;
}

} // namespace

SmartReplyBackendClient::SmartReplyBackendClient(
    QNetworkAccessManager* session, AgentRuntimeAdmission* admission, BackendFunctionClientOptions options)
    : m_client(session, admission, QStringLiteral("smart_reply"), std::move(options))
{
}

std::optional<QString> SmartReplyBackendClient::wrappedCustomPrompt(
    const FirebaseAgentPromptConfiguration& configuration, int candidateCount)
{
    if (!configuration.isCustom())
        return std::nullopt;
    const auto text = firebaseTrimmedNonEmpty(configuration.promptValue());
    if (!text)
        return std::nullopt;
    const int count = std::max(1, candidateCount);
    QStringList placeholders;
    for (int i = 1; i <= count; ++i)
        placeholders << QStringLiteral("\"回复%1\"").arg(i);
    const QStringList lines {
        QStringLiteral("输出格式要求（必须严格遵守）："),
        QStringLiteral("- 只输出合法 JSON，不要输出任何额外说明。"),
        QStringLiteral("- 输出格式必须严格为：{\"replies\":[%1]}").arg(placeholders.join(QLatin1Char(','))),
        QStringLiteral("- replies 数组必须恰好包含 %1 条字符串。").arg(count),
        QStringLiteral("- replies 数组中的每一项都必须是可直接发送的最终回复正文，不要包含解释、标题、编号、引号说明或 Markdown。"),
    };
    return *text + QStringLiteral("\n\n") + lines.join(QLatin1Char('\n'));
}

QJsonObject SmartReplyBackendClient::requestBody(const Request& request)
{
    QJsonObject body;
    body.insert(QStringLiteral("question"), request.question);
    body.insert(QStringLiteral("style"), smartReplyStyleWord(request.style));
    body.insert(QStringLiteral("candidate_count"), request.candidateCount);
    if (const auto role = firebaseTrimmedNonEmpty(request.counterpartRole))
        body.insert(QStringLiteral("counterpart_role"), *role);
    body.insert(QStringLiteral("prompt_type"),
        request.promptConfiguration.isCustom() ? QStringLiteral("custom") : QStringLiteral("buildin"));
    if (const auto prompt = wrappedCustomPrompt(request.promptConfiguration, request.candidateCount))
        body.insert(QStringLiteral("prompt"), *prompt);
    body.insert(QStringLiteral("target_language"),
        request.targetLanguage ? rawValue(*request.targetLanguage) : QStringLiteral("auto"));
    return body;
}

QCoro::Task<Result<FirebaseSmartReplyResult, VoiceRouteError>> SmartReplyBackendClient::generateReply(Request request)
{
    const BackendFunctionClient client = m_client;
    const auto generation = client.expectedGeneration();
    const auto url = firebaseResolvedURL(client.endpointText(), kind);
    if (!url)
        co_return Unexpected { VoiceRouteError::backend(url.error()) };
    QByteArray body = QJsonDocument(requestBody(request)).toJson(QJsonDocument::Compact);
    const QString token = request.idToken.trimmed();
    if (token.isEmpty())
        co_return Unexpected { VoiceRouteError::backend(FirebaseBuiltinAgentServiceError::missingAuthToken(kind)) };

    auto sending = client.send(
        client.jsonExchange(*url, token, std::move(body), std::chrono::seconds(60), generation, request.cancellation));
    auto answer = co_await std::move(sending);
    if (!answer)
        co_return Unexpected { answer.error() };

    const auto payload = smartReplyPayload(answer->body);
    if (!answer->isSuccess()) {
        const BackendFunctionClient::AnswerFields fields = payload ? payload->answer : BackendFunctionClient::AnswerFields {};
        co_return Unexpected { VoiceRouteError::backend(
            client.serverError(kind, *answer, { fields.error, fields.message }, QStringLiteral("Smart Reply"))) };
    }
    FirebaseSmartReplyResult result;
    if (payload && payload->replies) {
        for (const QString& reply : *payload->replies) {
            const QString trimmed = reply.trimmed();
            if (!trimmed.isEmpty())
                result.replies << trimmed;
        }
    }
    if (result.replies.isEmpty())
        co_return Unexpected { VoiceRouteError::backend(
            FirebaseBuiltinAgentServiceError::emptyField(kind, QStringLiteral("replies"))) };
    result.timingMilliseconds = payload->answer.timing;
    result.model = payload->answer.model;
    co_return result;
}

} // namespace venkal
