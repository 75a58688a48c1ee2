// The application state's single-connector save over a keyring in memory: the identity it
// reuses, the product it replaces, the secret it keeps and the texts it reports.

#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/localization/interface_language.h"
#include "connector-errors/mcp_client_manager_error.h"
#include "connectors/executor/mcp_client_manager.h"
#include "insertion/hud/status_hud_controller.h"
#include "platform/fake/in_memory_secret_store.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/session/lifecycle_notices.h"
#include "tests/app/hub_test_environment.h"
#include "tests/support/runner/test_wait.h"
#include "voice-workflows/connectors/voice_workflow_connector_store.h"
#include "voice-workflows/connectors/voice_workflow_credential_store.h"
#include "voice-workflows/connectors/voice_workflow_hub_service.h"

#include <QTemporaryDir>

#include <QTimeZone>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::resultOf;
using Kind = VoiceWorkflowConnectorKind;

struct SaveRig {
    QTemporaryDir store;
    LifecycleNotices lifecycle;
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    std::unique_ptr<AppState> state;

    explicit SaveRig(QList<VoiceWorkflowConnectorConfig> saved = {})
    {
        HubServices services;
        services.voiceWorkflows
            = std::make_unique<LiveVoiceWorkflowHubService>(defaults, std::make_shared<VoiceWorkflowCredentialStore>(secrets));
        state = std::make_unique<AppState>(testing::hubTestEnvironment(defaults, store.path(), lifecycle, secrets), std::move(services));
        state->panels().setVoiceWorkflowConnectors(std::move(saved));
    }

    bool save(Kind kind, const QString& name, const QString& endpoint, const QString& token)
    {
        return resultOf(state->saveVoiceWorkflowConnector(kind, name, endpoint, token, VoiceWorkflowTransport::streamableHTTP, false));
    }
    QList<VoiceWorkflowConnectorConfig> saved() const { return state->panels().voiceWorkflowConnectors(); }
    QList<VoiceWorkflowConnectorConfig> stored() const { return VoiceWorkflowConnectorStore(defaults, QStringLiteral("global")).load(); }
    std::optional<QByteArray> secret(const QUuid& id) const
    {
        return secrets->item(VoiceWorkflowCredentialStore::service(), VoiceWorkflowCredentialStore::account(id));
    }
    void setSecret(const QUuid& id, const char* secret)
    {
        secrets->setItem(VoiceWorkflowCredentialStore::service(), VoiceWorkflowCredentialStore::account(id), secret);
    }
    QString status() const { return state->voiceWorkflowStatusMessage(); }
    std::optional<StatusHUDController::Presentation> panel() const { return state->statusHUD().currentPresentation(); }
};

VoiceWorkflowConnectorConfig saved(Kind kind, const QString& name, std::optional<ConnectedAppTransportKind> transport, qint64 created)
{
    VoiceWorkflowConnectorConfig connector;
    connector.id = QUuid::createUuid();
    connector.kind = kind;
    connector.displayName = name;
    connector.connectedAppTransport = transport;
    connector.createdAt = QDateTime::fromSecsSinceEpoch(created, QTimeZone::utc());
    connector.updatedAt = connector.createdAt;
    return connector;
}

const QString webhook = QStringLiteral("https://flomoapp.com/iwh/abc/def/");

TEST(AppStateConnectorSave, AFlomoWebhookIsItsOwnProductAndASecondSaveUpdatesItInPlace)
{
    const VoiceWorkflowConnectorConfig mcp = saved(Kind::flomoMCP, QStringLiteral("Flomo"), ConnectedAppTransportKind::mcp, 10);
    SaveRig rig({ mcp });
    rig.setSecret(mcp.id, "mcp-token");

    ASSERT_TRUE(rig.save(Kind::flomoMCP, QStringLiteral(" Memos "), QString(), QStringLiteral("  ") + webhook + QStringLiteral("\n")));

    ASSERT_EQ(rig.saved().size(), 2) << "the MCP connector is another product";
    const VoiceWorkflowConnectorConfig added = rig.saved().at(1);
    EXPECT_EQ(added.displayName, QStringLiteral("Memos"));
    EXPECT_EQ(added.connectedAppTransport, ConnectedAppTransportKind::webhook);
    EXPECT_EQ(added.endpointURLString, MCPClientManager::flomoMCPEndpoint().toString());
    EXPECT_TRUE(added.validatedAt);
    EXPECT_EQ(rig.secret(added.id), webhook.toUtf8()) << "trimmed";
    EXPECT_EQ(rig.secret(mcp.id), QByteArray("mcp-token"));
    EXPECT_EQ(rig.stored(), rig.saved());
    EXPECT_EQ(rig.status(), QStringLiteral("Vozudi Ridi connector saved."));
    EXPECT_FALSE(rig.state->voiceWorkflowStatusKind());
    ASSERT_TRUE(rig.panel());
    EXPECT_EQ(rig.panel()->kind, StatusHUDController::Kind::success);
    EXPECT_EQ(rig.panel()->title, QStringLiteral("Connector saved"));
    EXPECT_EQ(rig.panel()->detail, QStringLiteral("Memos"));

    const QString other = QStringLiteral("https://flomoapp.com/iwh/xyz/uvw/");
    ASSERT_TRUE(rig.save(Kind::flomoMCP, QStringLiteral("Memos"), QString(), other));
    ASSERT_EQ(rig.saved().size(), 2);
    EXPECT_EQ(rig.saved().at(1).id, added.id) << "the product keeps its identity";
    EXPECT_EQ(rig.saved().at(1).createdAt, added.createdAt);
    EXPECT_EQ(rig.secret(added.id), other.toUtf8());
    EXPECT_EQ(rig.status(), QStringLiteral("Vozudi Ridi connector updated."));
    EXPECT_EQ(rig.panel()->title, QStringLiteral("Connector updated"));
}

TEST(AppStateConnectorSave, TheFirstConnectorOfTheProductIsReusedAndTheOthersLeaveWithTheirSecrets)
{
    const VoiceWorkflowConnectorConfig first = saved(Kind::flomoMCP, QStringLiteral("A"), ConnectedAppTransportKind::webhook, 10);
    const VoiceWorkflowConnectorConfig second = saved(Kind::flomoMCP, QStringLiteral("B"), ConnectedAppTransportKind::webhook, 20);
    const VoiceWorkflowConnectorConfig things = saved(Kind::thingsURLScheme, QStringLiteral("Things"), std::nullopt, 5);
    SaveRig rig({ first, second, things });
    rig.setSecret(first.id, "a");
    rig.setSecret(second.id, "b");

    ASSERT_TRUE(rig.save(Kind::flomoMCP, QString(), QString(), webhook));
    ASSERT_EQ(rig.saved().size(), 2);
    EXPECT_EQ(rig.saved().at(0).id, things.id);
    EXPECT_EQ(rig.saved().at(1).id, first.id);
    EXPECT_EQ(rig.secret(first.id), webhook.toUtf8());
    EXPECT_FALSE(rig.secret(second.id)) << "the replaced connector's secret is deleted";

    // An empty name takes the kind's title; Things always writes through its URL scheme and
    // keeps no secret.
    ASSERT_TRUE(rig.save(Kind::thingsURLScheme, QStringLiteral("   "), QStringLiteral("ignored"), QStringLiteral("token")));
    ASSERT_EQ(rig.saved().size(), 2);
    const VoiceWorkflowConnectorConfig updated = rig.saved().at(0);
    EXPECT_EQ(updated.id, things.id);
    EXPECT_EQ(updated.displayName, voiceWorkflowTitle(Kind::thingsURLScheme, InterfaceLanguage::english));
    EXPECT_EQ(updated.endpointURLString, QStringLiteral("things:///add"));
    EXPECT_FALSE(rig.secret(things.id));
}

TEST(AppStateConnectorSave, ARejectedDraftWritesNothingAndSaysWhy)
{
    QTemporaryDir vault;
    ASSERT_TRUE(vault.isValid());
    SaveRig rig;
    rig.state->setVoiceWorkflowStatus(QStringLiteral("before"), ToastKind::success);

    EXPECT_FALSE(rig.save(Kind::obsidianVault, QStringLiteral("Vault"), vault.path() + QStringLiteral("/gone"), QString()));
    EXPECT_EQ(rig.status(), QStringLiteral("Choose a valid Obsidian vault folder."));
    EXPECT_FALSE(rig.state->voiceWorkflowStatusKind()) << "setting the message clears the kind";
    EXPECT_TRUE(rig.saved().isEmpty());
    EXPECT_TRUE(rig.stored().isEmpty());
    ASSERT_TRUE(rig.panel());
    EXPECT_EQ(rig.panel()->kind, StatusHUDController::Kind::error);
    EXPECT_EQ(rig.panel()->title, QStringLiteral("Connector save failed"));

    ASSERT_TRUE(rig.save(Kind::obsidianVault, QStringLiteral("Vault"), QStringLiteral(" ") + vault.path() + QStringLiteral(" "), QString()));
    ASSERT_EQ(rig.saved().size(), 1);
    EXPECT_EQ(rig.saved().front().endpointURLString, vault.path());
    EXPECT_FALSE(rig.secret(rig.saved().front().id)) << "a vault keeps no secret";
}

} // namespace
} // namespace venkal
