#include "insertion/hud/hud_panel_placement.h"

#include <algorithm>

namespace venkal::HUDPanelPlacement {

QPoint origin(const QRect& screenFrame, const QRect& visibleFrame, const QSize& panelSize)
{
    const int areaLeft = visibleFrame.x() + margin;
    const int areaRight = visibleFrame.x() + visibleFrame.width() - margin;
    const int areaTop = visibleFrame.y() + margin;
    const int areaBottom = visibleFrame.y() + visibleFrame.height() - margin;
    const int width = panelSize.width();
    const int height = panelSize.height();
    const int wantedX = screenFrame.x() + (screenFrame.width() - width) / 2;
    const int wantedY = visibleFrame.y() + visibleFrame.height() - bottomOffset - height;
    // The left and bottom edges win over the right and top ones for a panel that does not fit.
    const int x = std::max(areaLeft, std::min(wantedX, areaRight - width));
    const int y = std::min(areaBottom - height, std::max(wantedY, areaTop));
    return { x, y };
}

} // namespace venkal::HUDPanelPlacement
