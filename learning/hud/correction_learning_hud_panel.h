#pragma once

#include "learning/hud/correction_learning_hud_panel_host.h"

#include <QPointer>

namespace venkal {

class HUDPanelWindow;
class ScreenEnvironment;

// The card's real window: role "venkal-correction-learning-hud", on every desktop, taking
// clicks and never the keyboard focus, so the application being typed in keeps it.
class CorrectionLearningHUDPanel final : public CorrectionLearningHUDPanelHost {
public:
    explicit CorrectionLearningHUDPanel(ScreenEnvironment* screens = nullptr);
    ~CorrectionLearningHUDPanel() override;

    static constexpr const char* windowRole = "venkal-correction-learning-hud";

    std::optional<ScreenDescription> currentScreen(VenkalHUDScreenContext* context) override;
    void show(const CorrectionLearningHUDViewModel& model, std::optional<QPoint> origin) override;
    void setOrigin(const QPoint& origin) override;
    void hide() override;
    bool isPanelVisible() const override;
    bool hasPanel() const override;
    QSize panelSize() const override;

    HUDPanelWindow* panel() const;

private:
    ScreenEnvironment* m_screens;
    QPointer<HUDPanelWindow> m_panel;
};

} // namespace venkal
