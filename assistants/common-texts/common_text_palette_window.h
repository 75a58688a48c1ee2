#pragma once

#include "app/design/hud/hud_panel_window.h"

#include <QObject>
#include <QPointer>

namespace venkal {

class CommonTextPaletteController;
class ScreenEnvironment;

// The snippet palette's window: a HUD panel (role "venkal-common-text-palette") on every
// desktop, above other windows, never focused and shown without activating anything, so the
// field the palette was opened from keeps the keyboard. It follows its controller: made on the
// first show and kept, its content replaced in place by a later show, placed on the screen of
// the controller's placement context at each show and whenever the arbiter asks, ordered out
// (its content dropped) when the controller hides. GUI thread.
class CommonTextPaletteWindow final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* windowRole = "venkal-common-text-palette";

    CommonTextPaletteWindow(CommonTextPaletteController& controller, ScreenEnvironment* screens, QObject* parent = nullptr);
    ~CommonTextPaletteWindow() override;

    // The panel; none before the first show.
    HUDPanelWindow* panel() const { return m_panel.data(); }

protected:
    // The arbiter's request to place the open palette again, sent to the controller.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();
    void place();

    QPointer<CommonTextPaletteController> m_controller;
    ScreenEnvironment* m_screens;
    QPointer<HUDPanelWindow> m_panel;
};

} // namespace venkal
