#pragma once

#include "insertion/hud/voice_insert_fallback_hud_controller.h"
#include "platform/session/screen_environment.h"

#include <QPoint>

#include <optional>

namespace venkal {

// The window side of the insertion-fallback panel: one floating panel that accepts the mouse
// but never the keyboard focus, made on first show and kept. GUI thread.
class VoiceInsertFallbackHUDPanelHost {
public:
    virtual ~VoiceInsertFallbackHUDPanelHost();

    // The screen chosen by `context` among the desktop's current screens; none without screens.
    virtual std::optional<ScreenDescription> currentScreen(VenkalHUDScreenContext* context) = 0;
    // Shows the presentation at sizeOf(presentation), at `origin` (none: where the panel was), in
    // front of other windows without activating anything. Escape on the panel calls
    // `controller.handleEscape()`.
    virtual void show(VoiceInsertFallbackHUDController& controller,
        const VoiceInsertFallbackHUDController::Presentation& presentation, std::optional<QPoint> origin) = 0;
    virtual void setOrigin(const QPoint& origin) = 0;
    // Orders the panel out and drops its content; the panel itself is kept.
    virtual void hide() = 0;
    virtual bool isPanelVisible() const = 0;
    virtual bool hasPanel() const = 0;
    virtual QSize panelSize() const = 0;
    // The size the presentation is shown at: taller than its own where its detail needs more
    // lines than the panel leaves it, since a sentence cut on screen tells nothing.
    virtual QSize sizeOf(const VoiceInsertFallbackHUDController::Presentation& presentation) const { return presentation.panelSize(); }
};

} // namespace venkal
