// The application state's Google mail and calendar connection, played against loopback Google
// endpoints through the real browser sign-in client, and its Notion inbox choice against the
// loopback Notion API, over a keyring in memory.

#include "account/signin/oauth_google_sign_in_client.h"
#include "app/design/hud/venkal_hud_screen_context.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/localization/interface_language.h"
#include "app/settings/settings_model.h"
#include "app/workflows/voice_command_preview_records.h"
#include "app/workflows/voice_workflow_connector_settings_mutation.h"
#include "connector-errors/google_workspace_connection_error.h"
#include "connector-errors/mcp_client_manager_error.h"
#include "connectors/providers/google/google_workspace_connection_service.h"
#include "insertion/hud/status_hud_controller.h"
#include "platform/fake/in_memory_secret_store.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/session/lifecycle_notices.h"
#include "tests/app/hub_test_environment.h"
#include "tests/support/services/fake_notion_server.h"
#include "tests/support/services/google_oauth_fakes.h"
#include "tests/support/services/loopback_provider_hosts.h"
#include "tests/support/runner/test_wait.h"
#include "voice-workflows/connectors/voice_workflow_connector_store.h"
#include "voice-workflows/connectors/voice_workflow_credential_store.h"
#include "voice-workflows/connectors/voice_workflow_hub_service.h"

#include "app/recording/recording_session.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QWindow>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::resultOf;
using Kind = VoiceWorkflowConnectorKind;
using Product = GoogleWorkspaceConnectorProduct;

// The flow's side: whether a request is current, and the screen of the panel that owns it.
struct OwningPreviewService final : VoiceCommandPreviewHubService {
    bool current = true;
    std::shared_ptr<VenkalHUDScreenContext> placement = std::make_shared<VenkalHUDScreenContext>(nullptr);

    QCoro::Task<std::optional<RunFailure>> processVoiceCommandPreviewRecording(QString, RecordingSession, CancellationToken) override
    {
        co_return std::nullopt;
    }
    bool isConnectionRecoveryCurrent(const VozudiRidiConnectionRecoveryRequest&) const override { return current; }
    std::shared_ptr<VenkalHUDScreenContext> connectionRecoveryPlacement(const VozudiRidiConnectionRecoveryRequest&) const override
    {
        return placement;
    }
};

struct ConnectionRig {
    QTemporaryDir store;
    LifecycleNotices lifecycle;
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    OwningPreviewService* preview = nullptr;
    std::unique_ptr<AppState> state;

    explicit ConnectionRig(QList<VoiceWorkflowConnectorConfig> saved = {})
    {
        HubServices services;
        services.voiceWorkflows
            = std::make_unique<LiveVoiceWorkflowHubService>(defaults, std::make_shared<VoiceWorkflowCredentialStore>(secrets));
        auto previewService = std::make_unique<OwningPreviewService>();
        preview = previewService.get();
        services.voiceCommandPreview = std::move(previewService);
        state = std::make_unique<AppState>(testing::hubTestEnvironment(defaults, store.path(), lifecycle, secrets), std::move(services));
        state->panels().setVoiceWorkflowConnectors(std::move(saved));
    }

    QList<VoiceWorkflowConnectorConfig> saved() const { return state->panels().voiceWorkflowConnectors(); }
    QList<VoiceWorkflowConnectorConfig> stored() const { return VoiceWorkflowConnectorStore(defaults, QStringLiteral("global")).load(); }
    std::optional<QByteArray> secret(const QUuid& id) const
    {
        return secrets->item(VoiceWorkflowCredentialStore::service(), VoiceWorkflowCredentialStore::account(id));
    }
    void setSecret(const QUuid& id, const QString& secret)
    {
        secrets->setItem(VoiceWorkflowCredentialStore::service(), VoiceWorkflowCredentialStore::account(id), secret.toUtf8());
    }
    QString status() const { return state->voiceWorkflowStatusMessage(); }
    std::optional<StatusHUDController::Presentation> panel() const { return state->statusHUD().currentPresentation(); }
    void setLanguage(InterfaceLanguage language)
    {
        AppSettings settings = state->settingsModel().value();
        settings.interfaceLanguage = language;
        state->settingsModel().setValue(settings);
    }
};

VoiceWorkflowConnectorConfig savedConnector(Kind kind, const QString& name, qint64 created)
{
    VoiceWorkflowConnectorConfig connector;
    connector.id = QUuid::createUuid();
    connector.kind = kind;
    connector.displayName = name;
    connector.createdAt = QDateTime::fromSecsSinceEpoch(created, QTimeZone::utc());
    connector.updatedAt = connector.createdAt;
    return connector;
}

const QDateTime testNow(QDate(2026, 12, 16), QTime(12, 0), Qt::UTC);

// Google's endpoints on the loopback, the browser that follows their redirects, and the shared
// connection over a real sign-in client for the test's length. The ID token names the account.
class GoogleWorkspaceAuthorization : public ::testing::Test {
protected:
    testing::GoogleEndpoints google;
    std::shared_ptr<testing::FollowingBrowser> browser = std::make_shared<testing::FollowingBrowser>();
    QWindow window;

    void SetUp() override
    {
        google.idToken = "eyJhbGciOiJSUzI1NiJ9."
            + QByteArray(R"({"email":"ada@example.com"})").toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
            + ".signature";
        auto client = std::make_shared<OAuthGoogleSignInClient>(google.endpoints(), browser);
        GoogleWorkspaceConnectionService::setSharedForTesting(std::make_shared<GoogleWorkspaceConnectionService>(
            client, [] { return std::optional(QStringLiteral("client-id.apps")); }));
        window.show();
    }
    void TearDown() override { GoogleWorkspaceConnectionService::setSharedForTesting(nullptr); }

    static QJsonObject recordOf(const QString& secret) { return QJsonDocument::fromJson(secret.toUtf8()).object(); }
    static QJsonObject recordOf(const std::optional<QByteArray>& secret)
    {
        return QJsonDocument::fromJson(secret.value_or(QByteArray())).object();
    }
};

TEST_F(GoogleWorkspaceAuthorization, TheDraftOnlySignsInAndHandsBackTheProductsConnector)
{
    // No saved Gmail connector: a new one, nothing stored.
    ConnectionRig fresh;
    const std::optional<VoiceWorkflowConnectorSettingsMutation> gmail
        = resultOf(fresh.state->authorizeGoogleWorkspaceConnectorDraft(Product::gmail, std::nullopt));
    ASSERT_TRUE(gmail);
    EXPECT_FALSE(gmail->connector.id.isNull());
    EXPECT_EQ(gmail->connector.displayName, QStringLiteral("Gmail"));
    EXPECT_EQ(gmail->connector.kind, Kind::gmailAPI);
    EXPECT_EQ(gmail->connector.createdAt, testNow);
    EXPECT_FALSE(gmail->connector.validatedAt);
    EXPECT_TRUE(gmail->requiresValidation);
    const QJsonObject record = recordOf(gmail->secret.value_or(QString()));
    EXPECT_EQ(record.value(QStringLiteral("email")).toString(), QStringLiteral("ada@example.com"));
    EXPECT_EQ(record.value(QStringLiteral("provider")).toString(), QStringLiteral("gmail"));
    EXPECT_TRUE(record.value(QStringLiteral("grantedScopes")).toArray().contains(
        GoogleWorkspaceConnectionService::requiredScopes(Product::gmail).front()));
    EXPECT_TRUE(record.value(QStringLiteral("connectedAt")).isDouble());
    EXPECT_EQ(fresh.status(), QStringLiteral("Gmail authorized. Click Save settings to finish."));
    EXPECT_FALSE(fresh.panel()) << "no panel on success";
    EXPECT_TRUE(fresh.saved().isEmpty());
    EXPECT_FALSE(fresh.secret(gmail->connector.id));
    EXPECT_EQ(browser->opened.size(), 1);

    // A saved calendar with a name of its own, off, older: its identity and validation stay,
    // the name and the switch are the product's.
    VoiceWorkflowConnectorConfig calendar = savedConnector(Kind::googleCalendarAPI, QStringLiteral("Work"), 50);
    calendar.isEnabled = false;
    calendar.validatedAt = QDateTime::fromSecsSinceEpoch(60, QTimeZone::utc());
    calendar.lastKnownToolCount = 2;
    ConnectionRig existing({ calendar });
    const auto draft = resultOf(existing.state->authorizeGoogleWorkspaceConnectorDraft(Product::calendar, std::nullopt));
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->connector.id, calendar.id);
    EXPECT_EQ(draft->connector.createdAt, calendar.createdAt);
    EXPECT_EQ(draft->connector.updatedAt, testNow);
    EXPECT_EQ(draft->connector.displayName, QStringLiteral("Google Calendar"));
    EXPECT_TRUE(draft->connector.isEnabled);
    EXPECT_EQ(draft->connector.validatedAt, calendar.validatedAt);
    EXPECT_EQ(draft->connector.lastKnownToolCount, 2);
    EXPECT_EQ(existing.saved(), QList<VoiceWorkflowConnectorConfig> { calendar }) << "nothing saved until the shared Save";
}

TEST_F(GoogleWorkspaceAuthorization, TheDirectFormSavesTheProductsConnectorInThePlaceOfTheOthers)
{
    const VoiceWorkflowConnectorConfig first = savedConnector(Kind::gmailAPI, QStringLiteral("Mail"), 30);
    const VoiceWorkflowConnectorConfig second = savedConnector(Kind::gmailAPI, QStringLiteral("Other mail"), 20);
    const VoiceWorkflowConnectorConfig notion = savedConnector(Kind::notionAPI, QStringLiteral("Notion"), 30);
    const VoiceWorkflowConnectorConfig todoist = savedConnector(Kind::todoistAPI, QStringLiteral("Todoist"), 10);
    ConnectionRig rig({ first, second, notion, todoist });
    rig.setSecret(first.id, QStringLiteral("{\"old\":true}"));
    rig.setSecret(second.id, QStringLiteral("{\"old\":true}"));
    rig.setSecret(notion.id, QStringLiteral("secret_n"));

    ASSERT_TRUE(resultOf(rig.state->connectGoogleWorkspaceConnector(Product::gmail)));

    const QList<VoiceWorkflowConnectorConfig> saved = rig.saved();
    ASSERT_EQ(saved.size(), 3);
    EXPECT_EQ(saved.at(0).id, todoist.id) << "by creation time";
    EXPECT_EQ(saved.at(1).id, notion.id) << "equal dates keep their order, and the product's connector was appended";
    EXPECT_EQ(saved.at(2).id, first.id);
    const VoiceWorkflowConnectorConfig& gmail = saved.at(2);
    EXPECT_EQ(gmail.displayName, QStringLiteral("Gmail"));
    EXPECT_EQ(gmail.createdAt, first.createdAt);
    EXPECT_EQ(gmail.validatedAt, testNow);
    EXPECT_TRUE(gmail.isEnabled);
    EXPECT_EQ(rig.stored(), saved);
    EXPECT_EQ(recordOf(rig.secret(first.id)).value(QStringLiteral("provider")).toString(), QStringLiteral("gmail"));
    EXPECT_FALSE(rig.secret(second.id)) << "the replaced connector's secret is deleted";
    EXPECT_EQ(rig.secret(notion.id), QByteArray("secret_n"));
    EXPECT_EQ(rig.status(), QStringLiteral("Vozudi Ridi connected Gmail."));
    ASSERT_TRUE(rig.panel());
    EXPECT_EQ(rig.panel()->kind, StatusHUDController::Kind::success);
    EXPECT_EQ(rig.panel()->title, QStringLiteral("Connected"));
    EXPECT_EQ(rig.panel()->detail, QStringLiteral("Gmail \u00B7 ada@example.com"));

    // Without an address the label is the product alone; in German the catalog renders the line.
    google.idToken = "eyJ.google-id.token";
    GoogleWorkspaceConnectionService::shared()->signOut();
    rig.setLanguage(InterfaceLanguage::german);
    ASSERT_TRUE(resultOf(rig.state->connectGoogleWorkspaceConnector(Product::calendar)));
    EXPECT_TRUE(rig.status().startsWith(QStringLiteral("Sprachbefehle"))) << rig.status().toStdString();
    EXPECT_EQ(rig.status(), QStringLiteral("Sprachbefehle hat Google Calendar verbunden."));
    EXPECT_EQ(rig.panel()->detail, QStringLiteral("Google Calendar"));
    EXPECT_EQ(rig.saved().size(), 4);
}

TEST_F(GoogleWorkspaceAuthorization, AFailedSignInSavesNothingAndSaysSoOnTheScreenItBelongsTo)
{
    const VoiceWorkflowConnectorConfig first = savedConnector(Kind::gmailAPI, QStringLiteral("Mail"), 30);
    const struct {
        const char* name;
        bool window;
        bool withheld;
        GoogleWorkspaceConnectionError::Case error;
    } cases[] = {
        { "no window", false, false, GoogleWorkspaceConnectionError::Case::missingPresentingWindow },
        { "scope withheld", true, true, GoogleWorkspaceConnectionError::Case::missingRequiredScopes },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.window)
            window.hide();
        else
            window.show();
        google.withheldScopes = c.withheld ? GoogleWorkspaceConnectionService::requiredScopes(Product::gmail) : QStringList {};
        const int opened = int(browser->opened.size());
        GoogleWorkspaceConnectionError expected;
        expected.errorCase = c.error;
        expected.scopes = c.withheld ? GoogleWorkspaceConnectionService::requiredScopes(Product::gmail) : QStringList {};
        const QString message = expected.message(InterfaceLanguage::english);

        ConnectionRig rig({ first });
        rig.setSecret(first.id, QStringLiteral("kept"));
        EXPECT_FALSE(resultOf(rig.state->connectGoogleWorkspaceConnector(Product::gmail)));
        EXPECT_EQ(rig.status(), message);
        ASSERT_TRUE(rig.panel());
        EXPECT_EQ(rig.panel()->kind, StatusHUDController::Kind::error);
        EXPECT_EQ(rig.panel()->title, QStringLiteral("Connection failed"));
        EXPECT_EQ(rig.panel()->detail, message);
        EXPECT_EQ(rig.saved(), QList<VoiceWorkflowConnectorConfig> { first });
        EXPECT_EQ(rig.secret(first.id), QByteArray("kept"));

        // The draft of a recovery says it on the owning preview's screen.
        const VozudiRidiConnectionRecoveryRequest request;
        EXPECT_FALSE(resultOf(rig.state->authorizeGoogleWorkspaceConnectorDraft(Product::gmail, request)));
        EXPECT_EQ(rig.panel()->title, QStringLiteral("Authorization failed"));
        EXPECT_EQ(rig.status(), message);
        EXPECT_EQ(rig.state->statusHUD().currentPlacementContext(), rig.preview->placement);
        EXPECT_EQ(browser->opened.size(), opened + (c.window ? 2 : 0)) << "without a window no sign-in starts";
    }
}

// The Notion API on the loopback; one saved Notion connector with its token in the keyring.
class NotionInboxSelection : public ::testing::Test {
protected:
    testing::FakeNotionServer notion;
    testing::ScopedLoopbackProviders loopback { notion.server };
    VoiceWorkflowConnectorConfig connector = savedConnector(Kind::notionAPI, QStringLiteral("Team Notion"), 10);
    VoiceWorkflowConnectorConfig todoist = savedConnector(Kind::todoistAPI, QStringLiteral("Todoist"), 20);

    void SetUp() override
    {
        notion.searchResults = QJsonDocument::fromJson(R"([
            {"object":"page","id":"22222222222222222222222222222222","properties":{"t":{"type":"title","title":[{"plain_text":"zeta"}]}}},
            {"object":"database","id":"11111111111111111111111111111111","title":[{"plain_text":"Alpha"}],"properties":{"Name":{"type":"title"}}},
            {"object":"page","id":"22222222222222222222222222222222","properties":{"t":{"type":"title","title":[{"plain_text":"zeta"}]}}}
        ])").array();
    }
    std::unique_ptr<ConnectionRig> rig()
    {
        auto made = std::make_unique<ConnectionRig>(QList<VoiceWorkflowConnectorConfig> { connector, todoist });
        made->setSecret(connector.id, notion.token);
        return made;
    }
};

TEST_F(NotionInboxSelection, TheCandidatesOfASavedConnectorOrADraftWithItsOwnToken)
{
    auto hub = rig();
    const auto found = resultOf(hub->state->loadNotionInboxCandidates(connector.id));
    ASSERT_TRUE(found);
    ASSERT_EQ(found->size(), 2) << "each parent once";
    EXPECT_EQ(found->at(0).displayName, QStringLiteral("Alpha"));
    EXPECT_EQ(found->at(0).type, QStringLiteral("database_id"));
    EXPECT_EQ(found->at(1).displayName, QStringLiteral("zeta"));
    EXPECT_EQ(hub->status(), QStringLiteral("Choose a Notion Inbox."));
    EXPECT_FALSE(hub->panel());

    // A draft's token is used over the stored one; a blank one falls back to it.
    VoiceWorkflowConnectorConfig draft = connector;
    hub->setSecret(connector.id, QStringLiteral("stale-token"));
    EXPECT_TRUE(resultOf(hub->state->loadNotionInboxCandidates(draft, QStringLiteral("  ") + notion.token, std::nullopt)));
    EXPECT_FALSE(resultOf(hub->state->loadNotionInboxCandidates(draft, QStringLiteral("   "), std::nullopt)))
        << "the stored token is the stale one";

    // An integration that reaches nothing: an empty list, not a failure.
    notion.searchResults = QJsonArray();
    const auto none = resultOf(hub->state->loadNotionInboxCandidates(draft, notion.token, std::nullopt));
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->isEmpty());
    EXPECT_EQ(hub->status(), QStringLiteral("Choose a Notion Inbox."));

    EXPECT_FALSE(resultOf(hub->state->loadNotionInboxCandidates(QUuid::createUuid())));
    EXPECT_EQ(hub->status(), QStringLiteral("Choose a Notion Inbox.")) << "an unknown connector says nothing";
}

TEST_F(NotionInboxSelection, AFailedLoadIsReportedOnlyWithoutARecoveryAndAStaleOneIsDropped)
{
    auto hub = rig();
    VoiceWorkflowConnectorConfig disabled = connector;
    disabled.isEnabled = false;
    const QString missing = MCPClientManagerError::missingCredential(QStringLiteral("Team Notion")).message(InterfaceLanguage::english);

    EXPECT_FALSE(resultOf(hub->state->loadNotionInboxCandidates(disabled, notion.token, std::nullopt)));
    EXPECT_EQ(hub->status(), missing);
    ASSERT_TRUE(hub->panel());
    EXPECT_EQ(hub->panel()->kind, StatusHUDController::Kind::error);
    EXPECT_EQ(hub->panel()->title, QStringLiteral("Couldn't load Notion Inbox"));

    // With a recovery request: nothing reported, whether it failed or went stale meanwhile.
    hub->state->setVoiceWorkflowStatusMessage(QStringLiteral("before"));
    hub->state->statusHUD().hide(StatusHUDController::DismissReason::manual);
    const VozudiRidiConnectionRecoveryRequest request;
    EXPECT_FALSE(resultOf(hub->state->loadNotionInboxCandidates(disabled, notion.token, request)));
    // The load is under way (it waits for Notion) when the request goes stale.
    auto loading = hub->state->loadNotionInboxCandidates(connector, std::nullopt, request);
    hub->preview->current = false;
    EXPECT_FALSE(resultOf(std::move(loading)));
    EXPECT_EQ(hub->status(), QStringLiteral("before"));
    EXPECT_FALSE(hub->panel());
    const int searches = notion.requestCount("/v1/search");
    EXPECT_FALSE(resultOf(hub->state->loadNotionInboxCandidates(connector, std::nullopt, request)));
    EXPECT_EQ(notion.requestCount("/v1/search"), searches) << "a stale request never searches";

    // A cancelled load keeps the loading line and reports nothing.
    CancellationToken cancellation;
    auto cancelled = hub->state->loadNotionInboxCandidates(connector.id, cancellation);
    cancellation.cancel();
    EXPECT_FALSE(resultOf(std::move(cancelled)));
    EXPECT_EQ(hub->status(), QStringLiteral("Loading authorized Notion pages and databases…"));
    EXPECT_FALSE(hub->panel());
}

TEST_F(NotionInboxSelection, AChoiceIsStoredOnlyOnASavedNotionConnectorAndOnlyWhenItIsAParent)
{
    auto hub = rig();
    const QList<VoiceWorkflowConnectorConfig> before = hub->saved();
    const VoiceWorkflowNotionInbox page { QStringLiteral("page_id"), QStringLiteral("22222222222222222222222222222222"), QStringLiteral("zeta"), std::nullopt };
    const struct {
        const char* name;
        VoiceWorkflowNotionInbox inbox;
        QUuid id;
    } refused[] = {
        { "a workspace", { QStringLiteral("workspace"), QStringLiteral("w"), QStringLiteral("W"), std::nullopt }, connector.id },
        { "no identifier", { QStringLiteral("page_id"), QString(), QStringLiteral("P"), std::nullopt }, connector.id },
        { "another kind", page, todoist.id },
        { "not saved", page, QUuid::createUuid() },
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        hub->state->setNotionInbox(c.inbox, c.id);
        EXPECT_EQ(hub->saved(), before);
        EXPECT_TRUE(hub->status().isEmpty());
        EXPECT_FALSE(hub->panel());
    }

    for (const VoiceWorkflowNotionInbox& inbox :
        { page, VoiceWorkflowNotionInbox { QStringLiteral("database_id"), QStringLiteral("d1"), QStringLiteral("Alpha"), QStringLiteral("Name") } }) {
        hub->state->setNotionInbox(inbox, connector.id);
        ASSERT_EQ(hub->saved().size(), 2);
        VoiceWorkflowConnectorConfig expected = connector;
        expected.notionInbox = inbox;
        expected.updatedAt = testNow;
        EXPECT_EQ(hub->saved().at(0), expected) << "only the inbox and the change time";
        EXPECT_EQ(hub->saved().at(1), todoist);
        EXPECT_EQ(hub->stored(), hub->saved());
        EXPECT_EQ(hub->status(), QStringLiteral("Notion Inbox set to ") + inbox.displayName + QStringLiteral("."));
        ASSERT_TRUE(hub->panel());
        EXPECT_EQ(hub->panel()->title, QStringLiteral("Inbox set"));
        EXPECT_EQ(hub->panel()->detail, inbox.displayName);
    }
    hub->setLanguage(InterfaceLanguage::chinese);
    hub->state->setNotionInbox(page, connector.id);
    EXPECT_EQ(hub->status(), QStringLiteral("Notion Inbox 已设为「zeta」。"));
}

} // namespace
} // namespace venkal
