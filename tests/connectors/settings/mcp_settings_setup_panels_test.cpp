// The editor's setup panels: the guided Notion setup, Flomo's transport panel, the Notion Inbox
// panel and the remote server's closing notice: their texts per language and state, where the
// editor places them, what their buttons change and the pages they open.

#include "app/shell/tarvo_palette.h"
#include "connector-settings/forms/mcp_settings_connector_editor_widget.h"
#include "connector-settings/forms/mcp_settings_setup_panels.h"
#include "connector-settings/view/mcp_settings_view_model.h"
#include "connector-settings/view/starter_pack_settings_save_coordinator.h"
#include "tests/connectors/settings/mcp_settings_fake_operations.h"
#include "tests/support/runner/test_wait.h"
#include "voice-command-flow/copy/voice_command_preview_copy.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLabel>
#include <QScopeGuard>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Preset = MCPSettingsConnectorPreset;
using testing::resultOf;
using testing::waitUntil;

struct SetupPanelsRig {
    MCPSettingsFakeOperations operations;
    StarterPackSettingsSaveCoordinator coordinator;
    std::unique_ptr<MCPSettingsViewModel> model;
    std::unique_ptr<MCPSettingsConnectorEditorWidget> editor;

    explicit SetupPanelsRig(MCPSettingsPresentation presentation, InterfaceLanguage language = InterfaceLanguage::english,
        std::optional<VozudiRidiConnectionSettingsFocus::Option> focus = {}, QList<VoiceWorkflowConnectorConfig> saved = {})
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
        model->initializeSettingsView();
        editor = std::make_unique<MCPSettingsConnectorEditorWidget>(*model);
        editor->resize(640, 800);
        editor->show();
    }
    void choose(Preset preset) { resultOf(model->applyPreset(preset, false)); }
    // A widget of the editor's current layout: a replaced one lingers until it is deleted.
    template <class T> T* named(const QString& name) const
    {
        const QList<QWidget*> layouts = editor->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        return layouts.isEmpty() ? nullptr : layouts.last()->findChild<T*>(name);
    }
    template <class T> QList<T*> allNamed(const QString& name) const
    {
        const QList<QWidget*> layouts = editor->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        return layouts.isEmpty() ? QList<T*>() : layouts.last()->findChildren<T*>(name);
    }
};

VoiceWorkflowConnectorConfig savedNotion()
{
    VoiceWorkflowConnectorConfig notion;
    notion.id = QUuid::createUuid();
    notion.kind = VoiceWorkflowConnectorKind::notionAPI;
    notion.displayName = QStringLiteral("Notion");
    notion.isEnabled = true;
    return notion;
}

TEST(MCPSettingsGuidedProvider, TitlesBadgesSummariesAndStepsFollowTheLanguageAndTheConnection)
{
    struct Case {
        InterfaceLanguage language;
        bool connected;
        const char* title;
        const char* badge;
        const char* firstStep;
        const char* integrations;
        const char* summaryStart;
    };
    const Case cases[] = {
        { InterfaceLanguage::english, false, "Connect Notion", "Supported", "Create token", "Open Notion Integrations", "After saving your token" },
        { InterfaceLanguage::english, true, "Notion is connected", "Connected", "Create token", "Open Notion Integrations",
            "Connected through an authorized MCP service." },
        { InterfaceLanguage::german, false, "Notion verbinden", "Unterstützt", "Token erstellen", "Notion-Integrations öffnen", "Nach dem" },
        { InterfaceLanguage::portuguese, false, "Conectar Notion", "Suportado", "Criar token", "Abrir Integrations do Notion", "Depois de" },
        { InterfaceLanguage::japanese, true, "Notion は接続済み", "接続済み", "Token を作成", "Notion Integrations を開く", "認可済みの" },
        { InterfaceLanguage::chinese, false, "连接 Notion", "已支持", "创建 Token", "打开 Notion Integrations", "保存令牌后" },
        { InterfaceLanguage::korean, false, "Notion 연결", "지원됨", "Token 생성", "Notion Integrations 열기", "토큰을 저장한 뒤" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.language));
        MCPSettingsFakeOperations operations;
        operations.language = c.language;
        if (c.connected)
            operations.saved = { savedNotion() };
        MCPSettingsViewModel model(operations, {});
        model.mutableState().selectedPreset = Preset::notion;
        EXPECT_EQ(model.guidedProviderIsConnected(), c.connected);
        EXPECT_EQ(model.guidedProviderTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(model.guidedProviderBadgeText(), QString::fromUtf8(c.badge));
        EXPECT_TRUE(model.guidedProviderSummary().startsWith(QString::fromUtf8(c.summaryStart))) << model.guidedProviderSummary().toStdString();
        ASSERT_EQ(model.guidedProviderSteps().size(), 3);
        EXPECT_EQ(model.guidedProviderSteps().front(), QString::fromUtf8(c.firstStep));
        EXPECT_EQ(model.guidedProviderIntegrationsButtonTitle(), QString::fromUtf8(c.integrations));
    }
    MCPSettingsFakeOperations english;
    MCPSettingsViewModel model(english, {});
    EXPECT_EQ(model.guidedProviderConnectionsButtonTitle(), QStringLiteral("Open Notion Connections"));
    english.language = InterfaceLanguage::french;
    EXPECT_EQ(model.guidedProviderConnectionsButtonTitle(), QStringLiteral("Ouvrir Notion Connections")) << "from the catalog";
}

TEST(MCPSettingsGuidedProvider, TheEditorShowsItForNotionOutsideTheStudioAndARecovery)
{
    {
        SetupPanelsRig rig(MCPSettingsPresentation::embedded);
        ASSERT_TRUE(waitUntil([&] { return rig.model->editorHoldsCurrentKey(); }, "the first draft"));
        EXPECT_EQ(rig.named<QWidget>(QStringLiteral("guidedProviderPanel")), nullptr) << "not for the first preset";
        rig.choose(Preset::notion);
        auto* panel = rig.named<MCPSettingsGuidedProviderPanelWidget>(QStringLiteral("guidedProviderPanel"));
        ASSERT_NE(panel, nullptr);
        // First in the form, above the token.
        const QWidget* token = rig.named<QWidget>(QStringLiteral("connectorToken"));
        ASSERT_NE(token, nullptr);
        EXPECT_TRUE(waitUntil([&] { return panel->mapTo(rig.editor.get(), QPoint()).y() < token->mapTo(rig.editor.get(), QPoint()).y(); },
            "the panel laid out above the token"));
        EXPECT_EQ(panel->findChildren<QWidget*>(QStringLiteral("guidedProviderStep")).size(), 3);
        EXPECT_EQ(rig.named<QLabel>(QStringLiteral("guidedProviderTitle"))->text(), QStringLiteral("Connect Notion"));

        // A Notion connector staged in the editor, not yet saved, already counts as connected.
        rig.model->mutableState().editorIsPresent = true;
        rig.model->stateChanged();
        ASSERT_TRUE(waitUntil([&] {
            const auto* title = rig.named<QLabel>(QStringLiteral("guidedProviderTitle"));
            return title && title->text() == QStringLiteral("Notion is connected");
        }, "the connected title"));
        EXPECT_TRUE(rig.named<QLabel>(QStringLiteral("guidedProviderSummary"))->text().startsWith(QStringLiteral("Connected through")));
        EXPECT_NE(rig.named<QWidget>(QStringLiteral("guidedProviderIntegrations")), nullptr) << "both buttons stay";
        EXPECT_NE(rig.named<QWidget>(QStringLiteral("guidedProviderConnections")), nullptr);
    }
    {
        SetupPanelsRig rig(MCPSettingsPresentation::studio);
        ASSERT_TRUE(waitUntil([&] { return rig.model->editorHoldsCurrentKey(); }, "the first draft"));
        rig.choose(Preset::notion);
        EXPECT_EQ(rig.named<QWidget>(QStringLiteral("guidedProviderPanel")), nullptr) << "never in the studio";
    }
    {
        SetupPanelsRig rig(MCPSettingsPresentation::embedded, InterfaceLanguage::english,
            VozudiRidiConnectionSettingsFocus::Option { VoiceWorkflowConnectorKind::notionAPI });
        ASSERT_TRUE(waitUntil([&] { return rig.model->editorHoldsCurrentKey(); }, "the focused draft"));
        EXPECT_EQ(rig.model->state().selectedPreset, Preset::notion);
        EXPECT_EQ(rig.named<QWidget>(QStringLiteral("guidedProviderPanel")), nullptr) << "never while a recovery waits";
    }
}

TEST(MCPSettingsGuidedProvider, ItsButtonsOpenNotionsPagesAndRestWhileSaving)
{
    SetupPanelsRig rig(MCPSettingsPresentation::formSection);
    rig.choose(Preset::notion);
    auto* panel = rig.named<MCPSettingsGuidedProviderPanelWidget>(QStringLiteral("guidedProviderPanel"));
    ASSERT_NE(panel, nullptr);
    QList<QUrl> opened;
    panel->setPageOpener([&](const QUrl& page) { opened << page; });
    rig.named<QAbstractButton>(QStringLiteral("guidedProviderIntegrations"))->click();
    rig.named<QAbstractButton>(QStringLiteral("guidedProviderConnections"))->click();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].path(), QStringLiteral("/developers"));
    EXPECT_EQ(opened[1].path(), QStringLiteral("/developers/connections/"));
    EXPECT_EQ(opened[0].host(), opened[1].host());
    EXPECT_EQ(opened[0].scheme(), QStringLiteral("https"));

    rig.model->mutableState().isSaving = true;
    rig.model->stateChanged();
    ASSERT_TRUE(waitUntil([&] {
        const auto* button = rig.named<QAbstractButton>(QStringLiteral("guidedProviderIntegrations"));
        return button && !button->isEnabled();
    }, "the buttons disabled while saving"));
    EXPECT_FALSE(rig.named<QAbstractButton>(QStringLiteral("guidedProviderConnections"))->isEnabled());
}

TEST(MCPSettingsGuidedProvider, TheAccentIsThePrimaryTextOnTheDarkAndCreativePalettes)
{
    TarvoPalette& palette = TarvoPalette::shared();
    const TarvoAppearanceMode before = palette.mode();
    const auto restore = qScopeGuard([&] { palette.apply(before); });
    palette.apply(TarvoAppearanceMode::light);
    EXPECT_EQ(MCPSettingsGuidedProviderPanelWidget::accent(Preset::notion), mcp_settings_preset::brandColor(Preset::notion));
    for (TarvoAppearanceMode mode : { TarvoAppearanceMode::dark, TarvoAppearanceMode::creative }) {
        palette.apply(mode);
        EXPECT_EQ(MCPSettingsGuidedProviderPanelWidget::accent(Preset::notion), palette.current().textPrimary);
    }
}

VoiceWorkflowConnectorConfig savedFlomo(std::optional<ConnectedAppTransportKind> transport, bool enabled = true,
    std::optional<QString> validationError = {})
{
    VoiceWorkflowConnectorConfig flomo;
    flomo.id = QUuid::createUuid();
    flomo.kind = VoiceWorkflowConnectorKind::flomoMCP;
    flomo.displayName = QStringLiteral("Flomo");
    flomo.connectedAppTransport = transport;
    flomo.isEnabled = enabled;
    flomo.validationError = std::move(validationError);
    return flomo;
}

using Transport = ConnectedAppTransportKind;

TEST(MCPSettingsFlomoTransport, TheDefaultFollowsThePreferenceAmongUsableConnections)
{
    struct Case {
        const char* name;
        QList<VoiceWorkflowConnectorConfig> saved;
        std::optional<Transport> preference;
        std::optional<Transport> expected;
        const char* mcpStatus;
        const char* webhookStatus;
    };
    const Case cases[] = {
        { "both usable, no preference", { savedFlomo(Transport::webhook), savedFlomo(Transport::mcp) }, std::nullopt, Transport::mcp,
            "Connected", "Connected" },
        { "both usable, webhook preferred", { savedFlomo(Transport::webhook), savedFlomo(Transport::mcp) }, Transport::webhook,
            Transport::webhook, "Connected", "Connected" },
        { "preferred webhook is off", { savedFlomo(Transport::webhook, false), savedFlomo(Transport::mcp) }, Transport::webhook,
            Transport::mcp, "Connected", "Off" },
        { "only the webhook is usable", { savedFlomo(Transport::webhook), savedFlomo(Transport::mcp, true, QStringLiteral("401")) },
            Transport::mcp, Transport::webhook, "Reconnect", "Connected" },
        { "no transport counts as MCP", { savedFlomo(std::nullopt) }, std::nullopt, Transport::mcp, "Connected", "Not connected" },
        { "the first of one transport", { savedFlomo(Transport::mcp, false), savedFlomo(Transport::mcp) }, std::nullopt, std::nullopt,
            "Off", "Not connected" },
        { "nothing saved", {}, Transport::webhook, std::nullopt, "Not connected", "Not connected" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MCPSettingsFakeOperations operations;
        operations.saved = c.saved;
        operations.flomoPreference = c.preference;
        MCPSettingsViewModel model(operations, {});
        EXPECT_EQ(model.effectiveFlomoDefaultTransport(), c.expected);
        EXPECT_EQ(model.flomoConnectionStatus(model.flomoConnector(Transport::mcp)), QString::fromUtf8(c.mcpStatus));
        EXPECT_EQ(model.flomoConnectionStatus(model.flomoConnector(Transport::webhook)), QString::fromUtf8(c.webhookStatus));
    }
}

TEST(MCPSettingsFlomoTransport, TheCredentialTextsFollowTheTransport)
{
    MCPSettingsFakeOperations operations;
    operations.language = InterfaceLanguage::german;
    MCPSettingsViewModel model(operations, {});
    model.mutableState().selectedPreset = Preset::flomo;
    model.mutableState().selectedFlomoTransport = Transport::webhook;
    EXPECT_EQ(model.flomoCredentialLabel(), QStringLiteral("Webhook URL"));
    EXPECT_TRUE(model.flomoCredentialPlaceholder().startsWith(QStringLiteral("https://")));
    EXPECT_TRUE(model.flomoCredentialPlaceholder().endsWith(QStringLiteral("/iwh/…")));
    EXPECT_EQ(model.flomoTransportDetail(), QStringLiteral("Die Übermittlung kann nicht zurückgelesen werden."));
    model.mutableState().selectedFlomoTransport = Transport::mcp;
    EXPECT_EQ(model.flomoCredentialLabel(), QStringLiteral("MCP Token"));
    EXPECT_EQ(model.flomoCredentialPlaceholder(), QStringLiteral("Flomo MCP-Token einfügen"));
    EXPECT_EQ(model.flomoTransportDetail(), QStringLiteral("Die Erstellung wird durch Rücklesen geprüft."));
    model.mutableState().selectedPreset = Preset::todoist;
    EXPECT_EQ(model.flomoCredentialLabel(), mcp_settings_preset::endpointLabel(Preset::todoist, InterfaceLanguage::german));
    EXPECT_EQ(model.flomoCredentialPlaceholder(), mcp_settings_preset::endpointPlaceholder(Preset::todoist, InterfaceLanguage::german));
}

TEST(MCPSettingsFlomoTransport, ThePanelMovesTheDefaultAndSwitchesTheEditedTransport)
{
    SetupPanelsRig rig(MCPSettingsPresentation::embedded);
    rig.operations.saved = { savedFlomo(Transport::webhook), savedFlomo(Transport::mcp) };
    ASSERT_TRUE(waitUntil([&] { return rig.model->editorHoldsCurrentKey(); }, "the first draft"));
    rig.model->setSelectedFlomoTransport(Transport::mcp);
    rig.choose(Preset::flomo);
    ASSERT_NE(rig.named<QWidget>(QStringLiteral("flomoTransportPanel")), nullptr);
    EXPECT_NE(rig.named<QWidget>(QStringLiteral("flomoRowDefault-mcp")), nullptr);
    EXPECT_EQ(rig.named<QWidget>(QStringLiteral("flomoRowDefault-webhook")), nullptr);
    EXPECT_NE(rig.named<QWidget>(QStringLiteral("flomoDefaultLabel")), nullptr) << "the edited transport is the default";
    ASSERT_NE(rig.named<QLabel>(QStringLiteral("connectorEndpointTitle")), nullptr);
    EXPECT_EQ(rig.named<QLabel>(QStringLiteral("connectorEndpointTitle"))->text(), QStringLiteral("MCP Token"));

    rig.named<QAbstractButton>(QStringLiteral("flomoTransport-webhook"))->click();
    ASSERT_TRUE(waitUntil([&] { return rig.model->currentEditorKey() == MCPSettingsConnectorEditorKey { Preset::flomo, Transport::webhook }
                                     && rig.model->editorHoldsCurrentKey(); }, "the webhook draft"));
    ASSERT_TRUE(waitUntil([&] { return rig.named<QAbstractButton>(QStringLiteral("flomoUseDefault")) != nullptr; }, "the default button"));
    EXPECT_EQ(rig.named<QLabel>(QStringLiteral("connectorEndpointTitle"))->text(), QStringLiteral("Webhook URL"));
    rig.named<QAbstractButton>(QStringLiteral("flomoUseDefault"))->click();
    EXPECT_EQ(rig.operations.flomoPreference, Transport::webhook);
    ASSERT_TRUE(waitUntil([&] { return rig.named<QWidget>(QStringLiteral("flomoRowDefault-webhook")) != nullptr; }, "the badge moved"));
    EXPECT_EQ(rig.named<QWidget>(QStringLiteral("flomoRowDefault-mcp")), nullptr);
    EXPECT_EQ(rig.named<QWidget>(QStringLiteral("flomoUseDefault")), nullptr);
    EXPECT_NE(rig.named<QWidget>(QStringLiteral("flomoDefaultLabel")), nullptr);
    EXPECT_NE(rig.named<QWidget>(QStringLiteral("flomoTransportDetail")), nullptr);
}

// A screen reader's toggle of a transport segment chooses it as a click does: the other segment
// unchecked and the chosen transport's draft in the form.
TEST(MCPSettingsFlomoTransport, TheAccessibleToggleOfASegmentChoosesItAsAClick)
{
    SetupPanelsRig rig(MCPSettingsPresentation::embedded);
    rig.operations.saved = { savedFlomo(Transport::webhook), savedFlomo(Transport::mcp) };
    ASSERT_TRUE(waitUntil([&] { return rig.model->editorHoldsCurrentKey(); }, "the first draft"));
    rig.model->setSelectedFlomoTransport(Transport::mcp);
    rig.choose(Preset::flomo);
    auto* webhook = rig.named<QAbstractButton>(QStringLiteral("flomoTransport-webhook"));
    ASSERT_NE(webhook, nullptr);
    QAccessibleInterface* segment = QAccessible::queryAccessibleInterface(webhook);
    ASSERT_TRUE(segment && segment->actionInterface());
    segment->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    ASSERT_TRUE(waitUntil([&] { return rig.model->currentEditorKey() == MCPSettingsConnectorEditorKey { Preset::flomo, Transport::webhook }
                                     && rig.model->editorHoldsCurrentKey(); }, "the webhook draft"));
    ASSERT_TRUE(waitUntil([&] { return rig.named<QLabel>(QStringLiteral("connectorEndpointTitle"))
                                     && rig.named<QLabel>(QStringLiteral("connectorEndpointTitle"))->text() == QStringLiteral("Webhook URL"); },
        "the webhook form"));
    EXPECT_TRUE(rig.named<QAbstractButton>(QStringLiteral("flomoTransport-webhook"))->isChecked());
    EXPECT_FALSE(rig.named<QAbstractButton>(QStringLiteral("flomoTransport-mcp"))->isChecked());
}

TEST(MCPSettingsFlomoTransport, ThePickerLocksForOneConnectionsRepairAndAStudioWithChanges)
{
    const VoiceWorkflowConnectorConfig mcp = savedFlomo(Transport::mcp);
    {
        SetupPanelsRig rig(MCPSettingsPresentation::embedded, InterfaceLanguage::english,
            VozudiRidiConnectionSettingsFocus::Option { VoiceWorkflowConnectorKind::flomoMCP, mcp.id }, { mcp });
        ASSERT_TRUE(waitUntil([&] { return rig.named<QWidget>(QStringLiteral("flomoTransport-webhook")) != nullptr; }, "the panel"));
        EXPECT_TRUE(rig.model->flomoTransportPickerLocked());
        EXPECT_FALSE(rig.named<QWidget>(QStringLiteral("flomoTransport-webhook"))->isEnabled());
        EXPECT_FALSE(rig.model->flomoUseDefaultDisabled()) << "the default button stays usable during a recovery";
    }
    {
        SetupPanelsRig rig(MCPSettingsPresentation::studio);
        rig.operations.saved = { mcp };
        ASSERT_TRUE(waitUntil([&] { return rig.model->editorHoldsCurrentKey(); }, "the first draft"));
        rig.model->setSelectedFlomoTransport(Transport::mcp);
        rig.choose(Preset::flomo);
        EXPECT_FALSE(rig.model->flomoTransportPickerLocked());
        EXPECT_EQ(rig.named<QWidget>(QStringLiteral("flomoTransportDetail")), nullptr) << "no detail line in the studio";
        rig.model->setBearerToken(QStringLiteral("changed"));
        ASSERT_TRUE(rig.model->studioHasChanges());
        ASSERT_TRUE(waitUntil([&] {
            const auto* picker = rig.named<QWidget>(QStringLiteral("flomoTransport-webhook"));
            return picker && !picker->isEnabled();
        }, "the picker locked"));
        EXPECT_TRUE(rig.model->flomoUseDefaultDisabled());
    }
}

VoiceWorkflowNotionInbox notionParent(const char* type, const char* id, const char* name)
{
    return VoiceWorkflowNotionInbox { QString::fromUtf8(type), QString::fromUtf8(id), QString::fromUtf8(name), std::nullopt };
}

TEST(MCPSettingsNotionInbox, AnInboxCountsAsSetOnlyWithAKnownTypeAndAnId)
{
    EXPECT_TRUE(MCPSettingsViewModel::notionInboxIsSet(notionParent("page_id", "p", "P")));
    EXPECT_TRUE(MCPSettingsViewModel::notionInboxIsSet(notionParent("database_id", "d", "D")));
    EXPECT_TRUE(MCPSettingsViewModel::notionInboxIsSet(notionParent("data_source_id", "s", "S")));
    EXPECT_FALSE(MCPSettingsViewModel::notionInboxIsSet(notionParent("page_id", "", "Empty id")));
    EXPECT_FALSE(MCPSettingsViewModel::notionInboxIsSet(notionParent("block_id", "b", "Other type")));
    EXPECT_FALSE(MCPSettingsViewModel::notionInboxIsSet(std::nullopt));

    SetupPanelsRig rig(MCPSettingsPresentation::formSection);
    VoiceWorkflowConnectorConfig notion = savedNotion();
    notion.notionInbox = notionParent("block_id", "b", "Other type");
    rig.operations.saved = { notion };
    rig.choose(Preset::notion);
    ASSERT_NE(rig.named<QLabel>(QStringLiteral("notionInbox")), nullptr);
    EXPECT_EQ(rig.named<QLabel>(QStringLiteral("notionInbox"))->text(), QStringLiteral("Not set"));
}

TEST(MCPSettingsNotionInbox, TheEmbeddedEditorStagesTheChoiceAndThePlainFormStoresItAtOnce)
{
    const QList<VoiceWorkflowNotionInbox> parents { notionParent("page_id", "p1", "Journal"), notionParent("database_id", "d1", "Tasks"),
        notionParent("data_source_id", "s1", "Reading") };
    {
        SetupPanelsRig rig(MCPSettingsPresentation::embedded);
        rig.operations.saved = { savedNotion() };
        ASSERT_TRUE(waitUntil([&] { return rig.model->editorHoldsCurrentKey(); }, "the first draft"));
        rig.choose(Preset::notion);
        rig.operations.notionAnswer = parents;
        rig.named<QAbstractButton>(QStringLiteral("notionChooseInbox"))->click();
        ASSERT_TRUE(waitUntil([&] { return rig.allNamed<QAbstractButton>(QStringLiteral("notionInboxCandidate")).size() == 3; },
            "the three parents"));
        EXPECT_EQ(rig.named<QWidget>(QStringLiteral("notionInboxScroll")), nullptr) << "the embedded list grows without a scroll";
        EXPECT_NE(rig.named<QLabel>(QStringLiteral("notionInboxExplanation")), nullptr);
        const QList<QAbstractButton*> rows = rig.allNamed<QAbstractButton>(QStringLiteral("notionInboxCandidate"));
        QStringList names;
        for (const QAbstractButton* row : rows)
            names << row->text();
        EXPECT_EQ(names, (QStringList { QStringLiteral("Journal"), QStringLiteral("Tasks"), QStringLiteral("Reading") }));
        rows[1]->click();
        EXPECT_EQ(rig.model->state().editorNotionInbox, parents[1]);
        EXPECT_FALSE(rig.model->state().showsNotionInboxChoices);
        EXPECT_EQ(rig.model->state().notionInboxCandidates.size(), 3) << "the list is kept";
        EXPECT_EQ(rig.operations.status, QStringLiteral("Inbox selected. Click Save settings to finish."));
        EXPECT_TRUE(rig.operations.inboxesSetAtOnce.isEmpty()) << "nothing saved before Save";
        EXPECT_TRUE(rig.operations.commits.isEmpty());
        ASSERT_TRUE(waitUntil([&] {
            const auto* header = rig.named<QLabel>(QStringLiteral("notionInbox"));
            return header && header->text() == QStringLiteral("Tasks");
        }, "the chosen name in the header"));
    }
    {
        SetupPanelsRig rig(MCPSettingsPresentation::formSection);
        const VoiceWorkflowConnectorConfig notion = savedNotion();
        rig.operations.saved = { notion };
        rig.choose(Preset::notion);
        rig.operations.notionAnswer = parents;
        rig.named<QAbstractButton>(QStringLiteral("notionChooseInbox"))->click();
        ASSERT_TRUE(waitUntil([&] { return rig.named<QWidget>(QStringLiteral("notionInboxScroll")) != nullptr; }, "the scrolled list"));
        EXPECT_LE(rig.named<QWidget>(QStringLiteral("notionInboxScroll"))->maximumHeight(), 220);
        rig.allNamed<QAbstractButton>(QStringLiteral("notionInboxCandidate")).front()->click();
        ASSERT_EQ(rig.operations.inboxesSetAtOnce.size(), 1);
        EXPECT_EQ(rig.operations.inboxesSetAtOnce.front().first, parents[0]);
        EXPECT_EQ(rig.operations.inboxesSetAtOnce.front().second, notion.id);
        EXPECT_FALSE(rig.model->state().editorNotionInbox.has_value());
    }
}

TEST(MCPSettingsNotionInbox, AnEmptyLookupSaysWhyInEachSetting)
{
    struct Case {
        const char* name;
        MCPSettingsPresentation presentation;
        bool focused;
        bool failed;
        QString expected;
    };
    const QString plain = QStringLiteral("No authorized pages or databases found. Add the target in Notion Connections, then load again.");
    const Case cases[] = {
        { "plain settings, nothing found", MCPSettingsPresentation::formSection, false, false, plain },
        { "plain settings, failed", MCPSettingsPresentation::embedded, false, true, plain },
        { "studio, nothing found", MCPSettingsPresentation::studio, false, false,
            VoiceCommandPreviewCopy::text(VoiceCommandPreviewCopy::Key::noDestinations, InterfaceLanguage::english) },
        { "recovery, failed", MCPSettingsPresentation::embedded, true, true,
            VoiceCommandPreviewCopy::text(VoiceCommandPreviewCopy::Key::connectionFailed, InterfaceLanguage::english) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MCPSettingsFakeOperations operations;
        MCPSettingsViewModel::Inputs inputs;
        inputs.presentation = c.presentation;
        if (c.focused) {
            inputs.recoveryFocus = VozudiRidiConnectionSettingsFocus::Option { VoiceWorkflowConnectorKind::notionAPI };
            inputs.recoveryRequest = VozudiRidiConnectionRecoveryRequest {};
        }
        MCPSettingsViewModel model(operations, std::move(inputs));
        model.mutableState().notionLookupFailed = c.failed;
        EXPECT_EQ(model.notionInboxEmptyText(), c.expected);
    }
}

TEST(MCPSettingsNotionInbox, ManageConnectionsStepsTheRecoveryAsideAndBringsItBackWhenNothingOpened)
{
    const VoiceWorkflowConnectorConfig notion = savedNotion();
    SetupPanelsRig rig(MCPSettingsPresentation::embedded, InterfaceLanguage::english,
        VozudiRidiConnectionSettingsFocus::Option { VoiceWorkflowConnectorKind::notionAPI, notion.id }, { notion });
    QStringList calls;
    ASSERT_TRUE(waitUntil([&] { return rig.model->connector(Preset::notion).has_value(); }, "the focused connection"));
    const VoiceWorkflowConnectorConfig shown = *rig.model->connector(Preset::notion);
    MCPSettingsNotionInboxPanelWidget panel(*rig.model, shown,
        { [&] { calls << QStringLiteral("yield"); }, [&] { calls << QStringLiteral("resume"); } });
    EXPECT_EQ(panel.findChild<QLabel*>(QStringLiteral("notionInboxExplanation")), nullptr) << "no explanation during a recovery";
    bool opens = false;
    panel.setPageOpener([&](const QUrl& page) {
        calls << page.path();
        return opens;
    });
    panel.manageConnections();
    EXPECT_EQ(calls, (QStringList { QStringLiteral("yield"), QStringLiteral("/developers/connections/"), QStringLiteral("resume") }));
    calls.clear();
    opens = true;
    panel.manageConnections();
    EXPECT_EQ(calls, (QStringList { QStringLiteral("yield"), QStringLiteral("/developers/connections/") }));
}

TEST(MCPSettingsCapabilityProfile, TheNoticeClosesTheRemoteServerSectionOutsideARecovery)
{
    {
        SetupPanelsRig rig(MCPSettingsPresentation::embedded, InterfaceLanguage::french);
        ASSERT_TRUE(waitUntil([&] { return rig.model->editorHoldsCurrentKey(); }, "the first draft"));
        for (Preset other : { Preset::flomo, Preset::notion, Preset::obsidian }) {
            rig.choose(other);
            EXPECT_EQ(rig.named<QWidget>(QStringLiteral("capabilityProfilePanel")), nullptr) << mcp_settings_preset::id(other).toStdString();
        }
        rig.choose(Preset::customMCP);
        auto* panel = rig.named<QWidget>(QStringLiteral("capabilityProfilePanel"));
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("capabilityProfileTitle"))->text(), QStringLiteral("Vozudi Ridi"));
        EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("capabilityProfileNotice"))->text(),
            QStringLiteral("Vozudi Ridi ne peut pas encore créer d’éléments via une connexion MCP personnalisée."));
        // Below the import panel.
        const QWidget* import = rig.named<QWidget>(QStringLiteral("mcpImportText"));
        ASSERT_NE(import, nullptr);
        EXPECT_TRUE(waitUntil([&] { return panel->mapTo(rig.editor.get(), QPoint()).y() > import->mapTo(rig.editor.get(), QPoint()).y(); },
            "the notice laid out below the import"));
    }
    {
        SetupPanelsRig rig(MCPSettingsPresentation::studio, InterfaceLanguage::korean);
        ASSERT_TRUE(waitUntil([&] { return rig.model->editorHoldsCurrentKey(); }, "the first draft"));
        rig.choose(Preset::customMCP);
        const auto* notice = rig.named<QLabel>(QStringLiteral("capabilityProfileNotice"));
        ASSERT_NE(notice, nullptr) << "the studio keeps the notice, without the import";
        EXPECT_EQ(notice->text(), QStringLiteral("Vozudi Ridi는 아직 사용자 지정 MCP 연결로 항목을 만들 수 없습니다."));
    }
    {
        SetupPanelsRig rig(MCPSettingsPresentation::embedded, InterfaceLanguage::english,
            VozudiRidiConnectionSettingsFocus::Option { VoiceWorkflowConnectorKind::remoteMCP });
        ASSERT_TRUE(waitUntil([&] { return rig.model->editorHoldsCurrentKey(); }, "the focused draft"));
        EXPECT_NE(rig.named<QWidget>(QStringLiteral("connectorBearer")), nullptr) << "the rest of the section stays";
        EXPECT_EQ(rig.named<QWidget>(QStringLiteral("capabilityProfilePanel")), nullptr);
    }
}

} // namespace
} // namespace venkal
