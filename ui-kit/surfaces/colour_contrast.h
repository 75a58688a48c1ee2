#pragma once

#include <QColor>

namespace venkal::colour_contrast {

// The contrast of words and shapes against what they are drawn on, as the accessibility
// guidelines measure it (1 to 21). Views choose colours that stay readable in every appearance
// through these, and tests check the colours a view paints with them.

inline constexpr qreal textFloor = 4.5;
// A control's shape or boundary (a switch's track, a focus ring).
inline constexpr qreal shapeFloor = 3.0;

qreal relativeLuminance(const QColor& colour);
// `over` painted on `under`; an opaque `over` is itself.
QColor composedOver(const QColor& over, const QColor& under);
// The ratio of `colour` drawn on the opaque `surface` (a translucent colour is measured as it
// shows there).
qreal ratio(const QColor& colour, const QColor& surface);
// `colour` itself where it reads on `surface` at `floor`, else mixed (opaque) towards white on a
// dark surface, black on a light one, just until it does.
QColor legibleOn(const QColor& colour, const QColor& surface, qreal floor = textFloor);

}  // namespace venkal::colour_contrast
