#pragma once

#include <QPoint>
#include <QSize>

#include <optional>

namespace venkal {

class SmartTranslateHUDController;
struct SmartTranslateHUDPresentation;

// The window side of a Smart Actions panel: one floating panel made on the first show and
// kept; hiding orders it out and drops its content. Keys that reach the panel go to
// `controller.handleKey`. GUI thread.
class SmartTranslateHUDPanelHost {
public:
    virtual ~SmartTranslateHUDPanelHost() = default;

    // Replaces the content with a fresh view of `presentation` at `size`, moves the panel to
    // `origin` (none: where it was) and orders it in front: focused (it takes the keys) when
    // `takesFocus`, otherwise without activating anything.
    virtual void show(SmartTranslateHUDController& controller, const SmartTranslateHUDPresentation& presentation,
        const QSize& size, std::optional<QPoint> origin, bool takesFocus)
        = 0;
    // Resizes the shown panel (the result card expanded or collapsed) and moves it.
    virtual void resize(const QSize& size, std::optional<QPoint> origin) = 0;
    virtual void setOrigin(const QPoint& origin) = 0;
    virtual void hide() = 0;
    virtual bool hasPanel() const = 0;
    virtual bool isPanelVisible() const = 0;
    virtual QSize panelSize() const = 0;
};

} // namespace venkal
