#include "content-action-flows/settings/content_action_settings_card.h"

#include "app/assistants/workspace/expression_workspace.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/settings/settings_model.h"
#include "app/shell/venkal_sheet_window.h"
#include "content-action-flows/settings/content_action_creator_sheet_widget.h"
#include "content-action-flows/settings/content_action_settings_card_widget.h"
#include "discover/discover_flow_host.h"
#include "smart-actions/flow/smart_actions_flow.h"
#include "smart-actions/panel/smart_processing_action.h"

#include <QPointer>

namespace venkal::content_action_settings_card {

namespace {

QCoro::Task<std::optional<QString>> saveCustomAction(QPointer<SmartActionsFlow> flow, QPointer<AppState> state, ContentActionDefinition definition)
{
    if (!flow || !flow->discover())
        co_return discover_add_copy::failureMessage(DiscoverAddResult::failed, InterfaceLanguage::english);
    auto saving = flow->discover()->createCustomContentAction(std::move(definition), DiscoverSurface::smartActionsEditor);
    const DiscoverAddResult result = co_await saving;
    const InterfaceLanguage language = state ? state->settingsModel().value().interfaceLanguage : InterfaceLanguage::english;
    co_return discover_add_copy::failureMessage(result, language);
}

} // namespace

std::optional<QString> builtInTitle(ContentActionKind kind, InterfaceLanguage language)
{
    switch (kind) {
    case ContentActionKind::translate: return title(SmartProcessingAction::translate, language);
    case ContentActionKind::summarize: return title(SmartProcessingAction::summarize, language);
    case ContentActionKind::explain: return title(SmartProcessingAction::explain, language);
    case ContentActionKind::rewrite: return title(SmartProcessingAction::rewrite, language);
    default: return std::nullopt;
    }
}

QWidget* presentCreator(AppState& state, SmartActionsFlow& flow, const std::optional<ContentActionDefinition>& initialAction,
    QWidget* over, std::function<void()> closed)
{
    QPointer<AppState> hub(&state);
    QPointer<SmartActionsFlow> actions(&flow);
    auto holder = std::make_shared<QPointer<VenkalSheetWindow>>();
    ContentActionCreatorModel::Inputs inputs;
    inputs.initialAction = initialAction;
    inputs.connectors = [hub] { return hub ? hub->panels().voiceWorkflowConnectors() : QList<VoiceWorkflowConnectorConfig>(); };
    inputs.language = [hub] { return hub ? hub->settingsModel().value().interfaceLanguage : InterfaceLanguage::english; };
    inputs.save = [actions, hub](ContentActionDefinition definition) { return saveCustomAction(actions, hub, std::move(definition)); };
    inputs.dismiss = [holder] {
        if (*holder)
            (*holder)->closeLater();
    };
    auto model = std::make_unique<ContentActionCreatorModel>(std::move(inputs));
    ContentActionCreatorModel* shown = model.get();
    QObject::connect(&state.panels(), &HubPanelState::voiceWorkflowConnectorsChanged, shown,
        &ContentActionCreatorModel::connectorsChanged);
    auto* content = new ContentActionCreatorSheetWidget(std::move(model));
    auto* sheet = new VenkalSheetWindow(over, content, ContentActionCreatorModel::width, 0, std::nullopt, std::move(closed));
    sheet->setObjectName(QStringLiteral("content-action-creator-sheet"));
    sheet->setWindowTitle(shown->sheetTitle());
    *holder = sheet;
    sheet->open();
    shown->appeared();
    return sheet;
}

namespace {

ContentActionSettingsCardWidget::SheetMakers& contentActionOfficialSheetMakers()
{
    static ContentActionSettingsCardWidget::SheetMakers makers;
    return makers;
}

} // namespace

QWidget* make(AppState& state, SmartActionsFlow& flow, QWidget* parent)
{
    QPointer<AppState> hub(&state);
    QPointer<SmartActionsFlow> actions(&flow);
    ContentActionSettingsListModel::Inputs inputs;
    inputs.configuration = [actions] { return actions ? actions->contentActionConfiguration() : ContentActionConfiguration::defaultConfiguration(); };
    inputs.discover = [hub] { return hub ? hub->userData().workspace().discover : DiscoverState::empty(); };
    inputs.language = [hub] { return hub ? hub->settingsModel().value().interfaceLanguage : InterfaceLanguage::english; };
    inputs.builtInTitle = &builtInTitle;
    inputs.operations.reset = [actions] {
        if (actions)
            actions->resetContentActions();
    };
    inputs.operations.move = [actions](const QString& id, int offset) {
        if (actions)
            actions->moveContentAction(id, offset);
    };
    inputs.operations.setHidden = [actions](bool hidden, const QString& id) {
        if (actions)
            actions->setContentActionHidden(hidden, id);
    };
    inputs.operations.remove = [actions](const QString& id) {
        if (actions)
            actions->removeContentAction(id);
    };
    inputs.operations.duplicate = [actions](const QString& id) {
        if (actions)
            actions->duplicateBuiltInContentAction(id);
    };
    ContentActionSettingsCardWidget::SheetMakers makers = contentActionOfficialSheetMakers();
    makers.editor = [hub, actions](const ContentActionEditorRequest& request, QWidget* over, std::function<void()> closed) -> QWidget* {
        if (!hub || !actions)
            return nullptr;
        return presentCreator(*hub, *actions, request.edit, over, std::move(closed));
    };
    auto* card = new ContentActionSettingsCardWidget(std::make_unique<ContentActionSettingsListModel>(std::move(inputs)), std::move(makers), parent);
    QObject::connect(&state.userData(), &HubUserDataState::workspaceChanged, card, &ContentActionSettingsCardWidget::refresh);
    QObject::connect(&state.settingsModel(), &SettingsModel::valueChanged, card, &ContentActionSettingsCardWidget::refresh);
    return card;
}

void setOfficialSheetMakers(std::function<QWidget*(QWidget* over, std::function<void()> closed)> catalogPicker,
    std::function<QWidget*(const OfficialCatalogEntry& entry, QWidget* over, std::function<void()> closed)> parameters)
{
    contentActionOfficialSheetMakers().catalogPicker = std::move(catalogPicker);
    contentActionOfficialSheetMakers().parameters = std::move(parameters);
}

std::function<QWidget*(AppState& state, QWidget* parent)> maker(SmartActionsFlow& flow)
{
    QPointer<SmartActionsFlow> actions(&flow);
    return [actions](AppState& state, QWidget* parent) -> QWidget* { return actions ? make(state, *actions, parent) : nullptr; };
}

} // namespace venkal::content_action_settings_card
