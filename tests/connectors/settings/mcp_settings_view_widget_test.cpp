// The connection settings view's widgets over the recorder: which blocks each presentation
// shows, masked secrets, and the editor writing through the model.

#include "app/design/feedback/venkal_toast_widget.h"
#include "connector-settings/forms/mcp_settings_connector_editor_widget.h"
#include "connector-settings/view/mcp_settings_app_card_widget.h"
#include "connector-settings/view/mcp_settings_view_model.h"
#include "connector-settings/view/mcp_settings_view_widget.h"
#include "connector-settings/view/starter_pack_settings_save_coordinator.h"
#include "tests/connectors/settings/mcp_settings_fake_operations.h"
#include "platform/session/desktop_handlers.h"
#include "tests/support/desktop/desktop_default_application.h"
#include "tests/support/runner/test_wait.h"

#include "app/design/controls/buttons/venkal_button_widget.h"

#include <QAccessible>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Preset = MCPSettingsConnectorPreset;
using testing::resultOf;
using testing::waitUntil;

struct ShownSettings {
    MCPSettingsFakeOperations operations;
    StarterPackSettingsSaveCoordinator coordinator;
    std::unique_ptr<MCPSettingsViewModel> model;
    std::unique_ptr<MCPSettingsViewWidget> view;

    explicit ShownSettings(MCPSettingsPresentation presentation, std::optional<VozudiRidiConnectionSettingsFocus::Option> focus = {},
        InterfaceLanguage language = InterfaceLanguage::english, QList<VoiceWorkflowConnectorConfig> saved = {})
    {
        operations.language = language;
        operations.saved = std::move(saved);
        MCPSettingsViewModel::Inputs inputs;
        inputs.presentation = presentation;
        inputs.saveCoordinator = &coordinator;
        inputs.recoveryFocus = focus;
        if (focus)
            inputs.recoveryRequest = VozudiRidiConnectionRecoveryRequest {};
        model = std::make_unique<MCPSettingsViewModel>(operations, std::move(inputs));
        view = std::make_unique<MCPSettingsViewWidget>(*model);
        view->resize(720, 900);
        view->show();
    }
    template <class T> T* named(const QString& name) const { return view->findChild<T*>(name); }
    // The one shown: a form laid out again leaves its old rows hidden until they go.
    template <class T> T* shown(const char* name) const
    {
        for (T* widget : view->findChildren<T*>(QString::fromLatin1(name))) {
            if (widget->isVisibleTo(view.get()))
                return widget;
        }
        return nullptr;
    }
    bool shows(const char* name) const { return shown<QWidget>(name) != nullptr; }
    const VenkalButtonModel* button(const char* name) const
    {
        const auto* found = shown<VenkalButtonWidget>(name);
        return found ? &found->model() : nullptr;
    }
    void select(Preset preset) const
    {
        resultOf(model->applyPreset(preset, false));
        QCoreApplication::processEvents();
    }
};

VoiceWorkflowConnectorConfig savedOfKind(VoiceWorkflowConnectorKind kind, std::optional<ConnectedAppTransportKind> transport = {})
{
    VoiceWorkflowConnectorConfig connector;
    connector.id = QUuid::createUuid();
    connector.kind = kind;
    connector.displayName = rawValue(kind);
    connector.connectedAppTransport = transport;
    connector.isEnabled = true;
    return connector;
}

// Records the pages the form opens instead of the browser.
class MCPSettingsPageRecorder final : public QObject {
    Q_OBJECT
public:
    MCPSettingsPageRecorder()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
    }
    ~MCPSettingsPageRecorder() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    QStringList opened;
    std::function<void()> onOpen;

public slots:
    void open(const QUrl& url)
    {
        opened << url.host();
        if (onOpen)
            onOpen();
    }
};

TEST(MCPSettingsViewWidget, TheEmbeddedViewShowsTheGridEditorActionsAndPreferences)
{
    ShownSettings shown(MCPSettingsPresentation::embedded);
    ASSERT_TRUE(waitUntil([&] { return shown.model->editorHoldsCurrentKey(); }, "the first draft"));
    EXPECT_EQ(shown.view->findChildren<MCPSettingsAppCardWidget*>().size(), 10);
    EXPECT_EQ(shown.named<QLabel>(QStringLiteral("gridSummary"))->text(), QStringLiteral("0 connected"));
    EXPECT_NE(shown.named<QWidget>(QStringLiteral("connectorReset")), nullptr);
    EXPECT_EQ(shown.named<QWidget>(QStringLiteral("connectorSave")), nullptr) << "the host's Save stands for it";
    EXPECT_NE(shown.named<QLabel>(QStringLiteral("preferencesEmpty")), nullptr);

    shown.view->findChild<MCPSettingsAppCardWidget*>(QStringLiteral("appCard-notion"))->click();
    ASSERT_TRUE(waitUntil([&] { return shown.named<QLineEdit>(QStringLiteral("connectorToken")) != nullptr; }, "the Notion editor"));
    QLineEdit* token = shown.named<QLineEdit>(QStringLiteral("connectorToken"));
    EXPECT_EQ(token->echoMode(), QLineEdit::Password);
    QTest::keyClicks(token, QStringLiteral("secret_x"));
    EXPECT_EQ(shown.model->state().bearerToken, QStringLiteral("secret_x"));
    EXPECT_TRUE(shown.coordinator.hasConnectorChanges());
    for (const QLabel* label : shown.view->findChildren<QLabel*>())
        EXPECT_FALSE(label->text().contains(QStringLiteral("secret_x"))) << label->objectName().toStdString();

    shown.operations.status = QStringLiteral("Saved.");
    shown.operations.statusSuccess = true;
    shown.model->stateChanged();
    auto* toast = shown.view->findChild<VenkalToastWidget*>(QStringLiteral("statusToast"));
    ASSERT_NE(toast, nullptr);
}

// The status line is part of the change that tells it: shown when the model's change returns (a
// save's answer is read right then), and still shown after a later change that does not touch it
// (a desktop's answer arriving after the save). No turn of the event loop runs in between.
TEST(MCPSettingsViewWidget, TheStatusIsShownWithTheChangeThatToldItAndStaysThroughTheNext)
{
    struct Case {
        const char* name;
        std::optional<bool> success;
        const char* shownAs;
    };
    const Case cases[] = {
        { "a plain line", std::nullopt, "statusMessage" },
        { "a success", true, "statusToast" },
        { "a refusal", false, "statusToast" },
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        ShownSettings shown(MCPSettingsPresentation::embedded);
        ASSERT_TRUE(waitUntil([&] { return shown.model->editorHoldsCurrentKey(); }, "the first draft"));
        // The status as shown, in its kind's widget; empty when none is shown.
        const auto statusShown = [&shown, &entry]() -> std::string {
            if (!entry.success) {
                const auto* plain = shown.shown<QLabel>(entry.shownAs);
                return plain ? plain->text().toStdString() : std::string();
            }
            const auto* toast = shown.shown<VenkalToastWidget>(entry.shownAs);
            if (!toast)
                return {};
            EXPECT_EQ(toast->model().kind, *entry.success ? VenkalToastModel::Kind::success : VenkalToastModel::Kind::error);
            return toast->model().message.toStdString();
        };
        ASSERT_FALSE(shown.shows("statusMessage") || shown.shows("statusToast")) << "no status before one is told";

        const QString told = QStringLiteral("Told: %1.").arg(QString::fromLatin1(entry.name));
        shown.operations.status = told;
        shown.operations.statusSuccess = entry.success;
        shown.model->stateChanged();
        EXPECT_EQ(statusShown(), told.toStdString()) << "shown with the change that told it";
        shown.model->stateChanged();
        EXPECT_EQ(statusShown(), told.toStdString()) << "still shown after a later change";

        shown.operations.status.clear();
        shown.operations.statusSuccess.reset();
        shown.model->stateChanged();
        EXPECT_FALSE(shown.shows("statusMessage") || shown.shows("statusToast")) << "a cleared status leaves at once";
    }
}

// Settings' grid offers Things as the studio does, by the model's one decision: without an
// application for "things:" addresses its card takes no place, a press on it stages nothing and
// its draft cannot be saved; once one is installed while Venkal runs, the next time the view
// opens offers it.
TEST(MCPSettingsThingsOwnProcess, SettingsOffersThingsOnlyWithAnApplicationForItsAddressesAndSeesOneInstalledMeanwhile)
{
    testing::hideSystemApplications();
    ShownSettings shown(MCPSettingsPresentation::embedded);
    ASSERT_TRUE(waitUntil([&] { return shown.model->editorHoldsCurrentKey(); }, "the first draft"));
    ASSERT_TRUE(waitUntil([&] { return shown.model->thingsHandlerRegistered().has_value(); }, "the desktop's answer"));
    auto* things = shown.named<MCPSettingsAppCardWidget>(QStringLiteral("appCard-things"));
    ASSERT_TRUE(things);
    EXPECT_FALSE(shown.model->offersPreset(Preset::things));
    EXPECT_FALSE(things->isVisibleTo(shown.view.get()));
    EXPECT_TRUE(shown.named<MCPSettingsAppCardWidget>(QStringLiteral("appCard-todoist"))->isVisibleTo(shown.view.get()));
    resultOf(shown.model->selectAppCard(Preset::things));
    EXPECT_NE(shown.model->state().selectedPreset, Preset::things) << "a press on it stages nothing";
    EXPECT_FALSE(shown.coordinator.hasConnectorChanges());
    shown.select(Preset::things);
    EXPECT_FALSE(shown.model->canSaveSelectedConnector());

    testing::registerDefaultApplication(QStringLiteral("x-scheme-handler/things"), QStringLiteral("venkal-test-things.desktop"), "true %u");
    // GIO takes in the new file a moment after it is written; then the person leaves the view
    // and comes back.
    ASSERT_TRUE(waitUntil([] { return desktop_handlers::hasDefaultForBlocking(QStringLiteral("x-scheme-handler/things")); },
        "GIO seeing the new application"));
    EXPECT_FALSE(things->isVisibleTo(shown.view.get())) << "not before the view opens again";
    shown.view->hide();
    shown.view->show();
    ASSERT_TRUE(waitUntil([&] { return things->isVisibleTo(shown.view.get()); }, "Things offered once the view opened again"));
    EXPECT_TRUE(shown.model->offersPreset(Preset::things));
    shown.select(Preset::things);
    EXPECT_TRUE(shown.model->canSaveSelectedConnector());
}

TEST(MCPSettingsViewWidget, AFocusedViewShowsOnlyTheEditor)
{
    ShownSettings shown(MCPSettingsPresentation::embedded,
        VozudiRidiConnectionSettingsFocus::Option { VoiceWorkflowConnectorKind::remoteMCP });
    ASSERT_TRUE(waitUntil([&] { return shown.model->editorHoldsCurrentKey(); }, "the focused draft"));
    EXPECT_TRUE(shown.view->findChildren<MCPSettingsAppCardWidget*>().isEmpty());
    EXPECT_EQ(shown.named<QWidget>(QStringLiteral("connectorReset")), nullptr);
    EXPECT_EQ(shown.named<QWidget>(QStringLiteral("smartPaste")), nullptr);
    EXPECT_EQ(shown.named<QWidget>(QStringLiteral("mcpImportText")), nullptr) << "no import while a recovery waits";
    EXPECT_NE(shown.named<QLineEdit>(QStringLiteral("connectorEndpoint")), nullptr);
    EXPECT_EQ(shown.named<QLineEdit>(QStringLiteral("connectorBearer"))->echoMode(), QLineEdit::Password);
    // Each field is named by the label above it.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(shown.named<QLineEdit>(QStringLiteral("connectorBearer")))->text(QAccessible::Name),
        shown.named<QLabel>(QStringLiteral("connectorBearerTitle"))->text());
}

TEST(MCPSettingsViewWidget, ImportedRowsShowNamesAndAddressesNeverTokens)
{
    ShownSettings shown(MCPSettingsPresentation::formSection);
    resultOf(shown.model->applyPreset(Preset::customMCP, false));
    shown.model->setMCPServerImportText(QStringLiteral(R"({"mcpServers": {"a": {"url": "https://a.example.org/mcp",
        "headers": {"Authorization": "Bearer tok-a"}}, "b": {"url": "https://b.example.org/mcp"}, "c": {"command": "x"}}})"));
    resultOf(shown.model->parseMCPServersImportText(true));
    const QList<QLabel*> rows = shown.view->findChildren<QLabel*>(QStringLiteral("mcpImportCandidate"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[0]->text().contains(QStringLiteral("https://a.example.org/mcp")));
    EXPECT_EQ(rows[0]->textFormat(), Qt::PlainText);
    for (const QLabel* label : shown.view->findChildren<QLabel*>())
        EXPECT_FALSE(label->text().contains(QStringLiteral("tok-a")));
    EXPECT_EQ(shown.view->findChildren<QLabel*>(QStringLiteral("mcpImportSkipped")).size(), 1);
    EXPECT_NE(shown.named<QWidget>(QStringLiteral("connectorSave")), nullptr) << "direct mode saves per connector";
    EXPECT_NE(shown.named<QLabel>(QStringLiteral("actionSafetyCopy")), nullptr);
}

TEST(MCPSettingsConnectorForm, EachPresetShowsItsRowsInItsPresentation)
{
    using Kind = VoiceWorkflowConnectorKind;
    using Presentation = MCPSettingsPresentation;
    const struct {
        const char* name;
        Presentation presentation;
        Preset preset;
        bool focused;
        bool saved;
        std::optional<ConnectedAppTransportKind> transport;
        InterfaceLanguage language;
        // What the form shows: name row, smart paste, local connection panel, switch, note.
        bool nameRow, smartPaste, localPanel, enabledSwitch, note;
        const char* setupPage;
        const char* paste;
        bool pasteFilled;
    } cases[] = {
        { "notion focused on a recovery", Presentation::embedded, Preset::notion, true, true, {}, InterfaceLanguage::english,
            false, false, false, false, false, "View token guide", "Paste token", false },
        { "task lists in the form section", Presentation::formSection, Preset::appleReminders, false, false, {},
            InterfaceLanguage::english, true, true, true, false, true, nullptr, nullptr, false },
        { "task lists in the studio, saved", Presentation::studio, Preset::appleReminders, false, true, {}, InterfaceLanguage::english,
            false, false, false, true, false, nullptr, nullptr, false },
        { "a remote server in the studio", Presentation::studio, Preset::customMCP, false, false, {}, InterfaceLanguage::english,
            true, false, false, false, false, nullptr, "Paste endpoint", false },
        { "flomo over MCP, unsaved", Presentation::embedded, Preset::flomo, false, false, ConnectedAppTransportKind::mcp,
            InterfaceLanguage::english, true, true, false, false, true, nullptr, "Paste token", true },
        { "flomo's webhook in German, saved", Presentation::embedded, Preset::flomo, false, true, ConnectedAppTransportKind::webhook,
            InterfaceLanguage::german, true, true, false, true, true, "Flomo öffnen", "Webhook-URL einfügen", false },
        { "todoist", Presentation::embedded, Preset::todoist, false, false, {}, InterfaceLanguage::english, true, true, false, false,
            true, "View token guide", "Paste token", false },
        { "things", Presentation::embedded, Preset::things, false, false, {}, InterfaceLanguage::english, true, true, true, false,
            true, "View URL scheme", nullptr, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Kind kind = mcp_settings_preset::kind(c.preset);
        QList<VoiceWorkflowConnectorConfig> saved;
        if (c.saved)
            saved.append(savedOfKind(kind, c.transport));
        std::optional<VozudiRidiConnectionSettingsFocus::Option> focus;
        if (c.focused)
            focus = VozudiRidiConnectionSettingsFocus::Option { kind, saved.isEmpty() ? std::nullopt : std::optional(saved.first().id) };
        ShownSettings shown(c.presentation, focus, c.language, saved);
        // The form section edits directly: no draft to wait for.
        if (c.presentation != Presentation::formSection) {
            ASSERT_TRUE(waitUntil([&] { return shown.model->editorHoldsCurrentKey(); }, "the first draft"));
        }
        // A form laid out again shows its rows one loop turn later.
        QCoreApplication::processEvents();
        if (!c.focused) {
            shown.select(c.preset);
            if (c.transport)
                shown.model->setSelectedFlomoTransport(*c.transport);
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(shown.shows("connectorName"), c.nameRow);
        EXPECT_EQ(shown.shows("smartPaste"), c.smartPaste);
        EXPECT_EQ(shown.shows("localConnectionPanel"), c.localPanel);
        EXPECT_EQ(shown.shows("connectorEnabled"), c.enabledSwitch);
        EXPECT_EQ(shown.shows("autoWritePolicyNote"), c.note);
        EXPECT_FALSE(shown.shows("guidedProviderPanel") && c.focused) << "no guided setup during a recovery";
        const VenkalButtonModel* page = shown.button("connectorSetupPage");
        EXPECT_EQ(page ? page->title : QString(), c.setupPage ? QString::fromUtf8(c.setupPage) : QString());
        const VenkalButtonModel* paste = shown.button("connectorPastePrimary");
        EXPECT_EQ(paste ? paste->title : QString(), c.paste ? QString::fromUtf8(c.paste) : QString());
        if (paste) {
            EXPECT_EQ(paste->kind == VenkalButtonKind::filled, c.pasteFilled);
        }
    }

    // A remote server's name placeholder is the protocol's name in every language, and a screen
    // reader names the field by its label; the vault chooser stands out until a vault is saved.
    ShownSettings german(Presentation::embedded, {}, InterfaceLanguage::german);
    ASSERT_TRUE(waitUntil([&] { return german.model->editorHoldsCurrentKey(); }, "the first draft"));
    german.select(Preset::customMCP);
    ASSERT_TRUE(german.shown<QLineEdit>("connectorName"));
    EXPECT_EQ(german.shown<QLineEdit>("connectorName")->placeholderText(), QStringLiteral("Remote MCP"));
    EXPECT_EQ(german.shown<QLineEdit>("connectorName")->accessibleName(), QStringLiteral("Name"));
    german.select(Preset::obsidian);
    ASSERT_TRUE(german.button("connectorChooseVault"));
    EXPECT_EQ(german.button("connectorChooseVault")->kind, VenkalButtonKind::filled);
    ShownSettings vault(Presentation::embedded, {}, InterfaceLanguage::english, { savedOfKind(Kind::obsidianVault) });
    ASSERT_TRUE(waitUntil([&] { return vault.model->editorHoldsCurrentKey(); }, "the first draft"));
    vault.select(Preset::obsidian);
    ASSERT_TRUE(vault.button("connectorChooseVault"));
    EXPECT_EQ(vault.button("connectorChooseVault")->kind, VenkalButtonKind::outline);
}

TEST(MCPSettingsConnectorForm, TheSetupPageStepsARecoveryAsideAndTheVaultChooserKeepsOnlyACurrentChoice)
{
    ShownSettings shown(MCPSettingsPresentation::embedded, VozudiRidiConnectionSettingsFocus::Option { VoiceWorkflowConnectorKind::todoistAPI });
    ASSERT_TRUE(waitUntil([&] { return shown.model->editorHoldsCurrentKey(); }, "the focused draft"));
    QStringList steps;
    bool current = true;
    shown.view->editor()->setRecoveryHooks({ [&] { steps << QStringLiteral("suspend"); }, [&] { steps << QStringLiteral("resume"); },
        [&] { return current; }, [&] { steps << QStringLiteral("yield"); } });
    // Laid out again with the hooks: shown a loop turn later.
    QCoreApplication::processEvents();
    MCPSettingsPageRecorder pages;
    pages.onOpen = [&] { steps << QStringLiteral("open"); };
    ASSERT_TRUE(shown.shown<QAbstractButton>("connectorSetupPage"));
    shown.shown<QAbstractButton>("connectorSetupPage")->click();
    EXPECT_EQ(steps, (QStringList { QStringLiteral("yield"), QStringLiteral("open") })) << "the panel steps aside before the browser";
    EXPECT_EQ(pages.opened.size(), 1);

    // The chooser: the panel hides around it, and a choice made after the recovery ended is dropped.
    ShownSettings vault(MCPSettingsPresentation::embedded, VozudiRidiConnectionSettingsFocus::Option { VoiceWorkflowConnectorKind::obsidianVault });
    ASSERT_TRUE(waitUntil([&] { return vault.model->editorHoldsCurrentKey(); }, "the focused vault draft"));
    steps.clear();
    vault.view->editor()->setRecoveryHooks({ [&] { steps << QStringLiteral("suspend"); }, [&] { steps << QStringLiteral("resume"); },
        [&] { return current; }, [&] { steps << QStringLiteral("yield"); } });
    QCoreApplication::processEvents();
    std::optional<QString> chosen = QStringLiteral("/home/me/Vault");
    vault.view->editor()->setFolderChooser([&](QWidget*) {
        steps << QStringLiteral("chooser");
        return chosen;
    });
    current = false;
    vault.shown<QAbstractButton>("connectorChooseVault")->click();
    EXPECT_EQ(steps, (QStringList { QStringLiteral("suspend"), QStringLiteral("chooser"), QStringLiteral("resume") }));
    EXPECT_TRUE(vault.model->state().endpointOrWebhook.isEmpty());
    current = true;
    vault.shown<QAbstractButton>("connectorChooseVault")->click();
    EXPECT_EQ(vault.model->state().endpointOrWebhook, QStringLiteral("/home/me/Vault"));
    EXPECT_EQ(vault.operations.status, QStringLiteral("Obsidian vault selected."));
}

} // namespace
} // namespace venkal

#include "mcp_settings_view_widget_test.moc"
