#include "ui-kit/surfaces/continuous_rounded_rect.h"

#include <QColor>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace venkal {

QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius) {
    QPainterPath path;
    const QRectF r = rect.normalized();
    if (r.isEmpty()) {
        return path;
    }
    const qreal limit = std::min(r.width(), r.height()) / 2.0 / continuousCornerExtent;
    const qreal k = std::clamp(radius, 0.0, limit);
    if (k <= 0.0) {
        path.addRect(r);
        return path;
    }
    const qreal l = r.left(), t = r.top(), rt = r.right(), b = r.bottom();
    // The corner is three cubic segments; the numbers are the fractions of the radius at
    // which they meet and their control points, symmetric about the corner's diagonal.
    path.moveTo(l + continuousCornerExtent * k, t);
    path.lineTo(rt - continuousCornerExtent * k, t);
    path.cubicTo(rt - 1.08849 * k, t, rt - 0.86840 * k, t, rt - 0.63149 * k, t + 0.07491 * k);
    path.cubicTo(rt - 0.37282 * k, t + 0.16906 * k, rt - 0.16906 * k, t + 0.37282 * k, rt - 0.07491 * k,
                 t + 0.63149 * k);
    path.cubicTo(rt, t + 0.86840 * k, rt, t + 1.08849 * k, rt, t + continuousCornerExtent * k);
    path.lineTo(rt, b - continuousCornerExtent * k);
    path.cubicTo(rt, b - 1.08849 * k, rt, b - 0.86840 * k, rt - 0.07491 * k, b - 0.63149 * k);
    path.cubicTo(rt - 0.16906 * k, b - 0.37282 * k, rt - 0.37282 * k, b - 0.16906 * k, rt - 0.63149 * k,
                 b - 0.07491 * k);
    path.cubicTo(rt - 0.86840 * k, b, rt - 1.08849 * k, b, rt - continuousCornerExtent * k, b);
    path.lineTo(l + continuousCornerExtent * k, b);
    path.cubicTo(l + 1.08849 * k, b, l + 0.86840 * k, b, l + 0.63149 * k, b - 0.07491 * k);
    path.cubicTo(l + 0.37282 * k, b - 0.16906 * k, l + 0.16906 * k, b - 0.37282 * k, l + 0.07491 * k,
                 b - 0.63149 * k);
    path.cubicTo(l, b - 0.86840 * k, l, b - 1.08849 * k, l, b - continuousCornerExtent * k);
    path.lineTo(l, t + continuousCornerExtent * k);
    path.cubicTo(l, t + 1.08849 * k, l, t + 0.86840 * k, l + 0.07491 * k, t + 0.63149 * k);
    path.cubicTo(l + 0.16906 * k, t + 0.37282 * k, l + 0.37282 * k, t + 0.16906 * k, l + 0.63149 * k,
                 t + 0.07491 * k);
    path.cubicTo(l + 0.86840 * k, t, l + 1.08849 * k, t, l + continuousCornerExtent * k, t);
    path.closeSubpath();
    return path;
}

void paintRoundedSurface(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill,
                         const QColor& stroke, qreal lineWidth) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (fill.isValid() && fill.alpha() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawPath(continuousRoundedRect(rect, radius));
    }
    if (stroke.isValid() && stroke.alpha() > 0 && lineWidth > 0) {
        const qreal half = lineWidth / 2.0;
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(stroke, lineWidth));
        painter.drawPath(continuousRoundedRect(rect.adjusted(half, half, -half, -half), std::max(0.0, radius - half)));
    }
    painter.restore();
}

}  // namespace venkal
