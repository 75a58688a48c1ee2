#include "account/signin/firebase_token_request_coordinator.h"

#include "account/admission/broker/suspended_caller.h"
#include "tests/account/task_result.h"

#include <QTest>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <thread>

namespace venkal {
namespace {

using namespace std::chrono_literals;
using TokenResult = FirebaseTokenRequestCoordinator::TokenResult;

// A fetch that the test answers by hand, one call at a time.
struct ScriptedFetch {
    std::vector<bool> forces;
    std::vector<CancellationToken> cancellations;
    std::vector<std::shared_ptr<SuspendedCaller<TokenResult>>> answers;

    FirebaseTokenRequestCoordinator::Operation operation()
    {
        return [this](bool force, CancellationToken cancellation) { return run(force, std::move(cancellation)); };
    }
    QCoro::Task<TokenResult> run(bool force, CancellationToken cancellation)
    {
        forces.push_back(force);
        cancellations.push_back(cancellation);
        auto answer = SuspendedCaller<TokenResult>::make();
        answers.push_back(answer);
        // Like a real fetch, a cancelled one ends instead of hanging on.
        auto registration = cancellation.onCancel(
            [answer] { answer->resume(Unexpected { IdentityOperationError::cancelled() }); });
        auto waiting = answer->wait();
        TokenResult result = co_await waiting;
        co_return result;
    }
    void answer(size_t call, TokenResult result) { answers.at(call)->resume(std::move(result)); }
    int calls() const { return int(forces.size()); }
};

// A fetch that answers at once, so the flight ends inside the request call.
FirebaseTokenRequestCoordinator::Operation immediate(QString token, int* calls = nullptr)
{
    return [token, calls](bool, CancellationToken) -> QCoro::Task<TokenResult> {
        if (calls)
            ++*calls;
        return [](QString value) -> QCoro::Task<TokenResult> { co_return value; }(token);
    };
}

bool isURLError(const TokenResult& result, int code)
{
    return !result.hasValue() && result.error().isURLError(code);
}
bool isCancelled(const TokenResult& result)
{
    return !result.hasValue() && result.error().isCancellation();
}

TEST(FirebaseTokenRequestCoordinator, ForcedRequestsShareOneFlightUnforcedEachRunTheirOwn)
{
    FirebaseTokenRequestCoordinator coordinator;
    coordinator.bind(QStringLiteral("uid"));
    ScriptedFetch fetch;

    auto first = coordinator.request(true, fetch.operation());
    auto second = coordinator.request(true, fetch.operation());
    ASSERT_EQ(fetch.calls(), 1);
    EXPECT_TRUE(fetch.forces[0]);
    fetch.answer(0, QStringLiteral("shared"));
    EXPECT_EQ(testing::resultOf(first).value(), QStringLiteral("shared"));
    EXPECT_EQ(testing::resultOf(second).value(), QStringLiteral("shared"));

    auto third = coordinator.request(false, fetch.operation());
    auto fourth = coordinator.request(false, fetch.operation());
    ASSERT_EQ(fetch.calls(), 3);
    EXPECT_FALSE(fetch.forces[1]);
    EXPECT_FALSE(fetch.forces[2]);
    EXPECT_EQ(coordinator.flightCount(), 2);
    fetch.answer(2, QStringLiteral("b"));
    fetch.answer(1, QStringLiteral("a"));
    EXPECT_EQ(testing::resultOf(third).value(), QStringLiteral("a"));
    EXPECT_EQ(testing::resultOf(fourth).value(), QStringLiteral("b"));
    EXPECT_EQ(coordinator.flightCount(), 0);
}

TEST(FirebaseTokenRequestCoordinator, RejectionFailsEveryFlightAndForcesUntilAFreshToken)
{
    FirebaseTokenRequestCoordinator coordinator;
    coordinator.bind(QStringLiteral("uid"));
    ScriptedFetch fetch;

    coordinator.reject(QString());  // nothing to reject
    EXPECT_FALSE(coordinator.requiresFresh());

    auto ordinary = coordinator.request(false, fetch.operation());
    auto forced = coordinator.request(true, fetch.operation());
    coordinator.reject(QStringLiteral("old"));
    EXPECT_TRUE(isURLError(testing::resultOf(ordinary), IdentityOperationError::urlUserAuthenticationRequired));
    EXPECT_TRUE(isURLError(testing::resultOf(forced), IdentityOperationError::urlUserAuthenticationRequired));
    EXPECT_TRUE(fetch.cancellations[0].isCancelled());

    // The next unforced request is sent to the forced lane...
    auto renewed = coordinator.request(false, fetch.operation());
    ASSERT_EQ(fetch.calls(), 3);
    EXPECT_TRUE(fetch.forces[2]);
    fetch.answer(2, QStringLiteral("new"));
    EXPECT_EQ(testing::resultOf(renewed).value(), QStringLiteral("new"));
    // ...until that flight delivered a usable token.
    EXPECT_FALSE(coordinator.requiresFresh());
    auto after = coordinator.request(false, fetch.operation());
    EXPECT_FALSE(fetch.forces[3]);
    fetch.answer(3, QStringLiteral("x"));
    EXPECT_TRUE(testing::resultOf(after).hasValue());
}

TEST(FirebaseTokenRequestCoordinator, EmptyOrRejectedTokenFromTheFetchIsRefused)
{
    for (const QString& token : { QString(), QStringLiteral("rejected-before") }) {
        FirebaseTokenRequestCoordinator coordinator;
        coordinator.bind(QStringLiteral("uid"));
        coordinator.reject(QStringLiteral("rejected-before"));
        ScriptedFetch fetch;
        auto request = coordinator.request(true, fetch.operation());
        auto joined = coordinator.request(true, fetch.operation());
        fetch.answer(0, token);
        EXPECT_TRUE(isURLError(testing::resultOf(request), IdentityOperationError::urlUserAuthenticationRequired));
        EXPECT_TRUE(isURLError(testing::resultOf(joined), IdentityOperationError::urlUserAuthenticationRequired));
        EXPECT_TRUE(coordinator.requiresFresh());
    }
}

TEST(FirebaseTokenRequestCoordinator, FetchErrorsReachEveryWaiterUnchanged)
{
    FirebaseTokenRequestCoordinator coordinator;
    coordinator.bind(QStringLiteral("uid"));
    ScriptedFetch fetch;
    auto a = coordinator.request(true, fetch.operation());
    auto b = coordinator.request(true, fetch.operation());
    fetch.answer(0, Unexpected { IdentityOperationError::url(IdentityOperationError::urlCannotConnectToHost, "no") });
    EXPECT_TRUE(isURLError(testing::resultOf(a), IdentityOperationError::urlCannotConnectToHost));
    EXPECT_TRUE(isURLError(testing::resultOf(b), IdentityOperationError::urlCannotConnectToHost));
    EXPECT_FALSE(coordinator.requiresFresh());
}

TEST(FirebaseTokenRequestCoordinator, DeadlineFailsTheFlightAndDropsItsLateResult)
{
    FirebaseTokenRequestCoordinator coordinator(20ms);
    coordinator.bind(QStringLiteral("uid"));
    ScriptedFetch fetch;
    auto a = coordinator.request(true, fetch.operation());
    auto b = coordinator.request(true, fetch.operation());
    EXPECT_TRUE(isURLError(testing::resultOf(a), IdentityOperationError::urlTimedOut));
    EXPECT_TRUE(isURLError(testing::resultOf(b), IdentityOperationError::urlTimedOut));
    EXPECT_TRUE(fetch.cancellations[0].isCancelled());
    EXPECT_EQ(coordinator.flightCount(), 0);

    // A new flight has started by the time the old fetch answers; the late answer is not its.
    auto c = coordinator.request(true, fetch.operation());
    fetch.answer(0, QStringLiteral("late"));
    fetch.answer(1, QStringLiteral("current"));
    EXPECT_EQ(testing::resultOf(c).value(), QStringLiteral("current"));
}

TEST(FirebaseTokenRequestCoordinator, OneWaiterLeavesWithoutDisturbingTheOthers)
{
    FirebaseTokenRequestCoordinator coordinator;
    coordinator.bind(QStringLiteral("uid"));
    ScriptedFetch fetch;
    CancellationToken leaving;
    auto staying = coordinator.request(true, fetch.operation());
    auto left = coordinator.request(true, fetch.operation(), leaving);
    leaving.cancel();
    EXPECT_TRUE(isCancelled(testing::resultOf(left)));
    EXPECT_FALSE(fetch.cancellations[0].isCancelled());
    fetch.answer(0, QStringLiteral("token"));
    EXPECT_EQ(testing::resultOf(staying).value(), QStringLiteral("token"));

    // The last waiter leaving ends the flight and cancels its fetch, even from another thread.
    CancellationToken alone;
    auto only = coordinator.request(true, fetch.operation(), alone);
    std::thread([alone] { alone.cancel(); }).join();
    EXPECT_TRUE(isCancelled(testing::resultOf(only)));
    EXPECT_TRUE(fetch.cancellations[1].isCancelled());
    EXPECT_EQ(coordinator.flightCount(), 0);
}

TEST(FirebaseTokenRequestCoordinator, RequestsThatCannotStartNeverCallTheFetch)
{
    int calls = 0;
    FirebaseTokenRequestCoordinator coordinator;
    EXPECT_TRUE(isURLError(testing::resultOf(coordinator.request(true, immediate("t", &calls))),
        IdentityOperationError::urlUserAuthenticationRequired));
    coordinator.bind(QStringLiteral("uid"));
    CancellationToken cancelled;
    cancelled.cancel();
    EXPECT_TRUE(isCancelled(testing::resultOf(coordinator.request(true, immediate("t", &calls), cancelled))));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(coordinator.flightCount(), 0);
}

TEST(FirebaseTokenRequestCoordinator, BindingAnotherAccountCancelsWaitersAndForgetsRejections)
{
    FirebaseTokenRequestCoordinator coordinator;
    coordinator.bind(QStringLiteral("a"));
    coordinator.reject(QStringLiteral("bad"));
    ScriptedFetch fetch;
    auto waiting = coordinator.request(false, fetch.operation());

    coordinator.bind(QStringLiteral("a"));  // same account: nothing happens
    EXPECT_EQ(coordinator.flightCount(), 1);

    coordinator.bind(QStringLiteral("b"));
    EXPECT_TRUE(isCancelled(testing::resultOf(waiting)));
    EXPECT_TRUE(coordinator.rejectedTokens().isEmpty());
    EXPECT_FALSE(coordinator.requiresFresh());
    EXPECT_EQ(coordinator.identity(), QStringLiteral("b"));

    coordinator.bind(std::nullopt);
    EXPECT_EQ(coordinator.identity(), std::nullopt);
    coordinator.bind(std::nullopt);  // two nones are equal
    EXPECT_EQ(coordinator.identity(), std::nullopt);
}

TEST(FirebaseTokenRequestCoordinator, TokenOnItsWayIsCheckedAgainstResetAndRejection)
{
    // The fetch answers at once: the flight has ended with the token before the caller resumes.
    FirebaseTokenRequestCoordinator coordinator;
    coordinator.bind(QStringLiteral("uid"));
    auto resetMeanwhile = coordinator.request(true, immediate("token"));
    coordinator.reset();
    EXPECT_TRUE(isCancelled(testing::resultOf(resetMeanwhile)));

    coordinator.bind(QStringLiteral("uid"));
    auto rejectedMeanwhile = coordinator.request(true, immediate("token"));
    coordinator.reject(QStringLiteral("token"));
    EXPECT_TRUE(isURLError(testing::resultOf(rejectedMeanwhile), IdentityOperationError::urlUserAuthenticationRequired));
}

TEST(FirebaseTokenRequestCoordinator, AwaitPreparationFollowsTheSameRules)
{
    auto yields = [](QString value) {
        return [value]() -> QCoro::Task<TokenResult> {
            return [](QString v) -> QCoro::Task<TokenResult> { co_return v; }(value);
        };
    };
    EXPECT_TRUE(testing::resultOf(FirebaseTokenRequestCoordinator::awaitPreparation(yields("token"))).hasValue());
    const auto empty = testing::resultOf(FirebaseTokenRequestCoordinator::awaitPreparation(yields("")));
    ASSERT_FALSE(empty.hasValue());
    EXPECT_TRUE(empty.error().isURLError(IdentityOperationError::urlUserAuthenticationRequired));

    auto never = SuspendedCaller<TokenResult>::make();
    const auto timedOut = testing::resultOf(FirebaseTokenRequestCoordinator::awaitPreparation(
        [never]() -> QCoro::Task<TokenResult> {
            return [](std::shared_ptr<SuspendedCaller<TokenResult>> c) -> QCoro::Task<TokenResult> {
                auto waiting = c->wait();
                TokenResult result = co_await waiting;
                co_return result;
            }(never);
        },
        {}, 20ms));
    ASSERT_FALSE(timedOut.hasValue());
    EXPECT_TRUE(timedOut.error().isURLError(IdentityOperationError::urlTimedOut));
    never->resume(QStringLiteral("after the wait ended"));
    QTest::qWait(0);
}

}  // namespace
}  // namespace venkal
