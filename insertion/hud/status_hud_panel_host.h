#pragma once

#include "insertion/hud/status_hud_controller.h"
#include "platform/session/screen_environment.h"

#include <QSize>

#include <optional>

namespace venkal {


// What one render of the status HUD asks of its panel, decided by the controller.
struct StatusHUDRenderRequest {
    enum class Ordering {
        // make the panel key (it takes the keyboard focus) and bring it to the front
        makeKeyAndOrderFront,
        // bring it to the front without activating anything
        orderFront,
        // already visible: leave its place in the window stack alone
        keepOrder,
    };

    QSize panelSize;
    // Where the panel goes; none (no screen) leaves it where it was.
    std::optional<QPoint> origin;
    // 44, 164 or 240 (more for a longer candidate list): the card's own height, without live
    // preview, text input or toast.
    int basePanelHeight = 44;
    // 91 while the live preview shows, else 0.
    int livePreviewHeight = 0;
    bool ignoresMouseEvents = true;
    bool hidesOnDeactivate = false;
    Ordering ordering = Ordering::orderFront;
};

// The window side of the status HUD: one floating panel, made on first render and kept.
// The application's host draws the HUD view in a frameless, non-activating tool window; tests
// record the requests. GUI thread.
class StatusHUDPanelHost {
public:
    virtual ~StatusHUDPanelHost();

    // The screen chosen by `context` among the desktop's current screens; none without screens.
    virtual std::optional<ScreenDescription> currentScreen(VenkalHUDScreenContext* context) = 0;
    // The width of a compact title in the HUD's pinned medium face at 12 px.
    virtual double compactTitleWidth(const QString& title) = 0;
    // How tall the toast of `message` is drawn, padding included, on a panel `panelWidth` wide;
    // none: the host cannot measure, and the toast gets the fixed allowance.
    virtual std::optional<double> toastHeight(const QString& message, int panelWidth);
    // How tall the expanded card of `presentation` is drawn when every text in it has its
    // whole lines (padding included); none: the host cannot measure, and the card gets the
    // fixed height of its kind.
    virtual std::optional<double> expandedCardHeight(const StatusHUDController::Presentation& presentation);
    // Shows `presentation` at the requested size and origin, then orders the panel as asked.
    virtual void render(const StatusHUDController::Presentation& presentation, const StatusHUDRenderRequest& request,
        StatusHUDRecordingLevel& level, StatusHUDLivePreview* livePreview) = 0;
    // Moves the shown panel (the arbiter's reposition).
    virtual void setOrigin(const QPoint& origin) = 0;
    // Orders the panel out and drops its content; the panel itself is kept.
    virtual void hide() = 0;
    virtual bool isPanelVisible() const = 0;
    virtual bool hasPanel() const = 0;
};

} // namespace venkal
