// The connection settings view, shown, over the application state against the web providers on
// the loopback and a vault folder: what a person types or chooses in the view is what reaches the
// provider's check and what is stored, a refused connection shows why and stores nothing, and a
// saved connection reads back into the next view.

#include "connectors/executor/mcp_connection_test_entry.h"
#include "tests/connectors/settings/mcp_settings_hub_fixture.h"
#include "tests/support/services/fake_flomo_server.h"
#include "tests/support/services/fake_todoist_server.h"
#include "tests/support/services/loopback_provider_hosts.h"

#include "app/design/controls/buttons/venkal_button_widget.h"

#include <QAbstractButton>
#include <QDir>

namespace venkal {
namespace {

using Kind = VoiceWorkflowConnectorKind;
using Preset = MCPSettingsConnectorPreset;
using testing::resultOf;
using testing::SettingsOverHub;
using testing::ShownSettingsOverHub;
using testing::waitUntil;

std::optional<QByteArray> keyringItem(InMemorySecretStore& keyring, QUuid id)
{
    return keyring.item(VoiceWorkflowCredentialStore::service(), VoiceWorkflowCredentialStore::account(id));
}

TEST(MCPSettingsViewOverProviders, ATodoistTokenTypedInTheViewIsCheckedByTodoistAndKeptOnlyInTheKeyring)
{
    testing::LoopbackHttpServer server;
    testing::FakeTodoistServer todoist { server };
    testing::ScopedLoopbackProviders loopback { server };
    auto keyring = std::make_shared<InMemorySecretStore>();
    SettingsOverHub hub(keyring);
    ShownSettingsOverHub shown(hub);
    ASSERT_TRUE(shown.started());
    ASSERT_TRUE(shown.pressCard(Preset::todoist, "connectorToken"));
    EXPECT_EQ(shown.shown<QLineEdit>("connectorToken")->echoMode(), QLineEdit::Password);

    // Refused: Todoist saw the typed token, the view says why, and nothing is stored.
    ASSERT_TRUE(shown.type("connectorToken", QStringLiteral("wrong-token")));
    const int keyringItems = keyring->itemCount();
    EXPECT_FALSE(shown.save());
    EXPECT_EQ(todoist.authorizations(), QList<QByteArray> { "Bearer wrong-token" });
    EXPECT_TRUE(hub.saved().isEmpty());
    EXPECT_EQ(keyring->itemCount(), keyringItems);
    const QString refusal = shown.statusShown();
    EXPECT_FALSE(refusal.isEmpty()) << "the view shows the failure";
    EXPECT_EQ(refusal, hub.status());
    EXPECT_FALSE(refusal.contains(QStringLiteral("wrong-token")));
    EXPECT_TRUE(shown.coordinator.hasConnectorChanges()) << "the draft stays for another try";

    // Accepted: one check with the new token, then the connector saved and its token in the keyring alone.
    ASSERT_TRUE(shown.type("connectorToken", todoist.token));
    ASSERT_TRUE(shown.save()) << hub.status().toStdString();
    EXPECT_EQ(todoist.authorizations(), (QList<QByteArray> { "Bearer wrong-token", "Bearer " + todoist.token.toUtf8() }));
    EXPECT_TRUE(todoist.createdTasks.isEmpty()) << "the check writes nothing";
    const std::optional<VoiceWorkflowConnectorConfig> saved = hub.savedOfKind(Kind::todoistAPI);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->validatedAt);
    EXPECT_TRUE(saved->isEnabled);
    EXPECT_EQ(keyringItem(*keyring, saved->id), todoist.token.toUtf8());
    EXPECT_EQ(hub.placesHolding(todoist.token), QStringList());
    EXPECT_FALSE(shown.textsShown().join(QLatin1Char('\n')).contains(todoist.token));
    EXPECT_FALSE(shown.coordinator.hasConnectorChanges());

    // The next view reads it back into the masked field; Todoist is not asked again.
    ShownSettingsOverHub again(hub);
    ASSERT_TRUE(again.started());
    ASSERT_TRUE(again.pressCard(Preset::todoist, "connectorToken"));
    EXPECT_EQ(again.shown<QLineEdit>("connectorToken")->text(), todoist.token);
    EXPECT_EQ(again.shown<QLineEdit>("connectorToken")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(todoist.authorizations().size(), 2);
    EXPECT_FALSE(again.coordinator.hasConnectorChanges());
}

TEST(MCPSettingsViewOverProviders, FlomoKeepsItsMCPAndWebhookConnectionsSideBySide)
{
    testing::LoopbackHttpServer server;
    testing::FakeFlomoServer flomo { server };
    flomo.setToken(QStringLiteral("flomo-mcp-token"));
    testing::ScopedLoopbackProviders loopback { server };
    auto keyring = std::make_shared<InMemorySecretStore>();
    SettingsOverHub hub(keyring);
    ShownSettingsOverHub shown(hub);
    ASSERT_TRUE(shown.started());
    ASSERT_TRUE(shown.pressCard(Preset::flomo, "connectorToken"));
    ASSERT_EQ(shown.model->state().selectedFlomoTransport, ConnectedAppTransportKind::mcp);
    // The picker's segment, pressed; true once the editor shows that transport's draft holding `text`.
    const auto pick = [&shown](ConnectedAppTransportKind transport, const QString& text) {
        const QByteArray name = "flomoTransport-" + connectedAppTransportRawValue(transport).toLatin1();
        ::testing::AssertionResult picker
            = waitUntil([&] { return shown.shown<QAbstractButton>(name.constData()) != nullptr; }, "the transport picker");
        if (!picker)
            return picker;
        shown.shown<QAbstractButton>(name.constData())->click();
        return waitUntil([&] {
            const QLineEdit* field = shown.shown<QLineEdit>("connectorToken");
            return shown.model->state().selectedFlomoTransport == transport && shown.model->editorHoldsCurrentKey() && field
                && field->text() == text;
        }, "the transport's draft");
    };
    ASSERT_TRUE(shown.type("connectorToken", QStringLiteral("wrong-flomo-token")));
    // The webhook is a draft of its own: the token typed for MCP is not its address.
    ASSERT_TRUE(pick(ConnectedAppTransportKind::webhook, QString()));
    const QString elsewhere = QStringLiteral("https://hooks.example.com/iwh/") + flomo.webhookKey + QLatin1Char('/');
    ASSERT_TRUE(shown.type("connectorToken", elsewhere));
    const int keyringItems = keyring->itemCount();

    // A token Flomo's MCP server refuses: nothing stored, the view says why.
    EXPECT_FALSE(shown.save());
    ASSERT_FALSE(flomo.mcp.requests().isEmpty());
    for (const testing::LoopbackHttpRequest& request : flomo.mcp.requests())
        EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer wrong-flomo-token"));
    EXPECT_TRUE(hub.saved().isEmpty());
    EXPECT_EQ(keyring->itemCount(), keyringItems);
    QString refusal = shown.statusShown();
    EXPECT_FALSE(refusal.isEmpty());
    EXPECT_FALSE(refusal.contains(QStringLiteral("wrong-flomo-token")));

    // The MCP draft comes back as typed, never as the saved state; corrected, it passes, and the
    // address on another host is refused before anything is sent to it or stored.
    ASSERT_TRUE(pick(ConnectedAppTransportKind::mcp, QStringLiteral("wrong-flomo-token")));
    ASSERT_TRUE(shown.type("connectorToken", QStringLiteral("flomo-mcp-token")));
    ASSERT_TRUE(pick(ConnectedAppTransportKind::webhook, elsewhere));
    const qsizetype refusedRequests = flomo.mcp.requests().size();
    EXPECT_FALSE(shown.save());
    ASSERT_GT(flomo.mcp.requests().size(), refusedRequests);
    for (qsizetype index = refusedRequests; index < flomo.mcp.requests().size(); ++index)
        EXPECT_EQ(flomo.mcp.requests().at(index).header("Authorization"), QByteArray("Bearer flomo-mcp-token"));
    EXPECT_TRUE(hub.saved().isEmpty());
    EXPECT_EQ(keyring->itemCount(), keyringItems);
    refusal = shown.statusShown();
    EXPECT_FALSE(refusal.isEmpty());
    EXPECT_FALSE(refusal.contains(flomo.webhookKey)) << "the address is the user's secret";

    // Flomo's own address: both connections saved in one commit.
    const QString webhook = flomo.webhookURL().toString();
    ASSERT_TRUE(shown.type("connectorToken", webhook));
    ASSERT_TRUE(shown.save()) << hub.status().toStdString();
    const std::optional<VoiceWorkflowConnectorConfig> overMCP = hub.savedOfKind(Kind::flomoMCP, ConnectedAppTransportKind::mcp);
    const std::optional<VoiceWorkflowConnectorConfig> overWebhook = hub.savedOfKind(Kind::flomoMCP, ConnectedAppTransportKind::webhook);
    ASSERT_TRUE(overMCP);
    ASSERT_TRUE(overWebhook);
    EXPECT_NE(overMCP->id, overWebhook->id);
    EXPECT_EQ(overMCP->endpointURLString, flomo.mcp.endpoint().toString());
    EXPECT_EQ(keyringItem(*keyring, overMCP->id), QByteArray("flomo-mcp-token"));
    EXPECT_EQ(keyringItem(*keyring, overWebhook->id), webhook.toUtf8());
    EXPECT_EQ(hub.placesHolding(webhook), QStringList());
    EXPECT_EQ(hub.placesHolding(QStringLiteral("flomo-mcp-token")), QStringList());
    // The webhook was proved by its address alone.
    EXPECT_TRUE(flomo.webhookMemos.isEmpty());
    EXPECT_TRUE(flomo.memos.isEmpty()) << "the check writes no memo";

    // The transport panel shows both connected, MCP the default.
    EXPECT_EQ(shown.model->flomoConnectionStatus(shown.model->flomoConnector(ConnectedAppTransportKind::mcp)), QStringLiteral("Connected"));
    EXPECT_EQ(shown.model->flomoConnectionStatus(shown.model->flomoConnector(ConnectedAppTransportKind::webhook)), QStringLiteral("Connected"));
    EXPECT_EQ(shown.model->effectiveFlomoDefaultTransport(), ConnectedAppTransportKind::mcp);
    EXPECT_FALSE(shown.textsShown().join(QLatin1Char('\n')).contains(flomo.webhookKey));

    // The saved address is the one the webhook's test posts its marked memo to.
    ASSERT_TRUE(resultOf(hub.state->testVoiceWorkflowConnector(overWebhook->id))) << hub.status().toStdString();
    ASSERT_EQ(flomo.webhookMemos.size(), 1);
    EXPECT_TRUE(flomo.webhookMemos.first().contains(MCPConnectionTestEntry::tag()));
}

TEST(MCPSettingsViewOverProviders, AVaultChosenInTheViewIsSavedAndReadBackAndAFileIsRefused)
{
    QTemporaryDir home;
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Notes Vault")));
    const QString vault = home.filePath(QStringLiteral("Notes Vault"));
    QFile file(home.filePath(QStringLiteral("notes.md")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    auto keyring = std::make_shared<InMemorySecretStore>();
    SettingsOverHub hub(keyring);
    ShownSettingsOverHub shown(hub);
    ASSERT_TRUE(shown.started());
    ASSERT_TRUE(shown.pressCard(Preset::obsidian, "connectorChooseVault"));
    const int keyringItems = keyring->itemCount();

    // A file typed in place of a folder is refused, and the view says so: as a folder to
    // choose, not as a web address to fix.
    ASSERT_TRUE(shown.type("connectorEndpoint", file.fileName()));
    EXPECT_FALSE(shown.save());
    EXPECT_TRUE(hub.saved().isEmpty());
    EXPECT_EQ(shown.statusShown(), QStringLiteral("Choose a valid Obsidian vault folder."));
    EXPECT_EQ(shown.statusShown(), hub.status());
    EXPECT_TRUE(shown.coordinator.hasConnectorChanges());

    // The chooser's folder goes into the field and is saved as it was chosen.
    shown.widget->editor()->setFolderChooser([&vault](QWidget*) { return std::optional<QString>(vault); });
    auto* chooser = shown.shown<QAbstractButton>("connectorChooseVault");
    ASSERT_TRUE(chooser) << "the form is shown with the refusal";
    chooser->click();
    EXPECT_EQ(shown.shown<QLineEdit>("connectorEndpoint")->text(), vault);
    ASSERT_TRUE(shown.save()) << hub.status().toStdString();
    const std::optional<VoiceWorkflowConnectorConfig> saved = hub.savedOfKind(Kind::obsidianVault);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->endpointURLString, vault);
    EXPECT_TRUE(saved->validatedAt);
    EXPECT_EQ(keyring->itemCount(), keyringItems) << "a vault has no secret";

    // The next view shows the saved folder, and the chooser no longer stands out.
    ShownSettingsOverHub again(hub);
    ASSERT_TRUE(again.started());
    ASSERT_TRUE(again.pressCard(Preset::obsidian, "connectorEndpoint"));
    EXPECT_EQ(again.shown<QLineEdit>("connectorEndpoint")->text(), vault);
    EXPECT_EQ(again.shown<VenkalButtonWidget>("connectorChooseVault")->model().kind, VenkalButtonKind::outline);
    EXPECT_FALSE(again.coordinator.hasConnectorChanges());
}

} // namespace
} // namespace venkal
