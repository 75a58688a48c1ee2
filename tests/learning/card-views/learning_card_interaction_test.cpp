#include "learning/card-views/learning_card_interaction.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using namespace std::chrono_literals;
using ToastPause = LearningCardPauseReason;
using ToastState = LearningCardInteractionState;

// A settable monotonic clock: instants from an arbitrary origin.
struct ToastSettableClock {
    LearningCardInstant now = LearningCardInstant {} + 1000s;
    void advance(std::chrono::duration<double> by) { now += std::chrono::duration_cast<LearningCardInstant::duration>(by); }
};

TEST(LearningCardToastTimer, AHeldCountdownKeepsWhatWasLeftAndNeverGoesBelowZero)
{
    ToastSettableClock clock;
    LearningCardInteraction card = LearningCardInteraction::presented(clock.now);
    EXPECT_EQ(card.state, ToastState::ambient);
    EXPECT_TRUE(card.pauseReasons.empty());
    EXPECT_EQ(card.timer.runningSince, clock.now);

    clock.advance(8.8s);
    card.setPaused(true, ToastPause::hover, clock.now);
    EXPECT_NEAR(card.timer.remaining, 3.2, 1e-9);
    EXPECT_FALSE(card.timer.runningSince);
    clock.advance(10min);
    EXPECT_NEAR(card.timer.remainingAt(clock.now), 3.2, 1e-9) << "ten minutes held take nothing";
    card.setPaused(false, ToastPause::hover, clock.now);
    EXPECT_EQ(card.timer.runningSince, clock.now);
    EXPECT_NEAR(card.timer.remainingAt(clock.now), 3.2, 1e-9);

    clock.advance(60s);
    EXPECT_EQ(card.timer.remainingAt(clock.now), 0.0) << "past its end the countdown is at 0, not below";
    card.setPaused(true, ToastPause::keyboardFocus, clock.now);
    EXPECT_EQ(card.timer.remaining, 0.0);
    // A countdown with nothing left runs again (and the HUD collapses the card at once).
    card.setPaused(false, ToastPause::keyboardFocus, clock.now);
    EXPECT_EQ(card.timer.runningSince, clock.now);
}

TEST(LearningCardToastTimer, TwoReasonsHoldUntilBothAreCleared)
{
    ToastSettableClock clock;
    LearningCardInteraction card = LearningCardInteraction::presented(clock.now);
    clock.advance(2s);
    card.setPaused(true, ToastPause::hover, clock.now);
    clock.advance(1s);
    card.setPaused(true, ToastPause::suspended, clock.now);
    clock.advance(1s);
    card.setPaused(false, ToastPause::hover, clock.now);
    EXPECT_FALSE(card.timer.runningSince) << "still suspended";
    EXPECT_EQ(card.pauseReasons, std::set<ToastPause> { ToastPause::suspended });
    clock.advance(5s);
    card.setPaused(false, ToastPause::suspended, clock.now);
    EXPECT_EQ(card.timer.runningSince, clock.now);
    EXPECT_NEAR(card.timer.remainingAt(clock.now), 10.0, 1e-9) << "from what was left at the first hold";

    // Clearing a reason never set leaves a running countdown with its first start.
    const LearningCardInstant started = clock.now;
    clock.advance(1s);
    card.setPaused(false, ToastPause::expanded, clock.now);
    EXPECT_EQ(card.timer.runningSince, started);
    EXPECT_FALSE(card.timer.resume(clock.now));
    EXPECT_EQ(card.timer.runningSince, started);
}

TEST(LearningCardToastTimer, AHiddenCardIgnoresHoldsAndDetails)
{
    ToastSettableClock clock;
    LearningCardInteraction card = LearningCardInteraction::presented(clock.now);
    clock.advance(4s);
    card.setPaused(true, ToastPause::hover, clock.now);
    card.hide(clock.now);
    EXPECT_EQ(card.state, ToastState::hidden);
    EXPECT_TRUE(card.pauseReasons.empty());
    EXPECT_NEAR(card.timer.remaining, 8.0, 1e-9);

    const LearningCardInteraction hidden = card;
    card.setPaused(true, ToastPause::suspended, clock.now);
    card.requestDetails(true, clock.now);
    EXPECT_EQ(card, hidden) << "a hidden card records nothing";
    const LearningCardInteraction next = LearningCardInteraction::presented(clock.now);
    EXPECT_TRUE(next.pauseReasons.empty());
    EXPECT_EQ(next.timer.remaining, LearningCardInteraction::toastSeconds);

    // Hiding a running card stops its countdown with what it had left.
    LearningCardInteraction running = LearningCardInteraction::presented(clock.now);
    clock.advance(5s);
    running.hide(clock.now);
    EXPECT_FALSE(running.timer.runningSince);
    EXPECT_NEAR(running.timer.remaining, 7.0, 1e-9);
}

TEST(LearningCardToastTimer, DetailsMakeTheCardInteractiveAndHoldWhileExpanded)
{
    ToastSettableClock clock;
    LearningCardInteraction card = LearningCardInteraction::presented(clock.now);
    card.requestDetails(false, clock.now);
    EXPECT_EQ(card.state, ToastState::interactive) << "toggled, although nothing was expanded";
    EXPECT_TRUE(card.timer.runningSince);

    clock.advance(3s);
    card.requestDetails(true, clock.now);
    EXPECT_EQ(card.pauseReasons, std::set<ToastPause> { ToastPause::expanded });
    EXPECT_FALSE(card.timer.runningSince);
    EXPECT_NEAR(card.timer.remaining, 9.0, 1e-9);
    clock.advance(1s);
    card.requestDetails(false, clock.now);
    EXPECT_EQ(card.state, ToastState::interactive) << "never back to ambient";
    EXPECT_EQ(card.timer.runningSince, clock.now);
}

} // namespace
} // namespace venkal
