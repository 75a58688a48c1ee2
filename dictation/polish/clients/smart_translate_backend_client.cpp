#include "dictation/polish/clients/smart_translate_backend_client.h"

#include "account/backend/exchange/backend_request_address.h"
#include "account/backend/exchange/json_field_reader.h"
#include "account/backend/exchange/venkal_backend_runtime_diagnostics.h"

#include <QJsonDocument>

namespace venkal {
namespace {

struct SmartTranslatePayload {
    std::optional<QString> content;
    BackendFunctionClient::AnswerFields answer;
};

std::optional<SmartTranslatePayload> smartTranslatePayload(const QByteArray& body)
{
    const auto parsed = BackendFunctionClient::answerObject(body);
    if (!parsed)
        return std::nullopt;
    JsonFieldReader reader(*parsed);
    SmartTranslatePayload payload;
    payload.content = reader.text(QStringLiteral("content"));
    payload.answer = BackendFunctionClient::answerFields(reader);
    if (!reader.ok())
        return std::nullopt;
    return payload;
}

std::optional<QString> smartTranslateNonBlankText(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return firebaseTrimmedNonEmpty(value.toString());
}

} // namespace

SmartTranslateBackendClient::SmartTranslateBackendClient(QNetworkAccessManager* session,
    AgentRuntimeAdmission* admission, IDTokenRefresher idTokenRefresher, BackendFunctionClientOptions options)
    : m_client(session, admission, QStringLiteral("smart_translate"), std::move(options))
    , m_refresher(std::move(idTokenRefresher))
{
}

QJsonObject SmartTranslateBackendClient::requestBody(const RequestPayload& payload)
{
    QJsonObject body;
    body.insert(QStringLiteral("text"), payload.text);
    if (payload.action)
        body.insert(QStringLiteral("action"), *payload.action);
    body.insert(QStringLiteral("style"), payload.style);
    body.insert(QStringLiteral("target_language"), payload.targetLanguage);
    body.insert(QStringLiteral("prompt_type"), payload.promptType);
    if (payload.prompt)
        body.insert(QStringLiteral("prompt"), *payload.prompt);
    body.insert(QStringLiteral("flow_kind"), payload.flowKind);
    if (payload.instruction)
        body.insert(QStringLiteral("instruction"), *payload.instruction);
    if (payload.sourceText)
        body.insert(QStringLiteral("source_text"), *payload.sourceText);
    if (payload.actionOptions) {
        QJsonObject options;
        for (auto it = payload.actionOptions->cbegin(); it != payload.actionOptions->cend(); ++it)
            options.insert(it.key(), it.value());
        body.insert(QStringLiteral("action_options"), options);
    }
    return body;
}

bool SmartTranslateBackendClient::isFirebaseBearerRejection(int statusCode, const QByteArray& data)
{
    if (statusCode != 401)
        return false;
    const auto parsed = BackendFunctionClient::answerObject(data);
    if (!parsed)
        return true;
    const QJsonObject& object = *parsed;
    auto code = smartTranslateNonBlankText(object, QStringLiteral("error_code"));
    if (!code)
        code = smartTranslateNonBlankText(object, QStringLiteral("error"));
    return code == QStringLiteral("unauthorized");
}

bool SmartTranslateBackendClient::isFirebaseBearerRejection(const VoiceRouteError& error)
{
    return error.isBearerRejection();
}

FirebaseBuiltinAgentServiceError SmartTranslateBackendClient::serverError(
    const BackendHttpResponse& response, const QStringList& backendHosts)
{
    const auto payload = smartTranslatePayload(response.body);
    const BackendFunctionClient::AnswerFields fields = payload ? payload->answer : BackendFunctionClient::AnswerFields {};
    const auto text = BackendFunctionClient::utf8Text(response.body);
    return FirebaseBuiltinAgentServiceError::serverError(kind, response.statusCode,
        BackendFunctionClient::failureMessage({ fields.error, fields.message }, text)
            .value_or(QStringLiteral("Smart Actions request failed (HTTP %1).").arg(response.statusCode)),
        text, VenkalBackendRuntimeDiagnostics::fromResponse(response.url, response.headers, backendHosts));
}

QCoro::Task<Result<BackendHttpResponse, VoiceRouteError>> SmartTranslateBackendClient::sendWithSingleBearerRefresh(
    QString idToken, CancellationToken cancellation, Send send)
{
    const IDTokenRefresher refresher = m_refresher;
    auto first = send(idToken);
    Result<BackendHttpResponse, VoiceRouteError> outcome = co_await std::move(first);
    const bool rejected = outcome ? isFirebaseBearerRejection(outcome->statusCode, outcome->body)
                                  : isFirebaseBearerRejection(outcome.error());
    if (!rejected || !refresher)
        co_return outcome;
    if (cancellation.isCancelled())
        co_return Unexpected { VoiceRouteError::cancelled() };
    auto refreshing = refresher(idToken);
    const auto fresh = co_await std::move(refreshing);
    if (!fresh) {
        // Only a cancellation ends the call; any other refresh failure keeps the first answer.
        if (fresh.error().isCancellation())
            co_return Unexpected { VoiceRouteError::cancelled() };
        co_return outcome;
    }
    if (cancellation.isCancelled())
        co_return Unexpected { VoiceRouteError::cancelled() };
    if (*fresh == idToken)
        co_return outcome;
    auto second = send(*fresh);
    co_return co_await std::move(second);
}

QCoro::Task<Result<BackendHttpResponse, VoiceRouteError>> SmartTranslateBackendClient::performRawRequest(
    QJsonObject payload, QString idToken, CancellationToken cancellation)
{
    const BackendFunctionClient client = m_client;
    const auto generation = client.expectedGeneration();
    const auto url = firebaseResolvedURL(client.endpointText(), kind);
    if (!url)
        co_return Unexpected { VoiceRouteError::backend(url.error()) };
    if (cancellation.isCancelled())
        co_return Unexpected { VoiceRouteError::cancelled() };
    // Encoded once for both attempts.
    const QByteArray body = QJsonDocument(payload).toJson(QJsonDocument::Compact);
    const QUrl endpoint = *url;
    Send send = [client, generation, endpoint, body, cancellation](
                    QString token) -> QCoro::Task<Result<BackendHttpResponse, VoiceRouteError>> {
        const QString trimmed = token.trimmed();
        if (trimmed.isEmpty())
            co_return Unexpected { VoiceRouteError::backend(FirebaseBuiltinAgentServiceError::missingAuthToken(kind)) };
        auto sending
            = client.send(client.jsonExchange(endpoint, trimmed, body, std::chrono::seconds(120), generation, cancellation));
        co_return co_await std::move(sending);
    };
    auto sending = sendWithSingleBearerRefresh(idToken, cancellation, std::move(send));
    co_return co_await std::move(sending);
}

QCoro::Task<Result<FirebaseSmartTranslateResult, VoiceRouteError>> SmartTranslateBackendClient::performRequest(
    RequestPayload payload, QString idToken, bool preservesVerifiedContent)
{
    auto performing = performRequest(std::move(payload), std::move(idToken), preservesVerifiedContent, {});
    co_return co_await std::move(performing);
}

QCoro::Task<Result<FirebaseSmartTranslateResult, VoiceRouteError>> SmartTranslateBackendClient::performRequest(
    RequestPayload payload, QString idToken, bool preservesVerifiedContent, CancellationToken cancellation)
{
    const QStringList hosts = m_client.backendHosts();
    auto raw = performRawRequest(requestBody(payload), std::move(idToken), std::move(cancellation));
    auto answer = co_await std::move(raw);
    if (!answer)
        co_return Unexpected { answer.error() };
    if (!answer->isSuccess())
        co_return Unexpected { VoiceRouteError::backend(serverError(*answer, hosts)) };
    const auto decoded = smartTranslatePayload(answer->body);
    const auto empty = VoiceRouteError::backend(FirebaseBuiltinAgentServiceError::emptyField(kind, QStringLiteral("content")));
    if (!decoded || !decoded->content)
        co_return Unexpected { empty };
    const QString trimmed = decoded->content->trimmed();
    if (trimmed.isEmpty())
        co_return Unexpected { empty };
    FirebaseSmartTranslateResult result;
    result.content = preservesVerifiedContent ? *decoded->content : trimmed;
    result.timingMilliseconds = decoded->answer.timing;
    result.model = decoded->answer.model;
    result.preservesVerifiedContent = preservesVerifiedContent;
    co_return result;
}

} // namespace venkal
