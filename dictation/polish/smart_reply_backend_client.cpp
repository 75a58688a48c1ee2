#include "dictation/polish/smart_reply_backend_client.h"

#include "account/backend/backend_request_address.h"
#include "account/backend/json_field_reader.h"
#include "account/backend/venkal_backend_runtime_diagnostics.h"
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
    std::optional<QString> error;
    std::optional<QString> message;
    std::optional<FirebaseBackendTiming> timing;
    std::optional<FirebaseBackendModel> model;
};

// Strict: a key of the wrong type makes the whole body unreadable.
std::optional<SmartReplyPayload> smartReplyPayload(const QByteArray& body)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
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
    payload.error = reader.text(QStringLiteral("error"));
    payload.message = reader.text(QStringLiteral("message"));
    payload.timing = reader.decoded(QStringLiteral("timing_ms"), FirebaseBackendTiming::decode);
    payload.model = reader.decoded(QStringLiteral("model"), FirebaseBackendModel::decode);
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
    const QByteArray body = QJsonDocument(requestBody(request)).toJson(QJsonDocument::Compact);
    const QString token = request.idToken.trimmed();
    if (token.isEmpty())
        co_return Unexpected { VoiceRouteError::backend(FirebaseBuiltinAgentServiceError::missingAuthToken(kind)) };

    QNetworkRequest http(*url);
    client.applyCredentials(http, token);
    http.setRawHeader("Content-Type", "application/json");
    BackendFunctionClient::Exchange exchange { http, body, QString(), std::chrono::seconds(60), generation,
        request.cancellation };
    auto sending = client.send(std::move(exchange));
    auto answer = co_await std::move(sending);
    if (!answer)
        co_return Unexpected { answer.error() };

    const auto payload = smartReplyPayload(answer->body);
    if (!answer->isSuccess()) {
        const auto text = BackendFunctionClient::utf8Text(answer->body);
        std::optional<QString> message;
        if (payload)
            message = firebaseTrimmedNonEmpty(payload->error);
        if (!message && payload)
            message = firebaseTrimmedNonEmpty(payload->message);
        if (!message)
            message = firebaseTrimmedNonEmpty(text);
        co_return Unexpected { VoiceRouteError::backend(FirebaseBuiltinAgentServiceError::serverError(kind,
            answer->statusCode,
            message.value_or(QStringLiteral("Smart Reply request failed (HTTP %1).").arg(answer->statusCode)), text,
            VenkalBackendRuntimeDiagnostics::fromResponse(answer->url, answer->headers, client.backendHosts()))) };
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
    result.timingMilliseconds = payload->timing;
    result.model = payload->model;
    co_return result;
}

} // namespace venkal
