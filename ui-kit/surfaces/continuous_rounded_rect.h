#pragma once

#include <QPainterPath>
#include <QRectF>

class QColor;
class QPainter;

namespace venkal {

// A rounded rectangle whose corners ease into the straight edges (curvature starts at zero
// and grows) instead of a circular arc meeting the edge abruptly. Each corner spans about
// 1.53 × radius along its edges; where the rectangle is too small for that, the radius is
// reduced so the corners still meet. A radius of 0 gives a plain rectangle.
QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius);

// How much edge length a continuous corner of this radius takes.
constexpr qreal continuousCornerExtent = 1.52866;

// Fills the shape, then strokes it with a line of `lineWidth` lying inside `rect`, so a
// hairline drawn at a widget's edge is not clipped. An invalid colour skips that layer.
void paintRoundedSurface(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill,
                         const QColor& stroke, qreal lineWidth = 1.0);

}  // namespace venkal
