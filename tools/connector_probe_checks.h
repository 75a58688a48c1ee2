#pragma once

#include "connectors/executor/mcp_client_manager.h"

#include <QByteArray>
#include <QCommandLineParser>
#include <QStringList>

#include <functional>
#include <optional>

namespace venkal {

// The connector settings' checks and the capability presentation of venkal-connector-probe
// (tools/connector_probe_checks.cpp).
struct ConnectorProbeCheckPrinters {
    std::function<int(const MCPClientManager::Outcome<MCPConnectionTestResult>&)> test;
    // Prints "ok" or the failure; answers the exit status.
    std::function<int(const std::optional<ConnectorFailure>&)> done;
};

// The exit status of a check command; none when `command` is not one of them (a `test` whose
// --kind is not a connector kind's raw value is left to the web commands).
std::optional<int> runConnectorProbeCheckCommand(
    const QString& command, const QCommandLineParser& parser, const ConnectorProbeCheckPrinters& printers);

} // namespace venkal
