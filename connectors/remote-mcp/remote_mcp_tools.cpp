#include "connectors/executor/mcp_client_manager.h"

#include "app/workflows/voice_workflow_connector_config.h"
#include "connectors/providers/http/provider_secret.h"
#include "connectors/remote-mcp/remote_mcp_rules.h"
#include "connectors/remote-mcp/remote_mcp_runtime_store.h"
#include "connectors/remote-mcp/remote_mcp_tool_fact.h"
#include "connectors/tool-catalog/remote_tool_descriptor_fetch_mode.h"
#include "voice-workflows/connectors/voice_workflow_tool_catalog.h"
#include "voice-workflows/payloads/voice_workflow_content_sanitizer.h"
#include "voice-workflows/plan/voice_workflow_candidate.h"
#include "voice-workflows/plan/voice_workflow_classification.h"

#include <QJsonDocument>

#include <algorithm>

namespace venkal {
namespace {

using Error = MCPClientManagerError;

std::optional<QUrl> remoteEndpoint(const VoiceWorkflowConnectorConfig& connector)
{
    const QUrl url(connector.endpointURLString.trimmed(), QUrl::StrictMode);
    if (!remote_mcp::isAllowedRemoteEndpoint(url))
        return std::nullopt;
    return url;
}

QString previewText(const QJsonObject& reply)
{
    const QJsonValue result = reply.value(QStringLiteral("result"));
    QString text;
    if (!reply.contains(QStringLiteral("result")))
        text = QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact));
    else if (result.isObject())
        text = QString::fromUtf8(QJsonDocument(result.toObject()).toJson(QJsonDocument::Compact));
    else if (result.isArray())
        text = QString::fromUtf8(QJsonDocument(result.toArray()).toJson(QJsonDocument::Compact));
    else
        text = result.toVariant().toString();
    return text.left(160);
}

bool hint(const QJsonObject& annotations, const char* first, const char* second, bool fallback)
{
    for (const char* key : { first, second }) {
        if (const QJsonValue value = annotations.value(QLatin1String(key)); value.isBool())
            return value.toBool();
    }
    return fallback;
}

} // namespace

QList<VoiceCommandRemoteToolFact> remote_mcp::remoteToolFacts(const QList<RemoteTool>& tools)
{
    QList<VoiceCommandRemoteToolFact> facts;
    for (const RemoteTool& tool : tools) {
        if (!tool.inputSchema || !tool.outputSchema)
            continue;
        const std::optional<VoiceCommandJSONValue> input = VoiceCommandJSONValue::fromJsonObject(tool.inputSchema->toVariant());
        const std::optional<VoiceCommandJSONValue> output = VoiceCommandJSONValue::fromJsonObject(tool.outputSchema->toVariant());
        if (!input || !output)
            continue;
        VoiceCommandToolAnnotations annotations;
        annotations.readOnly = hint(tool.annotations, "readOnlyHint", "read_only", false);
        annotations.destructive = hint(tool.annotations, "destructiveHint", "destructive", true);
        annotations.idempotent = hint(tool.annotations, "idempotentHint", "idempotent", false);
        annotations.openWorld = hint(tool.annotations, "openWorldHint", "open_world", true);
        facts.append(VoiceCommandRemoteToolFact { tool.name, tool.description, *input, *output, annotations });
    }
    return facts;
}

QCoro::Task<MCPClientManager::Outcome<QList<VoiceCommandRemoteToolFact>>> MCPClientManager::voiceCommandRemoteToolFacts(
    const VoiceWorkflowConnectorConfig& connector) const
{
    if (connector.kind != VoiceWorkflowConnectorKind::remoteMCP || !connector.isEnabled)
        co_return Unexpected { ConnectorFailure(Error::plain(Error::Case::missingConnector)) };
    auto listing = fetchRemoteTools(connector);
    const Outcome<QList<RemoteTool>> tools = co_await listing;
    if (!tools)
        co_return Unexpected { tools.error() };
    co_return remote_mcp::remoteToolFacts(*tools);
}

QCoro::Task<MCPClientManager::Outcome<QList<RemoteTool>>> MCPClientManager::fetchRemoteTools(
    const VoiceWorkflowConnectorConfig& connector, std::optional<QString> overrideSecret) const
{
    const std::optional<QUrl> endpoint = remoteEndpoint(connector);
    if (!endpoint)
        co_return Unexpected { ConnectorFailure(Error::invalidEndpoint(connector.endpointURLString)) };
    const QJsonObject payload { { QStringLiteral("jsonrpc"), QStringLiteral("2.0") },
        { QStringLiteral("id"), remote_mcp::newRequestID(QStringLiteral("venkal-tools-list-")) },
        { QStringLiteral("method"), QStringLiteral("tools/list") }, { QStringLiteral("params"), QJsonObject() } };
    const QString expectedID = payload.value(QStringLiteral("id")).toString();
    QString token;
    if (overrideSecret) {
        token = *overrideSecret;
    } else {
        auto loading = connectorSecret(m_credentialStore, connector.id);
        token = (co_await loading).value_or(QString());
    }

    Result<QJsonObject, RemoteMCPFailure> reply = Unexpected { RemoteMCPFailure(ConnectorFailure(ConnectorCancelled {})) };
    // A 404 on a session means the server forgot it: one new handshake, one more listing, final.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto negotiating = remoteSessionMode(connector, *endpoint, token);
        const Result<RemoteMCPSessionMode, RemoteMCPFailure> mode = co_await negotiating;
        if (!mode)
            co_return Unexpected { mode.error().asConnectorFailure() };
        auto posting = postJSONRPCOnce(*endpoint, payload, token, *mode, expectedID);
        reply = co_await posting;
        if (reply || attempt == 1 || reply.error().httpStatus() != 404 || !mode->hasSessionID())
            break;
        m_remoteRuntime->removeSession(connector.id);
    }
    if (!reply)
        co_return Unexpected { reply.error().asConnectorFailure() };
    co_return remote_mcp::extractTools(*reply);
}

QCoro::Task<MCPClientManager::Outcome<MCPDispatchResult>> MCPClientManager::dispatchRemoteMCP(
    const VoiceWorkflowConnectorConfig& connector, const VoiceWorkflowCandidate& candidate,
    std::optional<VoiceWorkflowClassificationResponse> classification, AuthorizeWrite authorizeWrite,
    std::shared_ptr<MCPDispatchWritePhase> writePhase) const
{
    const std::optional<QUrl> endpoint = remoteEndpoint(connector);
    if (!endpoint)
        co_return Unexpected { ConnectorFailure(Error::invalidEndpoint(connector.endpointURLString)) };
    // The server's list now, not the one planned against, through the catalog (which records
    // it): a tool renamed, withdrawn or grown a side-effect name since then is refused before
    // anything is written.
    auto listing = remoteToolDescriptors(connector, std::nullopt, RemoteMCPToolDescriptorFetchMode::fresh);
    const Outcome<QList<VoiceWorkflowToolDescriptor>> admitted = co_await listing;
    if (!admitted)
        co_return Unexpected { admitted.error() };
    const bool offered = std::any_of(admitted->cbegin(), admitted->cend(), [&](const VoiceWorkflowToolDescriptor& tool) {
        return tool.toolName == candidate.toolName && tool.safetyPolicy == VoiceWorkflowActionSafetyPolicy::externalUnknown
            && remote_mcp::hasSupportedRemoteInputSchema(tool.inputSchemaJSON);
    });
    if (!offered)
        co_return Unexpected { ConnectorFailure(Error::unsupportedWorkflowCapability(candidate.toolName)) };

    const QMap<QString, QString> arguments
        = VoiceWorkflowContentSanitizer::remoteArguments(candidate, classification ? classification->transcript : QString());
    QJsonObject argumentObject;
    for (auto it = arguments.constBegin(); it != arguments.constEnd(); ++it)
        argumentObject.insert(it.key(), it.value());
    const QString id = remote_mcp::newRequestID(QStringLiteral("venkal-tools-call-"));
    const QJsonObject payload { { QStringLiteral("jsonrpc"), QStringLiteral("2.0") }, { QStringLiteral("id"), id },
        { QStringLiteral("method"), QStringLiteral("tools/call") },
        { QStringLiteral("params"),
            QJsonObject { { QStringLiteral("name"), candidate.toolName }, { QStringLiteral("arguments"), argumentObject } } } };
    auto loading = connectorSecret(m_credentialStore, connector.id);
    const QString token = (co_await loading).value_or(QString());

    if (authorizeWrite) {
        if (std::optional<ConnectorFailure> refused = authorizeWrite())
            co_return Unexpected { std::move(*refused) };
    }
    if (writePhase)
        writePhase->markAuthorizationGranted();

    auto negotiating = remoteSessionMode(connector, *endpoint, token);
    const Result<RemoteMCPSessionMode, RemoteMCPFailure> mode = co_await negotiating;
    if (!mode)
        co_return Unexpected { mode.error().asConnectorFailure() };
    auto posting = postJSONRPCOnce(*endpoint, payload, token, *mode, id);
    const Result<QJsonObject, RemoteMCPFailure> reply = co_await posting;
    if (!reply) {
        // The write may have happened: never repeated, the next request starts a new session.
        if (reply.error().httpStatus() == 404 && mode->hasSessionID())
            m_remoteRuntime->removeSession(connector.id);
        co_return Unexpected { reply.error().asConnectorFailure() };
    }
    if (const QJsonValue result = reply->value(QStringLiteral("result"));
        result.isObject() && result.toObject().value(QStringLiteral("isError")) == QJsonValue(true))
        co_return Unexpected { ConnectorFailure(Error::invalidResponse(remote_mcp::remoteToolErrorDetail(result.toObject()))) };
    co_return MCPDispatchResult { connector.effectiveDisplayName(), candidate.toolName, previewText(*reply), std::nullopt,
        MCPDispatchResult::Outcome::createdVerified };
}

} // namespace venkal
