#include "app/home/expression_analytics_snapshot.h"
#include "app/localization/interface_language.h"
#include "tests/home/home_test_entries.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using home_test::at;
using home_test::historyEntry;
using home_test::kActionsAgent;
using home_test::kDictationAgent;
using home_test::kTranslationAgent;

using home_test::kBerlin;
using home_test::kMidnightGap;

ExpressionAnalyticsDayBucket dayBucket(const QDateTime& day, qint64 sessions, qint64 units, double seconds)
{
    return { day, sessions, units, seconds };
}

TEST(ExpressionAnalyticsSnapshotRecord, CountsTotalsPerLocalDayAndPerAssistant)
{
    for (const QTimeZone& zone : { kBerlin, kMidnightGap }) {
        SCOPED_TRACE(zone.id().toStdString());
        ExpressionAnalyticsSnapshot snapshot = ExpressionAnalyticsSnapshot::empty();
        // 2018-11-04 has no midnight in São Paulo: its day starts at 01:00 local time.
        snapshot.record(historyEntry(at("2018-11-04T08:00:00", zone), 10, 2.5), zone);
        snapshot.record(historyEntry(at("2018-11-04T23:30:00", zone), -4, -1, std::nullopt), zone);
        snapshot.record(historyEntry(at("2018-11-05T00:30:00", zone), 3, 1, kActionsAgent), zone);

        EXPECT_EQ(snapshot.totalSessionCount, 3);
        EXPECT_EQ(snapshot.totalOutputUnits, 13);
        EXPECT_DOUBLE_EQ(snapshot.totalRecordingSeconds, 3.5);
        ASSERT_EQ(snapshot.dailyBuckets.size(), 2);
        const QDateTime firstDay = QDate(2018, 11, 4).startOfDay(zone);
        EXPECT_EQ(snapshot.dailyBuckets[0], dayBucket(firstDay, 2, 10, 2.5));
        EXPECT_EQ(snapshot.dailyBuckets[1].dayStart, QDate(2018, 11, 5).startOfDay(zone));
        // The entry without an assistant is in no assistant bucket.
        ASSERT_EQ(snapshot.agentDailyBuckets.size(), 2);
        EXPECT_EQ(snapshot.agentDailyBuckets[0].agentID, kDictationAgent);
        EXPECT_EQ(snapshot.agentDailyBuckets[0].sessionCount, 1);
        EXPECT_EQ(snapshot.agentDailyBuckets[1].agentID, kActionsAgent);
    }
    EXPECT_EQ(QDate(2018, 11, 4).startOfDay(kMidnightGap).time(), QTime(1, 0));
}

TEST(ExpressionAnalyticsSnapshotRecord, TranslationDeliveriesAndTheCoverageOfOlderStatistics)
{
    const QDateTime day = at("2026-03-29T12:00:00", kBerlin);
    ExpressionAnalyticsSnapshot fresh = ExpressionAnalyticsSnapshot::empty();
    ExpressionHistoryEntry translation = historyEntry(day, 2, 1, kTranslationAgent, QStringLiteral("input"),
        QStringLiteral("e\u0301t\u00e9"));
    fresh.record(translation, kBerlin);
    fresh.record(translation, kBerlin);
    fresh.record(historyEntry(day, 2, 1, kTranslationAgent, QStringLiteral("workflow")), kBerlin);
    ASSERT_TRUE(fresh.translationOutputAnalytics);
    // One delivery per entry; a workflow run counts a session but no delivery; scalars, not
    // composed characters.
    ASSERT_EQ(fresh.translationOutputAnalytics->deliveries.size(), 1);
    EXPECT_EQ(fresh.translationOutputAnalytics->deliveries[0].translationCharacters, 4);
    EXPECT_FALSE(fresh.translationOutputAnalytics->unknownCoverageThrough);
    EXPECT_EQ(fresh.totalSessionCount, 3);

    // Statistics stored before the counters existed: their usage is of unknown coverage.
    ExpressionAnalyticsSnapshot older;
    older.totalSessionCount = 4;
    const QDateTime before = QDateTime::currentDateTimeUtc();
    older.record(historyEntry(day, 1, 1), kBerlin);
    ASSERT_TRUE(older.translationOutputAnalytics);
    ASSERT_TRUE(older.translationOutputAnalytics->unknownCoverageThrough);
    EXPECT_GE(*older.translationOutputAnalytics->unknownCoverageThrough, before);
}

TEST(ExpressionAnalyticsSnapshotRemove, ClampsAndDeletesDayAndAssistantBucketsByTheirOwnRules)
{
    const QDateTime day = QDate(2026, 10, 25).startOfDay(kBerlin);
    ExpressionAnalyticsSnapshot snapshot;
    snapshot.totalSessionCount = 1;
    snapshot.totalOutputUnits = 2;
    snapshot.totalRecordingSeconds = 1.0005;
    snapshot.dailyBuckets = { dayBucket(day, 1, 2, 1.0005) };
    snapshot.agentDailyBuckets = { { kDictationAgent, day, 1, 2, 1.0005 } };
    snapshot.remove(historyEntry(at("2026-10-25T18:00:00", kBerlin), 2, 1.0), kBerlin);
    // 0.0005 s left: the day bucket stays (only exactly 0 deletes it), the assistant's goes.
    ASSERT_EQ(snapshot.dailyBuckets.size(), 1);
    EXPECT_EQ(snapshot.dailyBuckets[0].sessionCount, 0);
    EXPECT_TRUE(snapshot.agentDailyBuckets.isEmpty());

    // A day without a bucket lowers the totals only, never below 0.
    ExpressionAnalyticsSnapshot other;
    other.agentDailyBuckets = { { kDictationAgent, day, 1, 2, 1 } };
    other.remove(historyEntry(at("2026-10-25T18:00:00", kBerlin), 9, 9), kBerlin);
    EXPECT_EQ(other.totalSessionCount, 0);
    EXPECT_EQ(other.totalOutputUnits, 0);
    EXPECT_EQ(other.agentDailyBuckets.size(), 1);
}

TEST(ExpressionAnalyticsSnapshotAlgebra, ContainmentAndDifference)
{
    const QDateTime day = QDate(2026, 3, 29).startOfDay(kBerlin);
    ExpressionAnalyticsSnapshot base;
    base.totalSessionCount = 2;
    base.totalOutputUnits = 5;
    base.totalRecordingSeconds = 3;
    base.dailyBuckets = { dayBucket(day, 2, 5, 3) };
    base.agentDailyBuckets = { { kDictationAgent, day, 2, 5, 3 } };

    struct Case {
        const char* name;
        double extraSeconds;
        qint64 dayOffsetMs;
        bool contained;
    };
    for (const Case& c : { Case { "within the tolerance", 0.0005, 0, true }, Case { "beyond it", 0.002, 0, false },
             Case { "a day start a millisecond off", 0, 1, false } }) {
        SCOPED_TRACE(c.name);
        ExpressionAnalyticsSnapshot other = base;
        other.totalRecordingSeconds += c.extraSeconds;
        other.dailyBuckets[0].totalRecordingSeconds += c.extraSeconds;
        other.dailyBuckets[0].dayStart = day.addMSecs(c.dayOffsetMs);
        EXPECT_EQ(base.contains(other), c.contained);
        EXPECT_EQ(base.subtracting(other).has_value(), c.contained);
    }

    const std::optional<ExpressionAnalyticsSnapshot> none = base.subtracting(base);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->totalSessionCount, 0);
    EXPECT_TRUE(none->dailyBuckets.isEmpty());
    EXPECT_EQ(none->agentDailyBuckets, base.agentDailyBuckets);
}

TEST(ExpressionAnalyticsSnapshotAlgebra, AddingSumsBucketsAndFillsOnlyMissingLearningCounts)
{
    const QDateTime day = QDate(2026, 3, 29).startOfDay(kBerlin);
    const QUuid delivery = QUuid::createUuid();
    ExpressionAnalyticsSnapshot left = ExpressionAnalyticsSnapshot::empty();
    left.totalSessionCount = 1;
    left.dailyBuckets = { dayBucket(day, 1, 2, 1) };
    left.translationOutputAnalytics->deliveries = { { delivery, day, 5, 7, std::nullopt } };
    ExpressionAnalyticsSnapshot right = ExpressionAnalyticsSnapshot::empty();
    right.totalSessionCount = 2;
    right.dailyBuckets = { dayBucket(day, 2, 3, 1), dayBucket(day.addDays(-1), 1, 1, 0) };
    right.agentDailyBuckets = { { kDictationAgent, day, 2, 3, 1 } };
    right.translationOutputAnalytics->deliveries = { { delivery, day, 5, 9, 4 } };
    right.translationOutputAnalytics->unknownCoverageThrough = day;

    const ExpressionAnalyticsSnapshot sum = left.adding(right, kBerlin, day);
    EXPECT_EQ(sum.totalSessionCount, 3);
    ASSERT_EQ(sum.dailyBuckets.size(), 2);
    EXPECT_EQ(sum.dailyBuckets[0].dayStart, day.addDays(-1));
    EXPECT_EQ(sum.dailyBuckets[1], dayBucket(day, 3, 5, 2));
    EXPECT_EQ(sum.agentDailyBuckets.size(), 1);
    ASSERT_EQ(sum.translationOutputAnalytics->deliveries.size(), 1);
    EXPECT_EQ(sum.translationOutputAnalytics->deliveries[0].learningCharacters, 7);
    EXPECT_EQ(sum.translationOutputAnalytics->deliveries[0].learningOutputUnits, 4);
    EXPECT_EQ(sum.translationOutputAnalytics->unknownCoverageThrough, day);
}

// The latest day's bucket counts the earliest entries of that day; what comes after is the
// part the statistics never saw.
TEST(ExpressionAnalyticsSnapshotAlgebra, LatestDaySplit)
{
    const QDateTime day = QDate(2026, 10, 25).startOfDay(kBerlin);
    const ExpressionHistoryEntry first = historyEntry(day.addSecs(3600), 2, 1);
    const ExpressionHistoryEntry second = historyEntry(day.addSecs(7200), 3, 1);
    const ExpressionHistoryEntry later = historyEntry(day.addSecs(10800), 4, 1);
    ExpressionAnalyticsSnapshot snapshot;
    snapshot.dailyBuckets = { dayBucket(day.addDays(-2), 1, 1, 0), dayBucket(day, 2, 5, 2) };

    const auto split = snapshot.exactLatestDaySplit({ later, second, first }, kBerlin);
    ASSERT_TRUE(split);
    EXPECT_EQ(split->first, (QList<ExpressionHistoryEntry> { first, second }));
    EXPECT_EQ(split->second, QList<ExpressionHistoryEntry> { later });
    EXPECT_FALSE(snapshot.exactLatestDaySplit({ first }, kBerlin)) << "fewer entries than counted";
    ExpressionHistoryEntry other = second;
    other.characterCount = 4;
    EXPECT_FALSE(snapshot.exactLatestDaySplit({ first, other, later }, kBerlin)) << "units differ";

    const ExpressionHistoryEntry nextDay = historyEntry(day.addDays(1).addSecs(60), 6, 0);
    const auto delta = snapshot.provenPostSnapshotInputDelta({ first, second, later, nextDay }, kBerlin);
    ASSERT_TRUE(delta);
    EXPECT_EQ(delta->totalSessionCount, 2);
    EXPECT_EQ(delta->totalOutputUnits, 10);
}

TEST(ExpressionAnalyticsSnapshotAlgebra, RemovesOnlyWorkflowSessionsTheHistoryProves)
{
    const QDateTime latest = QDate(2026, 10, 25).startOfDay(kBerlin);
    const QDateTime earlier = latest.addDays(-1);
    const QString workflow = QStringLiteral("workflow");
    const QList<ExpressionHistoryEntry> provenDay
        = { historyEntry(earlier.addSecs(60), 2, 1), historyEntry(earlier.addSecs(120), 3, 1, kActionsAgent, workflow) };
    const QList<ExpressionHistoryEntry> latestDay = { historyEntry(latest.addSecs(60), 1, 0, kActionsAgent, workflow),
        historyEntry(latest.addSecs(120), 1, 0), historyEntry(latest.addSecs(180), 9, 0, kActionsAgent, workflow) };

    ExpressionAnalyticsSnapshot mixed;
    mixed.totalSessionCount = 4;
    mixed.totalOutputUnits = 7;
    mixed.totalRecordingSeconds = 2;
    mixed.dailyBuckets = { dayBucket(earlier, 2, 5, 2), dayBucket(latest, 2, 2, 0) };

    // The earlier day and the first two of the latest day match: their workflow runs go; the
    // run after the counted ones was never in the statistics.
    const ExpressionAnalyticsSnapshot cleaned = mixed.removingWorkflowEntriesProvenInSnapshot(provenDay + latestDay, kBerlin);
    EXPECT_EQ(cleaned.totalSessionCount, 2);
    EXPECT_EQ(cleaned.totalOutputUnits, 3);
    EXPECT_EQ(cleaned.dailyBuckets, (QList<ExpressionAnalyticsDayBucket> { dayBucket(earlier, 1, 2, 1), dayBucket(latest, 1, 1, 0) }));

    // A day before the latest whose history holds one entry more, or one fewer, proves nothing.
    for (const QList<ExpressionHistoryEntry>& earlierHistory :
        { provenDay + QList { historyEntry(earlier.addSecs(300), 0, 0) }, provenDay.mid(1) }) {
        const ExpressionAnalyticsSnapshot kept
            = mixed.removingWorkflowEntriesProvenInSnapshot(earlierHistory + latestDay, kBerlin);
        EXPECT_EQ(kept.dailyBuckets[0], mixed.dailyBuckets[0]);
    }
}

TEST(ExpressionAnalyticsSnapshotAlgebra, MigrationAndBackfillCountInputEntriesOnly)
{
    EXPECT_EQ(ExpressionAnalyticsSnapshot::migrated({}, kBerlin), ExpressionAnalyticsSnapshot::empty());
    const QDateTime day = at("2026-03-29T12:00:00", kBerlin);
    ExpressionHistoryEntry unmarked = historyEntry(day, 2, 1, kDictationAgent, QString());
    const QList<ExpressionHistoryEntry> history
        = { historyEntry(day, 5, 1, kActionsAgent, QStringLiteral("workflow")), unmarked };
    const ExpressionAnalyticsSnapshot rebuilt = ExpressionAnalyticsSnapshot::migrated(history, kBerlin);
    EXPECT_EQ(rebuilt.totalSessionCount, 1);
    EXPECT_EQ(rebuilt.totalOutputUnits, 2);

    ExpressionAnalyticsSnapshot withoutAssistants = rebuilt;
    withoutAssistants.agentDailyBuckets.clear();
    EXPECT_EQ(withoutAssistants.backfilledAgentMetrics(history, kBerlin).agentDailyBuckets, rebuilt.agentDailyBuckets);
    ExpressionAnalyticsSnapshot withOne = rebuilt;
    withOne.agentDailyBuckets[0].sessionCount = 40;
    EXPECT_EQ(withOne.backfilledAgentMetrics(history, kBerlin), withOne);
}

TEST(ExpressionAnalyticsSnapshotSummaries, UnattributedUsageGoesToTheGivenAssistant)
{
    const QDateTime day = QDate(2026, 3, 29).startOfDay(kBerlin);
    ExpressionAnalyticsSnapshot snapshot;
    snapshot.totalSessionCount = 5;
    snapshot.totalOutputUnits = 50;
    snapshot.totalRecordingSeconds = 5;
    // Day 1: no assistant buckets at all. Day 2: the assistants hold more than the day bucket.
    snapshot.dailyBuckets = { dayBucket(day, 2, 20, 2), dayBucket(day.addDays(1), 1, 5, 1) };
    snapshot.agentDailyBuckets = { { kActionsAgent, day.addDays(1), 1, 4, 1 }, { kDictationAgent, day.addDays(1), 1, 3, 1 } };

    EXPECT_EQ(snapshot.overallSummaryAssigningLegacyUnattributed(kDictationAgent),
        (ExpressionAnalyticsWindowSummary { 1 + 3, 3 + 43, 1 + 3 }));
    EXPECT_EQ(snapshot.agentAllTimeTrendValuesAssigningLegacyUnattributed(kDictationAgent, kBerlin),
        (QList<HomeTrendValue> { { day, 20 }, { day.addDays(1), 3 } }));
}

TEST(TranslationOutputAnalytics, WindowsCoverageAndTheLearningSubtitle)
{
    const QDateTime now = at("2026-03-29T12:00:00", kBerlin);
    TranslationOutputAnalytics counters;
    counters.deliveries = { { QUuid::createUuid(), now.addDays(-3), 10, 6, 4 },
        { QUuid::createUuid(), now.addSecs(-60), 5, std::nullopt, std::nullopt },
        { QUuid::createUuid(), now.addDays(2), 1, std::nullopt, std::nullopt } };
    counters.unknownCoverageThrough = now.addDays(-10);

    const TranslationOutputSummary today = counters.summary(1, kBerlin, now);
    EXPECT_EQ(today, (TranslationOutputSummary { 0, 0, 5, 0, true }));
    const TranslationOutputSummary week = counters.summary(7, kBerlin, now);
    EXPECT_EQ(week, (TranslationOutputSummary { 0, 4, 21, 6, true }));
    // All time includes the future delivery and is never complete with a coverage date.
    const TranslationOutputSummary all = counters.summary(std::nullopt, kBerlin, now);
    EXPECT_EQ(all.outputCharacters, 22);
    EXPECT_FALSE(all.isComplete);
    counters.deliveries[0].learningOutputUnits.reset();
    EXPECT_FALSE(counters.summary(7, kBerlin, now).isComplete) << "learning characters without units";

    EXPECT_EQ(translationLearningSubtitle(InterfaceLanguage::german, 1234), QStringLiteral("Davon Sprachlernen: 1.234 Wörter"));
    EXPECT_EQ(translationLearningSubtitle(InterfaceLanguage::japanese, 12), QStringLiteral("言語学習 12 文字を含む"));
}

} // namespace
} // namespace venkal
