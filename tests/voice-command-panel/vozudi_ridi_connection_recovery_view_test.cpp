// The connect card over a real preview flow: what it shows in each situation, how each kind of
// choice connects (the desktop's applications and the Google services with one press, a remote
// server in the settings window, the rest in the embedded connection settings), the denied access and the
// desktop's page, the stale request and the card going away; and the connection settings window.

#include "voice-command-panel/connect/vozudi_ridi_connection_recovery_view.h"
#include "voice-command-panel/connect/vozudi_ridi_inline_connection_content.h"
#include "voice-command-panel/connect/vozudi_ridi_inline_connection_model.h"

#include "app/workflows/connected_app_id.h"
#include "connector-settings/view/mcp_settings_connector_operations.h"
#include "connector-settings/view/mcp_settings_view_model.h"
#include "connector-settings/forms/mcp_settings_setup_panels.h"
#include "connector-settings/view/starter_pack_settings_save_coordinator.h"
#include "tests/support/runner/test_wait.h"
#include "app/shell/tarvo_palette.h"
#include "ui-kit/access/shown_window_check.h"
#include "ui-kit/surfaces/colour_contrast.h"
#include "ui-kit/text/text_fit_witness.h"
#include <QTest>
#include "tests/voice-command-flow/voice_command_recovery_rig.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using namespace voice_command_flow_test;
using CardPhase = VozudiRidiInlineConnectionModel::Phase;
using CardOption = VozudiRidiConnectionSettingsFocus::Option;

// A connector of the kind saved in the rig, disabled; its instance identifier as the backend writes it.
QString savedCardConnector(RecoveryRig& rig, VoiceWorkflowConnectorKind kind, const QString& name = {})
{
    VoiceWorkflowConnectorConfig connector;
    connector.id = QUuid::createUuid();
    connector.kind = kind;
    connector.displayName = name.isEmpty() ? rawValue(kind) : name;
    connector.isEnabled = false;
    rig.host.connectors.append(connector);
    return connector.id.toString(QUuid::WithoutBraces);
}

// The connection settings' operations over the rig: its saved connectors, its flow's commit and
// currency, an empty keyring, and nothing else a recovery's settings need.
class CardSettingsOperations final : public MCPSettingsConnectorOperations {
public:
    explicit CardSettingsOperations(RecoveryRig& rig)
        : m_rig(rig)
    {
        secretGate.setSingleShot(true);
    }
    QString status;
    // Holds the keyring's answers until released: a slow keyring keeps the settings preparing.
    bool holdsSecrets = false;
    QTimer secretGate;
    void releaseSecrets()
    {
        holdsSecrets = false;
        secretGate.start(0);
    }

    QList<VoiceWorkflowConnectorConfig> connectors() const override { return m_rig.host.connectors; }
    QList<MCPIntentPreference> intentPreferences() const override { return {}; }
    void clearPreference(VoiceWorkflowIntentCategory) override { }
    InterfaceLanguage interfaceLanguage() const override { return m_rig.host.interfaceLanguage(); }
    QString statusMessage() const override { return status; }
    void setStatusMessage(const QString& message) override { status = message; }
    std::optional<bool> statusIsSuccess() const override { return std::nullopt; }
    std::optional<ConnectedAppTransportKind> preferredFlomoTransport() const override { return std::nullopt; }
    void setPreferredFlomoTransport(ConnectedAppTransportKind) override { }
    QCoro::Task<SecretRead> readSecret(QUuid) override
    {
        if (holdsSecrets)
            co_await qCoro(&secretGate, &QTimer::timeout);
        co_return SecretRead {};
    }
    QCoro::Task<bool> commitConnectorSettings(QList<VoiceWorkflowConnectorSettingsMutation> mutations, QSet<QUuid> deleted,
        VoiceWorkflowConnectorSettingsMutationScope scope, std::optional<VozudiRidiConnectionRecoveryRequest> request,
        bool showsErrorHUD) override
    {
        return m_rig.flow->commitVoiceWorkflowConnectorSettings(
            std::move(mutations), std::move(deleted), std::move(scope), std::move(request), showsErrorHUD);
    }
    bool isRecoveryCurrent(const VozudiRidiConnectionRecoveryRequest& request) const override
    {
        return m_rig.flow->isVozudiRidiConnectionRecoveryCurrent(request);
    }
    void commitPreferenceSettings(bool, QList<VoiceWorkflowIntentCategory>) override { }
    void resetPreferences() override { }
    QCoro::Task<bool> saveConnector(VoiceWorkflowConnectorKind, QString, QString, QString, VoiceWorkflowTransport, bool) override
    {
        co_return false;
    }
    QCoro::Task<bool> testConnectorDraft(VoiceWorkflowConnectorConfig, QString, std::optional<VozudiRidiConnectionRecoveryRequest>) override
    {
        co_return false;
    }
    QCoro::Task<bool> testConnector(QUuid) override { co_return false; }
    QCoro::Task<void> deleteConnector(QUuid) override { co_return; }
    void setConnectorEnabled(QUuid, bool) override { }
    void setNotionInbox(const VoiceWorkflowNotionInbox&, QUuid) override { }
    QCoro::Task<std::optional<QList<VoiceWorkflowNotionInbox>>> loadNotionInboxCandidates(QUuid, CancellationToken) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QList<VoiceWorkflowNotionInbox>>> loadNotionInboxCandidates(VoiceWorkflowConnectorConfig,
        std::optional<QString>, std::optional<VozudiRidiConnectionRecoveryRequest>, CancellationToken) override
    {
        co_return std::nullopt;
    }

private:
    RecoveryRig& m_rig;
};

// The rig's preview with o3 offering the given recovery options, the request offered and the card made.
struct CardRig {
    RecoveryRig rig;
    CardSettingsOperations settings { rig };
    VozudiRidiConnectionRecoveryRequest request;
    QStringList anchorsOpened;
    bool opensPages = true;
    std::unique_ptr<VozudiRidiConnectionRecoveryView> view;

    explicit CardRig(const QList<std::pair<const char*, std::optional<QString>>>& products,
        InterfaceLanguage language = InterfaceLanguage::english, std::function<void(RecoveryRig&)> before = {})
    {
        if (before)
            before(rig);
        for (VoiceCommandPreviewOutcome& outcome : rig.plan.outcomes) {
            if (outcome.outcomeID != QLatin1String("o3") || products.isEmpty())
                continue;
            outcome.availability.recoveryOptions.clear();
            for (const auto& [product, instance] : products)
                outcome.availability.recoveryOptions.append({ QString::fromLatin1(product), instance, QStringLiteral("connect_app") });
        }
        rig.show();
        request = offer(rig, "o3");
        VozudiRidiConnectionRecoveryView::Services services;
        services.openPrivacySettings = [this](const QString& anchor) {
            anchorsOpened.append(anchor);
            return opensPages && anchor != QLatin1String("Privacy_Automation");
        };
        services.settings = &settings;
        view = std::make_unique<VozudiRidiConnectionRecoveryView>(
            *rig.flow, request, rig.flow->connectionSettingsFocus(request).options, language, std::move(services));
        // Shown, as in the preview panel: the embedded settings start when they appear.
        view->show();
        QCoreApplication::processEvents();
    }
    VozudiRidiInlineConnectionModel& model() const { return view->model(); }
    QAbstractButton* button(const char* name) const { return view->findChild<QAbstractButton*>(QString::fromLatin1(name)); }
    QAbstractButton* confirm() const { return button("vozudi-ridi-connection-confirm"); }
    QAbstractButton* row(const CardOption& option) const
    {
        return view->findChild<QAbstractButton*>(QStringLiteral("vozudi-ridi-connection-option-") + option.id());
    }
    bool shows(const char* name) const
    {
        const QWidget* widget = view->findChild<QWidget*>(QString::fromLatin1(name));
        return widget && !widget->isHidden();
    }
    QString errorLine() const { return view->content().errorLine()->isHidden() ? QString() : view->content().errorLine()->text(); }
    void settle() const
    {
        ASSERT_TRUE(testing::waitUntil([this] { return !view->model().isBusy(); }, "the attempt to end"));
        QCoreApplication::processEvents();
    }
};

TEST(VozudiRidiConnectionCard, ShowsWhatEachSituationAllows)
{
    {
        SCOPED_TRACE("no choice offered");
        CardRig card({ { "remote_mcp", std::nullopt } });
        EXPECT_TRUE(card.model().options().isEmpty());
        EXPECT_EQ(card.errorLine(), QStringLiteral("Connection incomplete"));
        EXPECT_TRUE(card.shows("vozudi-ridi-connection-cancel"));
        EXPECT_FALSE(card.shows("vozudi-ridi-connection-confirm"));
        EXPECT_FALSE(card.view->content().connectionErrorID()) << "not failed: nothing to scroll to";
    }
    {
        SCOPED_TRACE("one desktop application, in Japanese");
        CardRig card({ { "apple_reminders", std::nullopt } }, InterfaceLanguage::japanese);
        ASSERT_TRUE(card.model().selectedOption());
        EXPECT_TRUE(card.confirm()->isEnabled());
        EXPECT_EQ(card.confirm()->text(), card.view->optionName(*card.model().selectedOption()) + QStringLiteral(" に接続"));
        EXPECT_TRUE(card.errorLine().isEmpty());
        // A screen reader reads the card by what it offers, never by an identifier of ours.
        EXPECT_EQ(QAccessible::queryAccessibleInterface(&card.view->content())->text(QAccessible::Name),
            card.view->optionName(*card.model().selectedOption()) + QStringLiteral(" に接続"));
    }
    {
        SCOPED_TRACE("two choices, none chosen");
        // A saved Notion connection: its settings wait for the keyring before they are ready.
        CardRig card({ { "apple_reminders", std::nullopt }, { "notion", std::nullopt } }, InterfaceLanguage::english,
            [](RecoveryRig& rig) { savedCardConnector(rig, VoiceWorkflowConnectorKind::notionAPI, QStringLiteral("Team notes")); });
        ASSERT_EQ(card.model().options().size(), 2);
        EXPECT_TRUE(card.row(card.model().options().at(0)) && card.row(card.model().options().at(1)));
        EXPECT_FALSE(card.shows("vozudi-ridi-connection-confirm"));
        EXPECT_TRUE(card.shows("vozudi-ridi-connection-cancel"));
        EXPECT_EQ(QAccessible::queryAccessibleInterface(&card.view->content())->text(QAccessible::Name), QStringLiteral("Connect app"));

        // A settings choice waits for its settings; giving it up drops a late readiness report.
        const CardOption notion = card.model().options().at(1);
        card.settings.holdsSecrets = true;
        card.row(notion)->click();
        QCoreApplication::processEvents();
        EXPECT_FALSE(card.confirm()->isEnabled()) << "preparing";
        ASSERT_TRUE(card.view->settings());
        EXPECT_EQ(card.view->settings()->selectedKind(), VoiceWorkflowConnectorKind::notionAPI);
        card.row(card.model().options().at(0))->click();
        card.settings.releaseSecrets();
        ASSERT_TRUE(testing::waitUntil([&] { return !card.settings.secretGate.isActive(); }, "the held answer to go"));
        QCoreApplication::processEvents();
        EXPECT_FALSE(card.view->readyOptionID()) << "the abandoned settings' report";
        EXPECT_FALSE(card.view->settings());
        card.row(notion)->click();
        ASSERT_TRUE(testing::waitUntil([&] { return card.view->readyOptionID().has_value(); }, "the settings to be ready"));
        EXPECT_EQ(card.view->readyOptionID(), notion.id());
        EXPECT_TRUE(card.confirm()->isEnabled());
        EXPECT_EQ(card.confirm()->text(), QStringLiteral("Connect Team notes"));
    }
}

TEST(VozudiRidiConnectionCard, ADesktopApplicationConnectsWithOnePressAndCompletesTheRecovery)
{
    CardRig card({ { "apple_reminders", std::nullopt } });
    card.confirm()->click();
    card.settle();

    EXPECT_EQ(card.rig.commits.size(), 1);
    EXPECT_EQ(card.rig.plans.callsOf(QStringLiteral("requalify_preview")).size(), 1);
    EXPECT_FALSE(card.rig.store->connectionRecoveryRequest());
    EXPECT_FALSE(card.rig.host.state.vozudiRidiConnectionRecoveryRequest());
    EXPECT_EQ(card.rig.panel.steps, QStringList { "resume " + idOf(card.request) });
    EXPECT_TRUE(card.model().phase() == CardPhase::completed || card.model().phase() == CardPhase::cancelled);
}

TEST(VozudiRidiConnectionCard, AFailedDeniedApplicationOffersTheDesktopsPageAndThenChecksAgain)
{
    const struct {
        const char* name;
        const char* product;
        OnboardingAppleApps::Authorization access;
        bool pageOpens;
        const char* anchor;
    } cases[] = {
        { "task lists denied, page opened", "apple_reminders", OnboardingAppleApps::Authorization::denied, true, "Privacy_Reminders" },
        { "calendar denied, page not opened", "apple_calendar", OnboardingAppleApps::Authorization::denied, false, "Privacy_Calendars" },
        { "notes denied: no page here", "apple_notes", OnboardingAppleApps::Authorization::denied, true, "Privacy_Automation" },
        { "task lists unknown: not denied", "apple_reminders", OnboardingAppleApps::Authorization::unknown, true, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CardRig card({ { c.product, std::nullopt } });
        card.opensPages = c.pageOpens;
        card.rig.access = c.access;
        card.rig.commitSucceeds = false;
        card.confirm()->click();
        card.settle();
        ASSERT_EQ(card.model().phase(), CardPhase::failed);
        EXPECT_EQ(card.view->content().connectionErrorID(), QStringLiteral("connection-error-o3"));
        if (!c.anchor) {
            ASSERT_TRUE(testing::waitUntil([&] { return card.rig.panel.steps.size() >= 2; }));
            QCoreApplication::processEvents();
            EXPECT_FALSE(card.view->denied());
            EXPECT_EQ(card.errorLine(), QStringLiteral("Connection incomplete"));
            EXPECT_EQ(card.confirm()->text(), QStringLiteral("Retry"));
            EXPECT_FALSE(card.shows("vozudi-ridi-connection-open-settings"));
            continue;
        }
        ASSERT_TRUE(testing::waitUntil([&] { return card.view->denied(); }, "the denied access to be read"));
        QCoreApplication::processEvents();
        EXPECT_EQ(card.errorLine(), QStringLiteral("Permission denied"));
        EXPECT_TRUE(card.shows("vozudi-ridi-connection-open-settings"));
        EXPECT_EQ(card.confirm()->text(), QStringLiteral("Retry"));
        card.rig.panel.steps.clear();

        card.button("vozudi-ridi-connection-open-settings")->click();

        EXPECT_EQ(card.anchorsOpened, QStringList { QString::fromLatin1(c.anchor) });
        const bool opened = c.pageOpens && QLatin1String(c.anchor) != QLatin1String("Privacy_Automation");
        EXPECT_EQ(card.view->hasVisitedExternalSettings(), opened);
        EXPECT_EQ(card.rig.panel.steps, opened ? QStringList { "yield" } : (QStringList { "yield", "resume " + idOf(card.request) }));
        const QString name = card.view->optionName(*card.model().selectedOption());
        EXPECT_EQ(card.confirm()->text(), opened ? name + QStringLiteral(" · Check and continue") : QStringLiteral("Retry"));

        // Checking again saves again, since the failed save left nothing saved.
        card.rig.commitSucceeds = true;
        card.confirm()->click();
        card.settle();
        EXPECT_EQ(card.rig.commits.size(), 2);
        EXPECT_FALSE(card.rig.host.state.vozudiRidiConnectionRecoveryRequest());
    }
}

// Named by its instance, as the backend names the Google services; without one nothing is offered.
void offerSavedInstance(RecoveryRig& rig, VoiceWorkflowConnectorKind kind, const QString& name)
{
    const QString instance = savedCardConnector(rig, kind, name);
    for (VoiceCommandPreviewOutcome& outcome : rig.plan.outcomes) {
        if (outcome.outcomeID == QLatin1String("o3"))
            outcome.availability.recoveryOptions = { { rawValue(connectedAppID(kind)), instance, QStringLiteral("connect_app") } };
    }
}

TEST(VozudiRidiConnectionCard, AGoogleServiceConnectsWithOnePressThroughItsSignIn)
{
    for (const VoiceWorkflowConnectorKind kind : { VoiceWorkflowConnectorKind::gmailAPI, VoiceWorkflowConnectorKind::googleCalendarAPI }) {
        SCOPED_TRACE(rawValue(kind).toStdString());
        CardRig card({}, InterfaceLanguage::english, [kind](RecoveryRig& rig) { offerSavedInstance(rig, kind, QStringLiteral("Work")); });
        ASSERT_EQ(card.model().options().size(), 1);
        EXPECT_FALSE(card.view->settings()) << "nothing typed stands for a sign-in";
        EXPECT_TRUE(card.confirm()->isEnabled());
        EXPECT_EQ(card.confirm()->text(), QStringLiteral("Connect Work"));

        card.confirm()->click();
        card.settle();

        EXPECT_EQ(card.rig.authorizations, QList<VoiceWorkflowConnectorKind> { kind });
        ASSERT_EQ(card.rig.commits.size(), 1);
        EXPECT_EQ(card.rig.commits.first().mutations.first().connector.kind, kind);
        EXPECT_EQ(card.rig.commits.first().request, card.request);
        EXPECT_EQ(card.rig.plans.callsOf(QStringLiteral("requalify_preview")).size(), 1);
        EXPECT_FALSE(card.rig.host.state.vozudiRidiConnectionRecoveryRequest());
    }
}

TEST(VozudiRidiConnectionCard, EachSettingsChoiceShowsOnlyItsFocusedEditor)
{
    const struct {
        const char* product;
        const char* field;
        bool masked;
        bool choosesFolder;
    } cases[] = {
        { "notion", "connectorToken", true, false },
        { "todoist", "connectorToken", true, false },
        { "obsidian", "connectorEndpoint", false, true },
        { "things", nullptr, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.product);
        CardRig card({ { c.product, std::nullopt } });
        ASSERT_TRUE(card.view->settings());
        ASSERT_TRUE(testing::waitUntil([&] { return card.view->readyOptionID().has_value(); }, "the settings to be ready"));
        EXPECT_FALSE(card.shows("connectorName")) << "a recovery needs no name";
        EXPECT_FALSE(card.shows("gridTitle")) << "nor the app grid";
        EXPECT_EQ(card.shows("connectorChooseVault"), c.choosesFolder);
        if (c.field) {
            auto* field = card.view->findChild<QLineEdit*>(QString::fromLatin1(c.field));
            ASSERT_TRUE(field);
            EXPECT_EQ(field->echoMode() == QLineEdit::Password, c.masked);
        }
    }
}

TEST(VozudiRidiConnectionCard, TheEmbeddedSettingsAreSavedByTheConfirmButton)
{
    CardRig card({ { "notion", std::nullopt } });
    ASSERT_TRUE(card.view->settings());
    ASSERT_TRUE(testing::waitUntil([&] { return card.view->readyOptionID().has_value(); }, "the settings to be ready"));
    EXPECT_FALSE(card.view->coordinator().hasConnectorChanges());
    card.view->findChild<QLineEdit*>(QStringLiteral("connectorToken"))->insert(QStringLiteral("ntn_secret"));
    EXPECT_TRUE(card.view->coordinator().hasConnectorChanges()) << "staged, not saved";
    EXPECT_TRUE(card.rig.commits.isEmpty());
    ASSERT_TRUE(card.confirm()->isEnabled());

    card.confirm()->click();
    card.settle();

    ASSERT_EQ(card.rig.commits.size(), 1);
    const RecoveryRig::Commit& commit = card.rig.commits.first();
    ASSERT_EQ(commit.mutations.size(), 1);
    EXPECT_EQ(commit.mutations.first().connector.kind, VoiceWorkflowConnectorKind::notionAPI);
    EXPECT_EQ(commit.mutations.first().secret, QStringLiteral("ntn_secret"));
    EXPECT_EQ(commit.request, card.request);
    EXPECT_FALSE(card.settings.status.contains(QStringLiteral("ntn_secret"))) << "the token is never a status";
    EXPECT_EQ(card.rig.plans.callsOf(QStringLiteral("requalify_preview")).size(), 1);
    EXPECT_FALSE(card.rig.host.state.vozudiRidiConnectionRecoveryRequest());
}

TEST(VozudiRidiConnectionCard, ManageConnectionsStepsThePanelAsideAndBringsItBackWhenNothingOpened)
{
    CardRig card({ { "notion", std::nullopt } }, InterfaceLanguage::english,
        [](RecoveryRig& rig) { savedCardConnector(rig, VoiceWorkflowConnectorKind::notionAPI, QStringLiteral("Team notes")); });
    ASSERT_TRUE(testing::waitUntil([&] { return card.view->readyOptionID().has_value(); }, "the settings to be ready"));
    QCoreApplication::processEvents();
    MCPSettingsNotionInboxPanelWidget* inbox = nullptr;
    for (auto* panel : card.view->findChildren<MCPSettingsNotionInboxPanelWidget*>()) {
        if (panel->isVisibleTo(card.view.get()))
            inbox = panel;
    }
    ASSERT_TRUE(inbox) << "the saved Notion connection's Inbox panel";
    bool opens = false;
    QStringList pages;
    inbox->setPageOpener([&](const QUrl& page) {
        pages << page.host();
        return opens;
    });
    card.rig.panel.steps.clear();
    inbox->findChild<QAbstractButton*>(QStringLiteral("notionManageConnections"))->click();
    EXPECT_EQ(pages.size(), 1);
    EXPECT_EQ(card.rig.panel.steps, (QStringList { "yield", "resume " + idOf(card.request) })) << "not opened: the panel comes back";
    EXPECT_FALSE(card.view->hasVisitedExternalSettings());

    opens = true;
    card.rig.panel.steps.clear();
    inbox->findChild<QAbstractButton*>(QStringLiteral("notionManageConnections"))->click();
    EXPECT_EQ(card.rig.panel.steps, QStringList { "yield" }) << "the panel stays aside while the browser is up";
    EXPECT_TRUE(card.view->hasVisitedExternalSettings());
    EXPECT_EQ(card.confirm()->text(), QStringLiteral("Team notes · Check and continue"));
}

TEST(VozudiRidiConnectionCard, AStaleRequestOrTheCardGoingAwayEndsTheRecovery)
{
    {
        SCOPED_TRACE("the preview dropped the request while the check ran");
        CardRig card({ { "apple_reminders", std::nullopt } });
        card.rig.capabilityHold.held = true;
        QCoro::Task<void> attempt = card.view->connectChoice();
        ASSERT_TRUE(testing::waitUntil([&] { return card.rig.presentations > 0; }, "the check to look at the connections"));
        EXPECT_EQ(card.model().phase(), CardPhase::checking);
        card.rig.store->cancelConnectionRecovery(card.request);
        ASSERT_TRUE(testing::waitUntil([&] { return card.model().phase() == CardPhase::cancelled; }, "the stale check"));
        card.rig.capabilityHold.held = false;
        testing::resultOf(std::move(attempt));
        QCoreApplication::processEvents();
        EXPECT_EQ(card.model().phase(), CardPhase::cancelled) << "a late answer changes nothing";
        EXPECT_FALSE(card.rig.host.state.vozudiRidiConnectionRecoveryRequest());
    }
    {
        SCOPED_TRACE("the card went away");
        CardRig card({ { "apple_reminders", std::nullopt } });
        card.view.reset();
        QCoreApplication::processEvents();
        EXPECT_FALSE(card.rig.store->connectionRecoveryRequest());
        EXPECT_FALSE(card.rig.host.state.vozudiRidiConnectionRecoveryRequest());
        EXPECT_EQ(card.rig.panel.steps, QStringList { "resume " + idOf(card.request) });
    }
    {
        SCOPED_TRACE("cancel");
        CardRig card({ { "apple_reminders", std::nullopt } });
        card.button("vozudi-ridi-connection-cancel")->click();
        EXPECT_EQ(card.model().phase(), CardPhase::cancelled);
        EXPECT_FALSE(card.rig.host.state.vozudiRidiConnectionRecoveryRequest());
        EXPECT_TRUE(card.rig.commits.isEmpty());
    }
}

} // namespace
} // namespace venkal

#include "voice-command-panel/connect/vozudi_ridi_connection_settings_window.h"

namespace venkal {
namespace {

// A card whose choice is a saved remote server, its flow opening real settings windows, counted.
struct SettingsCardRig {
    std::optional<QString> server;
    std::unique_ptr<CardRig> card;
    int made = 0;
    int shown = 0;
    QPointer<VozudiRidiConnectionSettingsWindow> window;

    SettingsCardRig()
    {
        card = std::make_unique<CardRig>(QList<std::pair<const char*, std::optional<QString>>> {}, InterfaceLanguage::english,
            [this](RecoveryRig& rig) {
                server = savedCardConnector(rig, VoiceWorkflowConnectorKind::remoteMCP, QStringLiteral("Team tools"));
                rig.makeWindow = [this, &rig](VozudiRidiConnectionRecoveryRequest request, CardOption option, std::function<void()> onClose) {
                    ++made;
                    auto* created = new VozudiRidiConnectionSettingsWindow(*rig.flow, card->settings, std::move(request),
                        std::move(option), InterfaceLanguage::english, std::move(onClose));
                    created->setAttribute(Qt::WA_DeleteOnClose);
                    window = created;
                    return static_cast<QWidget*>(created);
                };
                rig.showWindow = [this](QWidget* shownWindow) {
                    ++shown;
                    shownWindow->show();
                };
                rig.closeWindow = [](QWidget* open) { open->close(); };
                for (VoiceCommandPreviewOutcome& outcome : rig.plan.outcomes) {
                    if (outcome.outcomeID == QLatin1String("o3"))
                        outcome.availability.recoveryOptions = { { QStringLiteral("remote_mcp"), server, QStringLiteral("connect_app") } };
                }
            });
    }
    ~SettingsCardRig() { delete window.data(); }
    RecoveryRig& rig() const { return card->rig; }
    CardOption remote() const { return card->model().options().first(); }
    void open() const
    {
        // The window opens once the press has returned, as a window of its own (brought forward
        // again by a second press).
        const int before = shown;
        card->confirm()->click();
        ASSERT_TRUE(testing::waitUntil([this, before] { return shown > before; }, "the settings window shown"));
        ASSERT_TRUE(window);
        ASSERT_TRUE(testing::waitUntil([this] { return window->isInitialized(); }, "the window's settings to be ready"));
    }
    void fill() const
    {
        window->findChild<QLineEdit*>(QStringLiteral("connectorEndpoint"))->insert(QStringLiteral("https://mcp.example.com/mcp"));
    }
    QAbstractButton* save() const { return window->findChild<QAbstractButton*>(QStringLiteral("vozudi-ridi-settings-save")); }
    QAbstractButton* back() const { return window->findChild<QAbstractButton*>(QStringLiteral("vozudi-ridi-settings-return")); }
};

// The window's heading is in the appearance's words on the window's own fill, readable in the
// light, dark and creative looks alike (the toolkit's dark words lay on the dark fill).
TEST(VozudiRidiConnectionSettings, TheHeadingReadsOnTheWindowInEveryAppearance)
{
    SettingsCardRig settings;
    settings.open();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const QLabel* heading = settings.window->findChild<QLabel*>(QStringLiteral("vozudi-ridi-settings-title"));
    ASSERT_TRUE(heading);
    const TarvoAppearanceMode before = TarvoPalette::shared().mode();
    for (const TarvoAppearanceMode mode : { TarvoAppearanceMode::dark, TarvoAppearanceMode::creative, TarvoAppearanceMode::light }) {
        TarvoPalette::shared().apply(mode);
        const QColor ground = settings.window->palette().color(QPalette::Window);
        EXPECT_EQ(ground.alpha(), 255) << int(mode);
        EXPECT_GE(colour_contrast::ratio(heading->palette().color(QPalette::WindowText), ground), colour_contrast::textFloor) << int(mode);
    }
    TarvoPalette::shared().apply(before);
}

// The window's footer is the kit's: no button drawn by the platform's style, and its words
// read on their fills in each appearance the window is switched to while open.
TEST(VozudiRidiConnectionSettings, TheFootersButtonsAreTheKitsInEveryAppearance)
{
    text_fit_witness::installWithoutReport();
    SettingsCardRig settings;
    settings.open();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    settings.fill();
    ASSERT_TRUE(testing::waitUntil([&] { return settings.save()->isEnabled(); }, "a change to save"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(settings.window));
    const TarvoAppearanceMode before = TarvoPalette::shared().mode();
    for (const TarvoAppearanceMode mode : { TarvoAppearanceMode::dark, TarvoAppearanceMode::creative, TarvoAppearanceMode::light }) {
        SCOPED_TRACE(int(mode));
        TarvoPalette::shared().apply(mode);
        for (QWidget* widget : settings.window->findChildren<QWidget*>())
            widget->repaint();
        QStringList found;
        for (const shown_window_check::Finding& finding : text_fit_witness::checkWindow(*settings.window)) {
            const bool footer = finding.object.contains(QLatin1String("vozudi-ridi-settings-save"))
                || finding.object.contains(QLatin1String("vozudi-ridi-settings-return"));
            if (footer && (finding.kind == QLatin1String("stock look") || finding.kind == QLatin1String("low contrast")))
                found << finding.kind + QStringLiteral(" ") + finding.object + QStringLiteral(" ") + finding.measured;
        }
        EXPECT_EQ(found, QStringList()) << found.join(u'\n').toStdString();
    }
    TarvoPalette::shared().apply(before);
}

// The window's warning ("Preview expired") reads on the window's fill in every appearance (the
// amber came to 1.86:1 on the light fill).
TEST(VozudiRidiConnectionSettings, TheWarningReadsOnTheWindowInEveryAppearance)
{
    SettingsCardRig settings;
    ASSERT_NO_FATAL_FAILURE(settings.open());
    settings.rig().host.uid = QStringLiteral("other");
    settings.rig().store->cancelConnectionRecovery(settings.card->request);
    QCoreApplication::processEvents();
    const QLabel* message = settings.window->findChild<QLabel*>(QStringLiteral("vozudi-ridi-settings-message"));
    ASSERT_TRUE(message);
    ASSERT_EQ(message->text(), QStringLiteral("Preview expired"));
    const TarvoAppearanceMode before = TarvoPalette::shared().mode();
    for (const TarvoAppearanceMode mode : { TarvoAppearanceMode::light, TarvoAppearanceMode::dark, TarvoAppearanceMode::creative }) {
        TarvoPalette::shared().apply(mode);
        const QColor ground = settings.window->palette().color(QPalette::Window);
        EXPECT_GE(colour_contrast::ratio(message->palette().color(QPalette::WindowText), ground), colour_contrast::textFloor) << int(mode);
    }
    TarvoPalette::shared().apply(before);
}

TEST(VozudiRidiConnectionSettings, ARemoteServerOpensOneWindowAndTheCardStaysIdle)
{
    SettingsCardRig settings;
    ASSERT_EQ(settings.card->model().options().size(), 1);
    EXPECT_EQ(settings.card->confirm()->text(), QStringLiteral("Open Settings"));
    EXPECT_TRUE(settings.card->confirm()->isEnabled());

    settings.open();
    settings.open();

    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    EXPECT_EQ(settings.made, 1);
    EXPECT_EQ(settings.shown, 2) << "the second open brings the same window forward";
    ASSERT_TRUE(settings.window);
    EXPECT_EQ(settings.window->windowTitle(), QStringLiteral("Open Settings"));
    EXPECT_EQ(settings.card->model().phase(), CardPhase::idle);
    EXPECT_EQ(settings.rig().host.state.vozudiRidiSettingsRecoveryID(), settings.card->request.request.toUuid());
    EXPECT_EQ(settings.rig().panel.steps, QStringList { "suspend " + idOf(settings.card->request) });

    // The card going away while the window holds its request leaves the recovery to the window.
    settings.card->view.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(settings.rig().host.state.vozudiRidiConnectionRecoveryRequest(), settings.card->request);
}

// The program's preview lets its connect card go as the settings window takes over (the card,
// with the very button being pressed, is deleted under the press): the window still opens for
// the request the card held, and nothing reads the card after it is gone.
TEST(VozudiRidiConnectionSettings, TheWindowOpensForTheRequestOfACardDeletedAsItTakesOver)
{
    SettingsCardRig settings;
    const VozudiRidiConnectionRecoveryRequest held = settings.card->request;
    QObject::connect(&settings.rig().host.state, &HubPanelState::vozudiRidiSettingsRecoveryIDChanged, &settings.rig().host.state,
        [&settings] { settings.card->view.reset(); });
    settings.card->confirm()->click();
    ASSERT_TRUE(testing::waitUntil([&] { return settings.window && settings.shown == 1; }, "the settings window shown"));
    EXPECT_FALSE(settings.card->view) << "the card was to go as the window took over";
    EXPECT_EQ(settings.made, 1);
    EXPECT_EQ(settings.rig().host.state.vozudiRidiSettingsRecoveryID(), held.request.toUuid());
    EXPECT_EQ(settings.rig().panel.steps, QStringList { "suspend " + idOf(held) });
}

TEST(VozudiRidiConnectionSettings, SaveOnlyWhenReadyCurrentIdleAndChangedAndASaveKeepsTheWindow)
{
    SettingsCardRig settings;
    ASSERT_NO_FATAL_FAILURE(settings.open());
    EXPECT_FALSE(settings.save()->isEnabled()) << "nothing changed";
    settings.fill();
    ASSERT_TRUE(settings.save()->isEnabled());

    settings.rig().commitSucceeds = false;
    settings.save()->click();
    ASSERT_TRUE(testing::waitUntil([&] { return !settings.window->isBusy() && !settings.rig().commits.isEmpty(); }));
    EXPECT_EQ(settings.window->message(), QStringLiteral("Connection not updated"));
    EXPECT_TRUE(settings.window->isVisible());

    settings.rig().commitSucceeds = true;
    settings.save()->click();
    ASSERT_TRUE(testing::waitUntil([&] { return !settings.window->isBusy() && settings.rig().commits.size() == 2; }));
    EXPECT_TRUE(settings.window->message().isEmpty());
    EXPECT_TRUE(settings.window->isVisible()) << "a save does not close the window";
    EXPECT_TRUE(settings.rig().plans.callsOf(QStringLiteral("requalify_preview")).isEmpty()) << "nor touch the preview";
    EXPECT_FALSE(settings.save()->isEnabled()) << "saved: nothing changed since";
    const RecoveryRig::Commit& commit = settings.rig().commits.last();
    EXPECT_EQ(commit.mutations.first().connector.endpointURLString, QStringLiteral("https://mcp.example.com/mcp"));
    EXPECT_EQ(commit.request, settings.card->request);

    // The return completes the recovery and closes the window.
    settings.back()->click();
    ASSERT_TRUE(testing::waitUntil([&] { return settings.window.isNull(); }));
    EXPECT_EQ(settings.rig().plans.callsOf(QStringLiteral("requalify_preview")).size(), 1);
    EXPECT_FALSE(settings.rig().host.state.vozudiRidiSettingsRecoveryID());
    EXPECT_FALSE(settings.rig().host.state.vozudiRidiConnectionRecoveryRequest());
}

TEST(VozudiRidiConnectionSettings, AnExpiredRequestBlocksTheSaveAndReturnStillCloses)
{
    SettingsCardRig settings;
    ASSERT_NO_FATAL_FAILURE(settings.open());
    settings.fill();
    settings.rig().host.uid = QStringLiteral("other");
    settings.rig().store->cancelConnectionRecovery(settings.card->request);
    QCoreApplication::processEvents();

    EXPECT_EQ(settings.window->message(), QStringLiteral("Preview expired"));
    EXPECT_FALSE(settings.save()->isEnabled());
    EXPECT_TRUE(settings.back()->isEnabled());
    settings.back()->click();
    ASSERT_TRUE(testing::waitUntil([&] { return settings.window.isNull(); }));
    EXPECT_TRUE(settings.rig().commits.isEmpty());
    EXPECT_FALSE(settings.rig().host.state.vozudiRidiSettingsRecoveryID());
}

TEST(VozudiRidiConnectionSettings, TheCloseButtonCancelsTheRecovery)
{
    SettingsCardRig settings;
    ASSERT_NO_FATAL_FAILURE(settings.open());
    settings.window->close();
    ASSERT_TRUE(testing::waitUntil([&] { return settings.window.isNull(); }));
    EXPECT_FALSE(settings.rig().store->connectionRecoveryRequest());
    EXPECT_FALSE(settings.rig().host.state.vozudiRidiConnectionRecoveryRequest());
    EXPECT_FALSE(settings.rig().host.state.vozudiRidiSettingsRecoveryID());
    EXPECT_FALSE(settings.rig().host.state.vozudiRidiSettingsWindow());
    const QString id = idOf(settings.card->request);
    EXPECT_EQ(settings.rig().panel.steps, (QStringList { "suspend " + id, "resume " + id }));
}

TEST(VozudiRidiConnectionSettings, ASecondRequestClosesTheFirstWindowFirst)
{
    SettingsCardRig settings;
    ASSERT_NO_FATAL_FAILURE(settings.open());
    const QPointer<VozudiRidiConnectionSettingsWindow> first = settings.window;
    const VozudiRidiConnectionRecoveryRequest firstRequest = settings.card->request;
    settings.card->view.reset();
    // The first preview moved on; its window stays up, expired, until something closes it.
    settings.rig().store->cancelConnectionRecovery(firstRequest);
    QCoreApplication::processEvents();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->message(), QStringLiteral("Preview expired"));

    const VozudiRidiConnectionRecoveryRequest second = offer(settings.rig(), "o3");
    ASSERT_NE(second.request, firstRequest.request);
    const QList<CardOption> options = settings.rig().flow->connectionSettingsFocus(second).options;
    ASSERT_EQ(options.size(), 1);
    settings.rig().flow->openVozudiRidiConnectionSettings(second, options.first());

    ASSERT_TRUE(testing::waitUntil([&] { return first.isNull(); }, "the first window to close and go"));
    EXPECT_EQ(settings.made, 2);
    ASSERT_TRUE(settings.window);
    EXPECT_EQ(settings.rig().host.state.vozudiRidiSettingsRecoveryID(), second.request.toUuid());
    EXPECT_EQ(settings.rig().host.state.vozudiRidiSettingsWindow(), settings.window.data());
    EXPECT_EQ(settings.rig().host.state.vozudiRidiConnectionRecoveryRequest(), second) << "the first's close ends only its own";
}

TEST(VozudiRidiConnectionSettings, AReturnForAWindowNoLongerOpenClosesNothing)
{
    SettingsCardRig settings;
    EXPECT_FALSE(resultOf(settings.rig().flow->returnFromVozudiRidiConnectionSettings(settings.card->request)));
    EXPECT_EQ(settings.rig().host.state.vozudiRidiConnectionRecoveryRequest(), settings.card->request);
    EXPECT_TRUE(settings.rig().plans.callsOf(QStringLiteral("requalify_preview")).isEmpty());
}

} // namespace
} // namespace venkal
