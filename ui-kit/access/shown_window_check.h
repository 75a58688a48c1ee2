#pragma once

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>

#include <functional>

class QImage;
class QLabel;
class QSize;
class QWidget;

namespace venkal::shown_window_check {

// Set (true) on a widget the program leaves to the desktop's own look on purpose, so that it looks
// as the desktop's other ones of its kind: the tray's menus, which stand in the desktop's panel.
// No stock look is found in it.
inline constexpr const char* desktopLookProperty = "venkalDesktopLook";

// What a picture of a shown window shows and a screen reader cannot tell, checked on the
// window's widgets and on the window as it draws itself: every label against the room it is
// drawn in (a label never painted, 0 px high, counts too), a control in the platform's stock
// look where the kit draws its own, a label that reads its text as markup, another platform's
// window buttons drawn by a view, the window past its screen's edge, text under the contrast
// floor against what it is drawn on, and a toolkit item view's cell too narrow for its line.

// A text a widget drew through the view kit at its last paint: where (in the widget), in what
// colour and at what pixel size.
struct DrawnText {
    QString text;
    QRectF room;
    QColor colour;
    int pixelSize = 0;
    bool bold = false;
};

struct Finding {
    // "clipped", "elided", "stock look", "rich text", "window controls", "off screen",
    // "low contrast".
    QString kind;
    // The named widgets from the window down to the one that shows it.
    QString object;
    // What was measured, in numbers ("needs 120x18, has 80x18", "1.3:1, the floor 4.5:1 ...").
    QString measured;
    QString text;
};

using DrawnTexts = std::function<QList<DrawnText>(const QWidget&)>;

// The findings of one shown top-level window. `drawn` tells the texts each widget drew itself
// (none when not given). The window is drawn once, offscreen, for the pixels.
QList<Finding> check(QWidget& window, const DrawnTexts& drawn = {});

// The size a label needs to show its text whole at its width (its hints, with its margins).
QSize labelNeeds(const QLabel& label);
// The named widgets from `window` down to `widget` (the widget itself always, by its class when
// it has no name).
QString objectPath(const QWidget& widget, const QWidget* window);
// WCAG's contrast of two opaque colours, 1 to 21.
qreal contrastRatio(const QColor& first, const QColor& second);
// Where in `image` three dots of another platform's window buttons (red, yellow, green, side by
// side) are drawn, in the image's pixels; an empty rectangle when none are.
QRect windowButtonDots(const QImage& image);

}  // namespace venkal::shown_window_check
