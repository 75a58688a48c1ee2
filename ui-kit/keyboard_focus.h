#pragma once

#include <QtGlobal>

class QColor;
class QPainter;
class QPainterPath;
class QWidget;

namespace venkal {

// Keyboard use of the kit's own controls: taking the focus by Tab, a ring that shows where
// the focus is, and Return or Enter pressing a focused button (Space is Qt's own).
//
// The ring is shown only while the control holds the focus and got it from the keyboard (Tab,
// Backtab, a shortcut, or code), never after a click, so pointer users see no ring; a window
// that comes back to the front shows it again on the control that had it.
namespace KeyboardFocus {

inline constexpr qreal ringWidth = 2.0;

// Gives `widget` the focus policy and starts following how it gets the focus. Calling it
// again only changes the policy.
void enable(QWidget& widget, Qt::FocusPolicy policy = Qt::StrongFocus);
bool showsRing(const QWidget& widget);
// Strokes the ring just inside `shape` (the control's own outline).
void paintRing(QPainter& painter, const QPainterPath& shape, const QColor& colour);

}  // namespace KeyboardFocus

}  // namespace venkal
