#include "app/design/hud/venkal_hud_panel.h"

#include <QWidget>

namespace venkal {

void makeHUDPanel(QWidget& panel)
{
    panel.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                         | Qt::WindowDoesNotAcceptFocus);
    panel.setAttribute(Qt::WA_ShowWithoutActivating);
}

} // namespace venkal
