#include "insertion/hud/hud_panel_surface.h"

#include <QWidget>

namespace venkal::HUDPanelSurface {

void configurePanel(QWidget& panel)
{
    // Translucency is fixed when the native window is made; setting it again later is harmless.
    panel.setAttribute(Qt::WA_TranslucentBackground);
    panel.setAttribute(Qt::WA_NoSystemBackground);
    panel.setAutoFillBackground(false);
    // Changing a flag re-creates a shown native window: set it only when it is missing.
    if (!panel.windowFlags().testFlag(Qt::NoDropShadowWindowHint))
        panel.setWindowFlag(Qt::NoDropShadowWindowHint, true);
    for (QWidget* child : panel.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        configureView(*child);
}

void configureView(QWidget& view)
{
    view.setAttribute(Qt::WA_TranslucentBackground);
    view.setAttribute(Qt::WA_NoSystemBackground);
    view.setAutoFillBackground(false);
}

QColor outerShadow()
{
    return QColor(Qt::transparent);
}

} // namespace venkal::HUDPanelSurface
