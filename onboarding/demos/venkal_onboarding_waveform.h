#pragma once

#include <QWidget>

class QTimer;

namespace venkal {

// The decorative waveform of the onboarding screens: a row of rounded bars under a fixed
// envelope, so the row reads as speech, each bar rising and falling on its own beat; still
// when the desktop asks for reduced motion.
class VenkalOnboardingWaveform : public QWidget {
    Q_OBJECT
public:
    struct Shape {
        int barCount = 23;
        qreal spacing = 5;
        qreal barWidth = 3;
        qreal maximumHeight = 52;
    };

    explicit VenkalOnboardingWaveform(Shape shape, QWidget* parent = nullptr);
    const Shape& shape() const { return m_shape; }
    // The height of bar `index` as a share of the maximum, between 0.15 and 1.
    static qreal barShare(int index, int barCount);
    // The same `elapsed` seconds into the motion: between 55 % and all of the still height.
    static qreal barShareAt(int index, int barCount, double elapsed);
    bool isAnimating() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Shape m_shape;
    double m_startedAt = 0.0;
    QTimer* m_ticker = nullptr;
};

} // namespace venkal
