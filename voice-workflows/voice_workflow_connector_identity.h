#pragma once

#include "app/workflows/connected_app_transport_kind.h"
#include "app/workflows/voice_workflow_connector_kind.h"

#include <QString>

#include <optional>

namespace venkal {

// Identity rules of workflow connectors: which transport a Flomo connector uses, which
// configurations stand for the same product, and the tool each kind offers by default.
// Pure functions of their arguments.

// The web host of the Flomo service. Only an https address on exactly this host (no
// sub-domains) whose path starts with /iwh/ is an incoming webhook.
inline constexpr const char* kFlomoWebHost = "flomoapp.com";

// The transport of a connector decided from the secret the user entered (an endpoint or
// webhook address). Only Flomo has a choice: its incoming-webhook address gives `webhook`,
// anything else `mcp`. Every other kind gives none.
std::optional<ConnectedAppTransportKind> connectedAppTransport(VoiceWorkflowConnectorKind kind, const QString& secret);

// The word of a transport inside a product key ("native_api", "local_file", ...).
QString connectedAppTransportKeyWord(ConnectedAppTransportKind transport);

// The key under which connector normalization keeps one connector per product. The display
// name counts only for remote MCP servers (white space folded, lower-cased), the transport
// only for Flomo (none counts as "mcp").
QString voiceWorkflowConnectorProductKey(VoiceWorkflowConnectorKind kind, const QString& displayName,
    std::optional<ConnectedAppTransportKind> connectedAppTransport);

// The tool name a connector kind is seeded with in the default intent preferences.
QString defaultToolName(VoiceWorkflowConnectorKind kind);

}  // namespace venkal
