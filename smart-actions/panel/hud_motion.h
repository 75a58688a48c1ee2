#pragma once

#include "ui-kit/animation/animated_value.h"
#include "ui-kit/animation/animation_curve.h"

#include <QColor>
#include <QObject>

#include <functional>

class QAbstractButton;
class QWidget;
class QPainter;
class QRectF;
class QTimer;

namespace venkal {

// The motion of the Smart Actions panel. Every value here is read on the view kit's clock
// (`AnimationClock::shared()`), so a test that installs a manual clock steps any of them.
namespace HUDMotion {

// A control while pressed: scaled to 0.965 about its centre and drawn at 0.82 opacity.
constexpr double pressedScale = 0.965;
constexpr double pressedOpacity = 0.82;
inline TimingCurve press() { return TimingCurve::easeOut(0.12); }
// A chip taking or losing the selection (option and language chips).
inline TimingCurve selection() { return TimingCurve::easeOut(0.12); }
// The pointer over a strip chip, and a chip's options opening or closing.
inline TimingCurve hover() { return TimingCurve::easeOut(0.14); }
// The draft content when another action's options open or close.
inline SpringCurve expansion() { return SpringCurve { 0.18, 0.85 }; }
// The options area coming in (after a short wait) and going out.
constexpr double fadeInDelay = 0.06;
inline TimingCurve fadeIn() { return TimingCurve::easeOut(0.12); }
inline TimingCurve fadeOut() { return TimingCurve::easeOut(0.10); }
// The strip following the selection.
inline TimingCurve stripScroll() { return TimingCurve::easeOut(0.18); }

QColor mix(const QColor& from, const QColor& to, double progress);
// Scales the painter about the centre of `rect` and lowers its opacity, `progress` of the
// way to the pressed look.
void applyPress(QPainter& painter, const QRectF& rect, double progress);

// A value moving from `from` to `to` along `curve`, starting `delay` seconds after `start`.
struct Tween {
    double from = 0;
    double to = 0;
    double start = 0;
    double delay = 0;
    AnimationCurve curve = TimingCurve::linear(0);

    static Tween now(double from, double to, AnimationCurve curve, double delay = 0);
    double value() const;
    bool isRunning() const;
};

} // namespace HUDMotion

// Re-applies what its owner shows on every frame (16 ms) while `step` answers that something
// still moves; `step` also runs at once on `start`. GUI thread.
class HUDMotionTicker final : public QObject {
public:
    HUDMotionTicker(QObject* parent, std::function<bool()> step);
    // A ticker that repaints `widget` while `value` (living as long as the widget) moves.
    static HUDMotionTicker* repainting(QWidget& widget, const AnimatedValue& value);
    void start();

private:
    QTimer* m_timer;
    std::function<bool()> m_step;
};

// The press look of a button: eases to the pressed look and back over 0.12 s.
class HUDPressMotion final {
public:
    explicit HUDPressMotion(QAbstractButton& button);
    HUDPressMotion(const HUDPressMotion&) = delete;
    HUDPressMotion& operator=(const HUDPressMotion&) = delete;
    double progress() const { return m_value.value(); }
    double scale() const;
    double opacity() const;

private:
    AnimatedValue m_value { 0.0 };
    HUDMotionTicker* m_ticker;
};

} // namespace venkal
