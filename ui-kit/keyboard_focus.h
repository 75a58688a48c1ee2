#pragma once

#include <QtGlobal>
#include <qnamespace.h>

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
// Whether the control's last focus came from the keyboard, also while its window is in the
// background and the ring waits for the window to come back.
bool cameByKeyboard(const QWidget& widget);
// Gives `widget` the focus as the keyboard or a pointer would, also in a window in the
// background: there the reason is lost (the window hands the focus back as its own), so the
// way it came is noted first.
void giveFocus(QWidget& widget, bool byKeyboard);
// Strokes the ring just inside `shape` (the control's own outline).
void paintRing(QPainter& painter, const QPainterPath& shape, const QColor& colour);

}  // namespace KeyboardFocus

}  // namespace venkal
