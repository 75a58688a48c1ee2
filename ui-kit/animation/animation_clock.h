#pragma once

#include <QtGlobal>

namespace venkal {

// The time source of every animation in the view kit. Views read it when they paint, so a
// test that installs a manual clock can step an animation to any instant and measure it.
class AnimationClock {
public:
    virtual ~AnimationClock() = default;
    // Seconds since an arbitrary origin that never moves backwards.
    virtual double now() const = 0;

    // The clock animations use unless they are given one: the monotonic system clock, or
    // the clock a test installed. Installing nullptr restores the system clock.
    static const AnimationClock& shared();
    static void installShared(const AnimationClock* clock);
};

// A clock that moves only when told to.
class ManualAnimationClock final : public AnimationClock {
public:
    double now() const override { return m_now; }
    void setNow(double seconds) { m_now = seconds; }
    void advance(double seconds) { m_now += seconds; }

private:
    double m_now = 0.0;
};

}  // namespace venkal
