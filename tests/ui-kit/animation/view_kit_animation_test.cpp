#include "ui-kit/animation/animated_value.h"
#include "ui-kit/animation/animation_clock.h"
#include "ui-kit/animation/animation_curve.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

TEST(TimingCurve, EaseOutStartsFastAndEndsExactly) {
    const TimingCurve curve = TimingCurve::easeOut(0.12);
    EXPECT_DOUBLE_EQ(curve.progress(0.0), 0.0);
    EXPECT_DOUBLE_EQ(curve.progress(0.12), 1.0);
    EXPECT_DOUBLE_EQ(curve.progress(1.0), 1.0);
    // Past the middle of the time, more than half of the way.
    EXPECT_GT(curve.progress(0.06), 0.6);
    EXPECT_LT(curve.progress(0.06), 0.9);
    double last = 0.0;
    for (double t = 0.0; t <= 0.12; t += 0.005) {
        EXPECT_GE(curve.progress(t), last);
        last = curve.progress(t);
    }
    EXPECT_NEAR(TimingCurve::linear(2.0).progress(0.5), 0.25, 1e-6);
}

TEST(SpringCurve, SettlesAndOvershootsOnlyWhenUnderdamped) {
    const SpringCurve bouncy{0.5, 0.5};
    const SpringCurve critical{0.5, 1.0};
    const SpringCurve overdamped{0.5, 1.5};
    double bouncyPeak = 0.0, criticalPeak = 0.0, overPeak = 0.0;
    for (double t = 0.0; t < 3.0; t += 0.002) {
        bouncyPeak = std::max(bouncyPeak, bouncy.progress(t));
        criticalPeak = std::max(criticalPeak, critical.progress(t));
        overPeak = std::max(overPeak, overdamped.progress(t));
    }
    EXPECT_GT(bouncyPeak, 1.1);
    EXPECT_LE(criticalPeak, 1.0 + 1e-9);
    EXPECT_LE(overPeak, 1.0 + 1e-9);
    for (const SpringCurve& spring : {bouncy, critical, overdamped}) {
        const double settled = spring.settlingDuration();
        EXPECT_GT(settled, 0.1);
        EXPECT_NEAR(spring.progress(settled), 1.0, 0.0011);
        EXPECT_NEAR(spring.progress(settled + 0.7), 1.0, 0.0011);
    }
    EXPECT_DOUBLE_EQ(bouncy.progress(0.0), 0.0);
}

TEST(AnimatedValue, FollowsTheInstalledClockAndRetargetsWithoutJumping) {
    ManualAnimationClock clock;
    AnimationClock::installShared(&clock);
    AnimatedValue value(0.0);
    value.animateTo(10.0, TimingCurve::linear(1.0));
    EXPECT_TRUE(value.isAnimating());
    EXPECT_DOUBLE_EQ(value.value(), 0.0);
    clock.advance(0.5);
    EXPECT_NEAR(value.value(), 5.0, 1e-6);
    // A new target mid-flight starts where the value is now.
    value.animateTo(0.0, TimingCurve::linear(1.0));
    EXPECT_NEAR(value.value(), 5.0, 1e-6);
    clock.advance(0.5);
    EXPECT_NEAR(value.value(), 2.5, 1e-6);
    clock.advance(0.6);
    EXPECT_FALSE(value.isAnimating());
    EXPECT_DOUBLE_EQ(value.value(), 0.0);
    value.setImmediately(3.0);
    EXPECT_DOUBLE_EQ(value.value(), 3.0);
    AnimationClock::installShared(nullptr);
}

// A view pictured as it rests is drawn after the last animation begun on the shared clock ends:
// a timing curve's end, a spring's once it settled; a value on a clock of its own moves nothing.
TEST(AnimatedValue, TellsWhenTheLastAnimationOnTheSharedClockEnds) {
    ManualAnimationClock clock;
    // Later than any end an earlier test of this process left.
    clock.setNow(1.0e6);
    AnimationClock::installShared(&clock);
    AnimatedValue fade(0.0);
    fade.animateTo(1.0, TimingCurve::easeOut(0.3));
    EXPECT_DOUBLE_EQ(AnimatedValue::latestEndOnSharedClock(), 1.0e6 + 0.3);
    clock.advance(0.1);
    const SpringCurve fold { 0.34, 0.9 };
    AnimatedValue width(0.0);
    width.animateTo(1.0, fold);
    EXPECT_DOUBLE_EQ(AnimatedValue::latestEndOnSharedClock(), 1.0e6 + 0.1 + fold.settlingDuration());
    // A shorter one begun after does not bring the end nearer.
    AnimatedValue hover(0.0);
    hover.animateTo(1.0, TimingCurve::linear(0.01));
    EXPECT_DOUBLE_EQ(AnimatedValue::latestEndOnSharedClock(), 1.0e6 + 0.1 + fold.settlingDuration());
    ManualAnimationClock own;
    own.setNow(2.0e6);
    AnimatedValue apart(0.0, &own);
    apart.animateTo(1.0, TimingCurve::linear(5.0));
    EXPECT_DOUBLE_EQ(AnimatedValue::latestEndOnSharedClock(), 1.0e6 + 0.1 + fold.settlingDuration());
    clock.advance(fold.settlingDuration());
    EXPECT_FALSE(width.isAnimating()) << "at the told end the fold rests";
    AnimationClock::installShared(nullptr);
}

}  // namespace
}  // namespace venkal
