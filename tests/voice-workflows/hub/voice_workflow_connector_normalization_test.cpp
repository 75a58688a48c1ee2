#include "voice-workflows/hub/voice_workflow_connector_normalization.h"

#include "app/hub/hub_panel_state.h"
#include "platform/fake/in_memory_secret_store.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "tests/support/runner/test_wait.h"
#include "voice-workflows/connectors/voice_workflow_connector_store.h"
#include "voice-workflows/connectors/voice_workflow_credential_store.h"
#include "voice-workflows/connectors/voice_workflow_hub_service.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using ConnectorKind = VoiceWorkflowConnectorKind;
using Transport = ConnectedAppTransportKind;

const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1700000000, QTimeZone::utc());

VoiceWorkflowConnectorConfig connector(ConnectorKind kind, const QString& name = {}, int created = 0, int updated = 0,
    const QString& endpoint = {}, std::optional<Transport> transport = std::nullopt)
{
    VoiceWorkflowConnectorConfig config;
    config.id = QUuid::createUuid();
    config.kind = kind;
    config.displayName = name;
    config.endpointURLString = endpoint;
    config.connectedAppTransport = transport;
    config.createdAt = t0.addSecs(created);
    config.updatedAt = t0.addSecs(updated);
    return config;
}

QList<QUuid> idsOf(const QList<VoiceWorkflowConnectorConfig>& connectors)
{
    QList<QUuid> ids;
    for (const auto& each : connectors)
        ids.append(each.id);
    return ids;
}

TEST(VoiceWorkflowConnectorNormalization, OneConnectorPerProductTheLatestChangedWins)
{
    const auto older = connector(ConnectorKind::notionAPI, "Notion", 0, 10);
    const auto newer = connector(ConnectorKind::notionAPI, "Work", 1, 20);
    const auto tieFirst = connector(ConnectorKind::todoistAPI, "", 2, 30);
    const auto tieSecond = connector(ConnectorKind::todoistAPI, "", 3, 30);
    const auto result = VoiceWorkflowConnectorNormalization::of({ older, newer, tieFirst, tieSecond }, {});
    EXPECT_EQ(idsOf(result.connectors), (QList<QUuid> { newer.id, tieSecond.id }));
    EXPECT_EQ(result.dropped, (QList<QUuid> { older.id, tieFirst.id }));
    // A blank name stays blank; only the key and the order use the kind's name.
    EXPECT_EQ(result.connectors.last().displayName, QString());
}

TEST(VoiceWorkflowConnectorNormalization, RemoteServersAreOneProductOnlyWithTheSameNameAndAddress)
{
    const QString address = QStringLiteral("https://mcp.example.com/mcp");
    const auto first = connector(ConnectorKind::remoteMCP, "My  Server", 0, 0, address);
    const auto sameFolded = connector(ConnectorKind::remoteMCP, " my server\n", 1, 1, address + " ");
    const auto extraWord = connector(ConnectorKind::remoteMCP, "My Server Two", 2, 2, address);
    // The same name on another server is another product: both kept, no secret deleted.
    const auto elsewhere = connector(ConnectorKind::remoteMCP, "My Server", 3, 3, QStringLiteral("https://other.example.org/mcp"));
    const auto result = VoiceWorkflowConnectorNormalization::of({ first, sameFolded, extraWord, elsewhere }, {});
    EXPECT_EQ(idsOf(result.connectors), (QList<QUuid> { sameFolded.id, extraWord.id, elsewhere.id }));
    EXPECT_EQ(result.dropped, (QList<QUuid> { first.id }));
}

TEST(VoiceWorkflowConnectorNormalization, FlomoTransportsComeFromTheSecretAndBothKindsStay)
{
    const auto webhook = connector(ConnectorKind::flomoMCP, "Flomo", 0, 0);
    const auto token = connector(ConnectorKind::flomoMCP, "Flomo", 1, 1);
    const auto missing = connector(ConnectorKind::flomoMCP, "Flomo", 2, 2);
    const QHash<QUuid, QString> secrets { { webhook.id, QStringLiteral(" HTTPS://FLOMOAPP.COM/IWH/abc/def/ ") },
        { token.id, QStringLiteral("sk-123") } };
    EXPECT_EQ(VoiceWorkflowConnectorNormalization::flomoConnectorsWithoutTransport({ webhook, token, missing }).size(), 3);
    const auto result = VoiceWorkflowConnectorNormalization::of({ webhook, token, missing }, secrets);
    ASSERT_EQ(result.connectors.size(), 2);
    EXPECT_EQ(result.connectors[0].id, webhook.id);
    EXPECT_EQ(result.connectors[0].connectedAppTransport, Transport::webhook);
    // The token and the missing secret are both MCP: the later one stays.
    EXPECT_EQ(result.connectors[1].id, missing.id);
    EXPECT_EQ(result.connectors[1].connectedAppTransport, Transport::mcp);
    EXPECT_EQ(result.dropped, (QList<QUuid> { token.id }));
}

TEST(VoiceWorkflowConnectorNormalization, ConnectorsOfOneInstantAreOrderedByNameIgnoringCase)
{
    const auto b = connector(ConnectorKind::notionAPI, "beta", 5, 0);
    const auto a = connector(ConnectorKind::obsidianVault, "Alpha", 5, 0);
    const auto first = connector(ConnectorKind::appleNotes, "zulu", 1, 0);
    const auto result = VoiceWorkflowConnectorNormalization::of({ b, a, first }, {});
    EXPECT_EQ(idsOf(result.connectors), (QList<QUuid> { first.id, a.id, b.id }));
}

TEST(VoiceWorkflowConnectorNormalization, SeedingRecordsOnlyUnambiguousUncoveredCategories)
{
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    MCPIntentPreferenceStore preferences(defaults);
    const auto notes = connector(ConnectorKind::appleNotes);
    const auto todoist = connector(ConnectorKind::todoistAPI);
    ASSERT_TRUE(seedDefaultVoiceWorkflowIntentPreferences({ notes, todoist }, preferences));
    const auto seeded = preferences.load();
    ASSERT_EQ(seeded.size(), 2);
    EXPECT_EQ(seeded[0].intentCategory, VoiceWorkflowIntentCategory::note);
    EXPECT_EQ(seeded[0].toolName, "apple_notes.create_note");
    EXPECT_EQ(seeded[0].mcpServerID, notes.id.toString(QUuid::WithoutBraces).toLower());
    EXPECT_EQ(seeded[1].intentCategory, VoiceWorkflowIntentCategory::task);
    EXPECT_EQ(seeded[1].toolName, "todoist.create_task");
    // Covered categories stay as they are.
    EXPECT_FALSE(seedDefaultVoiceWorkflowIntentPreferences({ connector(ConnectorKind::notionAPI) }, preferences));

    MCPIntentPreferenceStore fresh(std::make_shared<InMemoryUserDefaults>());
    auto disabled = connector(ConnectorKind::appleReminders);
    disabled.isEnabled = false;
    EXPECT_FALSE(seedDefaultVoiceWorkflowIntentPreferences(
        { connector(ConnectorKind::appleNotes), connector(ConnectorKind::notionAPI), disabled }, fresh));
    EXPECT_TRUE(fresh.load().isEmpty());
}

TEST(VoiceWorkflowConnectorNormalization, TheHubRepairsSavesDeletesDroppedSecretsAndSeedsAfterwards)
{
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    auto keyring = std::make_shared<InMemorySecretStore>();
    auto credentials = std::make_shared<VoiceWorkflowCredentialStore>(keyring);
    const auto flomo = connector(ConnectorKind::flomoMCP, "Flomo", 0, 0);
    const auto oldNotion = connector(ConnectorKind::notionAPI, "Notion", 1, 1);
    const auto newNotion = connector(ConnectorKind::notionAPI, "Notion", 2, 2);
    const auto reminders = connector(ConnectorKind::appleReminders, "", 3, 3);
    keyring->setItem(VoiceWorkflowCredentialStore::service(), VoiceWorkflowCredentialStore::account(flomo.id),
        "https://flomoapp.com/iwh/x/y/");
    keyring->setItem(VoiceWorkflowCredentialStore::service(), VoiceWorkflowCredentialStore::account(oldNotion.id), "secret-1");
    VoiceWorkflowConnectorStore(defaults, QStringLiteral("global")).save({ flomo, oldNotion, newNotion, reminders });

    keyring->holdAnswers();
    LiveVoiceWorkflowHubService service(defaults, credentials);
    HubPanelState panels;
    service.attach(panels);
    service.loadConnectorsAndPreferences();
    service.seedDefaultIntentPreferencesIfNeeded();
    // The keyring has not answered: nothing is published or seeded yet.
    EXPECT_TRUE(service.isNormalizingConnectors());
    EXPECT_TRUE(panels.voiceWorkflowConnectors().isEmpty());
    EXPECT_TRUE(MCPIntentPreferenceStore(defaults).load().isEmpty());
    keyring->releaseAnswers();
    ASSERT_TRUE(testing::waitUntil([&] { return !service.isNormalizingConnectors(); }));
    ASSERT_TRUE(testing::waitUntil([&] { return !keyring->item(VoiceWorkflowCredentialStore::service(),
                                                               VoiceWorkflowCredentialStore::account(oldNotion.id)); }));

    const auto saved = VoiceWorkflowConnectorStore(defaults, QStringLiteral("global")).load();
    EXPECT_EQ(idsOf(saved), (QList<QUuid> { flomo.id, newNotion.id, reminders.id }));
    EXPECT_EQ(saved.first().connectedAppTransport, Transport::webhook);
    EXPECT_EQ(panels.voiceWorkflowConnectors(), saved);
    // Seeded once the list was repaired: two note connectors give notes no default, the one
    // task connector is the task default.
    ASSERT_EQ(panels.voiceWorkflowIntentPreferences().size(), 1);
    EXPECT_EQ(panels.voiceWorkflowIntentPreferences().first().intentCategory, VoiceWorkflowIntentCategory::task);
    EXPECT_EQ(panels.voiceWorkflowIntentPreferences().first().toolName, "apple_reminders.create_reminder");
}

} // namespace
} // namespace venkal
