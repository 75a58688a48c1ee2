#include "insertion/writeback/coordinator/expression_writeback_finalization_registry.h"

#include "tests/support/runner/test_wait.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Registry = BasicExpressionWritebackFinalizationRegistry<QString>;
using Kind = Registry::AdmissionResult::Kind;

WritebackEffectKey registryKey(int n, quint64 generation = 1)
{
    return { QUuid(quint32(n), 0, 0, 0, 0, 0, 0, 0, 0, 0, 1), generation };
}

// Holds deliveries open until the test lets them finish.
struct HeldDeliveries {
    struct Gate {
        HeldDeliveries* held;
        bool await_ready() const noexcept { return held->open; }
        void await_suspend(std::coroutine_handle<> handle) { held->waiting.push_back(handle); }
        void await_resume() const noexcept { }
    };
    void release()
    {
        open = true;
        auto handles = std::move(waiting);
        for (auto handle : handles)
            handle.resume();
    }
    bool open = false;
    std::vector<std::coroutine_handle<>> waiting;
};

QCoro::Task<QString> awaitReceipt(Registry::Delivery task)
{
    QString receipt = co_await task;
    co_return receipt;
}

const Registry::LifecycleCheck kAlwaysActive = [](const WritebackEffectKey&) { return true; };

TEST(ExpressionWritebackFinalizationRegistry, JoinedCallersShareOneReceiptAndOneWrite)
{
    Registry registry;
    HeldDeliveries held;
    int writes = 0;
    std::optional<Registry::OwnerResult> owner;
    const auto deliver = [&](Registry::Admission admission) -> QCoro::Task<QString> {
        ++writes;
        co_await HeldDeliveries::Gate { &held };
        owner = registry.complete(admission, true);
        co_return QStringLiteral("written once");
    };

    const Registry::AdmissionResult first = registry.admit(registryKey(1), kAlwaysActive, deliver);
    ASSERT_EQ(first.kind, Kind::admitted);
    EXPECT_EQ(writes, 0) << "the delivery starts from the event loop, not inside admit";
    const Registry::AdmissionResult second = registry.admit(registryKey(1), kAlwaysActive, deliver);
    ASSERT_EQ(second.kind, Kind::joined);
    EXPECT_TRUE(*second.task == *first.task);

    ASSERT_TRUE(testing::waitUntil([&] { return writes == 1; }, "the delivery to start"));
    auto firstReceipt = awaitReceipt(*first.task);
    auto secondReceipt = awaitReceipt(*second.task);
    held.release();
    EXPECT_EQ(testing::resultOf(std::move(firstReceipt)), QStringLiteral("written once"));
    EXPECT_EQ(testing::resultOf(std::move(secondReceipt)), QStringLiteral("written once"));
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(owner, Registry::OwnerResult::consumed);

    // Ended: rejected while remembered, even though its lifecycle is still active.
    EXPECT_EQ(registry.admit(registryKey(1), kAlwaysActive, deliver).kind, Kind::rejected);
    EXPECT_EQ(writes, 1);
    // Another generation of the same recording is another key.
    const Registry::AdmissionResult next = registry.admit(registryKey(1, 2), kAlwaysActive, deliver);
    ASSERT_EQ(next.kind, Kind::admitted);
    EXPECT_EQ(testing::resultOf(awaitReceipt(*next.task)), QStringLiteral("written once"));
    EXPECT_EQ(writes, 2);
}

TEST(ExpressionWritebackFinalizationRegistry, OnlyTheMatchingTicketEndsTheEntry)
{
    Registry registry;
    std::optional<Registry::Admission> ticket;
    HeldDeliveries held;
    const auto deliver = [&](Registry::Admission admission) -> QCoro::Task<QString> {
        ticket = admission;
        co_await HeldDeliveries::Gate { &held };
        co_return QString();
    };
    ASSERT_EQ(registry.admit(registryKey(7), [](const WritebackEffectKey&) { return true; }, deliver).kind, Kind::admitted);
    ASSERT_TRUE(testing::waitUntil([&] { return ticket.has_value(); }, "the delivery to start"));

    const Registry::Admission stale { ticket->key, QUuid::createUuid() };
    EXPECT_EQ(registry.complete(stale, true), std::nullopt);
    registry.abandon(stale);
    EXPECT_TRUE(registry.isActive(ticket->key)) << "a stale ticket changes nothing";

    registry.abandon(*ticket);
    EXPECT_TRUE(registry.isTerminal(ticket->key));
    EXPECT_EQ(registry.complete(*ticket, true), std::nullopt) << "complete after abandon";
    held.release();
}

TEST(ExpressionWritebackFinalizationRegistry, OwnerResultFollowsTheForegroundAuthority)
{
    Registry registry;
    for (const bool consumed : { true, false }) {
        std::optional<Registry::OwnerResult> owner;
        const auto deliver = [&](Registry::Admission admission) -> QCoro::Task<QString> {
            owner = registry.complete(admission, consumed);
            co_return QString();
        };
        const auto result = registry.admit(registryKey(consumed ? 1 : 2), kAlwaysActive, deliver);
        testing::resultOf(awaitReceipt(*result.task));
        EXPECT_EQ(owner, consumed ? Registry::OwnerResult::consumed : Registry::OwnerResult::staleOrSuperseded);
    }
}

TEST(ExpressionWritebackFinalizationRegistry, MakesRoomOnlyFromKeysWhoseLifecycleEnded)
{
    Registry registry;
    const auto completeAtOnce = [&](Registry::Admission admission) -> QCoro::Task<QString> {
        registry.complete(admission, false);
        co_return QString();
    };
    for (int n = 0; n < Registry::terminalCapacity; ++n)
        ASSERT_EQ(registry.admit(registryKey(n), kAlwaysActive, completeAtOnce).kind, Kind::admitted);
    ASSERT_TRUE(testing::waitUntil([&] { return registry.terminalCount() == Registry::terminalCapacity; }, "128 ends"));

    // The oldest ended key still belongs to the pending delivery: the next oldest goes.
    const auto newKeyOrKey0 = [](const WritebackEffectKey& key) {
        return key == registryKey(0) || key == registryKey(500);
    };
    EXPECT_EQ(registry.admit(registryKey(500), newKeyOrKey0, completeAtOnce).kind, Kind::admitted);
    EXPECT_TRUE(registry.isTerminal(registryKey(0)));
    EXPECT_FALSE(registry.isTerminal(registryKey(1)));
    EXPECT_EQ(registry.terminalCount() + registry.activeCount(), Registry::terminalCapacity);
    ASSERT_TRUE(testing::waitUntil([&] { return registry.activeCount() == 0; }, "the delivery to end"));

    // Every remembered key still active: no room.
    EXPECT_EQ(registry.admit(registryKey(600), kAlwaysActive, completeAtOnce).kind, Kind::rejected);
    // A key whose lifecycle is not active is never admitted.
    EXPECT_EQ(registry.admit(registryKey(700), [](const WritebackEffectKey&) { return false; }, completeAtOnce).kind,
        Kind::rejected);
}

TEST(ExpressionWritebackFinalizationRegistry, OneHundredTwentyEightRunningDeliveriesLeaveNoRoom)
{
    Registry registry;
    HeldDeliveries held;
    const auto holdOpen = [&](Registry::Admission admission) -> QCoro::Task<QString> {
        co_await HeldDeliveries::Gate { &held };
        registry.complete(admission, false);
        co_return QString();
    };
    for (int n = 0; n < Registry::terminalCapacity; ++n)
        ASSERT_EQ(registry.admit(registryKey(n), kAlwaysActive, holdOpen).kind, Kind::admitted);
    EXPECT_EQ(registry.admit(registryKey(900), kAlwaysActive, holdOpen).kind, Kind::rejected);
    ASSERT_TRUE(testing::waitUntil(
        [&] { return int(held.waiting.size()) == Registry::terminalCapacity; }, "every delivery to start"));
    held.release();
    EXPECT_EQ(registry.terminalCount(), Registry::terminalCapacity);
}

} // namespace
} // namespace venkal
