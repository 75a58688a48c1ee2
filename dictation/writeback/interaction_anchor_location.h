#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>

#include <optional>

namespace venkal {

// One screen as the pointer's position is judged against it: its geometry in Qt's
// device-independent global coordinates and its device pixel ratio.
struct AccessibilityScreen {
    QRectF geometry;
    qreal devicePixelRatio = 1;
};

// The screen point a press's location is hit-tested at on the accessibility bus.
//
// X11's global coordinates already have their origin at the top-left corner with y growing
// downwards, as the accessibility bus expects: the flip from a bottom-left origin that other
// window systems need is the identity here, so nothing is flipped. What differs is the unit:
// Qt gives device-independent pixels, while AT-SPI's screen coordinates are the server's
// device pixels. Qt keeps each screen's top-left corner at its device position and scales
// only within the screen, so the point is scaled about the top-left corner of its reference
// screen: the first screen, in the system's order, that holds the point; else the main one;
// else the first. A location the event itself carries in device pixels is used unchanged;
// with no screen at all the pointer's position is.
QPointF mouseLocationForAccessibility(const std::optional<QPointF>& eventDeviceLocation, const QPointF& pointer,
    const QList<AccessibilityScreen>& screens, std::optional<qsizetype> mainScreen);

// The desktop's screens in the system's order, and the main one's index; none without a GUI.
QList<AccessibilityScreen> currentAccessibilityScreens(std::optional<qsizetype>* mainScreen);

} // namespace venkal
