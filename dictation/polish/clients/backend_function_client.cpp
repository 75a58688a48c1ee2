#include "dictation/polish/clients/backend_function_client.h"

#include "account/admission/broker/agent_runtime_admission.h"
#include "account/admission/client/runtime_admission_endpoint_url.h"
#include "account/backend/exchange/backend_request_address.h"
#include "account/backend/exchange/backend_retry_after.h"
#include "account/backend/exchange/device_identity_headers.h"
#include "account/backend/exchange/json_field_reader.h"
#include "account/backend/exchange/venkal_backend_runtime_diagnostics.h"
#include "app/hub/venkal_runtime_features.h"
#include "dictation/polish/firebase_expression_polish_upload.h"
#include "platform/system/time/monotonic_clock.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QStringDecoder>

namespace venkal {

BackendFunctionClient::BackendFunctionClient(
    QNetworkAccessManager* session, AgentRuntimeAdmission* admission, QString functionName, Options options)
    : m_session(session), m_admission(admission), m_functionName(std::move(functionName)), m_options(std::move(options))
{
    if (!m_options.internalTestMode)
        m_options.internalTestMode = [] { return VenkalRuntimeFeatures::internalTestMode(); };
    if (!m_options.uptime)
        m_options.uptime = &MonotonicClock::uptimeSeconds;
}

QNetworkAccessManager* BackendFunctionClient::session() const
{
    return m_session.data();
}

QString BackendFunctionClient::endpointText() const
{
    return BuiltinModelSecrets::resolvedFunctionURL(
        m_functionName, m_options.internalTestMode(), m_options.infoDictionary, m_options.origins);
}

std::optional<QUuid> BackendFunctionClient::expectedGeneration() const
{
    if (!m_admission)
        return std::nullopt;
    return m_admission->identityGeneration();
}

void BackendFunctionClient::applyCredentials(QNetworkRequest& request, const QString& trimmedToken) const
{
    request.setRawHeader("Authorization", QByteArrayLiteral("Bearer ") + trimmedToken.toUtf8());
    venkalApplyDeviceIdentityHeaders(
        request, m_options.installationIdentifier ? m_options.installationIdentifier() : QString());
}

QNetworkRequest BackendFunctionClient::authorizedRequest(
    const QUrl& url, const QString& trimmedToken, const QByteArray& contentType) const
{
    QNetworkRequest request(url);
    applyCredentials(request, trimmedToken);
    request.setRawHeader("Content-Type", contentType);
    return request;
}

BackendFunctionClient::Exchange BackendFunctionClient::jsonExchange(const QUrl& url, const QString& trimmedToken,
    QByteArray body, std::chrono::milliseconds timeout, std::optional<QUuid> expectedGeneration,
    CancellationToken cancellation) const
{
    return Exchange { authorizedRequest(url, trimmedToken, QByteArrayLiteral("application/json")), std::move(body),
        QString(), timeout, expectedGeneration, std::move(cancellation) };
}

QCoro::Task<Result<BackendHttpResponse, VoiceRouteError>> BackendFunctionClient::send(Exchange exchange) const
{
    // Copies: the client may be released while the exchange runs.
    AgentRuntimeAdmission* admission = m_admission;
    const QPointer<QNetworkAccessManager> session = m_session;
    if (exchange.cancellation.isCancelled())
        co_return Unexpected { VoiceRouteError::cancelled() };

    bool throughBroker = admission != nullptr;
    if (throughBroker && exchange.brokerNeedsTaskAuthority) {
        const auto admissionEndpoint = agentRuntimeAdmissionEndpointURL(exchange.request.url());
        throughBroker = admissionEndpoint && admission->taskAuthoritySupports(*admissionEndpoint);
    }
    exchange.request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    if (throughBroker) {
        exchange.request.setTransferTimeout(int(exchange.timeout.count()));
        RuntimeAdmissionExchange admitted { exchange.request, QByteArrayLiteral("POST"), exchange.body,
            exchange.bodyFile.isEmpty() ? std::nullopt : std::optional<QString>(exchange.bodyFile) };
        auto performing = admission->perform(std::move(admitted), session, exchange.expectedGeneration, nullptr, false,
            std::nullopt, exchange.transport, nullptr, exchange.cancellation);
        auto answer = co_await std::move(performing);
        if (!answer)
            co_return Unexpected { VoiceRouteError::admission(answer.error()) };
        co_return std::move(*answer);
    }

    if (exchange.transport) {
        exchange.request.setTransferTimeout(int(exchange.timeout.count()));
        RuntimeAdmissionExchange direct { exchange.request, QByteArrayLiteral("POST"), exchange.body,
            exchange.bodyFile.isEmpty() ? std::nullopt : std::optional<QString>(exchange.bodyFile) };
        auto sending = exchange.transport(std::move(direct), session.data());
        auto answer = co_await std::move(sending);
        if (!answer) {
            const RuntimeAdmissionServiceError& error = answer.error();
            if (error.kind() != RuntimeAdmissionServiceError::Kind::transport || !error.transportError())
                co_return Unexpected { VoiceRouteError::admission(error) };
            switch (error.transportError()->kind) {
            case BackendTransportError::Kind::cancelled:
                co_return Unexpected { VoiceRouteError::cancelled() };
            case BackendTransportError::Kind::timedOut:
                co_return Unexpected { VoiceRouteError::timedOut() };
            default:
                co_return Unexpected { VoiceRouteError::network(error.transportError()->description) };
            }
        }
        co_return std::move(*answer);
    }

    FirebaseExpressionPolishUpload upload { exchange.request, exchange.bodyFile, exchange.timeout,
        exchange.cancellation, exchange.body };
    auto sending = FirebaseExpressionPolishNetworkUpload::send(session, std::move(upload), "POST");
    auto answer = co_await std::move(sending);
    if (!answer)
        co_return Unexpected { voiceRouteError(answer.error()) };
    co_return std::move(*answer);
}

QCoro::Task<void> BackendFunctionClient::prewarm(std::optional<QString> idToken) const
{
    const auto url = firebaseResolvedURL(endpointText(), FirebaseBuiltinAgentServiceKind::smartReply);
    if (!url)
        co_return;
    QNetworkRequest request(*url);
    if (idToken) {
        const QString token = idToken->trimmed();
        if (!token.isEmpty())
            request.setRawHeader("Authorization", QByteArrayLiteral("Bearer ") + token.toUtf8());
    }
    FirebaseExpressionPolishUpload warm { request, QString(), std::chrono::seconds(8), CancellationToken() };
    auto sending = FirebaseExpressionPolishNetworkUpload::send(m_session, std::move(warm), "OPTIONS");
    co_await std::move(sending);
}

QStringList BackendFunctionClient::backendHosts() const
{
    QStringList hosts;
    for (const QString& origin : { m_options.origins.production, m_options.origins.test }) {
        const QString host = QUrl(origin).host();
        if (!host.isEmpty())
            hosts << host;
    }
    return hosts;
}

std::optional<QJsonObject> BackendFunctionClient::answerObject(const QByteArray& body)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

BackendFunctionClient::AnswerFields BackendFunctionClient::answerFields(JsonFieldReader& reader)
{
    AnswerFields fields;
    fields.error = reader.text(QStringLiteral("error"));
    fields.message = reader.text(QStringLiteral("message"));
    fields.timing = reader.decoded(QStringLiteral("timing_ms"), FirebaseBackendTiming::decode);
    fields.model = reader.decoded(QStringLiteral("model"), FirebaseBackendModel::decode);
    return fields;
}

std::optional<QString> BackendFunctionClient::failureMessage(
    std::initializer_list<std::optional<QString>> fields, const std::optional<QString>& bodyText)
{
    for (const std::optional<QString>& field : fields) {
        if (auto message = firebaseTrimmedNonEmpty(field))
            return message;
    }
    return firebaseTrimmedNonEmpty(bodyText);
}

FirebaseBuiltinAgentServiceError BackendFunctionClient::serverError(FirebaseBuiltinAgentServiceKind kind,
    const BackendHttpResponse& response, std::initializer_list<std::optional<QString>> fields, const QString& feature) const
{
    const auto text = utf8Text(response.body);
    return FirebaseBuiltinAgentServiceError::serverError(kind, response.statusCode,
        failureMessage(fields, text).value_or(QStringLiteral("%1 request failed (HTTP %2).").arg(feature).arg(response.statusCode)),
        text, VenkalBackendRuntimeDiagnostics::fromResponse(response.url, response.headers, backendHosts()),
        backendRetryAfterSeconds(response.headers, QDateTime::currentDateTimeUtc()));
}

std::optional<QString> BackendFunctionClient::utf8Text(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace venkal
