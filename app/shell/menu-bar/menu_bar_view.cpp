#include "app/shell/menu-bar/menu_bar_view.h"

#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/hub_recording_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/localization/interface_locale.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/lifecycle/permission_refresher.h"
#include "app/recording/recording_session.h"
#include "app/settings/settings_model.h"
#include "app/shell/runtime_status_model.h"
#include "app/shell/tarvo_page.h"
#include "platform/session/tray_item.h"

#include <QCursor>
#include <QMenu>

#include <qcoro/qcorotask.h>

namespace venkal {

MenuBarView::MenuBarView(AppState& state, Host host, QObject* parent)
    : QObject(parent), m_state(state), m_host(std::move(host)), m_menu(std::make_unique<QMenu>())
{
    m_menu->setObjectName(QStringLiteral("menu-bar-menu"));
    // Dates and "can resume" may have moved since the last change the hub announced.
    connect(m_menu.get(), &QMenu::aboutToShow, this, &MenuBarView::refresh);
    connectHub();
    refresh();
}

MenuBarView::~MenuBarView() = default;

void MenuBarView::connectHub()
{
    const auto again = [this] { refresh(); };
    connect(&m_state.settingsModel(), &SettingsModel::valueChanged, this, again);
    connect(&m_state.runtimeStatus(), &RuntimeStatusModel::statusMessageChanged, this, again);
    connect(&m_state.recording(), &HubRecordingState::lastOutputChanged, this, again);
    connect(&m_state.userData(), &HubUserDataState::workspaceChanged, this, again);
    onParkedTaskChanges(m_state, this, again);
}

void MenuBarView::onParkedTaskChanges(AppState& state, QObject* context, const std::function<void()>& changed)
{
    connect(&state, &AppState::isRecordingChanged, context, changed);
    connect(&state, &AppState::castRevisionChanged, context, changed);
    connect(&state, &AppState::vozudiRidiStoreRevisionChanged, context, changed);
    connect(&state.recording(), &HubRecordingState::isBusyChanged, context, changed);
    connect(&state.recording(), &HubRecordingState::voiceProcessingTaskChanged, context, changed);
    connect(&state.panels(), &HubPanelState::pendingVozudiRidiTasksChanged, context, changed);
    connect(&state.panels(), &HubPanelState::pendingVozudiRidiRecoveryReadFailedChanged, context, changed);
    connect(&state.panels(), &HubPanelState::isRestoringVoiceCommandPreviewChanged, context, changed);
    connect(&state.panels(), &HubPanelState::activeVoiceCommandPreviewExecutionTaskChanged, context, changed);
}

void MenuBarView::attach(TrayItem& tray)
{
    tray.setMenu(m_menu.get());
    // Qt decides when the menu is given whether it exports it over D-Bus.
    setTextPath(tray.menuIsExportedToDesktop() ? MenuTextPath::dbusMenu : MenuTextPath::widgets);
    connect(&tray, &TrayItem::activated, this, [this] { popup(QCursor::pos()); });
}

void MenuBarView::setTextPath(MenuTextPath path)
{
    m_textPath = path;
    refresh();
}

void MenuBarView::setLocale(const QLocale& locale)
{
    m_locale = locale;
    refresh();
}

MenuBarViewInputs MenuBarView::inputsOf(AppState& state)
{
    MenuBarViewInputs in;
    in.language = state.settingsModel().value().interfaceLanguage;
    const ExpressionWorkspace& workspace = state.userData().workspace();
    if (const auto selected = state.expressionAgent(workspace.selectedAgentID))
        in.selectedAgentName = selected->name;
    in.statusMessage = state.runtimeStatus().statusMessage();
    in.lastOutput = state.recording().lastOutput();
    in.isRecording = state.isRecording();
    in.isBusy = state.recording().isBusy();
    for (const ExpressionAgent& agent : workspace.orderedAgents())
        in.agents << MenuBarAgentEntry {agent.id, agent.name, agent.shortcut};
    in.pendingVozudiRidiTasks = state.panels().pendingVozudiRidiTasks();
    in.pendingVozudiRidiRecoveryReadFailed = state.panels().pendingVozudiRidiRecoveryReadFailed();
    // What the hub holds of the conditions under which a parked task may be resumed, and the
    // voice-command feature's own rule, which also holds a pick back while its store holds a plan:
    // an entry that looks enabled must do something when picked.
    const ContentActionHubService* contentActions = state.services().contentActions.get();
    in.canResumePendingVozudiRidi = !in.isRecording && !in.isBusy
        && !state.recording().voiceProcessingTask().has_value()
        && !state.panels().isRestoringVoiceCommandPreview()
        && !state.panels().activeVoiceCommandPreviewExecutionTask().has_value()
        && (!contentActions || contentActions->canResumePendingVoiceCommandTask());
    // The parked casts, read again on every redraw that the cast's revision asks for.
    in.pendingCastTasks = contentActions ? contentActions->pendingCastTasks() : QList<VoiceCommandPreviewPendingEntry> {};
    in.castRecoveryReadFailed = contentActions && contentActions->castRecoveryReadFailed();
    in.castCanResume = contentActions && contentActions->canResumePendingCastTask();
    return in;
}

void MenuBarView::refresh()
{
    const MenuBarViewInputs read = inputs();
    const QList<MenuBarItem> items = MenuBarViewModel::items(read, m_locale.value_or(interface_language::displayLocale(read.language)));
    const auto perform = [this](MenuBarAction action, std::optional<QUuid> target) { this->perform(action, target); };
    MenuBarMenuBuilder::apply(*m_menu, items, m_textPath, perform);
    if (m_popupMenu)
        MenuBarMenuBuilder::apply(*m_popupMenu, items, MenuTextPath::widgets, perform);
}

void MenuBarView::performParkedTaskAction(AppState& state, MenuBarAction action, std::optional<QUuid> target)
{
    HubServices& services = state.services();
    switch (action) {
    case MenuBarAction::refreshPendingVozudiRidi:
        if (services.contentActions && inputsOf(state).canResumePendingVozudiRidi)
            services.contentActions->refreshPendingVoiceCommandTasks();
        return;
    case MenuBarAction::resumePendingVozudiRidi:
        if (services.contentActions && target)
            services.contentActions->resumePendingVoiceCommandTask(*target);
        return;
    case MenuBarAction::refreshPendingCast:
        if (services.contentActions)
            services.contentActions->refreshPendingCastTasks();
        return;
    case MenuBarAction::resumePendingCast:
        if (services.learning)
            services.learning->stopLearningCardSpeech();
        state.panels().cancelSmartReplyIntent();
        if (services.contentActions && target)
            services.contentActions->resumePendingCastTask(*target);
        return;
    default:
        return;
    }
}

void MenuBarView::perform(MenuBarAction action, std::optional<QUuid> target)
{
    HubServices& services = m_state.services();
    switch (action) {
    case MenuBarAction::none:
        return;
    case MenuBarAction::toggleBaseRecording:
        if (services.recordingControl)
            services.recordingControl->toggleBaseRecording();
        return;
    case MenuBarAction::toggleAgentRecording:
        // The values the global shortcuts pass.
        if (services.recordingControl && target) {
            services.recordingControl->toggleAgentRecording(
                *target, QStringLiteral("hotkey"), QStringLiteral("global_hotkey"), VoiceCaptureInvocation::other);
        }
        return;
    case MenuBarAction::refreshPendingVozudiRidi:
    case MenuBarAction::resumePendingVozudiRidi:
    case MenuBarAction::refreshPendingCast:
    case MenuBarAction::resumePendingCast:
        performParkedTaskAction(m_state, action, target);
        return;
    case MenuBarAction::openSettings:
        if (m_state.userData().selectedTarvoPage() != TarvoPage::input)
            m_state.userData().setSelectedTarvoPage(TarvoPage::input);
        if (m_host.openMainWindow)
            m_host.openMainWindow();
        return;
    case MenuBarAction::refreshPermissions:
        // Returns at once; the refresh runs as the hub's task.
        QCoro::connect(m_state.refreshPermissions(false, PermissionRefresher::statusRefreshSource, true), this, [] {});
        return;
    case MenuBarAction::quit:
        if (m_host.quit)
            m_host.quit();
        return;
    }
}

void MenuBarView::setMenuPalette(const QPalette& palette)
{
    m_menuPalette = palette;
    m_menu->setPalette(palette);
    if (m_popupMenu)
        m_popupMenu->setPalette(palette);
}

void MenuBarView::popup(const QPoint& globalPosition)
{
    if (m_textPath == MenuTextPath::widgets) {
        m_menu->popup(globalPosition);
        return;
    }
    if (!m_popupMenu) {
        m_popupMenu = std::make_unique<QMenu>();
        m_popupMenu->setObjectName(QStringLiteral("menu-bar-popup"));
        if (m_menuPalette)
            m_popupMenu->setPalette(*m_menuPalette);
        connect(m_popupMenu.get(), &QMenu::aboutToShow, this, &MenuBarView::refresh);
        refresh();
    }
    m_popupMenu->popup(globalPosition);
}

}  // namespace venkal

#include "moc_menu_bar_view.cpp"
