#include "tests/support/runner/test_wait.h"

#include <QTimer>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <coroutine>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace venkal {
namespace {

using namespace std::chrono_literals;

// A result type without a default value, as a Result is.
struct Answer {
    explicit Answer(int value) : value(value) { }
    int value;
};

// Holds the task that awaits it until the test opens it.
class Gate {
public:
    auto wait()
    {
        struct Waiter {
            Gate* gate;
            bool await_ready() const noexcept { return gate->m_open; }
            void await_suspend(std::coroutine_handle<> waiting) { gate->m_waiting = waiting; }
            void await_resume() const noexcept { }
        };
        return Waiter { this };
    }
    void open()
    {
        m_open = true;
        if (auto waiting = std::exchange(m_waiting, {}))
            waiting.resume();
    }
    void openLater()
    {
        QTimer::singleShot(20ms, [this] { open(); });
    }

private:
    bool m_open = false;
    std::coroutine_handle<> m_waiting;
};

QCoro::Task<Answer> answerAfter(Gate& gate)
{
    co_await gate.wait();
    co_return Answer { 42 };
}

QCoro::Task<void> returnAfter(Gate& gate)
{
    co_await gate.wait();
}

class TestWait : public ::testing::Test {
protected:
    void SetUp() override { qputenv("VENKAL_TEST_WAIT_SECONDS", "0.3"); }
    void TearDown() override { qunsetenv("VENKAL_TEST_WAIT_SECONDS"); }
};

TEST_F(TestWait, ResultsThatComeThroughTheEventLoopAreAnswered)
{
    Gate later;
    later.openLater();
    EXPECT_EQ(testing::resultOf(answerAfter(later)).value, 42);

    Gate open;
    open.open();
    EXPECT_EQ(testing::resultOf(answerAfter(open)).value, 42);

    Gate voidLater;
    voidLater.openLater();
    testing::resultOf(returnAfter(voidLater));
}

TEST_F(TestWait, AStalledTaskFailsItsTestNamingWhatItWaitedFor)
{
    const struct {
        const char* what;
        std::string named;
    } cases[] = {
        { "the stalled reply", "waited 0.3 s for the stalled reply at " },
        { "", "waited 0.3 s for the task at " + std::string(__FILE__) + ":" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        Gate stalling;
        bool thrown = false;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_NONFATAL_FAILURE(
            {
                try {
                    testing::resultOf(answerAfter(stalling), c.what);
                } catch (const testing::WaitTimedOut&) {
                    thrown = true;
                }
            },
            c.named);
        EXPECT_TRUE(thrown);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
        // The task the wait gave up on may still finish: it must find its outcome alive.
        stalling.open();
    }
}

TEST_F(TestWait, AConditionIsAwaitedUntilItHoldsOrTheDeadline)
{
    bool flag = false;
    QTimer::singleShot(20ms, [&] { flag = true; });
    EXPECT_TRUE(testing::waitUntil([&] { return flag; }));

    const ::testing::AssertionResult never = testing::waitUntil([] { return false; }, "the flag");
    EXPECT_FALSE(never);
    EXPECT_NE(std::string(never.message()).find("waited 0.3 s for the flag at "), std::string::npos) << never.message();
}

// A condition that takes a while to ask (a walk of a program's accessibility tree) is asked
// again only after a rest of twice its last ask, at most half a second, the events served
// meanwhile, so that what a timer changes is seen, as it is for a cheap condition. Each rest is
// measured after the ask before it, so a slow machine only lengthens asks and rests alike.
TEST_F(TestWait, AConditionThatTakesAWhileToAskRestsTwiceItsAskBetweenAsks)
{
    qputenv("VENKAL_TEST_WAIT_SECONDS", "20");
    const std::chrono::milliseconds costs[] = { 0ms, 8ms, 30ms, 80ms, 300ms };
    for (const std::chrono::milliseconds cost : costs) {
        SCOPED_TRACE(std::to_string(cost.count()) + " ms an ask");
        using Clock = std::chrono::steady_clock;
        struct Ask {
            Clock::time_point start;
            Clock::time_point end;
        };
        std::vector<Ask> asks;
        bool flag = false;
        // Set by the event loop: only a wait that serves events between its asks sees it.
        QTimer::singleShot(cost * 6 + 100ms, [&] { flag = true; });
        EXPECT_TRUE(testing::waitUntil([&] {
            Ask ask { Clock::now(), {} };
            std::this_thread::sleep_for(cost);
            ask.end = Clock::now();
            asks.push_back(ask);
            return flag;
        }));
        ASSERT_GE(asks.size(), 2u);
        for (std::size_t at = 1; at < asks.size(); ++at) {
            const auto took = asks[at - 1].end - asks[at - 1].start;
            const auto rested = asks[at].start - asks[at - 1].end;
            if (took >= 5ms) {
                EXPECT_GE(rested, std::min<Clock::duration>(2 * took, 500ms)) << "before ask " << at;
            }
        }
    }
}

} // namespace
} // namespace venkal
