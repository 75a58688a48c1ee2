// The bounded wait over a store request: first of answer, time-out or cancellation, once.

#include "connectors/executor/mcp_client_manager.h"
#include "connectors/providers/calendars/event_kit_access_waiter.h"
#include "platform/fake/in_memory_calendar_store.h"
#include "tests/support/runner/test_wait.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace venkal {
namespace {

using Waiter = EventKitAccessWaiter;
using Answer = Waiter::Answer<int>;

// A clock the test moves: the waiter's timer fires when the test says so.
struct HandClock {
    std::vector<double> limits;
    std::vector<std::function<void()>> fires;
    Waiter::Timer timer()
    {
        return [this](double seconds, QObject*, std::function<void()> fire) {
            limits.push_back(seconds);
            fires.push_back(std::move(fire));
        };
    }
};

bool timedOut(const Answer& answer)
{
    return !answer && answer.error().as<ConnectorTimedOut>();
}

TEST(EventKitAccessWaiter, AnAnswerBeforeTheTimeOutWinsAndTheLateTimerIsIgnored)
{
    HandClock clock;
    std::function<void(Answer)> resolve;
    auto wait = Waiter::wait<int>(20, [&](std::function<void(Answer)> r) { resolve = std::move(r); }, {}, clock.timer());
    ASSERT_EQ(clock.limits, std::vector<double> { 20 });
    // From another thread, as the store answers.
    std::thread([&] { resolve(7); }).join();
    const Answer answer = testing::resultOf(wait);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer.value(), 7);
    clock.fires.front()();
    resolve(8);
}

TEST(EventKitAccessWaiter, AnAnswerBeforeTheWaitSuspendsResumesAtOnce)
{
    HandClock clock;
    auto wait = Waiter::wait<int>(20, [](std::function<void(Answer)> r) { r(3); }, {}, clock.timer());
    EXPECT_EQ(testing::resultOf(wait).value(), 3);
}

TEST(EventKitAccessWaiter, SilenceEndsInTheTimeOutAndANegativeLimitCountsAsZero)
{
    HandClock clock;
    std::function<void(Answer)> resolve;
    auto wait = Waiter::wait<int>(-5, [&](std::function<void(Answer)> r) { resolve = std::move(r); }, {}, clock.timer());
    ASSERT_EQ(clock.limits, std::vector<double> { 0 });
    clock.fires.front()();
    EXPECT_TRUE(timedOut(testing::resultOf(wait)));
    // The request's late answer is dropped.
    resolve(1);
}

TEST(EventKitAccessWaiter, CancellationReturnsAtOnce)
{
    HandClock clock;
    CancellationToken token;
    std::function<void(Answer)> resolve;
    auto wait = Waiter::wait<int>(20, [&](std::function<void(Answer)> r) { resolve = std::move(r); }, token, clock.timer());
    token.cancel();
    const Answer answer = testing::resultOf(wait);
    ASSERT_FALSE(answer);
    EXPECT_NE(answer.error().as<ConnectorCancelled>(), nullptr);
    resolve(1);
    clock.fires.front()();

    CancellationToken already;
    already.cancel();
    bool started = false;
    auto none = Waiter::wait<int>(20, [&](std::function<void(Answer)>) { started = true; }, already, clock.timer());
    EXPECT_NE(testing::resultOf(none).error().as<ConnectorCancelled>(), nullptr);
    EXPECT_FALSE(started);
}

TEST(EventKitAccessWaiter, ManyRacesResumeExactlyOnce)
{
    for (int round = 0; round < 200; ++round) {
        HandClock clock;
        CancellationToken token;
        std::function<void(Answer)> resolve;
        auto wait = Waiter::wait<int>(20, [&](std::function<void(Answer)> r) { resolve = std::move(r); }, token, clock.timer());
        std::thread a([&] { resolve(round); });
        std::thread b([&] { token.cancel(); });
        clock.fires.front()();
        a.join();
        b.join();
        const Answer answer = testing::resultOf(wait);
        EXPECT_TRUE(answer || answer.error().as<ConnectorCancelled>() || timedOut(answer));
    }
}

// The one wait on the real clock: a store that never answers an access request.
TEST(CalendarAccess, AStoreThatNeverAnswersTimesOutAfterTwentySeconds)
{
    // The test's own wait must outlast the store's time-out (the shared main restores it).
    if (testing::testWaitDeadline() < std::chrono::seconds(45))
        qputenv("VENKAL_TEST_WAIT_SECONDS", "45");
    InMemoryCalendarStore calendars;
    calendars.holdAccessAnswers();
    MCPClientManager manager(nullptr, nullptr, calendars.factory());
    QElapsedTimer elapsed;
    elapsed.start();
    auto request = manager.requestAccess(calendars.factory()(), CalendarEntityType::reminder);
    const MCPClientManager::Outcome<bool> answer = testing::resultOf(request);
    const qint64 waited = elapsed.elapsed();
    calendars.releaseAccessAnswers();
    ASSERT_FALSE(answer);
    EXPECT_NE(answer.error().as<ConnectorTimedOut>(), nullptr);
    EXPECT_GE(waited, 19900);
    EXPECT_LT(waited, 25000);
}

TEST(CalendarAccess, HeldAccessSkipsTheRequestAndARefusalIsThePermissionError)
{
    InMemoryCalendarStore calendars;
    MCPClientManager manager(nullptr, nullptr, calendars.factory());
    calendars.setAccessAlreadyHeld(true);
    auto held = manager.requestAccess(calendars.factory()(), CalendarEntityType::event);
    EXPECT_TRUE(testing::resultOf(held));
    EXPECT_EQ(calendars.accessRequests(), 0);

    calendars.setAccessAlreadyHeld(false);
    calendars.setAccessGranted(false);
    for (CalendarEntityType type : { CalendarEntityType::reminder, CalendarEntityType::event }) {
        auto denied = manager.requestAccess(calendars.factory()(), type);
        const auto answer = testing::resultOf(denied);
        ASSERT_FALSE(answer);
        const auto* error = answer.error().as<MCPClientManagerError>();
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->errorCase(), type == CalendarEntityType::reminder
                ? MCPClientManagerError::Case::localRemindersPermissionDenied
                : MCPClientManagerError::Case::localCalendarPermissionDenied);
    }
    calendars.setAccessError(QStringLiteral("registry broke"));
    auto failed = manager.requestAccess(calendars.factory()(), CalendarEntityType::event);
    const auto answer = testing::resultOf(failed);
    ASSERT_FALSE(answer);
    ASSERT_NE(answer.error().as<ConnectorStoreFailure>(), nullptr);
    EXPECT_EQ(answer.error().as<ConnectorStoreFailure>()->description, QStringLiteral("registry broke"));
}

} // namespace
} // namespace venkal
