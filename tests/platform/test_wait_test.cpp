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

// A condition that is slow to answer (a walk of another program's accessibility tree) is not
// asked back to back for the whole of a long wait: that kept the program answering it busy.
TEST_F(TestWait, ACostlyConditionIsAskedAfterPausesOfTwiceItsCostOnceTheWaitGoesOn)
{
    qputenv("VENKAL_TEST_WAIT_SECONDS", "120");
    using Clock = std::chrono::steady_clock;
    struct Ask {
        Clock::time_point start;
        Clock::time_point end;
    };
    std::vector<Ask> asks;
    constexpr std::size_t holdsAt = 10;
    ASSERT_TRUE(testing::waitUntil([&] {
        const Clock::time_point start = Clock::now();
        std::this_thread::sleep_for(20ms);
        asks.push_back({ start, Clock::now() });
        return asks.size() == holdsAt;
    }));
    ASSERT_EQ(asks.size(), holdsAt);
    // The first asks come at the shortest pause; from the fifth on each comes after a pause of at
    // least twice what the one before it took (1.5 times leaves room for the wait's own
    // millisecond clock).
    for (std::size_t i = 5; i < asks.size(); ++i) {
        const auto pause = asks[i].start - asks[i - 1].end;
        const auto cost = asks[i - 1].end - asks[i - 1].start;
        EXPECT_GE(pause, cost * 3 / 2) << "ask " << i << ": a pause of "
                                       << std::chrono::duration_cast<std::chrono::milliseconds>(pause).count()
                                       << " ms after an ask of "
                                       << std::chrono::duration_cast<std::chrono::milliseconds>(cost).count() << " ms";
    }
}

} // namespace
} // namespace venkal
