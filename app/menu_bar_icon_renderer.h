#pragma once

#include "app/menu_bar_icon_model.h"

#include <QColor>
#include <QIcon>
#include <QImage>

namespace venkal {

// Paints the tray item's label from its model: the brand mark (from the resources, else
// the application's own mark) with the recording dot over it.
namespace MenuBarIconRenderer {

// One rendering at a device pixel ratio; `dotFill` is the palette's success colour.
QImage render(const MenuBarIconModel& model, const QColor& dotFill, qreal devicePixelRatio);
// The icon at the common tray scales.
QIcon icon(const MenuBarIconModel& model, const QColor& dotFill);

}  // namespace MenuBarIconRenderer

}  // namespace venkal
