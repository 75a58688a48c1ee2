#pragma once

#include "onboarding/demos/smart-actions/venkal_onboarding_smart_actions_preview_model.h"
#include "ui-kit/animation/animated_value.h"

#include <QWidget>

namespace venkal {

class VenkalOnboardingDemoTicker;

// The preview card: the same size in every beat, faded out (and hidden from assistive tools)
// while invisible. Repaints with every display frame while shown, only when the frame changed.
class VenkalOnboardingSmartActionsPreviewWidget : public QWidget {
    Q_OBJECT
public:
    explicit VenkalOnboardingSmartActionsPreviewWidget(VenkalOnboardingSmartActionsPreview model, QWidget* parent = nullptr);

    const VenkalOnboardingSmartActionsPreview& model() const { return m_model; }
    bool isAnimating() const;
    VenkalOnboardingSmartActionsPreview::Beat currentBeat() const;
    // The card's opacity now, the first chip's highlight (0 to 1) and the result line's
    // (0: the target label, 1: the result).
    qreal cardOpacity() const { return m_opacity.value(); }
    qreal highlight() const { return m_highlight.value(); }
    qreal resultAmount() const { return m_result.value(); }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::size_t frameKey();
    void follow(const VenkalOnboardingSmartActionsPreview::Beat& beat);

    VenkalOnboardingSmartActionsPreview m_model;
    double m_start;
    VenkalOnboardingSmartActionsPreview::Beat m_shown;
    AnimatedValue m_opacity;
    AnimatedValue m_highlight;
    AnimatedValue m_result;
    VenkalOnboardingDemoTicker* m_ticker;
};

} // namespace venkal
