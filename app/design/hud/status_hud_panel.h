#pragma once

#include "insertion/hud/status_hud_panel_host.h"

#include <QPointer>

#include <memory>

namespace venkal {

class HUDFocusReturn;
class HUDPanelWindow;
class ScreenEnvironment;

// The status HUD's real panel: a HUDPanelWindow with the role "venkal-status-hud" that shows a
// StatusHUDView for each render. Placement reads the screens of `screens` through the
// presentation's screen context (its own, pinned at first use, when none is given). A card with
// actions appears without taking the focus and takes it when the user brings it forward; when it
// goes, `focusReturn` gives the keyboard back.
class StatusHUDPanel final : public StatusHUDPanelHost {
public:
    explicit StatusHUDPanel(ScreenEnvironment* screens, std::shared_ptr<HUDFocusReturn> focusReturn = nullptr);
    ~StatusHUDPanel() override;

    static constexpr const char* windowRole = "venkal-status-hud";

    std::optional<ScreenDescription> currentScreen(VenkalHUDScreenContext* context) override;
    double compactTitleWidth(const QString& title) override;
    std::optional<double> toastHeight(const QString& message, int panelWidth) override;
    std::optional<double> expandedCardHeight(const StatusHUDController::Presentation& presentation) override;
    void render(const StatusHUDController::Presentation& presentation, const StatusHUDRenderRequest& request,
        StatusHUDRecordingLevel& level, StatusHUDLivePreview* livePreview) override;
    void setOrigin(const QPoint& origin) override;
    void hide() override;
    bool isPanelVisible() const override;
    bool hasPanel() const override;

    HUDPanelWindow* panel() const;

private:
    void takeFocusWhenBroughtForward(bool reachable);

    ScreenEnvironment* m_screens;
    std::shared_ptr<VenkalHUDScreenContext> m_ownContext;
    std::shared_ptr<HUDFocusReturn> m_focusReturn;
    QPointer<HUDPanelWindow> m_panel;
    bool m_hidesOnDeactivate = false;
};

} // namespace venkal
