#pragma once

#include "insertion/hud/voice_insert_fallback_hud_panel_host.h"

#include <QPointer>

#include <memory>

namespace venkal {

class HUDFocusReturn;
class HUDPanelWindow;
class ScreenEnvironment;

// The insertion-fallback panel's real window: role "venkal-insert-fallback-hud", accepts the
// mouse and appears without taking the keyboard focus, so a re-insert goes to the application
// the user was in. Brought forward by the user, it takes the keyboard for its buttons and close,
// and `focusReturn` gives the keyboard back when it goes.
class VoiceInsertFallbackHUDPanel final : public VoiceInsertFallbackHUDPanelHost {
public:
    explicit VoiceInsertFallbackHUDPanel(ScreenEnvironment* screens, std::shared_ptr<HUDFocusReturn> focusReturn = nullptr);
    ~VoiceInsertFallbackHUDPanel() override;

    static constexpr const char* windowRole = "venkal-insert-fallback-hud";

    std::optional<ScreenDescription> currentScreen(VenkalHUDScreenContext* context) override;
    void show(VoiceInsertFallbackHUDController& controller,
        const VoiceInsertFallbackHUDController::Presentation& presentation, std::optional<QPoint> origin) override;
    void setOrigin(const QPoint& origin) override;
    void hide() override;
    bool isPanelVisible() const override;
    bool hasPanel() const override;
    QSize panelSize() const override;
    QSize sizeOf(const VoiceInsertFallbackHUDController::Presentation& presentation) const override;

    HUDPanelWindow* panel() const;

private:
    ScreenEnvironment* m_screens;
    std::shared_ptr<HUDFocusReturn> m_focusReturn;
    std::shared_ptr<VenkalHUDScreenContext> m_ownContext;
    QPointer<HUDPanelWindow> m_panel;
};

} // namespace venkal
