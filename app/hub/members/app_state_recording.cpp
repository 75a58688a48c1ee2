// The hub's side of recording control. The status HUD it owns is made in app_state_hud.cpp.

#include "app/hub/app_state.h"

#include "app/design/hud/venkal_hud_presentation_arbiter.h"
#include "insertion/hud/status_hud_controller.h"

namespace venkal {

} // namespace venkal
