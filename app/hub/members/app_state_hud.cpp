// The hub's floating HUDs: the status HUD, the insertion-fallback panel and the content-action
// waits behind HUD processing scopes. Each HUD registers with the arbiter, so only one is on
// screen at a time.

#include "app/hub/app_state.h"

#include "app/design/hud/desktop_hud_focus_return.h"
#include "app/design/hud/status_hud_panel.h"
#include "app/design/hud/venkal_hud_presentation_arbiter.h"
#include "app/design/hud/voice_insert_fallback_hud_panel.h"
#include "insertion/hud/content_action_wait_registry.h"
#include "insertion/hud/status_hud_controller.h"
#include "insertion/hud/voice_insert_fallback_hud_controller.h"

#include <QGuiApplication>
#include <QPointer>

namespace venkal {

void AppState::StatusHUDDeleter::operator()(StatusHUDController* hud) const
{
    delete hud;
}

void AppState::FallbackHUDDeleter::operator()(VoiceInsertFallbackHUDController* hud) const
{
    delete hud;
}

void AppState::WaitRegistryDeleter::operator()(ContentActionWaitRegistry* registry) const
{
    delete registry;
}

StatusHUDController& AppState::statusHUD() const
{
    if (!m_statusHUD) {
        auto* hud = new StatusHUDController();
        m_statusHUD.reset(hud);
        if (m_environment.showsHUDPanels)
            hud->setPanelHost(std::make_unique<StatusHUDPanel>(
                m_environment.screens, makeDesktopHUDFocusReturn(m_environment.desktopSession)));
        // Another HUD taking the screen hides this one as an owner's hide would.
        VenkalHUDPresentationArbiter::shared().registerHUD<StatusHUDController>(
            hud, true, [](StatusHUDController& shown) { shown.hide(StatusHUDController::DismissReason::manual); },
            [](StatusHUDController& shown) { return shown.isVisible(); },
            [](StatusHUDController& shown) { shown.reposition(); });
        QPointer<StatusHUDController> weak(hud);
        hud->setWillPresent([weak] {
            if (weak)
                VenkalHUDPresentationArbiter::shared().willPresent(weak.data());
        });
        if (qGuiApp) {
            QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, hud, [weak](Qt::ApplicationState state) {
                if (weak && state != Qt::ApplicationActive)
                    weak->applicationDeactivated();
            });
        }
    }
    return *m_statusHUD;
}

VoiceInsertFallbackHUDController& AppState::voiceInsertFallbackHUD() const
{
    if (!m_voiceInsertFallbackHUD) {
        auto* hud = new VoiceInsertFallbackHUDController();
        m_voiceInsertFallbackHUD.reset(hud);
        if (m_environment.showsHUDPanels)
            hud->setPanelHost(std::make_unique<VoiceInsertFallbackHUDPanel>(
                m_environment.screens, makeDesktopHUDFocusReturn(m_environment.desktopSession)));
        VenkalHUDPresentationArbiter::shared().registerHUD<VoiceInsertFallbackHUDController>(
            hud, true, [](VoiceInsertFallbackHUDController& shown) { shown.hide(); },
            [](VoiceInsertFallbackHUDController& shown) { return shown.isVisible(); },
            [](VoiceInsertFallbackHUDController& shown) { shown.position(); });
        QPointer<VoiceInsertFallbackHUDController> weak(hud);
        hud->setWillPresent([weak] {
            if (weak)
                VenkalHUDPresentationArbiter::shared().willPresent(weak.data());
        });
    }
    return *m_voiceInsertFallbackHUD;
}

ContentActionWaitRegistry& AppState::contentActionWaits()
{
    if (!m_contentActionWaits)
        m_contentActionWaits.reset(new ContentActionWaitRegistry());
    return *m_contentActionWaits;
}

} // namespace venkal
