#include "ui-kit/animation/animation_curve.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <type_traits>

namespace venkal {

namespace {

double bezier(double a, double b, double t) {
    // One coordinate of the cubic with end points 0 and 1 and control coordinates a, b.
    const double u = 1.0 - t;
    return 3.0 * u * u * t * a + 3.0 * u * t * t * b + t * t * t;
}

double bezierSlope(double a, double b, double t) {
    const double u = 1.0 - t;
    return 3.0 * u * u * a + 6.0 * u * t * (b - a) + 3.0 * t * t * (1.0 - b);
}

}  // namespace

double TimingCurve::progress(double elapsed) const {
    if (duration <= 0.0 || elapsed >= duration) {
        return 1.0;
    }
    if (elapsed <= 0.0) {
        return 0.0;
    }
    const double x = elapsed / duration;
    // Solve bezier(x1, x2, t) = x: Newton steps, with bisection where the slope is flat.
    double t = x;
    for (int i = 0; i < 8; ++i) {
        const double err = bezier(x1, x2, t) - x;
        const double slope = bezierSlope(x1, x2, t);
        if (std::abs(err) < 1e-7) {
            return bezier(y1, y2, t);
        }
        if (std::abs(slope) < 1e-6) {
            break;
        }
        t = std::clamp(t - err / slope, 0.0, 1.0);
    }
    double lo = 0.0, hi = 1.0;
    t = x;
    for (int i = 0; i < 60; ++i) {
        const double v = bezier(x1, x2, t);
        if (std::abs(v - x) < 1e-7) {
            break;
        }
        (v < x ? lo : hi) = t;
        t = (lo + hi) / 2.0;
    }
    return bezier(y1, y2, t);
}

double SpringCurve::progress(double elapsed) const {
    if (elapsed <= 0.0) {
        return 0.0;
    }
    if (response <= 0.0) {
        return 1.0;
    }
    const double omega = 2.0 * std::numbers::pi / response;
    const double zeta = std::max(0.0, dampingFraction);
    const double t = elapsed;
    if (zeta < 1.0) {
        const double wd = omega * std::sqrt(1.0 - zeta * zeta);
        const double decay = std::exp(-zeta * omega * t);
        return 1.0 - decay * (std::cos(wd * t) + (zeta * omega / wd) * std::sin(wd * t));
    }
    if (zeta == 1.0) {
        return 1.0 - std::exp(-omega * t) * (1.0 + omega * t);
    }
    const double s = std::sqrt(zeta * zeta - 1.0);
    const double r1 = -omega * (zeta - s);
    const double r2 = -omega * (zeta + s);
    // x(0) = 1 away from the target, x'(0) = 0.
    const double c2 = -r1 / (r2 - r1);
    const double c1 = 1.0 - c2;
    return 1.0 - (c1 * std::exp(r1 * t) + c2 * std::exp(r2 * t));
}

double SpringCurve::settlingDuration() const {
    if (response <= 0.0) {
        return 0.0;
    }
    // Walk forward until the motion stays inside the band for a whole period.
    const double step = response / 60.0;
    double lastOutside = 0.0;
    for (double t = 0.0; t < response * 40.0; t += step) {
        if (std::abs(1.0 - progress(t)) > 0.001) {
            lastOutside = t;
        } else if (t - lastOutside > response) {
            break;
        }
    }
    return lastOutside + step;
}

double curveProgress(const AnimationCurve& curve, double elapsed) {
    return std::visit([elapsed](const auto& c) { return c.progress(elapsed); }, curve);
}

double curveDuration(const AnimationCurve& curve) {
    return std::visit(
        [](const auto& c) {
            if constexpr (std::is_same_v<std::decay_t<decltype(c)>, SpringCurve>)
                return c.settlingDuration();
            else
                return c.duration;
        },
        curve);
}

bool curveFinished(const AnimationCurve& curve, double elapsed) {
    return std::visit([elapsed](const auto& c) { return c.isFinished(elapsed); }, curve);
}

}  // namespace venkal
