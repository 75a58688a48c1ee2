#include "voice-command-panel/connect/vozudi_ridi_connection_recovery_view.h"
#include "voice-command-panel/connect/vozudi_ridi_inline_connection_model.h"

#include "tests/support/test_wait.h"
#include "tests/voice-command-flow/voice_command_recovery_rig.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using namespace voice_command_flow_test;

// A disabled connector of the kind saved in the rig; its instance identifier as the backend
// writes it.
inline QString savedConnector(RecoveryRig& rig, VoiceWorkflowConnectorKind kind)
{
    VoiceWorkflowConnectorConfig connector;
    connector.id = QUuid::createUuid();
    connector.kind = kind;
    connector.displayName = rawValue(kind);
    connector.isEnabled = false;
    rig.host.connectors.append(connector);
    return connector.id.toString(QUuid::WithoutBraces);
}

// The rig's preview with o3 asking to connect the task lists and a remote server, the request offered.
struct ConnectRig {
    RecoveryRig rig;
    VozudiRidiConnectionRecoveryRequest request;
    std::unique_ptr<VozudiRidiInlineConnectionModel> model;

    ConnectRig()
    {
        // A remote server is named by its saved instance.
        const QString server = savedConnector(rig, VoiceWorkflowConnectorKind::remoteMCP);
        for (VoiceCommandPreviewOutcome& outcome : rig.plan.outcomes) {
            if (outcome.outcomeID == QLatin1String("o3"))
                outcome.availability.recoveryOptions = { { QStringLiteral("apple_reminders"), std::nullopt, QStringLiteral("connect_app") },
                    { QStringLiteral("remote_mcp"), server, QStringLiteral("connect_app") } };
        }
        rig.show();
        request = offer(rig, "o3");
        model = std::make_unique<VozudiRidiInlineConnectionModel>(
            *rig.flow, request, rig.flow->connectionSettingsFocus(request).options, InterfaceLanguage::german);
    }
};

TEST(VozudiRidiInlineConnection, ConnectingSavesTheConnectorAndCompletesTheRecovery)
{
    ConnectRig connect;
    ASSERT_EQ(connect.model->options().size(), 2);
    EXPECT_TRUE(connect.model->canConnect(0));
    EXPECT_FALSE(connect.model->canConnect(1)) << "a remote server needs its settings form";

    EXPECT_TRUE(resultOf(connect.model->connect(0)));

    EXPECT_EQ(connect.rig.commits.size(), 1);
    EXPECT_EQ(connect.rig.plans.callsOf(QStringLiteral("requalify_preview")).size(), 1);
    EXPECT_FALSE(connect.rig.store->connectionRecoveryRequest());
    EXPECT_FALSE(connect.rig.host.state.vozudiRidiConnectionRecoveryRequest());
    EXPECT_EQ(connect.rig.panel.steps, QStringList { "resume " + idOf(connect.request) });
    EXPECT_TRUE(connect.model->status().isEmpty());
    EXPECT_FALSE(connect.model->isConnecting());
}

TEST(VozudiRidiInlineConnection, AFailedSaveSaysSoAndLeavesTheRequestOffered)
{
    ConnectRig connect;
    connect.rig.commitSucceeds = false;

    EXPECT_FALSE(resultOf(connect.model->connect(0)));

    EXPECT_EQ(connect.model->status(), QStringLiteral("Verbindung nicht aktualisiert"));
    EXPECT_TRUE(connect.rig.plans.callsOf(QStringLiteral("requalify_preview")).isEmpty());
    EXPECT_EQ(connect.rig.host.state.vozudiRidiConnectionRecoveryRequest(), connect.request);
    EXPECT_FALSE(resultOf(connect.model->connect(1)));
    EXPECT_EQ(connect.rig.commits.size(), 1);
}

TEST(VozudiRidiInlineConnection, CancelWithdrawsTheRequestAndBringsThePanelBack)
{
    ConnectRig connect;
    VozudiRidiConnectionRecoveryView view(*connect.model);
    auto* cancel = view.findChild<QPushButton*>(QStringLiteral("connectCancel"));
    ASSERT_TRUE(cancel);
    ASSERT_TRUE(view.findChild<QPushButton*>(QStringLiteral("connectOption_0")));
    EXPECT_TRUE(view.findChild<QPushButton*>(QStringLiteral("connectOption_1"))->isEnabled()) << "a remote server opens its settings";
    EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("connectTitle"))->textFormat(), Qt::PlainText);

    cancel->click();

    EXPECT_FALSE(connect.rig.store->connectionRecoveryRequest());
    EXPECT_FALSE(connect.rig.host.state.vozudiRidiConnectionRecoveryRequest());
    EXPECT_EQ(connect.rig.panel.steps, QStringList { "resume " + idOf(connect.request) });
    EXPECT_TRUE(connect.rig.commits.isEmpty());
}

} // namespace
} // namespace venkal

#include "voice-command-panel/connect/vozudi_ridi_connection_settings_window.h"

namespace venkal {
namespace {

using Option = VozudiRidiConnectionSettingsFocus::Option;

// The connect rig whose flow opens real settings windows, counted.
struct SettingsRig : ConnectRig {
    int made = 0;
    int shown = 0;
    QPointer<VozudiRidiConnectionSettingsWindow> window;

    SettingsRig()
    {
        rig.makeWindow = [this](VozudiRidiConnectionRecoveryRequest request, Option option, std::function<void()> onClose) {
            ++made;
            auto* created = new VozudiRidiConnectionSettingsWindow(
                *rig.flow, std::move(request), std::move(option), InterfaceLanguage::english, std::move(onClose));
            created->setAttribute(Qt::WA_DeleteOnClose);
            window = created;
            return static_cast<QWidget*>(created);
        };
        rig.showWindow = [this](QWidget* shownWindow) {
            ++shown;
            shownWindow->show();
        };
        rig.closeWindow = [](QWidget* open) { open->close(); };
    }
    ~SettingsRig() { delete window.data(); }
    Option remote() const { return model->options().at(1); }
    Option native() const { return model->options().at(0); }
};

TEST(VozudiRidiConnectionSettings, OpensOnceForARemoteServerOfACurrentRequestWithThePanelAside)
{
    SettingsRig settings;
    settings.rig.flow->openVozudiRidiConnectionSettings(settings.request, settings.native());
    EXPECT_EQ(settings.made, 0) << "a desktop application connects in the connect view";

    settings.rig.flow->openVozudiRidiConnectionSettings(settings.request, settings.remote());
    settings.rig.flow->openVozudiRidiConnectionSettings(settings.request, settings.remote());

    EXPECT_EQ(settings.made, 1);
    EXPECT_EQ(settings.shown, 2) << "the second open brings the same window forward";
    ASSERT_TRUE(settings.window);
    EXPECT_EQ(settings.rig.host.state.vozudiRidiSettingsWindow(), settings.window.data());
    EXPECT_EQ(settings.rig.host.state.vozudiRidiSettingsRecoveryID(), settings.request.request.toUuid());
    EXPECT_EQ(settings.rig.panel.steps, QStringList { "suspend " + idOf(settings.request) });
}

TEST(VozudiRidiConnectionSettings, ReturningCompletesTheRecoveryAndClosesTheWindow)
{
    SettingsRig settings;
    // The connect view's remote server button opens the window.
    VozudiRidiConnectionRecoveryView view(*settings.model);
    view.findChild<QPushButton*>(QStringLiteral("connectOption_1"))->click();
    EXPECT_EQ(settings.made, 1);
    ASSERT_TRUE(settings.window);

    EXPECT_TRUE(resultOf(settings.window->returnToPreview()));

    EXPECT_EQ(settings.rig.plans.callsOf(QStringLiteral("requalify_preview")).size(), 1);
    EXPECT_TRUE(testing::waitUntil([&] { return settings.window.isNull(); }));
    EXPECT_FALSE(settings.rig.host.state.vozudiRidiSettingsRecoveryID());
    EXPECT_FALSE(settings.rig.host.state.vozudiRidiConnectionRecoveryRequest());
    const QString id = idOf(settings.request);
    EXPECT_EQ(settings.rig.panel.steps, (QStringList { "suspend " + id, "resume " + id }));
}

TEST(VozudiRidiConnectionSettings, ClosingTheWindowWithdrawsTheRequestAndBringsThePanelBackWhileCurrent)
{
    const struct {
        const char* name;
        bool otherAccount;
    } cases[] = { { "current", false }, { "signed into another account", true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsRig settings;
        settings.rig.flow->openVozudiRidiConnectionSettings(settings.request, settings.remote());
        ASSERT_TRUE(settings.window);
        if (c.otherAccount) {
            settings.rig.host.uid = QStringLiteral("other");
            // The return of a request no longer current only closes the window.
            EXPECT_TRUE(resultOf(settings.window->returnToPreview()));
        } else {
            settings.window->close();
        }
        EXPECT_TRUE(testing::waitUntil([&] { return settings.window.isNull(); }));
        EXPECT_FALSE(settings.rig.store->connectionRecoveryRequest());
        EXPECT_FALSE(settings.rig.host.state.vozudiRidiSettingsRecoveryID());
        EXPECT_TRUE(settings.rig.plans.callsOf(QStringLiteral("requalify_preview")).isEmpty());
        const QString id = idOf(settings.request);
        EXPECT_EQ(settings.rig.panel.steps, c.otherAccount ? QStringList { "suspend " + id } : (QStringList { "suspend " + id, "resume " + id }));
    }
}

TEST(VozudiRidiConnectionSettings, AReturnForAWindowNoLongerOpenClosesNothing)
{
    SettingsRig settings;
    EXPECT_FALSE(resultOf(settings.rig.flow->returnFromVozudiRidiConnectionSettings(settings.request)));
    EXPECT_EQ(settings.rig.host.state.vozudiRidiConnectionRecoveryRequest(), settings.request);
    EXPECT_TRUE(settings.rig.plans.callsOf(QStringLiteral("requalify_preview")).isEmpty());
}

} // namespace
} // namespace venkal

#include "connector-settings/mcp_settings_connector_form_model.h"

#include "connector-settings/mcp_settings_connector_form_widget.h"

#include <QLineEdit>

namespace venkal {
namespace {

// The settings rig with the remote server's window open and its form filled in.
struct FilledSettingsRig : SettingsRig {
    FilledSettingsRig()
    {
        rig.flow->openVozudiRidiConnectionSettings(request, remote());
        if (!window)
            return;
        window->findChild<QLineEdit*>(QStringLiteral("connectorEndpoint"))->insert(QStringLiteral("https://mcp.example.com/mcp"));
        window->findChild<QLineEdit*>(QStringLiteral("connectorToken"))->insert(QStringLiteral("server-token"));
    }
    QPushButton* save() const { return window->findChild<QPushButton*>(QStringLiteral("connectorSave")); }
};

TEST(VozudiRidiConnectionSettings, TheRemoteServerFormSavesThroughTheSettingsCommitAndReturnsToThePreview)
{
    FilledSettingsRig settings;
    ASSERT_TRUE(settings.window);
    ASSERT_TRUE(settings.window->form());
    EXPECT_FALSE(settings.window->findChild<QLineEdit*>(QStringLiteral("connectorName"))) << "focused on the recovery";
    ASSERT_TRUE(settings.save() && settings.save()->isEnabled());

    settings.save()->click();

    ASSERT_TRUE(testing::waitUntil([&] { return settings.window.isNull(); }));
    ASSERT_EQ(settings.rig.commits.size(), 1);
    const RecoveryRig::Commit& commit = settings.rig.commits.first();
    ASSERT_EQ(commit.mutations.size(), 1);
    const VoiceWorkflowConnectorSettingsMutation& mutation = commit.mutations.first();
    EXPECT_EQ(mutation.connector.kind, VoiceWorkflowConnectorKind::remoteMCP);
    EXPECT_EQ(mutation.connector.endpointURLString, QStringLiteral("https://mcp.example.com/mcp"));
    EXPECT_EQ(mutation.secret, QStringLiteral("server-token"));
    EXPECT_TRUE(mutation.requiresValidation);
    EXPECT_EQ(commit.scope.value,
        decltype(commit.scope.value) { VoiceWorkflowConnectorSettingsMutationScope::SelectedInstances { { mutation.connector.id } } });
    EXPECT_EQ(commit.request, settings.request);
    EXPECT_FALSE(commit.showsErrorHUD);
    EXPECT_EQ(settings.rig.plans.callsOf(QStringLiteral("requalify_preview")).size(), 1);
    EXPECT_FALSE(settings.rig.host.state.vozudiRidiConnectionRecoveryRequest());
    EXPECT_FALSE(settings.rig.host.state.vozudiRidiSettingsRecoveryID());
    const QString id = idOf(settings.request);
    EXPECT_EQ(settings.rig.panel.steps, (QStringList { "suspend " + id, "resume " + id }));
}

TEST(VozudiRidiConnectionSettings, AFailedSaveKeepsTheWindowOpenAndTheRequestOffered)
{
    FilledSettingsRig settings;
    ASSERT_TRUE(settings.window);
    settings.rig.commitSucceeds = false;

    settings.save()->click();

    ASSERT_TRUE(testing::waitUntil([&] { return !settings.window->form()->isSaving() && !settings.rig.commits.isEmpty(); }));
    EXPECT_EQ(settings.window->form()->status(), QStringLiteral("The connection could not be saved."));
    EXPECT_TRUE(settings.window->isVisible());
    EXPECT_TRUE(settings.rig.plans.callsOf(QStringLiteral("requalify_preview")).isEmpty());
    EXPECT_EQ(settings.rig.host.state.vozudiRidiConnectionRecoveryRequest(), settings.request);
    EXPECT_EQ(settings.rig.host.state.vozudiRidiSettingsRecoveryID(), settings.request.request.toUuid());
}

TEST(VozudiRidiConnectionSettings, AWindowDeletedWithoutACloseStillWithdrawsItsRequest)
{
    SettingsRig settings;
    settings.rig.flow->openVozudiRidiConnectionSettings(settings.request, settings.remote());
    ASSERT_TRUE(settings.window);

    delete settings.window.data();

    EXPECT_FALSE(settings.rig.store->connectionRecoveryRequest());
    EXPECT_FALSE(settings.rig.host.state.vozudiRidiConnectionRecoveryRequest());
    EXPECT_FALSE(settings.rig.host.state.vozudiRidiSettingsRecoveryID());
    EXPECT_FALSE(settings.rig.host.state.vozudiRidiSettingsWindow());
    const QString id = idOf(settings.request);
    EXPECT_EQ(settings.rig.panel.steps, (QStringList { "suspend " + id, "resume " + id }));
}

} // namespace
} // namespace venkal

namespace venkal {
namespace {

using OptionSetup = VozudiRidiInlineConnectionModel::Setup;

// The rig's preview with o3 asking for one option of each setup, the request offered.
struct SetupRig {
    RecoveryRig rig;
    VozudiRidiConnectionRecoveryRequest request;
    std::unique_ptr<VozudiRidiInlineConnectionModel> model;
    std::unique_ptr<VozudiRidiConnectionRecoveryView> view;

    SetupRig()
    {
        for (VoiceCommandPreviewOutcome& outcome : rig.plan.outcomes) {
            if (outcome.outcomeID != QLatin1String("o3"))
                continue;
            // The Google services and remote servers are named by their saved instance.
            const QString server = savedConnector(rig, VoiceWorkflowConnectorKind::remoteMCP);
            const QString mail = savedConnector(rig, VoiceWorkflowConnectorKind::gmailAPI);
            const std::pair<const char*, std::optional<QString>> products[] { { "apple_calendar", std::nullopt },
                { "remote_mcp", server }, { "notion", std::nullopt }, { "gmail", mail }, { "flomo", std::nullopt },
                { "obsidian", std::nullopt } };
            for (const auto& [product, instance] : products)
                outcome.availability.recoveryOptions.append({ QString::fromLatin1(product), instance, QStringLiteral("connect_app") });
        }
        rig.show();
        request = offer(rig, "o3");
        model = std::make_unique<VozudiRidiInlineConnectionModel>(
            *rig.flow, request, rig.flow->connectionSettingsFocus(request).options, InterfaceLanguage::german);
        view = std::make_unique<VozudiRidiConnectionRecoveryView>(*model);
    }
    QPushButton* option(int index) const { return view->findChild<QPushButton*>(QStringLiteral("connectOption_%1").arg(index)); }
};

TEST(VozudiRidiInlineConnection, EachOptionOffersTheSetupItNeeds)
{
    SetupRig setup;
    const struct {
        VoiceWorkflowConnectorKind kind;
        OptionSetup setup;
    } expected[] = {
        { VoiceWorkflowConnectorKind::appleCalendar, OptionSetup::connect },
        { VoiceWorkflowConnectorKind::remoteMCP, OptionSetup::settingsWindow },
        { VoiceWorkflowConnectorKind::notionAPI, OptionSetup::form },
        { VoiceWorkflowConnectorKind::gmailAPI, OptionSetup::connect },
        { VoiceWorkflowConnectorKind::flomoMCP, OptionSetup::unavailable },
        { VoiceWorkflowConnectorKind::obsidianVault, OptionSetup::form },
    };
    ASSERT_EQ(setup.model->options().size(), std::size(expected));
    for (qsizetype index = 0; index < setup.model->options().size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(setup.model->options().at(index).kind, expected[index].kind);
        EXPECT_EQ(setup.model->setupOf(index), expected[index].setup);
        ASSERT_TRUE(setup.option(int(index)));
        EXPECT_EQ(setup.option(int(index))->isEnabled(), expected[index].setup != OptionSetup::unavailable);
    }
    EXPECT_EQ(setup.model->setupOf(99), OptionSetup::unavailable);

    // A form opens under the options, one at a time.
    setup.option(2)->click();
    ASSERT_TRUE(setup.model->form());
    EXPECT_EQ(setup.model->form()->kind(), VoiceWorkflowConnectorKind::notionAPI);
    EXPECT_TRUE(setup.view->findChild<QLineEdit*>(QStringLiteral("connectorToken")));
    setup.option(5)->click();
    EXPECT_EQ(setup.model->form()->kind(), VoiceWorkflowConnectorKind::obsidianVault);
    EXPECT_EQ(setup.view->findChildren<MCPSettingsConnectorFormWidget*>().size(), 1);
    EXPECT_TRUE(setup.view->findChild<QLineEdit*>(QStringLiteral("connectorEndpoint")));
    EXPECT_FALSE(setup.view->findChild<QLineEdit*>(QStringLiteral("connectorToken")));
    EXPECT_TRUE(setup.rig.commits.isEmpty());
}

TEST(VozudiRidiInlineConnection, AnInlineFormSavesTheServiceAndCompletesTheRecovery)
{
    SetupRig setup;
    setup.option(2)->click();
    setup.view->findChild<QLineEdit*>(QStringLiteral("connectorToken"))->insert(QStringLiteral("ntn_secret"));
    setup.view->findChild<QPushButton*>(QStringLiteral("connectorSave"))->click();

    ASSERT_TRUE(testing::waitUntil([&] { return !setup.rig.host.state.vozudiRidiConnectionRecoveryRequest(); }));
    ASSERT_EQ(setup.rig.commits.size(), 1);
    const RecoveryRig::Commit& commit = setup.rig.commits.first();
    ASSERT_EQ(commit.mutations.size(), 1);
    EXPECT_EQ(commit.mutations.first().connector.kind, VoiceWorkflowConnectorKind::notionAPI);
    EXPECT_EQ(commit.mutations.first().secret, QStringLiteral("ntn_secret"));
    EXPECT_EQ(commit.request, setup.request);
    EXPECT_EQ(setup.rig.plans.callsOf(QStringLiteral("requalify_preview")).size(), 1);
    EXPECT_FALSE(setup.rig.store->connectionRecoveryRequest());
    EXPECT_EQ(setup.rig.panel.steps, QStringList { "resume " + idOf(setup.request) });
    EXPECT_TRUE(setup.model->status().isEmpty());
}

TEST(VozudiRidiInlineConnection, ASignInStepsThePanelBehindTheBrowserAndOnlyAGrantIsCommitted)
{
    for (const bool granted : { true, false }) {
        SCOPED_TRACE(granted ? "granted" : "refused");
        SetupRig setup;
        setup.rig.authorizationGranted = granted;

        EXPECT_EQ(resultOf(setup.model->connect(3)), granted);

        const QString id = idOf(setup.request);
        EXPECT_EQ(setup.rig.authorizations, QList<VoiceWorkflowConnectorKind> { VoiceWorkflowConnectorKind::gmailAPI });
        EXPECT_EQ(setup.rig.panelStepsAtAuthorization, QStringList { "yield" });
        EXPECT_EQ(setup.rig.commits.size(), granted ? 1 : 0);
        if (granted) {
            const VoiceWorkflowConnectorSettingsMutation& mutation = setup.rig.commits.first().mutations.first();
            EXPECT_EQ(mutation.connector.kind, VoiceWorkflowConnectorKind::gmailAPI);
            EXPECT_TRUE(mutation.connector.isEnabled);
            EXPECT_TRUE(mutation.requiresValidation);
            EXPECT_EQ(setup.rig.panelStepsAtCommit, (QStringList { "yield", "resume " + id }));
            EXPECT_FALSE(setup.rig.host.state.vozudiRidiConnectionRecoveryRequest());
        } else {
            EXPECT_EQ(setup.model->status(), QStringLiteral("Verbindung nicht aktualisiert"));
            EXPECT_EQ(setup.rig.host.state.vozudiRidiConnectionRecoveryRequest(), setup.request);
            EXPECT_EQ(setup.rig.panel.steps, (QStringList { "yield", "resume " + id }));
        }
    }
}

TEST(VozudiRidiInlineConnection, TheVaultChooserHidesThePanelAndKeepsOnlyAFolderChosenForACurrentRequest)
{
    const struct {
        const char* name;
        std::optional<QString> chosen;
        bool accountChanges;
        const char* endpoint;
        const char* status;
        bool resumed;
    } cases[] = {
        { "chosen", QStringLiteral("/home/me/Vault"), false, "/home/me/Vault", "Obsidian-Vault ausgewählt.", true },
        { "cancelled", std::nullopt, false, "", "", true },
        { "chosen after the account changed", QStringLiteral("/home/me/Vault"), true, "", "", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetupRig setup;
        setup.option(5)->click();
        MCPSettingsConnectorFormModel* form = setup.model->form();
        ASSERT_TRUE(form && form->showsVaultChooser());
        EXPECT_TRUE(setup.view->findChild<QPushButton*>(QStringLiteral("connectorChooseVault")));

        form->beginChoosingVault();
        const QString id = idOf(setup.request);
        EXPECT_EQ(setup.rig.panel.steps, QStringList { "suspend " + id });
        if (c.accountChanges)
            setup.rig.host.uid = QStringLiteral("other");
        form->finishChoosingVault(c.chosen);

        EXPECT_EQ(form->endpoint(), QString::fromLatin1(c.endpoint));
        EXPECT_EQ(form->status(), QString::fromUtf8(c.status));
        EXPECT_EQ(setup.rig.panel.steps, c.resumed ? (QStringList { "suspend " + id, "resume " + id }) : QStringList { "suspend " + id });
        EXPECT_TRUE(setup.rig.commits.isEmpty());
    }
}

TEST(VozudiRidiInlineConnection, ASignInGrantedAfterTheAccountChangedCommitsNothing)
{
    SetupRig setup;
    setup.rig.duringAuthorization = [&] { setup.rig.host.uid = QStringLiteral("other"); };

    EXPECT_FALSE(resultOf(setup.model->connect(3)));

    EXPECT_EQ(setup.rig.authorizations.size(), 1);
    EXPECT_TRUE(setup.rig.commits.isEmpty());
    EXPECT_TRUE(setup.rig.plans.callsOf(QStringLiteral("requalify_preview")).isEmpty());
    EXPECT_EQ(setup.rig.panel.steps, QStringList { "yield" }) << "a stale request does not bring the panel back";
    EXPECT_TRUE(setup.model->status().isEmpty()) << "a stale request is not this view's failure to tell";
    EXPECT_FALSE(setup.model->isConnecting());
}

} // namespace
} // namespace venkal
