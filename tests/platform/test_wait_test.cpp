#include "tests/support/runner/test_wait.h"

#include <QTimer>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <coroutine>
#include <string>
#include <utility>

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

} // namespace
} // namespace venkal
