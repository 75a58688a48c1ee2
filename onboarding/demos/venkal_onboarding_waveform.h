#pragma once

#include <QWidget>

namespace venkal {

// The decorative waveform of the onboarding screens: a row of rounded bars of fixed heights,
// drawn still (the bars' heights follow a fixed envelope, so the row reads as speech).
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
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Shape m_shape;
};

} // namespace venkal
