#include "ui-kit/animation/animated_value.h"

#include "ui-kit/animation/animation_clock.h"

#include <algorithm>

namespace venkal {

namespace {

// The latest end told, and the shared clock it is a time of: a clock installed since (a test's)
// counts from another origin, and an end on it says nothing of the one shared now.
double latestEnd = 0.0;
const AnimationClock* latestEndClock = nullptr;

}  // namespace

AnimatedValue::AnimatedValue(double initial, const AnimationClock* clock)
    : m_clock(clock), m_from(initial), m_to(initial), m_curve(TimingCurve::linear(0.0)) {}

const AnimationClock& AnimatedValue::clock() const {
    return m_clock ? *m_clock : AnimationClock::shared();
}

void AnimatedValue::animateTo(double target, const AnimationCurve& curve) {
    const double current = value();
    if (!m_running && current == target) {
        return;
    }
    m_from = current;
    m_to = target;
    m_curve = curve;
    m_start = clock().now();
    m_running = true;
    if (!m_clock) {
        if (latestEndClock != &AnimationClock::shared()) {
            latestEndClock = &AnimationClock::shared();
            latestEnd = 0.0;
        }
        latestEnd = std::max(latestEnd, m_start + curveDuration(m_curve));
    }
}

double AnimatedValue::latestEndOnSharedClock() {
    return latestEndClock == &AnimationClock::shared() ? latestEnd : 0.0;
}

void AnimatedValue::setImmediately(double value) {
    m_from = m_to = value;
    m_running = false;
}

double AnimatedValue::value() const {
    if (!m_running) {
        return m_to;
    }
    const double elapsed = clock().now() - m_start;
    if (curveFinished(m_curve, elapsed)) {
        return m_to;
    }
    return m_from + (m_to - m_from) * curveProgress(m_curve, elapsed);
}

bool AnimatedValue::isAnimating() const {
    return m_running && !curveFinished(m_curve, clock().now() - m_start);
}

}  // namespace venkal
