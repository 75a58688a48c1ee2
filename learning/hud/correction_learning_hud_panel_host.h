#pragma once

#include "learning/views/correction_learning_hud_view_model.h"
#include "platform/session/screen_environment.h"

#include <QPoint>
#include <QSize>

#include <optional>

namespace venkal {

class VenkalHUDScreenContext;

// The window side of the correction-learning card: one floating panel that takes clicks but
// never the keyboard focus, made on first show and reused. The application's host draws the
// card in a frameless tool window; tests record the calls. GUI thread.
class CorrectionLearningHUDPanelHost {
public:
    virtual ~CorrectionLearningHUDPanelHost();

    // The screen `context` chooses among the desktop's current screens; none without screens.
    virtual std::optional<ScreenDescription> currentScreen(VenkalHUDScreenContext* context) = 0;
    // Shows the card at the model's panel size, at `origin` (none: where the panel was), in
    // front of other windows without activating anything.
    virtual void show(const CorrectionLearningHUDViewModel& model, std::optional<QPoint> origin) = 0;
    virtual void setOrigin(const QPoint& origin) = 0;
    // Orders the panel out and drops its content; the panel itself is kept.
    virtual void hide() = 0;
    virtual bool isPanelVisible() const = 0;
    virtual bool hasPanel() const = 0;
    virtual QSize panelSize() const = 0;
};

} // namespace venkal
