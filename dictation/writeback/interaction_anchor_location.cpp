#include "dictation/writeback/interaction_anchor_location.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

namespace venkal {

namespace {

// Half-open, so a point on the edge two screens share belongs to one of them.
bool holds(const QRectF& frame, const QPointF& point)
{
    return point.x() >= frame.left() && point.x() < frame.left() + frame.width() && point.y() >= frame.top()
        && point.y() < frame.top() + frame.height();
}

} // namespace

QPointF mouseLocationForAccessibility(const std::optional<QPointF>& eventDeviceLocation, const QPointF& pointer,
    const QList<AccessibilityScreen>& screens, std::optional<qsizetype> mainScreen)
{
    if (eventDeviceLocation)
        return *eventDeviceLocation;
    if (screens.isEmpty())
        return pointer;
    const AccessibilityScreen* reference = nullptr;
    for (const AccessibilityScreen& screen : screens) {
        if (holds(screen.geometry, pointer)) {
            reference = &screen;
            break;
        }
    }
    if (!reference)
        reference = mainScreen && *mainScreen >= 0 && *mainScreen < screens.size() ? &screens[*mainScreen] : &screens.front();
    const qreal ratio = reference->devicePixelRatio > 0 ? reference->devicePixelRatio : 1;
    const QPointF origin = reference->geometry.topLeft();
    return origin + (pointer - origin) * ratio;
}

QList<AccessibilityScreen> currentAccessibilityScreens(std::optional<qsizetype>* mainScreen)
{
    if (mainScreen)
        *mainScreen = std::nullopt;
    QList<AccessibilityScreen> screens;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return screens;
    const QList<QScreen*> all = QGuiApplication::screens();
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (qsizetype index = 0; index < all.size(); ++index) {
        screens.append({ QRectF(all[index]->geometry()), all[index]->devicePixelRatio() });
        if (all[index] == primary && mainScreen)
            *mainScreen = index;
    }
    return screens;
}

} // namespace venkal
