#pragma once

class QPainter;
class QRectF;

namespace venkal {

// The pointer's tint over a control it rests on: the appearance's words colour, faint, filling
// the control's rounded frame. One tint for every kind of button, so that each answers the
// pointer alike; the caller says when the control takes it (enabled, hovered, not held down).
void paintHoverTint(QPainter& painter, const QRectF& frame, qreal radius);

}  // namespace venkal
