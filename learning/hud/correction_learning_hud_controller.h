#pragma once

#include "learning/views/correction_learning_hud_view_model.h"

#include <QObject>
#include <QUuid>

#include <memory>
#include <optional>

namespace venkal {

class CorrectionLearningHUDPanelHost;
class HUDDelayedTask;
class HUDScheduler;
class ScreenEnvironment;
class VenkalHUDScreenContext;

// The floating card through which correction learning talks to the user while they keep
// working elsewhere: shows one presentation at a time, places it on the screen its placement
// context chooses, hides the two notices after 10 seconds, and takes part in the HUD
// arbitration (one HUD on screen at a time). It decides nothing: every button runs the action
// its presentation carries. Without a panel host it keeps the presentation and shows nothing.
//
// The 10-second wait runs on the scheduler given (the application's counts time asleep);
// every show and hide draws a new presentation id, and a wait whose id is no longer current
// hides nothing. GUI thread only.
class CorrectionLearningHUDController final : public QObject {
    Q_OBJECT
public:
    static constexpr int autoHideSeconds = 10;

    // Registers with the application's HUD arbiter. `screens` and `scheduler` must outlive the
    // controller; null takes the desktop's screens and the boot-time scheduler.
    explicit CorrectionLearningHUDController(ScreenEnvironment* screens = nullptr, HUDScheduler* scheduler = nullptr,
        QObject* parent = nullptr);
    ~CorrectionLearningHUDController() override;

    // Replaces whatever the card showed.
    void show(CorrectionLearningHUDPresentation presentation, InterfaceLanguage language);
    // Harmless when nothing is shown.
    void hide();
    // Places a shown panel again (the arbiter's reposition); nothing without a panel or screen.
    void reposition();
    bool isVisible() const;

    const std::shared_ptr<VenkalHUDScreenContext>& placementContext() const { return m_placementContext; }
    // Null gives a fresh context pinned to the screen under the pointer.
    void setPlacementContext(std::shared_ptr<VenkalHUDScreenContext> context);
    QUuid presentationID() const { return m_presentationID; }
    // The card shown now; none while hidden.
    const std::optional<CorrectionLearningHUDViewModel>& current() const { return m_current; }

    void setPanelHost(std::unique_ptr<CorrectionLearningHUDPanelHost> host);
    CorrectionLearningHUDPanelHost* panelHost() const { return m_host.get(); }

signals:
    void presentationChanged();

private:
    std::optional<QPoint> placedOrigin(const QSize& size);

    ScreenEnvironment* m_screens;
    HUDScheduler* m_scheduler;
    std::unique_ptr<CorrectionLearningHUDPanelHost> m_host;
    std::shared_ptr<VenkalHUDScreenContext> m_placementContext;
    std::shared_ptr<HUDDelayedTask> m_autoHideTask;
    QUuid m_presentationID = QUuid::createUuid();
    std::optional<CorrectionLearningHUDViewModel> m_current;
};

} // namespace venkal
