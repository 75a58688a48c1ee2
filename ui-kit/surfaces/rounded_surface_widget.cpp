#include "ui-kit/surfaces/rounded_surface_widget.h"

#include "ui-kit/surfaces/cached_card_painter.h"

#include <QPainter>

#include <utility>

namespace venkal {

RoundedSurfaceWidget::RoundedSurfaceWidget(Look look, QWidget* parent) : QWidget(parent), m_look(std::move(look)) { }

void RoundedSurfaceWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Through the kept picture: a tall surface's anti-aliased fill is handed to the raster
    // engine's thread pool and waited for at every paint.
    paintCachedCard(painter, QRectF(rect()),
        CachedCardLook { m_look.radius, m_look.fill ? m_look.fill() : QColor(), m_look.stroke ? m_look.stroke() : QColor(),
            m_look.lineWidth, CardCornerShape::continuous, m_look.inset });
}

} // namespace venkal

#include "moc_rounded_surface_widget.cpp"
