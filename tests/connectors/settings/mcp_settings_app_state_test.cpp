// The connection settings view over the application state's own operations: a vault staged in
// the view is tested and saved by the one commit, a stored secret is read from the keyring once
// per draft, a Notion connection set up in the view against Notion's API on the loopback, and its
// token kept in gnome-keyring on the test desktop's private bus, and a remote server checked
// against an MCP server on the loopback before it is saved.

#include "platform/linux/secret_service_secret_store.h"
#include "tests/connectors/settings/mcp_settings_hub_fixture.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/services/fake_mcp_server.h"
#include "tests/support/services/fake_notion_server.h"
#include "tests/support/services/loopback_provider_hosts.h"
#include "tests/support/runner/test_wait.h"

#include <QDBusConnection>
#include <QScopeGuard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::resultOf;
using testing::waitUntil;

using testing::SettingsOverHub;

TEST(MCPSettingsAppStateOperations, AStagedVaultIsTestedAndSavedAndATokenIsReadFromTheKeyring)
{
    QTemporaryDir vault;
    auto secrets = std::make_shared<InMemorySecretStore>();
    SettingsOverHub hub(secrets);
    VoiceWorkflowConnectorConfig todoist;
    todoist.id = QUuid::createUuid();
    todoist.kind = VoiceWorkflowConnectorKind::todoistAPI;
    todoist.displayName = QStringLiteral("Tasks");
    todoist.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, QTimeZone::utc());
    todoist.updatedAt = todoist.createdAt;
    hub.state->panels().setVoiceWorkflowConnectors({ todoist });
    secrets->setItem(VoiceWorkflowCredentialStore::service(), VoiceWorkflowCredentialStore::account(todoist.id), "stored-token");

    StarterPackSettingsSaveCoordinator coordinator;
    std::unique_ptr<MCPSettingsViewModel> shown = hub.view(coordinator);
    MCPSettingsViewModel& model = *shown;
    ASSERT_TRUE(waitUntil([&] { return model.editorHoldsCurrentKey(); }, "the first draft"));

    secrets->holdAnswers();
    auto loading = model.applyPreset(MCPSettingsConnectorPreset::todoist, false);
    EXPECT_FALSE(model.editorHoldsCurrentKey()) << "the keyring is awaited, never blocked on";
    secrets->releaseAnswers();
    resultOf(std::move(loading));
    EXPECT_EQ(model.state().bearerToken, QStringLiteral("stored-token"));

    resultOf(model.applyPreset(MCPSettingsConnectorPreset::obsidian, false));
    model.setEndpointOrWebhook(vault.path());
    ASSERT_TRUE(coordinator.hasConnectorChanges());
    ASSERT_TRUE(resultOf(coordinator.save())) << hub.status().toStdString();
    const QList<VoiceWorkflowConnectorConfig> saved = hub.saved();
    ASSERT_EQ(saved.size(), 2);
    const auto savedVault = std::find_if(saved.begin(), saved.end(),
        [](const VoiceWorkflowConnectorConfig& c) { return c.kind == VoiceWorkflowConnectorKind::obsidianVault; });
    ASSERT_NE(savedVault, saved.end());
    EXPECT_EQ(savedVault->endpointURLString, vault.path());
    EXPECT_EQ(secrets->item(VoiceWorkflowCredentialStore::service(), VoiceWorkflowCredentialStore::account(todoist.id)),
        QByteArray("stored-token"))
        << "the untouched Todoist secret stays";
    EXPECT_FALSE(coordinator.hasConnectorChanges());
}

TEST(MCPSettingsAppStateOperations, ANotionConnectionIsSetUpAgainstNotionWithItsInboxAndItsTokenOnlyInTheKeyring)
{
    testing::FakeNotionServer notion;
    testing::ScopedLoopbackProviders loopback { notion.server };
    notion.searchResults = QJsonDocument::fromJson(R"([
        {"object":"database","id":"11111111111111111111111111111111","title":[{"plain_text":"Inbox"}],"properties":{"Name":{"type":"title"}}}
    ])").array();
    auto secrets = std::make_shared<InMemorySecretStore>();
    SettingsOverHub hub(secrets);
    StarterPackSettingsSaveCoordinator coordinator;
    std::unique_ptr<MCPSettingsViewModel> shown = hub.view(coordinator);
    MCPSettingsViewModel& model = *shown;
    ASSERT_TRUE(waitUntil([&] { return model.editorHoldsCurrentKey(); }, "the first draft"));
    resultOf(model.applyPreset(MCPSettingsConnectorPreset::notion, false));

    // A wrong token reaches nothing: the lookup fails, and so would the save.
    model.setBearerToken(QStringLiteral("secret_wrong"));
    const std::optional<VoiceWorkflowConnectorConfig> draft = model.connector(MCPSettingsConnectorPreset::notion);
    ASSERT_TRUE(draft);
    ASSERT_TRUE(model.startNotionInboxLookup(*draft));
    ASSERT_TRUE(waitUntil([&] { return !model.state().isLoadingNotionInboxes; }, "the failed lookup"));
    EXPECT_TRUE(model.state().notionLookupFailed);

    model.setBearerToken(notion.token);
    ASSERT_TRUE(model.startNotionInboxLookup(*model.connector(MCPSettingsConnectorPreset::notion)));
    ASSERT_TRUE(waitUntil([&] { return !model.state().isLoadingNotionInboxes; }, "the lookup"));
    ASSERT_EQ(model.state().notionInboxCandidates.size(), 1) << hub.status().toStdString();
    const VoiceWorkflowNotionInbox inbox = model.state().notionInboxCandidates.first();
    EXPECT_EQ(inbox.displayName, QStringLiteral("Inbox"));
    model.chooseNotionInbox(*model.connector(MCPSettingsConnectorPreset::notion), inbox);
    EXPECT_TRUE(hub.saved().isEmpty()) << "staged, not saved";

    ASSERT_TRUE(resultOf(coordinator.save())) << hub.status().toStdString();
    const QList<VoiceWorkflowConnectorConfig> saved = hub.saved();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first().kind, VoiceWorkflowConnectorKind::notionAPI);
    ASSERT_TRUE(saved.first().notionInbox);
    EXPECT_EQ(saved.first().notionInbox->id, inbox.id);
    EXPECT_TRUE(saved.first().validatedAt) << "tested against Notion before it was saved";
    EXPECT_GE(notion.requestCount("/v1/users/me"), 1);
    EXPECT_EQ(secrets->item(VoiceWorkflowCredentialStore::service(), VoiceWorkflowCredentialStore::account(saved.first().id)),
        notion.token.toUtf8());
    // The token is in the keyring alone: no setting, file or status line holds it.
    EXPECT_EQ(hub.placesHolding(notion.token), QStringList());
    EXPECT_FALSE(coordinator.hasConnectorChanges());
}

TEST(MCPSettingsAppStateOperations, ATokenSavedFromTheViewIsKeptInTheDesktopsKeyringAndReadBackOncePerDraft)
{
    testing::TestDesktop desktop({ .windowManager = false, .accessibility = false, .keyring = true });
    ASSERT_TRUE(desktop.isRunning()) << desktop.errorText().toStdString();
    // A connection of this test's own to the desktop's bus, never the session's keyring.
    const QString busName = QStringLiteral("connection-settings-keyring-") + QUuid::createUuid().toString(QUuid::Id128);
    const auto disconnect = qScopeGuard([&busName] { QDBusConnection::disconnectFromBus(busName); });
    testing::FakeNotionServer notion;
    testing::ScopedLoopbackProviders loopback { notion.server };
    auto keyring = std::make_shared<SecretServiceSecretStore>(QDBusConnection::connectToBus(desktop.dbusAddress(), busName));
    SettingsOverHub hub(keyring);
    const auto view = [&hub](StarterPackSettingsSaveCoordinator& coordinator) { return hub.view(coordinator); };

    StarterPackSettingsSaveCoordinator first;
    std::unique_ptr<MCPSettingsViewModel> editing = view(first);
    ASSERT_TRUE(waitUntil([&] { return editing->editorHoldsCurrentKey(); }, "the first draft"));
    resultOf(editing->applyPreset(MCPSettingsConnectorPreset::notion, false));
    editing->setBearerToken(notion.token);
    ASSERT_TRUE(resultOf(first.save())) << hub.status().toStdString();
    const QList<VoiceWorkflowConnectorConfig> saved = hub.saved();
    ASSERT_EQ(saved.size(), 1);
    const auto item = resultOf(keyring->read(VoiceWorkflowCredentialStore::service(), VoiceWorkflowCredentialStore::account(saved.first().id)));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->value_or(QByteArray()), notion.token.toUtf8());
    editing->settingsViewDisappeared();

    // Another view reads it from the keyring once, however often its preset comes back.
    StarterPackSettingsSaveCoordinator second;
    std::unique_ptr<MCPSettingsViewModel> reading = view(second);
    ASSERT_TRUE(waitUntil([&] { return reading->editorHoldsCurrentKey(); }, "the first draft"));
    resultOf(reading->applyPreset(MCPSettingsConnectorPreset::notion, false));
    EXPECT_EQ(reading->state().bearerToken, notion.token);
    resultOf(reading->applyPreset(MCPSettingsConnectorPreset::todoist, false));
    resultOf(reading->applyPreset(MCPSettingsConnectorPreset::notion, false));
    EXPECT_EQ(reading->state().bearerToken, notion.token);
    EXPECT_EQ(reading->secretReads(), 1);
    EXPECT_FALSE(second.hasConnectorChanges()) << "a token read back is no change";
}

TEST(MCPSettingsAppStateOperations, ARemoteServerIsSavedOnlyOnceItsServerAcceptedTheToken)
{
    testing::LoopbackHttpServer server;
    testing::FakeMCPServer mcp { server };
    mcp.addTool(QJsonObject { { "name", "create_note" }, { "description", "Creates a note in the team's documents" },
                    { "inputSchema", QJsonObject { { "type", "object" } } } },
        [](const QJsonObject&) { return QJsonObject(); });
    mcp.setRequiredToken(QStringLiteral("team-token"));
    testing::ScopedLoopbackProviders loopback;
    auto secrets = std::make_shared<InMemorySecretStore>();
    SettingsOverHub hub(secrets);
    StarterPackSettingsSaveCoordinator coordinator;
    std::unique_ptr<MCPSettingsViewModel> shown = hub.view(coordinator);
    MCPSettingsViewModel& model = *shown;
    ASSERT_TRUE(waitUntil([&] { return model.editorHoldsCurrentKey(); }, "the first draft"));
    resultOf(model.applyPreset(MCPSettingsConnectorPreset::customMCP, false));
    model.setDisplayName(QStringLiteral("Team docs"));
    model.setEndpointOrWebhook(mcp.endpoint().toString());

    // The server refuses the token: nothing is saved and no secret stored.
    model.setBearerToken(QStringLiteral("wrong-token"));
    EXPECT_FALSE(resultOf(coordinator.save()));
    EXPECT_TRUE(hub.saved().isEmpty());
    EXPECT_TRUE(coordinator.hasConnectorChanges()) << "the edits stay for another try";

    model.setBearerToken(QStringLiteral("team-token"));
    ASSERT_TRUE(resultOf(coordinator.save())) << hub.status().toStdString();
    const QList<VoiceWorkflowConnectorConfig> saved = hub.saved();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first().kind, VoiceWorkflowConnectorKind::remoteMCP);
    EXPECT_EQ(saved.first().endpointURLString, mcp.endpoint().toString());
    EXPECT_TRUE(saved.first().validatedAt);
    EXPECT_EQ(secrets->item(VoiceWorkflowCredentialStore::service(), VoiceWorkflowCredentialStore::account(saved.first().id)),
        QByteArray("team-token"));
    EXPECT_FALSE(hub.status().contains(QStringLiteral("team-token")));
}

} // namespace
} // namespace venkal
