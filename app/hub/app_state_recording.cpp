// The hub's side of recording control: the status HUD it owns.

#include "app/hub/app_state.h"

#include "app/design/hud/venkal_hud_presentation_arbiter.h"
#include "insertion/hud/status_hud_controller.h"

namespace venkal {

void AppState::StatusHUDDeleter::operator()(StatusHUDController* hud) const
{
    delete hud;
}

StatusHUDController& AppState::statusHUD() const
{
    if (!m_statusHUD) {
        auto* hud = new StatusHUDController();
        m_statusHUD.reset(hud);
        VenkalHUDPresentationArbiter& arbiter = VenkalHUDPresentationArbiter::shared();
        arbiter.registerHUD<StatusHUDController>(
            hud, true, [](StatusHUDController& shown) { shown.hide(StatusHUDController::DismissReason::replaced); },
            [](StatusHUDController& shown) { return shown.isVisible(); }, [](StatusHUDController&) { });
        QPointer<StatusHUDController> weak(hud);
        hud->setWillPresent([weak] {
            if (weak)
                VenkalHUDPresentationArbiter::shared().willPresent(weak.data());
        });
    }
    return *m_statusHUD;
}

} // namespace venkal
