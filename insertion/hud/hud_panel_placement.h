#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace venkal {

// Where every HUD panel of the application sits: centred on the screen's full frame, its
// bottom edge 80 px above the bottom of the visible frame, and never closer than 16 px to the
// visible frame's edges. A panel larger than that area keeps to its left and bottom edges.
// Rectangles are y-down global coordinates.
namespace HUDPanelPlacement {

inline constexpr int margin = 16;
inline constexpr int bottomOffset = 80;

QPoint origin(const QRect& screenFrame, const QRect& visibleFrame, const QSize& panelSize);

} // namespace HUDPanelPlacement

} // namespace venkal
