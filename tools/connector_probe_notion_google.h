#pragma once

#include "tools/connector_probe_web.h"

namespace venkal {

// The Notion and Google commands of venkal-connector-probe (tools/connector_probe_notion_google.cpp).
QStringList connectorProbeNotionGoogleOptions();
// The exit status of one of those commands; none when `command` is not one of them.
std::optional<int> runConnectorProbeNotionGoogleCommand(
    const QString& command, const QCommandLineParser& parser, const ConnectorProbeWebPrinters& printers);

} // namespace venkal
