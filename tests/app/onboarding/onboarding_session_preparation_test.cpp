#include "app/onboarding/onboarding_session_preparation.h"
#include "tests/support/runner/test_wait.h"

#include <QPromise>
#include <qcoro/qcorofuture.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace venkal {
namespace {

using testing::resultOf;
using testing::waitUntil;

// Work whose answer the test gives when it wants, counting how often it was started.
struct HeldWork {
    int starts = 0;
    std::optional<QPromise<bool>> pending;

    OnboardingSessionPreparation::Operation operation()
    {
        return [this]() -> QCoro::Task<bool> {
            ++starts;
            pending.emplace();
            pending->start();
            QFuture<bool> answer = pending->future();
            co_return co_await answer;
        };
    }
    void answer(bool value)
    {
        ASSERT_TRUE(pending.has_value()) << "the work was not started";
        QPromise<bool> promise = std::move(*pending);
        pending.reset();
        promise.addResult(value);
        promise.finish();
    }
};

// Finishes a task that the test does not await at once, keeping its answer.
struct Kept {
    std::optional<bool> answer;
};

QCoro::Task<void> keep(QCoro::Task<bool> task, std::shared_ptr<Kept> kept)
{
    kept->answer = co_await task;
}

TEST(OnboardingSessionPreparation, CallsDuringARunJoinItAndGetItsAnswer)
{
    OnboardingSessionPreparation preparation;
    HeldWork first;
    HeldWork second;
    auto firstAnswer = std::make_shared<Kept>();
    auto secondAnswer = std::make_shared<Kept>();
    QCoro::Task<void> a = keep(preparation.prepare(false, first.operation()), firstAnswer);
    EXPECT_TRUE(preparation.isPreparing());
    // The joiner's own work and its retry flag are not looked at.
    QCoro::Task<void> b = keep(preparation.prepare(true, second.operation()), secondAnswer);
    EXPECT_EQ(first.starts, 1);
    EXPECT_EQ(second.starts, 0);

    first.answer(true);
    ASSERT_TRUE(waitUntil([&] { return firstAnswer->answer && secondAnswer->answer; }));
    EXPECT_EQ(firstAnswer->answer, true);
    EXPECT_EQ(secondAnswer->answer, true);
    EXPECT_FALSE(preparation.isPreparing());
    EXPECT_EQ(second.starts, 0);
}

TEST(OnboardingSessionPreparation, AFailureIsRememberedUntilARetryRunsAgainAndSucceeds)
{
    OnboardingSessionPreparation preparation;
    HeldWork work;
    auto answer = std::make_shared<Kept>();
    QCoro::Task<void> failing = keep(preparation.prepare(false, work.operation()), answer);
    work.answer(false);
    ASSERT_TRUE(waitUntil([&] { return answer->answer.has_value(); }));
    EXPECT_EQ(answer->answer, false);

    // A passive call answers false at once without running anything.
    EXPECT_FALSE(resultOf(preparation.prepare(false, work.operation())));
    EXPECT_EQ(work.starts, 1);
    EXPECT_FALSE(preparation.isPreparing());

    auto retried = std::make_shared<Kept>();
    QCoro::Task<void> retrying = keep(preparation.prepare(true, work.operation()), retried);
    EXPECT_EQ(work.starts, 2);
    work.answer(true);
    ASSERT_TRUE(waitUntil([&] { return retried->answer.has_value(); }));
    EXPECT_EQ(retried->answer, true);

    // The success cleared the failure: a passive call runs the work again.
    auto passive = std::make_shared<Kept>();
    QCoro::Task<void> again = keep(preparation.prepare(false, work.operation()), passive);
    EXPECT_EQ(work.starts, 3);
    work.answer(true);
    ASSERT_TRUE(waitUntil([&] { return passive->answer.has_value(); }));
}

TEST(OnboardingSessionPreparation, BeginSetupAdvancesAtOnceAndJoinsOrRetries)
{
    struct Case {
        const char* name;
        bool warmUpFails; // the warm-up finished with false before the setup begins
    };
    for (const Case& c : { Case { "joins the running warm-up", false }, Case { "retries a failed warm-up", true } }) {
        SCOPED_TRACE(c.name);
        OnboardingSessionPreparation preparation;
        HeldWork warmUp;
        HeldWork setup;
        auto warmUpAnswer = std::make_shared<Kept>();
        QCoro::Task<void> warming = keep(preparation.prepare(false, warmUp.operation()), warmUpAnswer);
        if (c.warmUpFails) {
            warmUp.answer(false);
            ASSERT_TRUE(waitUntil([&] { return warmUpAnswer->answer.has_value(); }));
            ASSERT_FALSE(preparation.isPreparing());
        }

        int advances = 0;
        std::optional<bool> completed;
        bool busyWhenAdvanced = false;
        preparation.beginSetup(
            [&] {
                ++advances;
                busyWhenAdvanced = preparation.isPreparing();
            },
            setup.operation(), [&](bool value) { completed = value; });
        EXPECT_EQ(advances, 1);
        EXPECT_TRUE(busyWhenAdvanced) << "observers see the busy state before the next step";
        EXPECT_TRUE(preparation.isPreparing());
        EXPECT_FALSE(completed.has_value());

        if (c.warmUpFails) {
            EXPECT_EQ(setup.starts, 1) << "the failure is retried";
            setup.answer(true);
        } else {
            EXPECT_EQ(setup.starts, 0) << "the warm-up is joined";
            QTest::qWait(20);
            EXPECT_TRUE(preparation.isPreparing()) << "busy until the joined run ends";
            warmUp.answer(true);
        }
        ASSERT_TRUE(waitUntil([&] { return completed.has_value(); }));
        EXPECT_EQ(completed, true);
        EXPECT_FALSE(preparation.isPreparing());
    }
}

TEST(OnboardingSessionPreparation, TheRunFinishesItsBookkeepingWhenTheStartingCallIsDropped)
{
    OnboardingSessionPreparation preparation;
    HeldWork work;
    {
        // The caller that started the run goes away before the work answers.
        QCoro::Task<bool> dropped = preparation.prepare(false, work.operation());
    }
    EXPECT_TRUE(preparation.isPreparing());
    work.answer(false);
    ASSERT_TRUE(waitUntil([&] { return !preparation.isPreparing(); }));
    // The failure was recorded: a passive call neither joins nor runs anything.
    EXPECT_FALSE(resultOf(preparation.prepare(false, work.operation())));
    EXPECT_EQ(work.starts, 1);

    // A joiner still gets its answer when the preparation itself goes away meanwhile.
    auto owner = std::make_unique<OnboardingSessionPreparation>();
    auto joined = std::make_shared<Kept>();
    QCoro::Task<void> joining = keep(owner->prepare(true, work.operation()), joined);
    owner.reset();
    work.answer(true);
    ASSERT_TRUE(waitUntil([&] { return joined->answer.has_value(); }));
    EXPECT_EQ(joined->answer, true);
}

} // namespace
} // namespace venkal
