#pragma once

#include "ui-kit/animation/animated_value.h"

#include <QAbstractButton>
#include <QColor>

class QTimer;

namespace venkal {

// The application's on/off switch: a capsule track, brand-tinted while on, with a round knob
// that slides across. Settings views put it beside a visible title and give that title to
// the switch as its accessible name; assistive technologies read it as a toggle with its
// checked state. A click or Space flips it and emits `toggled`; `setChecked` from the
// program does not animate.
class VenkalSwitchWidget : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int trackWidth = 38;
    static constexpr int trackHeight = 22;
    static constexpr int knobInset = 2;

    explicit VenkalSwitchWidget(QWidget* parent = nullptr);

    // The knob's travel from off (0) to on (1) as drawn now.
    qreal knobPosition() const { return m_knob.value(); }
    // The off track's edge in the current appearance.
    static QColor offTrackOutline();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void checkStateSet() override;
    void nextCheckState() override;
    bool hitButton(const QPoint& pos) const override;

private:
    QRectF trackRect() const;
    void animateKnob();

    AnimatedValue m_knob;
    QTimer* m_ticker;
};

}  // namespace venkal
