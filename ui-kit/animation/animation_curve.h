#pragma once

#include <variant>

namespace venkal {

// A cubic timing curve through (0,0) and (1,1) with two control points, as the usual
// ease curves are defined.
struct TimingCurve {
    double x1 = 0.0, y1 = 0.0, x2 = 1.0, y2 = 1.0;
    double duration = 0.25;  // seconds

    static TimingCurve easeOut(double duration) { return {0.0, 0.0, 0.58, 1.0, duration}; }
    static TimingCurve easeInOut(double duration) { return {0.42, 0.0, 0.58, 1.0, duration}; }
    static TimingCurve linear(double duration) { return {0.0, 0.0, 1.0, 1.0, duration}; }

    // Progress (0 at the start, 1 at the end) `elapsed` seconds after the start.
    double progress(double elapsed) const;
    bool isFinished(double elapsed) const { return elapsed >= duration; }
};

// A damped spring released from 0 towards 1. `response` is the period of the undamped
// oscillation in seconds, `dampingFraction` 1 is critically damped, below 1 overshoots.
struct SpringCurve {
    double response = 0.5;
    double dampingFraction = 0.825;

    double progress(double elapsed) const;
    // The spring counts as settled once it stays within 0.001 of its target.
    double settlingDuration() const;
    bool isFinished(double elapsed) const { return elapsed >= settlingDuration(); }
};

using AnimationCurve = std::variant<TimingCurve, SpringCurve>;

double curveProgress(const AnimationCurve& curve, double elapsed);
bool curveFinished(const AnimationCurve& curve, double elapsed);
// Seconds from the start to the end (a spring's, once it settled).
double curveDuration(const AnimationCurve& curve);

}  // namespace venkal
