#pragma once

#include <QColor>

class QWidget;

namespace venkal {

// Makes a floating HUD window see-through: afterwards the window and its content draw
// nothing themselves, and the only visible surface is the rounded card the HUD's view
// paints, so its corners show the desktop behind. Both forms only set properties, so calling
// them again changes nothing. GUI thread.
namespace HUDPanelSurface {

// The panel form: a translucent, shadowless top-level window, and its current content
// transparent too.
void configurePanel(QWidget& panel);
// The view form: one view (the content before it is installed) transparent.
void configureView(QWidget& view);
// The colour of a HUD card's drop shadow: clear, so a HUD casts no visible shadow.
QColor outerShadow();

} // namespace HUDPanelSurface

} // namespace venkal
