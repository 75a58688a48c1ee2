#include "smart-actions/smart_actions_panel_service.h"

#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/hub_services.h"
#include "app/actions/official_action_states.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "insertion/hud/status_hud_controller.h"
#include "platform/session/desktop_reduce_motion.h"
#include "smart-actions/official/official_action_owner.h"
#include "smart-actions/official/official_actions_flow.h"
#include "smart-actions/panel/smart_translate_hud_controller.h"
#include "smart-actions/panel/smart_translate_hud_panel.h"
#include "smart-actions/reply/smart_reply_hud_controller.h"
#include "smart-actions/reply/smart_reply_hud_panel.h"
#include "smart-actions/reply/smart_reply_intent_panel_controller.h"

namespace venkal {

SmartActionsPanelService::SmartActionsPanelService(bool showsHUDPanels, ScreenEnvironment* screens, QObject* parent)
    : QObject(parent)
    , m_smartTranslateHUD(std::make_unique<SmartTranslateHUDController>(screens))
    , m_professionalAssistantHUD(std::make_unique<SmartTranslateHUDController>(screens))
    , m_smartReplyHUD(std::make_unique<SmartReplyHUDController>(screens))
    , m_smartReplyIntentPanel(std::make_unique<SmartReplyIntentPanelController>())
{
    if (showsHUDPanels) {
        // The desktop's animation switch is read by a child process: started once the first
        // window is on the screen. At the event loop's first turn the fork and the child's start
        // would take the cores the window manager and the X server map that window with.
        m_motionSettingRead = AfterFirstWindow([] { DesktopReduceMotion::refresh(); });
        m_smartTranslateHUD->setPanelHost(
            std::make_unique<SmartTranslateHUDPanel>(QString::fromLatin1(SmartTranslateHUDPanel::smartActionsRole)));
        m_professionalAssistantHUD->setPanelHost(std::make_unique<SmartTranslateHUDPanel>(
            QString::fromLatin1(SmartTranslateHUDPanel::professionalAssistantRole)));
        m_smartReplyHUD->setPanelHost(std::make_unique<SmartReplyHUDPanel>());
    }
}

SmartActionsPanelService::~SmartActionsPanelService() = default;

void SmartActionsPanelService::attach(AppState& state)
{
    // A cancelled reply-intent step also closes the official result it was presenting.
    connect(&state.panels(), &HubPanelState::smartReplyIntentCancelled, this, [this](bool presentationWasSet) {
        if (presentationWasSet)
            m_smartTranslateHUD->hide();
        m_smartReplyIntentPanel->hide();
        m_smartReplyHUD->hide();
    });
    QPointer<AppState> hub(&state);
    m_hub = hub;
    m_hideStatusHUD = [hub] {
        if (hub)
            hub->statusHUD().hide(StatusHUDController::DismissReason::manual);
    };
}

void SmartActionsPanelService::hideSmartTranslateHUD()
{
    m_smartTranslateHUD->hide();
}

bool SmartActionsPanelService::isSmartTranslateHUDVisible() const
{
    return m_smartTranslateHUD->isVisible();
}

void SmartActionsPanelService::hideStatusHUD()
{
    if (m_hideStatusHUD)
        m_hideStatusHUD();
}

void SmartActionsPanelService::setSmartActionsPanelPhaseObserver(
    std::function<void(SmartTranslateHUDPresentationPhase)> observer)
{
    m_smartTranslateHUD->onPresentationPhaseChange = std::move(observer);
}

bool SmartActionsPanelService::officialActionWorkspaceDidChange(
    OfficialActionLifetime& lifetime, const ExpressionWorkspace& workspace)
{
    // The owner is derived against the workspace's cached catalog, confirmed only when the
    // catalog service fetched it in this run.
    const std::optional<OfficialCatalog> catalog = m_hub ? officialCachedCatalog(*m_hub) : std::nullopt;
    return OfficialActionOwner::workspaceDidChange(lifetime, workspace, catalog);
}

} // namespace venkal

#include "moc_smart_actions_panel_service.cpp"
