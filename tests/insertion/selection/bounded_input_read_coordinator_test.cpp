#include "insertion/selection/bounded_input_read_coordinator.h"

#include "tests/support/runner/test_wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <limits>

namespace venkal {
namespace {

using BoundedReadClock = std::chrono::steady_clock;

// An operation that blocks until the test lets it go.
struct HeldBoundedOperation {
    std::promise<void> release;
    std::shared_future<void> released {release.get_future().share()};
    std::atomic<int> calls {0};

    std::function<int()> operation(int value)
    {
        return [this, value] {
            ++calls;
            released.wait();
            return value;
        };
    }
};

TEST(BoundedInputReadCoordinator, RefusedReadsNeverRunTheirOperation)
{
    BoundedInputReadCoordinator coordinator(QStringLiteral("com.venkal.test.refused"));
    int calls = 0;
    const auto counted = [&calls] {
        ++calls;
        return 1;
    };
    for (const double timeout : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
        SCOPED_TRACE(timeout);
        EXPECT_EQ(testing::resultOf(coordinator.read<int>(timeout, counted)), std::nullopt);
    }
    CancellationToken cancelled;
    cancelled.cancel();
    EXPECT_EQ(testing::resultOf(coordinator.read<int>(1.0, counted, cancelled)), std::nullopt);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(coordinator.isBusy());

    // The operation's own "nothing" is a value, told apart from the coordinator's.
    const std::optional<std::optional<int>> inner = testing::resultOf(
        coordinator.read<std::optional<int>>(1.0, [] { return std::optional<int>(); }));
    ASSERT_TRUE(inner.has_value());
    EXPECT_FALSE(inner->has_value());
}

TEST(BoundedInputReadCoordinator, AStalledReadTimesOutAndRefusesOthersUntilItReturns)
{
    BoundedInputReadCoordinator coordinator(QStringLiteral("com.venkal.test.stalled"));
    BoundedInputReadCoordinator other(QStringLiteral("com.venkal.test.other"));
    HeldBoundedOperation held;

    const auto began = BoundedReadClock::now();
    EXPECT_EQ(testing::resultOf(coordinator.read<int>(0.15, held.operation(1))), std::nullopt);
    const auto waited = BoundedReadClock::now() - began;
    EXPECT_GE(waited, std::chrono::milliseconds(140));
    EXPECT_LT(waited, std::chrono::milliseconds(1500));
    EXPECT_TRUE(coordinator.isBusy());

    // Refused at once while the first still blocks; the refused operation never runs.
    const auto refusedAt = BoundedReadClock::now();
    int refusedCalls = 0;
    EXPECT_EQ(testing::resultOf(coordinator.read<int>(5.0, [&refusedCalls] { return ++refusedCalls; })), std::nullopt);
    EXPECT_LT(BoundedReadClock::now() - refusedAt, std::chrono::milliseconds(500));
    EXPECT_EQ(refusedCalls, 0);
    // Another coordinator is not held up.
    EXPECT_EQ(testing::resultOf(other.read<int>(1.0, [] { return 7; })), std::optional<int>(7));

    held.release.set_value();
    ASSERT_TRUE(testing::waitUntil([&] { return !coordinator.isBusy(); }, "the stalled read returning"));
    EXPECT_EQ(testing::resultOf(coordinator.read<int>(1.0, [] { return 2; })), std::optional<int>(2));
    EXPECT_EQ(held.calls.load(), 1);
}

TEST(BoundedInputReadCoordinator, CancellingTheWaiterAnswersAtOnceAndTheReadStillHoldsTheWorker)
{
    BoundedInputReadCoordinator coordinator(QStringLiteral("com.venkal.test.cancel"));
    HeldBoundedOperation held;
    CancellationToken token;
    QTimer::singleShot(50, [token] { token.cancel(); });
    const auto began = BoundedReadClock::now();
    EXPECT_EQ(testing::resultOf(coordinator.read<int>(10.0, held.operation(3), token)), std::nullopt);
    EXPECT_LT(BoundedReadClock::now() - began, std::chrono::seconds(2));
    EXPECT_TRUE(coordinator.isBusy());
    held.release.set_value();
    ASSERT_TRUE(testing::waitUntil([&] { return !coordinator.isBusy(); }, "the cancelled read returning"));
}

} // namespace
} // namespace venkal
