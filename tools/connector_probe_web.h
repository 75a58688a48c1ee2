#pragma once

#include "connectors/executor/mcp_client_manager.h"
#include "voice-workflows/connectors/voice_workflow_credential_store.h"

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

// The one secret of a probe command (read from standard input), for any connector.
class ProbeSecret final : public ConnectedAppCredentialReading {
public:
    explicit ProbeSecret(QString secret)
        : m_secret(std::move(secret))
    {
    }
    QCoro::Task<std::optional<QString>> loadSecret(QUuid) override
    {
        const QString secret = m_secret;
        co_return secret;
    }

private:
    QString m_secret;
};

// The valued options these commands read.
QStringList connectorProbeWebOptions();
// The exit status of a web provider command; none when `command` is not one of them.
std::optional<int> runConnectorProbeWebCommand(
    const QString& command, const QCommandLineParser& parser, const ConnectorProbeWebPrinters& printers);

} // namespace venkal
