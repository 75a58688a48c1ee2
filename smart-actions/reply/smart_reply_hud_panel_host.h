#pragma once

#include <QPoint>
#include <QSize>

#include <optional>

namespace venkal {

class SmartReplyHUDController;
struct SmartReplyHUDPresentation;

// The window side of the smart-reply panel: one floating panel made on the first show and
// kept; hiding orders it out and drops its content. Keys that reach the panel go to
// `controller.handleKey`. GUI thread.
class SmartReplyHUDPanelHost {
public:
    virtual ~SmartReplyHUDPanelHost() = default;

    virtual void show(SmartReplyHUDController& controller, const SmartReplyHUDPresentation& presentation,
        const QSize& size, std::optional<QPoint> origin, bool takesFocus)
        = 0;
    virtual void setOrigin(const QPoint& origin) = 0;
    virtual void hide() = 0;
    virtual bool hasPanel() const = 0;
    virtual bool isPanelVisible() const = 0;
    virtual QSize panelSize() const = 0;
};

} // namespace venkal
