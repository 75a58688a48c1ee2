#pragma once

#include "app/assistants/agents/expression_agent.h"
#include "assistants/sync/custom_agent_remote_sync.h"
#include "tests/support/services/venkal_fake_backend.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>

#include <functional>
#include <memory>

namespace venkal::testing {

// The assistant sync against a test backend's assistant functions (`functionURL` gives a
// function's address), with the ID token "agent-token".
inline QString renewedAgentToken()
{
    return QStringLiteral("agent-token-renewed");
}

// `adjust` changes what a test needs of the sync's dependencies (its retry delay, its tokens).
using AgentSyncAdjustment = std::function<void(CustomAgentRemoteSync::Dependencies&)>;

inline std::unique_ptr<CustomAgentRemoteSync> makeAgentSync(QNetworkAccessManager& network,
    std::function<QString(const QString& function)> functionURL, const AgentSyncAdjustment& adjust = {})
{
    const auto address = [functionURL](const char* function) {
        return [functionURL, function] { return functionURL(QString::fromLatin1(function)); };
    };
    FirebaseAgentService::Options options;
    options.listEndpoint = address("agent_list");
    options.createEndpoint = address("agent_create_with_pending_files");
    options.updateEndpoint = address("agent_update");
    options.deleteEndpoint = address("agent_delete");
    CustomAgentRemoteSync::Dependencies dependencies;
    dependencies.calls = std::make_shared<FirebaseAgentService>(&network, options);
    dependencies.idToken = []() -> QCoro::Task<Result<QString, IdentityOperationError>> {
        co_return QStringLiteral("agent-token");
    };
    // The session renewed as the hub renews it: the same account with a fresh token.
    dependencies.renewRejectedToken = [](QString) -> QCoro::Task<Result<QString, IdentityOperationError>> {
        co_return renewedAgentToken();
    };
    if (adjust)
        adjust(dependencies);
    return std::make_unique<CustomAgentRemoteSync>(std::move(dependencies));
}

// The sync against the in-process test backend, which takes the token for "account-1".
struct CustomAgentSyncFixture {
    CustomAgentSyncFixture(VenkalFakeBackend& backend, QNetworkAccessManager& network)
        : backend(backend), network(network)
    {
        backend.acceptIDToken(QStringLiteral("agent-token"), QStringLiteral("account-1"));
    }

    std::unique_ptr<CustomAgentRemoteSync> makeSync(const AgentSyncAdjustment& adjust = {}) const
    {
        VenkalFakeBackend* server = &backend;
        return makeAgentSync(
            network, [server](const QString& function) { return server->functionURL(function).toString(); }, adjust);
    }

    VenkalFakeBackend& backend;
    QNetworkAccessManager& network;
};

inline ExpressionAgent customAgent(const QString& name, ExpressionAgentMode mode = ExpressionAgentMode::polish)
{
    ExpressionAgent agent;
    agent.id = QUuid::createUuid();
    agent.name = name;
    agent.mode = mode;
    agent.instructions = QStringLiteral("Keep it short.");
    agent.createdAt = QDateTime(QDate(2026, 1, 2), QTime(8, 0), Qt::UTC);
    return agent;
}

// The id as the backend functions carry it.
inline QString wireID(const QUuid& id)
{
    return firebase_agent_wire::agentID(id);
}

// The backend's record of the assistant, as its create would have stored it.
inline QJsonObject remoteRecord(const ExpressionAgent& agent, const QString& status)
{
    QJsonObject record = firebase_agent_wire::agentBody(agent, true);
    record.insert(QStringLiteral("status"), status);
    record.insert(QStringLiteral("created_at"), QStringLiteral("2026-01-02T08:00:00Z"));
    return record;
}

// One stored key of the assistant with the id in a workspace document; empty without it.
inline QString agentField(const QJsonObject& workspace, const QUuid& id, const QString& key)
{
    const QString wanted = id.toString(QUuid::WithoutBraces).toUpper();
    for (const QJsonValue& value : workspace.value(QStringLiteral("agents")).toArray()) {
        const QJsonObject agent = value.toObject();
        if (agent.value(QStringLiteral("id")).toString().toUpper() == wanted)
            return agent.value(key).toString();
    }
    return {};
}

} // namespace venkal::testing
