#include "dictation/writeback/handled_interaction_wait.h"

#include "dictation/writeback/expression_writeback_interaction_revision_tracker.h"
#include "platform/system/time/monotonic_clock.h"
#include "tests/support/runner/test_wait.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace venkal {
namespace {

constexpr quint64 waitMs = 1'000'000;

// A wait whose clock moves 1 ms per look, from 1 s of uptime.
struct SteppingWait {
    quint64 handled = 0;
    quint64 uptime = 1000 * waitMs;
    int looks = 0;
    HandledInteractionWait wait { [this] { return handled; },
        [this] {
            ++looks;
            return uptime += waitMs;
        } };
};

TEST(HandledInteractionWaitTest, EndsAt240MsFromTheStartOrAtTheHardDeadlineIfEarlier)
{
    const struct {
        const char* name;
        quint64 hardDeadlineFromStartMs;
        quint64 expectedEndFromStartMs;
    } cases[] = { { "firstPhase", 5000, 240 }, { "hardDeadlineFirst", 100, 100 } };
    for (const auto& testCase : cases) {
        SteppingWait waiting;
        const quint64 start = waiting.uptime;
        const ExpressionWritebackDeadline deadline { start, start + testCase.hardDeadlineFromStartMs * waitMs };
        testing::resultOf(waiting.wait.awaitHandledExpressionWritebackInteractions(5, deadline, {}));
        EXPECT_EQ((waiting.uptime - start) / waitMs, testCase.expectedEndFromStartMs) << testCase.name;
    }
}

TEST(HandledInteractionWaitTest, ReturnsOnceTheRevisionIsHandledOrTheTaskIsCancelled)
{
    SteppingWait waiting;
    const ExpressionWritebackDeadline far { waiting.uptime, waiting.uptime + 5000 * waitMs };
    waiting.handled = 7;
    testing::resultOf(waiting.wait.awaitHandledExpressionWritebackInteractions(7, far, {}));
    EXPECT_EQ(waiting.looks, 0) << "an already handled revision needs no clock";

    waiting.handled = 0;
    QTimer::singleShot(5, [&] { waiting.handled = 8; });
    // Real time on the GUI thread: the stepping clock never reaches the limit first.
    HandledInteractionWait real { [&] { return waiting.handled; }, {} };
    const quint64 now = MonotonicClock::uptimeNanoseconds();
    testing::resultOf(real.awaitHandledExpressionWritebackInteractions(8, { now, now + 60'000 * waitMs }, {}));
    EXPECT_EQ(waiting.handled, 8u);
    EXPECT_LT(MonotonicClock::uptimeNanoseconds() - now, 240 * waitMs);

    CancellationToken cancelled;
    cancelled.cancel();
    const int looksBefore = waiting.looks;
    testing::resultOf(waiting.wait.awaitHandledExpressionWritebackInteractions(99, far, cancelled));
    EXPECT_EQ(waiting.looks, looksBefore);
}

TEST(HandledInteractionWaitTest, TheLimitSaturatesInsteadOfWrapping)
{
    const ExpressionWritebackDeadline late { ~quint64(0) - 5, ~quint64(0) };
    EXPECT_EQ(late.deadlineUptimeNanosecondsFor(WritebackBudgetPhase::targetAcquisition), ~quint64(0));
}

TEST(InteractionRevisionTrackerTest, CountsEveryIncrementFromManyThreads)
{
    ExpressionWritebackInteractionRevisionTracker tracker;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i)
                tracker.incrementRevision();
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(tracker.currentRevision(), 4000u);
    EXPECT_EQ(tracker.incrementRevision(), 4001u);
}

} // namespace
} // namespace venkal
