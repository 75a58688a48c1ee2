// The admitted tools of a remote MCP server and their cache: stale listings answer at once while
// one background listing per server replaces them.

#include "app/workflows/voice_workflow_connector_config.h"
#include "connectors/executor/mcp_client_manager.h"
#include "connectors/remote-mcp/remote_mcp_rules.h"
#include "connectors/remote-mcp/remote_mcp_runtime_store.h"
#include "connectors/tool-catalog/remote_tool_descriptor_fetch_mode.h"
#include "voice-workflows/connectors/voice_workflow_tool_catalog.h"

#include <QDateTime>

namespace venkal {
namespace {

using Error = MCPClientManagerError;

VoiceWorkflowToolDescriptor remoteDescriptor(const VoiceWorkflowConnectorConfig& connector, const RemoteTool& tool)
{
    VoiceWorkflowToolDescriptor descriptor;
    descriptor.serverID = connector.id.toString(QUuid::WithoutBraces).toLower();
    descriptor.serverName = connector.effectiveDisplayName();
    descriptor.toolName = tool.name;
    descriptor.toolDescription = tool.description;
    descriptor.inputSchemaJSON = tool.inputSchemaJSON;
    descriptor.safetyPolicy = VoiceWorkflowActionSafetyPolicy::externalUnknown;
    descriptor.transport = connector.transport;
    return descriptor;
}

// A task of its own, not the caller's child: it holds copies of the executor and the connector,
// so it ends well whatever happens to the caller.
QCoro::Task<void> refreshInBackground(MCPClientManager manager, VoiceWorkflowConnectorConfig connector)
{
    auto fetching = manager.fetchRemoteToolDescriptors(connector);
    const MCPClientManager::Outcome<QList<VoiceWorkflowToolDescriptor>> tools = co_await fetching;
    // A failed refresh is silent: the stale listing stays as it was.
    if (tools)
        manager.remoteRuntimeStore()->recordToolCatalog(connector.id, *tools, QDateTime::currentDateTimeUtc());
    manager.remoteRuntimeStore()->clearBackgroundRefresh(connector.id);
}

} // namespace

QCoro::Task<MCPClientManager::Outcome<QList<VoiceWorkflowToolDescriptor>>> MCPClientManager::fetchRemoteToolDescriptors(
    VoiceWorkflowConnectorConfig connector, std::optional<QString> overrideSecret) const
{
    auto listing = fetchRemoteTools(connector, std::move(overrideSecret));
    const Outcome<QList<RemoteTool>> tools = co_await listing;
    if (!tools)
        co_return Unexpected { tools.error() };
    QList<VoiceWorkflowToolDescriptor> admitted;
    for (const RemoteTool& tool : *tools) {
        if (remote_mcp::isAdmissibleRemoteToolName(tool.name) && remote_mcp::hasSupportedRemoteInputSchema(tool.inputSchemaJSON))
            admitted.append(remoteDescriptor(connector, tool));
    }
    if (admitted.isEmpty())
        co_return Unexpected { ConnectorFailure(Error::remoteMCPNoTools(connector.effectiveDisplayName(), int(tools->size()))) };
    co_return admitted;
}

QCoro::Task<MCPClientManager::Outcome<QList<VoiceWorkflowToolDescriptor>>> MCPClientManager::remoteToolDescriptors(
    VoiceWorkflowConnectorConfig connector, std::optional<QString> overrideSecret, RemoteMCPToolDescriptorFetchMode mode) const
{
    // A typed secret is being validated: only the server's answer to it counts.
    if (mode == RemoteMCPToolDescriptorFetchMode::cached && !overrideSecret) {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        if (std::optional<QList<VoiceWorkflowToolDescriptor>> valid
            = m_remoteRuntime->validToolCatalog(connector.id, remoteToolCatalogTTLSeconds, now))
            co_return std::move(*valid);
        if (std::optional<QList<VoiceWorkflowToolDescriptor>> stale = m_remoteRuntime->staleToolCatalog(connector.id)) {
            scheduleRemoteToolCatalogRefresh(connector);
            co_return std::move(*stale);
        }
    }
    auto fetching = fetchRemoteToolDescriptors(connector, std::move(overrideSecret));
    Outcome<QList<VoiceWorkflowToolDescriptor>> tools = co_await fetching;
    if (tools)
        m_remoteRuntime->recordToolCatalog(connector.id, *tools, QDateTime::currentDateTimeUtc());
    co_return tools;
}

void MCPClientManager::scheduleRemoteToolCatalogRefresh(const VoiceWorkflowConnectorConfig& connector) const
{
    if (!m_remoteRuntime->markBackgroundRefresh(connector.id))
        return;
    // The task starts at once and frees itself when it ends; nobody awaits it.
    refreshInBackground(*this, connector);
}

} // namespace venkal
