#include "insertion/transport/input_transport_transaction_coordinator.h"

#include "tests/support/runner/test_wait.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

namespace venkal {
namespace {

using Coordinator = InputTransportTransactionCoordinator;
using Lease = Coordinator::Lease;
using State = Coordinator::State;
using Purpose = InputTransportTransactionPurpose;

constexpr std::uint64_t kTransportMillisecond = 1'000'000;

// One acquisition running as its own task, as a caller would run it.
struct TransportAcquisition {
    QUuid requestID = QUuid::createUuid();
    Purpose purpose = Purpose::deliveryWrite;
    CancellationToken token;
    bool finished = false;
    std::optional<Lease> lease;
    QThread* resumedOn = nullptr;
};

QCoro::Task<void> runTransportAcquisition(std::shared_ptr<Coordinator> coordinator,
    std::shared_ptr<TransportAcquisition> acquisition, std::optional<std::uint64_t> deadline)
{
    auto task = coordinator->acquire(acquisition->requestID, acquisition->purpose, deadline, acquisition->token);
    std::optional<Lease> lease = co_await task;
    acquisition->lease = lease;
    acquisition->resumedOn = QThread::currentThread();
    acquisition->finished = true;
}

// A coordinator with an observer that records every published state and reads the
// coordinator back (which would deadlock if it were called under the lock).
struct TransportHarness {
    std::vector<State> published;
    std::shared_ptr<Coordinator> coordinator;
    std::vector<QCoro::Task<void>> running;

    TransportHarness()
    {
        coordinator = Coordinator::create([this](const State& state) {
            EXPECT_EQ(coordinator->state(), state) << "the observer runs after the change, outside the lock";
            published.push_back(state);
        });
    }

    std::shared_ptr<TransportAcquisition> start(
        Purpose purpose = Purpose::deliveryWrite, std::optional<std::uint64_t> deadline = std::nullopt)
    {
        auto acquisition = std::make_shared<TransportAcquisition>();
        acquisition->purpose = purpose;
        running.push_back(runTransportAcquisition(coordinator, acquisition, deadline));
        return acquisition;
    }

    // The granted lease of an acquisition, once its caller has resumed.
    Lease granted(const std::shared_ptr<TransportAcquisition>& acquisition)
    {
        EXPECT_TRUE(testing::waitUntil([&] { return acquisition->finished; }, "the acquisition's end"));
        EXPECT_TRUE(acquisition->lease.has_value()) << "refused";
        return acquisition->lease.value_or(Lease {});
    }

    bool refused(const std::shared_ptr<TransportAcquisition>& acquisition)
    {
        return static_cast<bool>(testing::waitUntil([&] { return acquisition->finished; }, "the acquisition's end"))
            && !acquisition->lease.has_value();
    }

    static std::uint64_t inMilliseconds(std::int64_t milliseconds)
    {
        return std::uint64_t(std::int64_t(Coordinator::uptimeNanoseconds()) + milliseconds * std::int64_t(kTransportMillisecond));
    }

    static State heldBy(const TransportAcquisition& active, std::initializer_list<const TransportAcquisition*> queued = {})
    {
        State state { active.requestID, active.purpose, {} };
        for (const TransportAcquisition* waiter : queued)
            state.queuedTransactions.append({ waiter->requestID, waiter->purpose });
        return state;
    }
};

struct TransportEdgeCase {
    const char* name;
    std::function<void(TransportHarness&)> run;
};

TEST(InputTransportTransactionCoordinatorTest, EdgeCases)
{
    const TransportEdgeCase cases[] = {
        { "an uncontended acquisition gets a new lease at once",
            [](TransportHarness& h) {
                auto a = h.start(Purpose::selectedTextCapture);
                ASSERT_TRUE(a->finished) << "no wait without contention";
                const Lease lease = h.granted(a);
                EXPECT_FALSE(lease.id.isNull());
                EXPECT_NE(lease.id, a->requestID);
                EXPECT_EQ(lease.requestID, a->requestID);
                EXPECT_EQ(lease.purpose, Purpose::selectedTextCapture);
                EXPECT_EQ(h.published, std::vector<State> { TransportHarness::heldBy(*a) });
                auto again = h.start(Purpose::selectedTextCapture);
                h.coordinator->release(lease);
                EXPECT_NE(h.granted(again).id, lease.id) << "every acquisition mints its own id";
            } },
        { "waiters are granted in arrival order whatever their purpose",
            [](TransportHarness& h) {
                auto holder = h.start();
                auto a = h.start(Purpose::deliveryWrite);
                auto b = h.start(Purpose::selectedTextCapture);
                auto c = h.start(Purpose::deliveryWrite);
                EXPECT_EQ(h.published.back(), TransportHarness::heldBy(*holder, { a.get(), b.get(), c.get() }));
                h.coordinator->release(h.granted(holder));
                EXPECT_EQ(h.published.back(), TransportHarness::heldBy(*a, { b.get(), c.get() }));
                h.coordinator->release(h.granted(a));
                EXPECT_EQ(h.published.back(), TransportHarness::heldBy(*b, { c.get() }));
                EXPECT_FALSE(c->finished);
                h.coordinator->release(h.granted(b));
                EXPECT_EQ(h.published.back(), TransportHarness::heldBy(*c));
                h.coordinator->release(h.granted(c));
                EXPECT_EQ(h.published.back(), State {});
            } },
        { "a cancelled waiter leaves the queue and the holder keeps its lease",
            [](TransportHarness& h) {
                auto holder = h.start();
                auto a = h.start();
                auto b = h.start();
                a->token.cancel();
                EXPECT_TRUE(h.refused(a));
                EXPECT_EQ(h.published.back(), TransportHarness::heldBy(*holder, { b.get() }));
                h.coordinator->release(h.granted(holder));
                EXPECT_EQ(h.granted(b).requestID, b->requestID);
            } },
        { "a deadline already reached fails at once and disturbs nothing",
            [](TransportHarness& h) {
                auto holder = h.start();
                const auto before = h.published.size();
                auto late = h.start(Purpose::deliveryWrite, Coordinator::uptimeNanoseconds());
                ASSERT_TRUE(late->finished);
                EXPECT_FALSE(late->lease.has_value());
                auto past = h.start(Purpose::deliveryWrite, TransportHarness::inMilliseconds(-5));
                EXPECT_TRUE(h.refused(past));
                EXPECT_EQ(h.published.size(), before) << "no observer call";
                EXPECT_EQ(h.coordinator->state(), TransportHarness::heldBy(*holder));
            } },
        { "a deadline reached while queued fails like a cancellation and is skipped",
            [](TransportHarness& h) {
                auto holder = h.start();
                auto a = h.start(Purpose::deliveryWrite, TransportHarness::inMilliseconds(40));
                auto b = h.start();
                const auto started = Coordinator::uptimeNanoseconds();
                EXPECT_TRUE(h.refused(a));
                EXPECT_GE(Coordinator::uptimeNanoseconds() - started, 35 * kTransportMillisecond) << "not before its deadline";
                EXPECT_EQ(h.published.back(), TransportHarness::heldBy(*holder, { b.get() }));
                h.coordinator->release(h.granted(holder));
                EXPECT_EQ(h.granted(b).requestID, b->requestID);
            } },
        { "a grant that reaches a cancelled caller goes on to the next waiter",
            [](TransportHarness& h) {
                auto holder = h.start();
                auto a = h.start();
                auto b = h.start();
                h.coordinator->release(h.granted(holder));
                // Granted to a, whose task is cancelled before it resumes with the lease.
                EXPECT_EQ(h.coordinator->state(), TransportHarness::heldBy(*a, { b.get() }));
                a->token.cancel();
                EXPECT_TRUE(h.refused(a));
                EXPECT_EQ(h.granted(b).requestID, b->requestID);
            } },
        { "a grant that reaches its caller after the deadline goes on to the next waiter",
            [](TransportHarness& h) {
                auto holder = h.start();
                auto a = h.start(Purpose::deliveryWrite, TransportHarness::inMilliseconds(30));
                auto b = h.start();
                h.coordinator->release(h.granted(holder));
                // The caller's thread is busy past the deadline before it can resume.
                QThread::msleep(60);
                EXPECT_TRUE(h.refused(a));
                EXPECT_EQ(h.granted(b).requestID, b->requestID);
                EXPECT_EQ(h.coordinator->state(), TransportHarness::heldBy(*b));
            } },
        { "a second release, or a release of a lease never granted, changes nothing",
            [](TransportHarness& h) {
                auto holder = h.start();
                auto a = h.start();
                const Lease first = h.granted(holder);
                h.coordinator->release(first);
                const Lease second = h.granted(a);
                const auto before = h.published.size();
                h.coordinator->release(first);
                h.coordinator->release(Lease { QUuid::createUuid(), second.requestID, second.purpose });
                EXPECT_EQ(h.published.size(), before);
                EXPECT_EQ(h.coordinator->state(), TransportHarness::heldBy(*a));
            } },
        { "the holder acquiring again waits behind itself until cancelled",
            [](TransportHarness& h) {
                auto holder = h.start();
                auto again = std::make_shared<TransportAcquisition>();
                again->requestID = holder->requestID;
                h.running.push_back(runTransportAcquisition(h.coordinator, again, std::nullopt));
                QCoreApplication::processEvents();
                QThread::msleep(20);
                QCoreApplication::processEvents();
                EXPECT_FALSE(again->finished);
                again->token.cancel();
                EXPECT_TRUE(h.refused(again));
                EXPECT_EQ(h.coordinator->state(), TransportHarness::heldBy(*holder));
            } },
        { "a cancellation that arrives before the queue is never published and not kept",
            [](TransportHarness& h) {
                auto holder = h.start();
                const auto before = h.published.size();
                auto acquisition = std::make_shared<TransportAcquisition>();
                h.coordinator->setBeforeQueueingForTesting([acquisition] { acquisition->token.cancel(); });
                h.running.push_back(runTransportAcquisition(h.coordinator, acquisition, std::nullopt));
                h.coordinator->setBeforeQueueingForTesting({});
                EXPECT_TRUE(h.refused(acquisition));
                EXPECT_EQ(h.published.size(), before);
                EXPECT_EQ(h.coordinator->recordedEarlyCancellationsForTesting(), 0u);
                EXPECT_EQ(h.coordinator->state(), TransportHarness::heldBy(*holder));
            } },
    };
    for (const TransportEdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        TransportHarness harness;
        c.run(harness);
        EXPECT_EQ(harness.coordinator->recordedEarlyCancellationsForTesting(), 0u);
    }
}

// A release on another thread hands the lease over; the waiter still resumes on its own
// thread, and the observer sees every change once.
TEST(InputTransportTransactionCoordinatorTest, AWaiterResumesOnItsOwnThreadWhenAnotherThreadReleases)
{
    TransportHarness h;
    auto holder = h.start();
    auto waiter = h.start(Purpose::selectedTextCapture);
    const Lease lease = h.granted(holder);
    std::thread releaser([&] { h.coordinator->release(lease); });
    releaser.join();
    EXPECT_EQ(h.granted(waiter).purpose, Purpose::selectedTextCapture);
    EXPECT_EQ(waiter->resumedOn, QThread::currentThread());
    EXPECT_EQ(h.published.size(), 3u) << "grant, enqueue, hand-over";
}

TEST(InputTransportTransactionCoordinatorTest, TheGuardReleasesOnEveryPathUnlessTheLeaseIsHandedOn)
{
    TransportHarness h;
    auto first = h.start();
    auto second = h.start();
    {
        InputTransportLeaseGuard guard(h.coordinator, h.granted(first));
        EXPECT_FALSE(second->finished);
    }
    std::optional<Lease> handedOn;
    {
        InputTransportLeaseGuard guard(h.coordinator, h.granted(second));
        InputTransportLeaseGuard moved(std::move(guard));
        EXPECT_FALSE(guard.holdsLease());
        handedOn = moved.take();
    }
    ASSERT_TRUE(handedOn.has_value());
    EXPECT_EQ(h.coordinator->state(), TransportHarness::heldBy(*second)) << "a taken lease stays held";
    InputTransportLeaseGuard later(h.coordinator, *handedOn);
    later.release();
    later.release();
    EXPECT_EQ(h.coordinator->state(), State {});
}

TEST(InputTransportTransactionCoordinatorTest, TheSharedInstanceIsOneAndWorks)
{
    const auto shared = Coordinator::shared();
    EXPECT_EQ(Coordinator::shared(), shared);
    auto acquisition = std::make_shared<TransportAcquisition>();
    auto task = runTransportAcquisition(shared, acquisition, TransportHarness::inMilliseconds(1000));
    testing::resultOf(std::move(task));
    ASSERT_TRUE(acquisition->lease.has_value());
    shared->release(*acquisition->lease);
    EXPECT_EQ(shared->state(), State {});
}

} // namespace
} // namespace venkal
