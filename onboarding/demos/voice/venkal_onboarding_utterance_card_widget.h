#pragma once

#include "onboarding/demos/voice/venkal_onboarding_utterance_card_model.h"
#include "ui-kit/animation/animated_value.h"

#include <QWidget>

class QTimer;

namespace venkal {

// The card as large as its largest text, so it never changes size; its rotation timer runs
// while it is shown. One accessible element read as the text at the model's index.
class VenkalOnboardingUtteranceCardWidget : public QWidget {
    Q_OBJECT
public:
    explicit VenkalOnboardingUtteranceCardWidget(VenkalOnboardingUtteranceCard model, QWidget* parent = nullptr);

    const VenkalOnboardingUtteranceCard& model() const { return m_model; }
    // The text's opacity now: 1 shown, 0 faded out.
    qreal textOpacity() const { return m_opacity.value(); }
    bool isRotating() const;
    // What one tick of the rotation timer does.
    void tick();

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void fadeTo(double opacity);

    VenkalOnboardingUtteranceCard m_model;
    AnimatedValue m_opacity { 1.0 };
    QTimer* m_rotation;
    QTimer* m_frames;
};

} // namespace venkal
