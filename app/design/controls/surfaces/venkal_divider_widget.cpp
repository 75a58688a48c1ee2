#include "app/design/controls/surfaces/venkal_divider_widget.h"

#include "app/design/controls/surfaces/venkal_control_look.h"

#include <QPainter>

namespace venkal {

VenkalDividerWidget::VenkalDividerWidget(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent)
    , m_orientation(orientation)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

QSize VenkalDividerWidget::sizeHint() const
{
    return QSize(1, 1);
}

void VenkalDividerWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), VenkalControlLook::outline());
}

}  // namespace venkal

#include "moc_venkal_divider_widget.cpp"
