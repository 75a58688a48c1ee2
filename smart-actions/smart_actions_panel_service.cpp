#include "smart-actions/smart_actions_panel_service.h"

#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "insertion/hud/status_hud_controller.h"
#include "platform/session/desktop_reduce_motion.h"
#include "smart-actions/panel/smart_translate_hud_controller.h"
#include "smart-actions/panel/smart_translate_hud_panel.h"
#include "smart-actions/reply/smart_reply_hud_controller.h"
#include "smart-actions/reply/smart_reply_hud_panel.h"
#include "smart-actions/reply/smart_reply_intent_panel_controller.h"

#include <QTimer>

namespace venkal {

SmartActionsPanelService::SmartActionsPanelService(bool showsHUDPanels, ScreenEnvironment* screens, QObject* parent)
    : QObject(parent)
    , m_smartTranslateHUD(std::make_unique<SmartTranslateHUDController>(screens))
    , m_professionalAssistantHUD(std::make_unique<SmartTranslateHUDController>(screens))
    , m_smartReplyHUD(std::make_unique<SmartReplyHUDController>(screens))
    , m_smartReplyIntentPanel(std::make_unique<SmartReplyIntentPanelController>())
{
    if (showsHUDPanels) {
        // The desktop's animation switch is read by a child process: started once the event
        // loop runs, so the fork never stands between the launch and the first window.
        QTimer::singleShot(0, this, [] { DesktopReduceMotion::refresh(); });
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
    connect(&state.panels(), &HubPanelState::smartReplyIntentCancelled, this, [this](bool) {
        m_smartReplyIntentPanel->hide();
        m_smartReplyHUD->hide();
    });
    QPointer<AppState> hub(&state);
    m_hideStatusHUD = [hub] {
        if (hub)
            hub->statusHUD().hide(StatusHUDController::DismissReason::manual);
    };
}

void SmartActionsPanelService::hideSmartTranslateHUD()
{
    m_smartTranslateHUD->hide();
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

bool SmartActionsPanelService::officialActionWorkspaceDidChange(OfficialActionLifetime&, const ExpressionWorkspace&)
{
    return false;
}

} // namespace venkal
