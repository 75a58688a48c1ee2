#pragma once

#include "app/workflows/voice_workflow_connector_config.h"
#include "connectors/executor/mcp_client_manager.h"
#include "tests/support/services/loopback_http_server.h"
#include "tests/support/services/loopback_provider_hosts.h"
#include "tests/support/runner/test_wait.h"
#include "voice-workflows/connectors/connected_app_credential_reading.h"
#include "voice-workflows/plan/voice_workflow_candidate.h"
#include "voice-workflows/plan/voice_workflow_classification.h"

#include <QHash>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

namespace venkal::testing {

// Connector secrets held in memory, as the keyring would give them.
class MemoryCredentials final : public ConnectedAppCredentialReading {
public:
    QHash<QUuid, QString> secrets;
    int reads = 0;
    QCoro::Task<std::optional<QString>> loadSecret(QUuid connectorID) override
    {
        ++reads;
        const auto found = secrets.constFind(connectorID);
        co_return found == secrets.constEnd() ? std::nullopt : std::optional(*found);
    }
};

// One web provider test: a loopback server playing every service, the executor pointed at it.
class WebProviderTest : public ::testing::Test {
protected:
    LoopbackHttpServer server;
    ScopedLoopbackProviders loopback { server };
    QNetworkAccessManager network;
    std::shared_ptr<MemoryCredentials> credentials = std::make_shared<MemoryCredentials>();
    MCPClientManager manager { &network, credentials, {} };

    static VoiceWorkflowConnectorConfig connector(VoiceWorkflowConnectorKind kind, const QString& endpoint = {})
    {
        VoiceWorkflowConnectorConfig config;
        config.id = QUuid::createUuid();
        config.kind = kind;
        config.displayName = QStringLiteral("My connector");
        config.endpointURLString = endpoint;
        return config;
    }

    static VoiceWorkflowCandidate candidate(const QString& toolName, QMap<QString, QString> arguments)
    {
        VoiceWorkflowCandidate made;
        made.toolName = toolName;
        made.arguments = std::move(arguments);
        return made;
    }

    template <class T> static T run(QCoro::Task<T> task) { return resultOf(std::move(task)); }

    // An authorisation step that counts its calls and asserts nothing was sent before it.
    MCPClientManager::AuthorizeWrite countingAuthorization(int& calls)
    {
        return [this, &calls]() -> std::optional<ConnectorFailure> {
            EXPECT_EQ(calls, 0);
            ++calls;
            m_requestsAtAuthorization = server.requests().size();
            return std::nullopt;
        };
    }
    qsizetype m_requestsAtAuthorization = -1;

    static MCPClientManager::AuthorizeWrite refusingAuthorization()
    {
        return []() -> std::optional<ConnectorFailure> {
            return ConnectorFailure(MCPClientManagerError::plain(MCPClientManagerError::Case::missingConnector));
        };
    }

    template <class T> static const MCPClientManagerError& error(const MCPClientManager::Outcome<T>& outcome)
    {
        const MCPClientManagerError* found = outcome.hasValue() ? nullptr : outcome.error().template as<MCPClientManagerError>();
        if (!found)
            throw std::runtime_error("expected an MCPClientManagerError");
        return *found;
    }
};

} // namespace venkal::testing
