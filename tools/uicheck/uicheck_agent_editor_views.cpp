#include "tools/uicheck/uicheck_agent_editor_views.h"

#include "app/account/hub_account_state.h"
#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "app/design/controls/chrome/venkal_menu_chrome_widget.h"
#include "app/design/theme/venkal_themed_sheet_widget.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/shell/tarvo_palette.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "assistants/editor/agent_editor_model.h"
#include "assistants/editor/agent_editor_sheet_widget.h"
#include "tools/uicheck/uicheck_shell_views.h"

#include <QBoxLayout>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <map>

namespace venkal::uicheck {
namespace {

enum class AgentEditorSample { none, advancedOpen, atLimit, overLimit, severalApps, debug, menuOpen, deleteQuestion };

ExpressionAgent uicheckCustomAgent(ExpressionAgentMode mode)
{
    ExpressionAgent agent = ExpressionAgent::newCustomDraft();
    agent.id = QUuid::createUuidV5(QUuid(), QStringLiteral("uicheck-agent"));
    agent.name = QStringLiteral("Weekly report");
    agent.mode = mode;
    agent.workflowAppsEnabled = mode == ExpressionAgentMode::workflow;
    agent.instructions = QStringLiteral("Turn my notes into a short weekly report: wins, risks and next steps.");
    agent.shortcut = Hotkey { 15, Hotkey::command | Hotkey::option };
    return agent;
}

void showAgentEditor(QWidget* host, const QString& language, const ExpressionAgent& agent, AgentEditorSample sample)
{
    AppState& hub = uicheckSampleHub(uicheckLanguage(language));
    QList<VoiceWorkflowConnectorConfig> connectors;
    if (sample == AgentEditorSample::severalApps) {
        for (const auto& [kind, name] : { std::pair { VoiceWorkflowConnectorKind::appleNotes, "Notes" },
                 std::pair { VoiceWorkflowConnectorKind::todoistAPI, "Todoist" },
                 std::pair { VoiceWorkflowConnectorKind::notionAPI, "Notion" },
                 std::pair { VoiceWorkflowConnectorKind::remoteMCP, "Zeta tools" } }) {
            VoiceWorkflowConnectorConfig connector;
            connector.id = QUuid::createUuidV5(QUuid(), QString::fromUtf8(name));
            connector.kind = kind;
            connector.displayName = QString::fromUtf8(name);
            connectors << connector;
        }
    }
    hub.panels().setVoiceWorkflowConnectors(connectors);
    if (sample == AgentEditorSample::debug) {
        qputenv("VENKAL_INTERNAL_TEST_MODE", "1");
        qputenv("VENKAL_INTERNAL_TEST_UI_VISIBLE", "1");
        hub.account().setFirebaseAgentDebugMessage(QStringLiteral(
            "localized_message: The backend could not save the assistant.\nerror_type: server\nhttp_status: 502\n"
            "context:\nagent_id: 7d1c…\nsave_mode: update"));
    } else {
        hub.account().setFirebaseAgentDebugMessage(QString());
    }
    ExpressionAgent shown = agent;
    if (sample == AgentEditorSample::atLimit)
        shown.instructions = QString(1000, QLatin1Char('w'));
    if (sample == AgentEditorSample::overLimit)
        shown.instructions = QString(1012, QLatin1Char('w'));
    auto model = std::make_unique<AgentEditorModel>(hub, shown, [] { });
    AgentEditorModel* made = model.get();
    if (sample == AgentEditorSample::advancedOpen)
        made->setTranslationInstructionsExpanded(true);
    // The footer's Delete asked: its question over the sheet, the keyboard on Cancel.
    if (sample == AgentEditorSample::deleteQuestion)
        QTimer::singleShot(0, host, [made] { made->setDeleteConfirmationPresented(true); });
    const qreal width = made->idealWidth();
    const qreal height = made->minimumHeight();
    auto* sheet = new AgentEditorSheetWidget(std::move(model), {});
    auto* frame = new VenkalThemedSheetWidget(TarvoPalette::shared().mode(), sheet, {}, nullptr);
    frame->setFixedSize(int(width), int(height));
    frame->setParent(host);
    static_cast<QBoxLayout*>(host->layout())->addWidget(frame, 0, Qt::AlignHCenter | Qt::AlignTop);
    if (sample == AgentEditorSample::menuOpen) {
        // The tone field's menu drawn in place under its field, its second row under the
        // keyboard: a pop-up window would not be in the picture.
        QTimer::singleShot(0, frame, [frame] {
            auto* field = frame->findChild<QWidget*>(QStringLiteral("tone"));
            auto* button = field ? field->findChild<VenkalMenuChromeWidget*>(QStringLiteral("menu")) : nullptr;
            if (!button)
                return;
            auto* menu = new MenuRowPopup(button->rows(), VenkalMenuChromeWidget::rowLook(), button);
            menu->setParent(frame, Qt::Widget);
            menu->resize(std::max(menu->sizeHint().width(), button->width()), menu->sizeHint().height());
            menu->move(button->mapTo(frame, QPoint(0, button->height() + 2)));
            menu->show();
            menu->raise();
            if (menu->rows().size() > 1)
                menu->rows()[1]->setFocus(Qt::OtherFocusReason);
        });
    }
    if (sample == AgentEditorSample::debug) {
        qunsetenv("VENKAL_INTERNAL_TEST_MODE");
        qunsetenv("VENKAL_INTERNAL_TEST_UI_VISIBLE");
    }
}

const std::map<QString, std::function<void(QWidget*, const QString&)>>& agentEditorSamples()
{
    using Kind = BuiltInExpressionAgentKind;
    using Mode = ExpressionAgentMode;
    const auto builtIn = [](Kind kind) {
        return [kind](QWidget* h, const QString& l) {
            showAgentEditor(h, l, built_in_expression_agent_kind::defaultAgent(kind, uicheckLanguage(l)), AgentEditorSample::none);
        };
    };
    const auto custom = [](Mode mode, AgentEditorSample sample) {
        return [mode, sample](QWidget* h, const QString& l) { showAgentEditor(h, l, uicheckCustomAgent(mode), sample); };
    };
    static const std::map<QString, std::function<void(QWidget*, const QString&)>> all {
        { QStringLiteral("agent-editor-ai-dictation"), builtIn(Kind::messagePolish) },
        { QStringLiteral("agent-editor-voice-translation"), builtIn(Kind::crossLanguage) },
        { QStringLiteral("agent-editor-smart-actions"), builtIn(Kind::smartTranslate) },
        { QStringLiteral("agent-editor-voice-commands"), builtIn(Kind::voiceWorkflow) },
        { QStringLiteral("agent-editor-custom-write"), custom(Mode::write, AgentEditorSample::none) },
        { QStringLiteral("agent-editor-custom-workflow-no-apps"), custom(Mode::workflow, AgentEditorSample::none) },
        { QStringLiteral("agent-editor-custom-workflow-apps"), custom(Mode::workflow, AgentEditorSample::severalApps) },
        { QStringLiteral("agent-editor-custom-polish"), custom(Mode::polish, AgentEditorSample::none) },
        { QStringLiteral("agent-editor-custom-translate"), custom(Mode::translate, AgentEditorSample::none) },
        { QStringLiteral("agent-editor-custom-translate-advanced"), custom(Mode::translate, AgentEditorSample::advancedOpen) },
        { QStringLiteral("agent-editor-custom-translate-menu"), custom(Mode::translate, AgentEditorSample::menuOpen) },
        { QStringLiteral("agent-editor-custom-reply"), custom(Mode::reply, AgentEditorSample::none) },
        { QStringLiteral("agent-editor-instructions-at-limit"), custom(Mode::write, AgentEditorSample::atLimit) },
        { QStringLiteral("agent-editor-instructions-over-limit"), custom(Mode::write, AgentEditorSample::overLimit) },
        { QStringLiteral("agent-editor-debug-log"), custom(Mode::write, AgentEditorSample::debug) },
        { QStringLiteral("agent-editor-delete-question"), custom(Mode::write, AgentEditorSample::deleteQuestion) },
        { QStringLiteral("agent-editor-official"),
            [](QWidget* h, const QString& l) {
                ExpressionAgent official = uicheckCustomAgent(Mode::write);
                official.origin = ExpressionAgentOrigin::officialMarket;
                official.name = QStringLiteral("Meeting minutes");
                official.symbol = QStringLiteral("doc.text.fill");
                official.accent = ExpressionAgentAccent::amber;
                showAgentEditor(h, l, official, AgentEditorSample::none);
            } },
    };
    return all;
}

} // namespace

QStringList agentEditorViewNames()
{
    QStringList names;
    for (const auto& [name, builder] : agentEditorSamples())
        names << name;
    return names;
}

void agentEditorView(QWidget* host, const QString& name, const QString& language)
{
    agentEditorSamples().at(name)(host, language);
}

} // namespace venkal::uicheck
