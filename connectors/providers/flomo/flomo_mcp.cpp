#include "connectors/executor/mcp_client_manager.h"

#include "app/workflows/voice_workflow_connector_config.h"
#include "connectors/providers/flomo/flomo_memo.h"
#include "connectors/providers/http/provider_secret.h"
#include "connectors/remote-mcp/remote_mcp_rules.h"
#include "connectors/remote-mcp/remote_mcp_runtime_store.h"
#include "voice-workflows/payloads/voice_workflow_content_sanitizer.h"
#include "voice-workflows/plan/voice_workflow_candidate.h"
#include "voice-workflows/plan/voice_workflow_classification.h"

namespace venkal {
namespace {

using Error = MCPClientManagerError;

bool isFlomoEndpoint(const QString& endpointText)
{
    return endpointText.trimmed() == MCPClientManager::flomoMCPEndpoint().toString(QUrl::FullyEncoded);
}

QJsonObject toolCall(const QString& idPrefix, const QString& toolName, const QJsonObject& arguments)
{
    return QJsonObject { { QStringLiteral("jsonrpc"), QStringLiteral("2.0") },
        { QStringLiteral("id"), remote_mcp::newRequestID(idPrefix) }, { QStringLiteral("method"), QStringLiteral("tools/call") },
        { QStringLiteral("params"), QJsonObject { { QStringLiteral("name"), toolName }, { QStringLiteral("arguments"), arguments } } } };
}

} // namespace

QCoro::Task<MCPClientManager::Outcome<FlomoMCPQualification>> MCPClientManager::flomoMCPQualification(
    const VoiceWorkflowConnectorConfig& connector, std::optional<QString> overrideSecret) const
{
    const QString displayName = connector.effectiveDisplayName();
    if (connector.kind != VoiceWorkflowConnectorKind::flomoMCP || !isFlomoEndpoint(connector.endpointURLString))
        co_return Unexpected { ConnectorFailure(Error::missingCredential(displayName)) };
    std::optional<QString> token;
    if (overrideSecret && !overrideSecret->trimmed().isEmpty())
        token = overrideSecret->trimmed();
    else
    {
        auto loading = connectorSecret(m_credentialStore, connector.id);
        token = co_await loading;
    }
    // A webhook address is never handed to the MCP server as a token.
    if (!token || isLegacyFlomoWebhookCredential(*token))
        co_return Unexpected { ConnectorFailure(Error::missingCredential(displayName)) };

    auto listing = fetchRemoteTools(connector, *token);
    const Outcome<QList<RemoteTool>> tools = co_await listing;
    if (!tools)
        co_return Unexpected { tools.error() };
    const RemoteTool* create = nullptr;
    const RemoteTool* readback = nullptr;
    for (const RemoteTool& tool : *tools) {
        if (!create && tool.name == QLatin1String("memo_create"))
            create = &tool;
        if (!readback && tool.name == QLatin1String("memo_batch_get"))
            readback = &tool;
    }
    if (!create || !remote_mcp::hasSupportedRemoteInputSchema(create->inputSchemaJSON)
        || !remote_mcp::schemaHasStringProperty(create->inputSchemaJSON, QStringLiteral("content")))
        co_return Unexpected { ConnectorFailure(Error::remoteMCPNoTools(displayName)) };
    if (!readback || !flomo_memo::readbackArguments(readback->inputSchemaJSON, QStringLiteral("qualification-probe")))
        co_return Unexpected { ConnectorFailure(Error::remoteMCPNoTools(displayName)) };
    co_return FlomoMCPQualification { *create, *readback };
}

QCoro::Task<MCPClientManager::Outcome<MCPDispatchResult>> MCPClientManager::dispatchFlomoMCP(
    const VoiceWorkflowConnectorConfig& connector, const VoiceWorkflowCandidate& candidate,
    std::optional<VoiceWorkflowClassificationResponse> classification,
    std::optional<ContentActionPreparedReview> reviewedContentAction, AuthorizeWrite authorizeWrite,
    std::shared_ptr<MCPDispatchWritePhase> writePhase) const
{
    const QString displayName = connector.effectiveDisplayName();
    auto qualifying = flomoMCPQualification(connector);
    const Outcome<FlomoMCPQualification> qualified = co_await qualifying;
    if (!qualified)
        co_return Unexpected { qualified.error() };
    if (candidate.toolName != qualified->create.name)
        co_return Unexpected { ConnectorFailure(Error::unsupportedWorkflowCapability(candidate.toolName)) };
    const QString content = reviewedContentAction
        ? reviewedContentAction->payload
        : VoiceWorkflowContentSanitizer::memoContent(candidate, classification ? classification->transcript : QString());
    const Result<QJsonObject, ConnectorFailure> arguments
        = flomo_memo::createArguments(candidate, content, qualified->create.inputSchemaJSON);
    if (!arguments)
        co_return Unexpected { arguments.error() };
    auto loading = connectorSecret(m_credentialStore, connector.id);
    const std::optional<QString> token = co_await loading;
    if (!isFlomoEndpoint(connector.endpointURLString) || !token || isLegacyFlomoWebhookCredential(*token))
        co_return Unexpected { ConnectorFailure(Error::missingCredential(displayName)) };

    if (authorizeWrite) {
        if (std::optional<ConnectorFailure> refused = authorizeWrite())
            co_return Unexpected { std::move(*refused) };
    }
    if (writePhase)
        writePhase->markAuthorizationGranted();

    const QJsonObject request = toolCall(QStringLiteral("venkal-flomo-create-"), qualified->create.name, *arguments);
    const QString expectedID = request.value(QStringLiteral("id")).toString();
    const QUrl endpoint = flomoMCPEndpoint();
    auto negotiating = remoteSessionMode(connector, endpoint, *token);
    const Result<RemoteMCPSessionMode, RemoteMCPFailure> mode = co_await negotiating;
    if (!mode) {
        if (mode.error().jsonRPC())
            co_return Unexpected { ConnectorFailure(MCPExplicitProviderFailure {}) };
        co_return Unexpected { *mode.error().failure() };
    }
    auto posting = postJSONRPCOnce(endpoint, request, *token, *mode, expectedID);
    const Result<QJsonObject, RemoteMCPFailure> reply = co_await posting;
    if (!reply) {
        // The memo may exist: the create is never sent again, the next request starts a new session.
        if (reply.error().httpStatus() == 404 && mode->hasSessionID())
            m_remoteRuntime->removeSession(connector.id);
        if (reply.error().jsonRPC())
            co_return Unexpected { ConnectorFailure(MCPExplicitProviderFailure {}) };
        co_return Unexpected { *reply.error().failure() };
    }
    const Result<QJsonObject, ConnectorFailure> result = remote_mcp::validatedRemoteToolResult(*reply, true);
    if (!result)
        co_return Unexpected { result.error() };
    const std::optional<QString> memoID = flomo_memo::memoID(*result);
    if (!memoID)
        co_return Unexpected { ConnectorFailure(
            Error::invalidResponse(QStringLiteral("Flomo memo_create did not return a provider memo identifier."))) };

    auto reading = readFlomoMemo(connector, qualified->readback, *memoID, content, *token);
    const Outcome<Done> found = co_await reading;
    if (!found)
        co_return Unexpected { ConnectorFailure(Error::outcomeUnknownWithReference(*memoID, found.error())) };
    co_return MCPDispatchResult { displayName, candidate.toolName, QStringLiteral("Created and verified a Flomo memo."),
        MCPDispatchCreatedEvidence { MCPDispatchCreatedEvidence::Kind::providerObjectID, *memoID,
            endpoint.toString(QUrl::FullyEncoded) },
        MCPDispatchResult::Outcome::createdVerified };
}

QCoro::Task<MCPClientManager::Outcome<Done>> MCPClientManager::readFlomoMemo(const VoiceWorkflowConnectorConfig& connector,
    RemoteTool readback, QString memoID, QString content, QString token) const
{
    if (!isFlomoEndpoint(connector.endpointURLString) || isLegacyFlomoWebhookCredential(token))
        co_return Unexpected { ConnectorFailure(Error::plain(Error::Case::missingConnector)) };
    const std::optional<QJsonObject> arguments = flomo_memo::readbackArguments(readback.inputSchemaJSON, memoID);
    if (!arguments)
        co_return Unexpected { ConnectorFailure(Error::invalidResponse(
            QStringLiteral("Flomo memo_batch_get no longer has a supported identifier schema."))) };
    const QJsonObject request = toolCall(QStringLiteral("venkal-flomo-readback-"), readback.name, *arguments);
    const QString expectedID = request.value(QStringLiteral("id")).toString();
    const QUrl endpoint = flomoMCPEndpoint();
    auto negotiating = remoteSessionMode(connector, endpoint, token);
    const Result<RemoteMCPSessionMode, RemoteMCPFailure> mode = co_await negotiating;
    if (!mode)
        co_return Unexpected { mode.error().asConnectorFailure() };
    auto posting = postJSONRPCOnce(endpoint, request, token, *mode, expectedID);
    const Result<QJsonObject, RemoteMCPFailure> reply = co_await posting;
    if (!reply) {
        if (reply.error().httpStatus() == 404 && mode->hasSessionID())
            m_remoteRuntime->removeSession(connector.id);
        co_return Unexpected { reply.error().asConnectorFailure() };
    }
    const Result<QJsonObject, ConnectorFailure> result = remote_mcp::validatedRemoteToolResult(*reply, false);
    if (!result)
        co_return Unexpected { result.error() };
    const QString canonical = flomo_memo::canonicalContent(content);
    for (const QJsonValue& value : flomo_memo::structuredValues(*result)) {
        if (flomo_memo::containsMemo(value, memoID, canonical))
            co_return Done {};
    }
    co_return Unexpected { ConnectorFailure(
        Error::invalidResponse(QStringLiteral("Flomo readback did not match the created memo identifier and content."))) };
}

QCoro::Task<MCPClientManager::Outcome<MCPConnectionTestResult>> MCPClientManager::runTestFlomoMCP(
    const VoiceWorkflowConnectorConfig& connector, InterfaceLanguage) const
{
    auto qualifying = flomoMCPQualification(connector);
    const Outcome<FlomoMCPQualification> qualified = co_await qualifying;
    if (!qualified)
        co_return Unexpected { qualified.error() };
    co_return MCPConnectionTestResult::dryRun(connector.effectiveDisplayName(), 2);
}

} // namespace venkal
