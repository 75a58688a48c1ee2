#pragma once

#include "onboarding/demos/voice/venkal_onboarding_waveform_model.h"

#include <QColor>
#include <QWidget>

class QPainter;
class QRectF;

namespace venkal {

class VenkalOnboardingDemoTicker;

// Draws the bars of `waveform` at `seconds` in `rect`, centred, in `colour`.
void paintOnboardingWaveform(QPainter& painter, const QRectF& rect, const VenkalOnboardingWaveform& waveform, double seconds,
    const QColor& colour);
// The seconds a waveform draws now: the wall clock, or 0 (standing still) under reduced motion.
double onboardingWaveformSeconds();

// The waveform in the brand colour, `maximumHeight` high, repainting with every display frame
// while shown (still under reduced motion). Hidden from assistive tools.
class VenkalOnboardingWaveformWidget : public QWidget {
    Q_OBJECT
public:
    explicit VenkalOnboardingWaveformWidget(VenkalOnboardingWaveform model, QWidget* parent = nullptr);
    const VenkalOnboardingWaveform& model() const { return m_model; }
    bool isAnimating() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VenkalOnboardingWaveform m_model;
    VenkalOnboardingDemoTicker* m_ticker;
};

} // namespace venkal
