#include "ui-kit/rounded_surface_widget.h"

#include "ui-kit/continuous_rounded_rect.h"

#include <QPainter>

#include <utility>

namespace venkal {

RoundedSurfaceWidget::RoundedSurfaceWidget(Look look, QWidget* parent) : QWidget(parent), m_look(std::move(look)) { }

void RoundedSurfaceWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintRoundedSurface(painter, QRectF(rect()).marginsRemoved(m_look.inset), m_look.radius,
        m_look.fill ? m_look.fill() : QColor(), m_look.stroke ? m_look.stroke() : QColor(), m_look.lineWidth);
}

} // namespace venkal
