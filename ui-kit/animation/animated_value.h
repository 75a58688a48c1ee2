#pragma once

#include "ui-kit/animation/animation_curve.h"

namespace venkal {

class AnimationClock;

// One animated number: where it is at the clock's current time, given where it started,
// where it is going and along which curve. It holds no timer; the owning view repaints
// while `isAnimating()` and reads `value()` when it paints.
class AnimatedValue {
public:
    explicit AnimatedValue(double initial = 0.0, const AnimationClock* clock = nullptr);

    // Starts from the value shown right now, so a change mid-flight does not jump.
    void animateTo(double target, const AnimationCurve& curve);
    void setImmediately(double value);

    double value() const;
    double target() const { return m_to; }
    bool isAnimating() const;

    // When, on the shared clock, the last of the animations started on it ends (one replaced or
    // set aside early may end sooner): a view drawn to be looked at as it rests is drawn after it.
    static double latestEndOnSharedClock();

private:
    const AnimationClock& clock() const;

    const AnimationClock* m_clock;
    double m_from;
    double m_to;
    double m_start = 0.0;
    AnimationCurve m_curve;
    bool m_running = false;
};

}  // namespace venkal
