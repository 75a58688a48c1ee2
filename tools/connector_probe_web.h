#pragma once

#include "connectors/executor/mcp_client_manager.h"

#include <QCommandLineParser>
#include <QStringList>

#include <functional>
#include <optional>

namespace venkal {

// The web provider commands of venkal-connector-probe (tools/connector_probe_web.cpp).
struct ConnectorProbeWebPrinters {
    // Prints a write's outcome and receipt; answers the exit status.
    std::function<int(const MCPClientManager::Outcome<MCPDispatchResult>&, bool authorized)> write;
    std::function<int(const MCPClientManager::Outcome<MCPConnectionTestResult>&)> test;
};

// The valued options these commands read.
QStringList connectorProbeWebOptions();
// The exit status of a web provider command; none when `command` is not one of them.
std::optional<int> runConnectorProbeWebCommand(
    const QString& command, const QCommandLineParser& parser, const ConnectorProbeWebPrinters& printers);

} // namespace venkal
