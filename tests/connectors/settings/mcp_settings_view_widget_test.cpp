// The connection settings view's widgets over the recorder: which blocks each presentation
// shows, masked secrets, and the editor writing through the model.

#include "app/design/feedback/venkal_toast_widget.h"
#include "connector-settings/forms/mcp_settings_connector_editor_widget.h"
#include "connector-settings/view/mcp_settings_app_card_widget.h"
#include "connector-settings/view/mcp_settings_view_model.h"
#include "connector-settings/view/mcp_settings_view_widget.h"
#include "connector-settings/view/starter_pack_settings_save_coordinator.h"
#include "tests/connectors/settings/mcp_settings_fake_operations.h"
#include "tests/support/test_wait.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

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

    explicit ShownSettings(MCPSettingsPresentation presentation, std::optional<VozudiRidiConnectionSettingsFocus::Option> focus = {})
    {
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

} // namespace
} // namespace venkal
