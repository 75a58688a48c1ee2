#pragma once

#include "app/design/hud/hud_panel_window.h"

#include <memory>

namespace venkal {

class DesktopSession;

// The HUD panels' focus return through the desktop session: the frontmost application when a
// panel appears, asked to the front again (the session's activation request) when the panel
// the user brought forward goes. Nothing is noted while this application is itself in front.
std::shared_ptr<HUDFocusReturn> makeDesktopHUDFocusReturn(std::shared_ptr<DesktopSession> session);

} // namespace venkal
