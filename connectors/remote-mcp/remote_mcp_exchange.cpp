#include "connectors/executor/mcp_client_manager.h"

#include "app/workflows/voice_workflow_connector_config.h"
#include "connectors/providers/http/provider_error_body.h"
#include "connectors/providers/http/provider_request.h"
#include "connectors/providers/http/provider_secret.h"
#include "connectors/remote-mcp/remote_mcp_reply.h"
#include "connectors/remote-mcp/remote_mcp_rules.h"
#include "connectors/remote-mcp/remote_mcp_runtime_store.h"
#include "platform/system/process/info_dictionary.h"

#include <QJsonDocument>

namespace venkal {
namespace {

using Error = MCPClientManagerError;

const QString& offeredProtocolVersion()
{
    static const QString version = QStringLiteral("2025-11-25");
    return version;
}

QString clientVersion()
{
    const QString shortVersion
        = InfoDictionary::main().string(QStringLiteral("CFBundleShortVersionString")).value_or(QString()).trimmed();
    const QString build = InfoDictionary::main().string(QStringLiteral("CFBundleVersion")).value_or(QString()).trimmed();
    if (!shortVersion.isEmpty() && !build.isEmpty() && shortVersion != build)
        return shortVersion + QStringLiteral(" (") + build + QLatin1Char(')');
    if (!shortVersion.isEmpty())
        return shortVersion;
    if (!build.isEmpty())
        return build;
    return QStringLiteral("dev");
}

struct ExchangeHeaders {
    std::optional<QString> protocolVersion;
    std::optional<QString> sessionID;
};

// One POST of one JSON-RPC message and its one reply: the envelope (an empty object for an
// accepted notification), with the answer's headers for the handshake's session id.
struct Exchanged {
    QJsonObject envelope;
    ProviderResponse response;
};

// The reply's budgets as the request path keeps them. A time without data is the transport's
// time-out; the other three end with their own texts.
ProviderRequestPath::Options budgetedOptions(const RemoteMCPReplyLimits& limits)
{
    ProviderRequestPath::Options options;
    options.timeoutMilliseconds = limits.totalMilliseconds;
    options.idleTimeoutMilliseconds = limits.idleMilliseconds;
    options.maximumResponseBytes = limits.bufferBytes;
    options.maximumReceivedBytes = limits.totalBytes;
    // Not `invalidResponse`: a handshake that runs out of budget is thrown on, never served bare.
    options.budgetFailures.totalTimeout
        = ConnectorFailure(ConnectorStoreFailure { QStringLiteral("MCP response exceeded the total time budget.") });
    options.budgetFailures.heldBytes
        = ConnectorFailure(ConnectorStoreFailure { QStringLiteral("MCP response exceeded the parser byte budget.") });
    options.budgetFailures.receivedBytes
        = ConnectorFailure(ConnectorStoreFailure { QStringLiteral("MCP response exceeded the cumulative byte budget.") });
    return options;
}

// Where the reading of one growing stream stands: the end of the last event read, in the bytes
// the path still holds, and whether bytes before them were released.
struct StreamPosition {
    qsizetype resumeAt = 0;
    bool released = false;
};

QCoro::Task<Result<Exchanged, RemoteMCPFailure>> exchange(QNetworkAccessManager* network, RemoteMCPReplyLimits limits,
    QUrl endpoint, QJsonObject payload, QString bearerToken, ExchangeHeaders headers, std::optional<QString> expectedID,
    bool allowsEmptyBody)
{
    ProviderRequest request;
    request.method = QByteArrayLiteral("POST");
    request.url = endpoint;
    request.serviceName = QStringLiteral("the MCP server");
    request.setHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json"));
    request.setHeader(QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json, text/event-stream"));
    if (headers.protocolVersion)
        request.setHeader(QByteArrayLiteral("MCP-Protocol-Version"), headers.protocolVersion->toUtf8());
    if (headers.sessionID && !headers.sessionID->trimmed().isEmpty())
        request.setHeader(QByteArrayLiteral("MCP-Session-Id"), headers.sessionID->trimmed().toUtf8());
    if (const QString token = bearerToken.trimmed(); !token.isEmpty())
        request.setHeader(QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + token.toUtf8());
    request.body = QJsonDocument(payload).toJson(QJsonDocument::Compact);

    const RemoteMCPReplyReader reader(expectedID, allowsEmptyBody);
    ProviderRequestPath::Options options = budgetedOptions(limits);
    options.permitsLocalHTTP = true;
    // The events read and passed over are released, so only the one being read is held.
    auto position = std::make_shared<StreamPosition>();
    options.answerComplete = [reader, position](const QByteArray& contentType, const QByteArray& held, qsizetype& readThrough) {
        if (reader.read(contentType, held, false, &position->resumeAt, !position->released))
            return true;
        readThrough = position->resumeAt;
        position->released = position->released || readThrough > 0;
        position->resumeAt = 0;
        return false;
    };
    auto sending = ProviderRequestPath::send(network, request, options);
    const Result<ProviderResponse, ConnectorFailure> sent = co_await sending;
    if (!sent)
        co_return Unexpected { RemoteMCPFailure(sent.error()) };
    if (!sent->isSuccess()) {
        const QString detail = redactedHTTPErrorBody(sent->body);
        if (endpoint.toString(QUrl::FullyEncoded) == MCPClientManager::flomoMCPEndpoint().toString(QUrl::FullyEncoded))
            co_return Unexpected { RemoteMCPFailure(
                ConnectorFailure(Error::connectorHTTPError(sent->status, detail, VoiceWorkflowConnectorKind::flomoMCP))) };
        co_return Unexpected { RemoteMCPFailure(ConnectorFailure(Error::httpError(sent->status, detail))) };
    }
    if (allowsEmptyBody && sent->status == 202 && sent->body.isEmpty())
        co_return Exchanged { QJsonObject(), *sent };
    const std::optional<Result<QJsonObject, ConnectorFailure>> read = reader.read(
        sent->header(QByteArrayLiteral("Content-Type")).value_or(QByteArray()), sent->body, true, &position->resumeAt,
        !position->released);
    if (!read->hasValue())
        co_return Unexpected { RemoteMCPFailure(read->error()) };
    if (std::optional<RemoteMCPJSONRPCError> error = remote_mcp::jsonRPCError(read->value()))
        co_return Unexpected { RemoteMCPFailure(std::move(*error)) };
    co_return Exchanged { read->value(), *sent };
}

QJsonObject message(const QString& method, const std::optional<QString>& id, const QJsonObject& params)
{
    QJsonObject object { { QStringLiteral("jsonrpc"), QStringLiteral("2.0") }, { QStringLiteral("method"), method },
        { QStringLiteral("params"), params } };
    if (id)
        object.insert(QStringLiteral("id"), *id);
    return object;
}

// The handshake: "initialize", then the "initialized" notification. A server that refuses it in
// one of the ways of a server without sessions is served bare.
QCoro::Task<Result<RemoteMCPSessionMode, RemoteMCPFailure>> initializeSession(
    QNetworkAccessManager* network, RemoteMCPReplyLimits limits, QUrl endpoint, QString bearerToken)
{
    const QString id = remote_mcp::newRequestID(QStringLiteral("venkal-initialize-"));
    const QJsonObject params { { QStringLiteral("protocolVersion"), offeredProtocolVersion() },
        { QStringLiteral("capabilities"), QJsonObject() },
        { QStringLiteral("clientInfo"),
            QJsonObject { { QStringLiteral("name"), QStringLiteral("Venkal") }, { QStringLiteral("version"), clientVersion() } } } };
    auto bareOrFailure = [](const RemoteMCPFailure& failure) -> Result<RemoteMCPSessionMode, RemoteMCPFailure> {
        if (const RemoteMCPJSONRPCError* rpc = failure.jsonRPC(); rpc && rpc->code == -32601)
            return RemoteMCPSessionMode::legacyBare();
        if (const ConnectorFailure* inner = failure.failure()) {
            if (const auto* error = inner->as<MCPClientManagerError>()) {
                if (error->errorCase() == Error::Case::invalidResponse)
                    return RemoteMCPSessionMode::legacyBare();
                if (error->errorCase() == Error::Case::httpError
                    && (error->status() == 400 || error->status() == 404 || error->status() == 405))
                    return RemoteMCPSessionMode::legacyBare();
            }
        }
        return Unexpected { failure };
    };

    auto initializing = exchange(network, limits, endpoint, message(QStringLiteral("initialize"), id, params), bearerToken,
        { offeredProtocolVersion(), std::nullopt }, id, false);
    const Result<Exchanged, RemoteMCPFailure> answered = co_await initializing;
    if (!answered)
        co_return bareOrFailure(answered.error());
    const QJsonValue result = answered->envelope.value(QStringLiteral("result"));
    const QJsonValue version = result.toObject().value(QStringLiteral("protocolVersion"));
    if (!result.isObject() || !version.isString() || version.toString().trimmed().isEmpty())
        co_return RemoteMCPSessionMode::legacyBare();
    const QString protocolVersion = version.toString().trimmed();
    std::optional<QString> sessionID;
    if (const std::optional<QByteArray> header = answered->response.header(QByteArrayLiteral("MCP-Session-Id"))) {
        const QString trimmed = QString::fromUtf8(*header).trimmed();
        if (!trimmed.isEmpty())
            sessionID = trimmed;
    }
    auto notifying = exchange(network, limits, endpoint, message(QStringLiteral("notifications/initialized"), std::nullopt, QJsonObject()),
        bearerToken, { protocolVersion, sessionID }, std::nullopt, true);
    const Result<Exchanged, RemoteMCPFailure> notified = co_await notifying;
    if (!notified)
        co_return bareOrFailure(notified.error());
    co_return RemoteMCPSessionMode::initialized(sessionID, protocolVersion);
}

} // namespace

std::optional<int> RemoteMCPFailure::httpStatus() const
{
    const ConnectorFailure* inner = failure();
    const auto* error = inner ? inner->as<MCPClientManagerError>() : nullptr;
    if (!error)
        return std::nullopt;
    if (error->errorCase() != Error::Case::httpError && error->errorCase() != Error::Case::connectorHTTPError)
        return std::nullopt;
    return error->status();
}

ConnectorFailure RemoteMCPFailure::asConnectorFailure() const
{
    if (const RemoteMCPJSONRPCError* rpc = jsonRPC())
        return Error::invalidResponse(rpc->message);
    return *failure();
}

QCoro::Task<Result<RemoteMCPSessionMode, RemoteMCPFailure>> MCPClientManager::remoteSessionMode(
    const VoiceWorkflowConnectorConfig& connector, QUrl endpoint, QString bearerToken) const
{
    const QUuid id = connector.id;
    if (std::optional<RemoteMCPSessionMode> cached = m_remoteRuntime->session(id))
        co_return *cached;
    auto initializing = initializeSession(m_session, m_remoteReplyLimits, endpoint, bearerToken);
    Result<RemoteMCPSessionMode, RemoteMCPFailure> mode = co_await initializing;
    if (mode)
        m_remoteRuntime->setSession(id, *mode);
    co_return mode;
}

QCoro::Task<Result<QJsonObject, RemoteMCPFailure>> MCPClientManager::postJSONRPCOnce(QUrl endpoint, QJsonObject payload,
    QString bearerToken, RemoteMCPSessionMode sessionMode, QString expectedID) const
{
    ExchangeHeaders headers;
    if (sessionMode.kind == RemoteMCPSessionMode::Kind::initialized) {
        headers.protocolVersion = sessionMode.protocolVersion;
        headers.sessionID = sessionMode.sessionID;
    }
    auto posting = exchange(m_session, m_remoteReplyLimits, endpoint, payload, bearerToken, headers, expectedID, false);
    const Result<Exchanged, RemoteMCPFailure> answered = co_await posting;
    if (!answered)
        co_return Unexpected { answered.error() };
    co_return answered->envelope;
}

} // namespace venkal
