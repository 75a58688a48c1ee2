#pragma once

#include <QEvent>

namespace venkal::common_text_palette_reposition {

// The event the palette's controller sends itself when the HUD arbiter asks an open palette to
// be placed again (the screens or a window of ours changed): the window that draws the palette
// watches the controller for it and places its panel on the screen chosen now.
QEvent::Type eventType();

} // namespace venkal::common_text_palette_reposition
