#include "ui-kit/animation/animated_value.h"

#include "ui-kit/animation/animation_clock.h"

#include <algorithm>

namespace venkal {

namespace {

double latestEnd = 0.0;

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
    if (!m_clock)
        latestEnd = std::max(latestEnd, m_start + curveDuration(m_curve));
}

double AnimatedValue::latestEndOnSharedClock() {
    return latestEnd;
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
