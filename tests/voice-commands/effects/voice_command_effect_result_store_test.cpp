#include "voice-commands/effects/voice_command_effect_result_store.h"

#include "tests/support/runner/test_wait.h"

#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <chrono>

using namespace venkal;

namespace {

using State = VoiceCommandEffectState;
using Fact = VoiceCommandAdapterFactCode;
using EffectResultStore = VoiceCommandEffectResultStore;

VoiceCommandEffectReceipt receipt(const QString& outcome, State state, qint64 attempt = 1, bool retryAllowed = false,
    std::optional<QString> reference = std::nullopt)
{
    return { QStringLiteral("key-") + outcome, outcome, state, Fact::notIssued, std::move(reference), QStringLiteral("not_issued"),
        attempt, retryAllowed, QStringLiteral("2026-12-19T12:00:00Z") };
}

VoiceCommandEffectResult resultWith(QList<VoiceCommandEffectReceipt> receipts)
{
    return { VoiceCommandEffectResult::currentContract, QStringLiteral("run"), QStringLiteral("plan"), 3,
        voiceCommandAggregateEffectState(receipts), std::move(receipts) };
}

VoiceCommandContinuousInstant atSeconds(double seconds)
{
    return { qint64(seconds * 1e9) };
}

// The backend said 1000 s since 1970 on a request sent at 10 s and answered at 12 s (local
// continuous clock): at local instant t it lies in [1000 + t - 12, 1000 + t - 10].
const VoiceCommandServerTimeAnchor anchor { 1000, atSeconds(10), atSeconds(12) };

// An action that waits until the test lets it answer.
struct HeldAction {
    QTimer gate;
    VoiceCommandEffectReceipt answer;
    QStringList calls;

    HeldAction() { gate.setSingleShot(true); }
    EffectResultStore::Action action()
    {
        return [this](QString outcomeID) -> QCoro::Task<VoiceCommandEffectReceipt> {
            calls << outcomeID;
            gate.start(std::chrono::hours(1));
            co_await gate;
            co_return answer;
        };
    }
    void release() { gate.start(0); }
};

struct ChangeLog {
    QStringList events;
    void watch(EffectResultStore& store)
    {
        QObject::connect(&store, &EffectResultStore::aboutToChange, [this, &store] {
            events << QStringLiteral("about:%1:%2").arg(rawValue(store.result().aggregateState)).arg(store.isPerformingAction());
        });
        QObject::connect(&store, &EffectResultStore::changed, [this, &store] {
            events << QStringLiteral("changed:%1:%2").arg(rawValue(store.result().aggregateState)).arg(store.isPerformingAction());
        });
    }
};

} // namespace

TEST(VoiceCommandEffectResultStoreTest, StepRuleTable)
{
    const auto with = [](VoiceCommandEffectReceipt r, auto change) {
        change(r);
        return r;
    };
    const auto other = [](VoiceCommandEffectReceipt& r) { r.updatedAt = QStringLiteral("2026-12-19T12:00:09Z"); };
    const auto answeredNot = [](VoiceCommandEffectReceipt& r) {
        r.evidenceKind = QStringLiteral("person_answered_not_created");
        r.retryAllowed = true;
    };
    const auto refusedBefore = [](VoiceCommandEffectReceipt& r) {
        r.evidenceKind = QStringLiteral("pre_write_rejection");
        r.retryAllowed = true;
    };
    const struct {
        const char* name;
        VoiceCommandEffectReceipt from;
        VoiceCommandEffectReceipt to;
        bool allowed;
    } cases[] = {
        { "prepared takes anything", receipt("o", State::prepared), receipt("o", State::cancelled), true },
        { "lower attempt never", receipt("o", State::prepared, 2), receipt("o", State::created, 1), false },
        { "dispatching refuses prepared", receipt("o", State::dispatching), receipt("o", State::prepared), false },
        { "dispatching takes unknown", receipt("o", State::dispatching), receipt("o", State::outcomeUnknown), true },
        { "failed-before-write refuses cancelled", receipt("o", State::failedBeforeWrite), receipt("o", State::cancelled, 2), false },
        { "failed-before-write refuses prepared", receipt("o", State::failedBeforeWrite), receipt("o", State::prepared, 2), false },
        { "failed-before-write: dispatching of the same attempt", receipt("o", State::failedBeforeWrite), receipt("o", State::dispatching), false },
        { "failed-before-write: dispatching of a new attempt", receipt("o", State::failedBeforeWrite), receipt("o", State::dispatching, 2), true },
        { "failed-before-write takes created", receipt("o", State::failedBeforeWrite), receipt("o", State::created), true },
        { "unknown resolves to created", receipt("o", State::outcomeUnknown), receipt("o", State::created), true },
        { "unknown: created of another attempt", receipt("o", State::outcomeUnknown), receipt("o", State::created, 2), false },
        { "unknown refuses failed", receipt("o", State::outcomeUnknown), receipt("o", State::failed), false },
        { "unknown takes the person's not created", receipt("o", State::outcomeUnknown),
            with(receipt("o", State::failedBeforeWrite), answeredNot), true },
        { "unknown refuses a not created the person did not answer", receipt("o", State::outcomeUnknown),
            with(receipt("o", State::failedBeforeWrite), refusedBefore), false },
        { "unknown: the person's not created of another attempt", receipt("o", State::outcomeUnknown),
            with(receipt("o", State::failedBeforeWrite, 2), answeredNot), false },
        { "unknown takes itself", receipt("o", State::outcomeUnknown), receipt("o", State::outcomeUnknown), true },
        { "unknown refuses a changed copy", receipt("o", State::outcomeUnknown), with(receipt("o", State::outcomeUnknown), other), false },
        { "created refuses dispatching", receipt("o", State::created), receipt("o", State::dispatching), false },
        { "created takes itself", receipt("o", State::created), receipt("o", State::created), true },
        { "accepted refuses created", receipt("o", State::accepted), receipt("o", State::created), false },
        { "failed refuses a changed copy", receipt("o", State::failed), with(receipt("o", State::failed), other), false },
        { "cancelled refuses created", receipt("o", State::cancelled), receipt("o", State::created), false },
    };
    for (const auto& entry : cases)
        EXPECT_EQ(EffectResultStore::canAdvance(entry.from, entry.to), entry.allowed) << entry.name;
}

TEST(VoiceCommandEffectResultStoreTest, MergesOnlyForwardAndOnlyResultsOfTheSameShape)
{
    EffectResultStore store(resultWith({ receipt("o1", State::prepared), receipt("o2", State::created) }), {}, {}, std::nullopt, std::nullopt);
    ChangeLog log;
    log.watch(store);

    // Identical: nothing published.
    store.apply(store.result());
    EXPECT_EQ(store.revision(), 0);
    EXPECT_TRUE(log.events.isEmpty());

    // Another order, one receipt less, another key, another run: untouched.
    const auto swapped = resultWith({ receipt("o2", State::created), receipt("o1", State::accepted) });
    store.apply(swapped);
    store.apply(resultWith({ receipt("o1", State::accepted) }));
    auto foreignKey = resultWith({ receipt("o1", State::accepted), receipt("o2", State::created) });
    foreignKey.receipts[0].effectKey = QStringLiteral("elsewhere");
    store.apply(foreignKey);
    auto otherRun = resultWith({ receipt("o1", State::accepted), receipt("o2", State::created) });
    otherRun.runID = QStringLiteral("run-2");
    store.apply(otherRun);
    auto otherVersion = otherRun;
    otherVersion.runID = QStringLiteral("run");
    otherVersion.previewVersion = 4;
    store.apply(otherVersion);
    EXPECT_EQ(store.revision(), 0);
    EXPECT_TRUE(log.events.isEmpty());

    // A step forward for o1 and a step back for o2 in one report: only o1 moves, and the
    // aggregate is the store's own, never the report's.
    auto mixed = resultWith({ receipt("o1", State::accepted), receipt("o2", State::dispatching) });
    mixed.aggregateState = VoiceCommandAggregateEffectState::failed;
    mixed.contract = QStringLiteral("other");
    store.apply(mixed);
    EXPECT_EQ(store.revision(), 1);
    EXPECT_EQ(store.result().receipts.at(0).state, State::accepted);
    EXPECT_EQ(store.result().receipts.at(1).state, State::created);
    EXPECT_EQ(store.result().aggregateState, VoiceCommandAggregateEffectState::completed);
    EXPECT_EQ(store.result().contract, VoiceCommandEffectResult::currentContract);
    // Observers hear before the change shows, and once after.
    EXPECT_EQ(log.events, (QStringList { QStringLiteral("about:partial:0"), QStringLiteral("changed:completed:0") }));

    store.retire();
    store.apply(resultWith({ receipt("o1", State::accepted), receipt("o2", State::created) }));
    EXPECT_EQ(store.revision(), 2);
    EXPECT_EQ(log.events.size(), 2);
}

TEST(VoiceCommandEffectResultStoreTest, RetryClosesAtTheUpperEndOfTheServerClocksInterval)
{
    // At local 20 s the backend's clock lies in [1008, 1010].
    const auto nowAt20 = [] { return atSeconds(20); };
    const auto result = resultWith({ receipt("o1", State::failedBeforeWrite, 1, true) });
    const struct {
        const char* name;
        std::optional<qint64> expiresAt;
        std::optional<VoiceCommandServerTimeAnchor> anchor;
        bool expired;
    } cases[] = {
        { "equal to the upper end", 1010, anchor, false },
        { "one second before it", 1009, anchor, true },
        { "expiry without an anchor", 5000, std::nullopt, true },
        { "no expiry", std::nullopt, anchor, false },
        { "no expiry and no anchor", std::nullopt, std::nullopt, false },
    };
    for (const auto& entry : cases) {
        EffectResultStore store(result, {}, {}, entry.expiresAt, entry.anchor, nowAt20);
        EXPECT_EQ(store.retryUnavailableReason().has_value(), entry.expired) << entry.name;
    }
}

TEST(VoiceCommandEffectResultStoreTest, ExpiredConfirmationStopsRetryButNotTheCheck)
{
    double localSeconds = 20;
    HeldAction retrying;
    HeldAction checking;
    EffectResultStore store(resultWith({ receipt("o1", State::failedBeforeWrite, 1, true), receipt("o2", State::outcomeUnknown, 1, false, QStringLiteral("ref")) }),
        retrying.action(), checking.action(), 1010, anchor, [&] { return atSeconds(localSeconds); });
    ASSERT_FALSE(store.retryUnavailableReason());
    // Time passes on the continuous clock (the wall clock plays no part).
    localSeconds = 21;
    venkal::testing::resultOf(store.retry(QStringLiteral("o1")));
    EXPECT_EQ(store.retryUnavailableReason(), EffectResultStore::RetryUnavailableReason::confirmationExpired);
    EXPECT_TRUE(retrying.calls.isEmpty());
    // Never cleared, even if the clock seemed to go back.
    localSeconds = 0;
    venkal::testing::resultOf(store.retry(QStringLiteral("o1")));
    EXPECT_TRUE(store.retryUnavailableReason());
    EXPECT_TRUE(retrying.calls.isEmpty());

    checking.answer = receipt("o2", State::created, 1, false, QStringLiteral("ref"));
    auto check = store.reconcile(QStringLiteral("o2"));
    EXPECT_TRUE(store.isPerformingAction());
    EXPECT_EQ(store.checkingOutcomeID(), QStringLiteral("o2"));
    checking.release();
    venkal::testing::resultOf(check);
    EXPECT_EQ(checking.calls, QStringList { QStringLiteral("o2") });
    EXPECT_EQ(store.result().receipts.at(1).state, State::created);
    EXPECT_FALSE(store.isPerformingAction());
    EXPECT_FALSE(store.checkingOutcomeID());
}

TEST(VoiceCommandEffectResultStoreTest, RetryRunsOnceAtATimeAndDropsAStaleAnswer)
{
    HeldAction retrying;
    EffectResultStore store(resultWith({ receipt("o1", State::failedBeforeWrite, 1, true), receipt("o2", State::failedBeforeWrite, 1, false),
                    receipt("o3", State::prepared) }),
        retrying.action(), {}, std::nullopt, std::nullopt);

    // Not retryable: nothing starts.
    venkal::testing::resultOf(store.retry(QStringLiteral("o2")));
    venkal::testing::resultOf(store.retry(QStringLiteral("missing")));
    EXPECT_FALSE(store.isPerformingAction());
    EXPECT_TRUE(retrying.calls.isEmpty());

    retrying.answer = receipt("o1", State::created, 2);
    auto first = store.retry(QStringLiteral("o1"));
    EXPECT_TRUE(store.isPerformingAction());
    venkal::testing::resultOf(store.retry(QStringLiteral("o1"))); // a second tap
    EXPECT_EQ(retrying.calls.size(), 1);
    retrying.release();
    venkal::testing::resultOf(first);
    EXPECT_EQ(store.result().receipts.at(0), receipt("o1", State::created, 2));
    EXPECT_FALSE(store.isPerformingAction());

    // A result merged while the action waits makes its answer stale.
    EffectResultStore second(resultWith({ receipt("o1", State::failedBeforeWrite, 1, true), receipt("o3", State::prepared) }), retrying.action(), {},
        std::nullopt, std::nullopt);
    retrying.answer = receipt("o1", State::failedBeforeWrite, 2, true);
    auto waiting = second.retry(QStringLiteral("o1"));
    second.apply(resultWith({ receipt("o1", State::dispatching, 2), receipt("o3", State::prepared) }));
    retrying.release();
    venkal::testing::resultOf(waiting);
    EXPECT_EQ(second.result().receipts.at(0).state, State::dispatching);
    EXPECT_FALSE(second.isPerformingAction());
}

TEST(VoiceCommandEffectResultStoreTest, RetiringWhileAnActionWaitsDropsItsAnswer)
{
    HeldAction retrying;
    EffectResultStore store(resultWith({ receipt("o1", State::failedBeforeWrite, 1, true) }), retrying.action(), {}, std::nullopt, std::nullopt);
    retrying.answer = receipt("o1", State::created, 2);
    auto waiting = store.retry(QStringLiteral("o1"));
    store.retire();
    retrying.release();
    venkal::testing::resultOf(waiting);
    EXPECT_EQ(store.result().receipts.at(0).state, State::failedBeforeWrite);
    EXPECT_FALSE(store.isPerformingAction());
    EXPECT_FALSE(store.reconciliationMayContinue());
}

TEST(VoiceCommandEffectResultStoreTest, ReconciliationMayContinueTable)
{
    const auto nowAt20 = [] { return atSeconds(20); };
    const auto unknown = [](const char* id) { return receipt(id, State::outcomeUnknown, 1, false, QStringLiteral("ref")); };
    const struct {
        const char* name;
        QList<VoiceCommandEffectReceipt> receipts;
        std::optional<qint64> expiresAt;
        bool expected;
    } cases[] = {
        { "one unknown, one prepared, valid", { unknown("a"), receipt("b", State::prepared) }, 2000, true },
        { "two unknown", { unknown("a"), unknown("c"), receipt("b", State::prepared) }, 2000, false },
        { "nothing prepared", { unknown("a"), receipt("b", State::created) }, 2000, false },
        { "no expiry", { unknown("a"), receipt("b", State::prepared) }, std::nullopt, false },
        { "expired", { unknown("a"), receipt("b", State::prepared) }, 1009, false },
    };
    for (const auto& entry : cases) {
        EffectResultStore store(resultWith(entry.receipts), {}, {}, entry.expiresAt, anchor, nowAt20);
        EXPECT_EQ(store.reconciliationMayContinue(), entry.expected) << entry.name;
    }
}
