#pragma once

#include "onboarding/demos/voice/venkal_onboarding_vozudi_ridi_loop_model.h"
#include "ui-kit/animation/animated_value.h"

#include <QWidget>

#include <cstddef>
#include <optional>

namespace venkal {

class VenkalOnboardingDemoTicker;
class VenkalOnboardingExampleListWidget;
class VenkalOnboardingLoopStageWidget;

// The loop: the stage card over the example list, whose row of the example on stage is
// highlighted. Repaints with every display frame while shown; a frozen loop draws one moment.
class VenkalOnboardingVozudiRidiLoopWidget : public QWidget {
    Q_OBJECT
public:
    explicit VenkalOnboardingVozudiRidiLoopWidget(VenkalOnboardingVozudiRidiLoop model, QWidget* parent = nullptr);

    const VenkalOnboardingVozudiRidiLoop& model() const { return m_model; }
    bool isAnimating() const;
    double elapsed() const;
    VenkalOnboardingVozudiRidiLoop::Frame currentFrame() const;
    // How far the created look has faded in: 0 outside the created beat, 1 once it settled.
    qreal createdAmount() const { return m_created.value(); }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

private:
    friend class VenkalOnboardingLoopStageWidget;
    std::size_t frameKey();
    // What the stage's lines, chip and created look show; the waveform and spinner aside.
    std::size_t contentKey(const VenkalOnboardingVozudiRidiLoop::Frame& frame) const;
    // The request typed so far while listening.
    std::size_t typedKey(const VenkalOnboardingVozudiRidiLoop::Frame& frame) const;

    VenkalOnboardingVozudiRidiLoop m_model;
    double m_start;
    VenkalOnboardingLoopStageWidget* m_stage = nullptr;
    VenkalOnboardingExampleListWidget* m_list = nullptr;
    AnimatedValue m_created;
    VenkalOnboardingDemoTicker* m_ticker = nullptr;
    // The content the stage last painted whole: while it holds, a frame repaints only the
    // leading mark that moves.
    std::optional<std::size_t> m_stageContent;
    std::size_t m_stageTyped = 0;
};

} // namespace venkal
