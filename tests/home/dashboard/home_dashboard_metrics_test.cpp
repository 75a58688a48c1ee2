#include "tests/home/dashboard/home_dashboard_view_fixture.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using home_dashboard_test::kWorkflowAgent;
using home_dashboard_test::runs;
using home_dashboard_test::sessions;
using home_dashboard_test::view;
using home_dashboard_test::kNow;
using home_dashboard_test::kToday;
using home_test::at;
using home_test::historyEntry;
using home_test::kActionsAgent;
using home_test::kBerlin;
using home_test::kDictationAgent;


TEST(HomeDashboardMetrics, WithoutAnAssistantEveryFigureIsZeroAndEveryChartEmpty)
{
    HomeDashboardView v = view(kNow, TarvoTrendWindow::all);
    v.contentActionsAgentID.reset();
    v.quickCommandAgentID.reset();
    v.expressionPolishAgentID.reset();
    v.contentActionsUsageCount = 40;
    v.quickCommandUsageCount = 40;
    v.workflowActivity.agentDailyBuckets = { runs(kActionsAgent, kToday, 3), runs(kWorkflowAgent, kToday, 3) };
    v.inputAnalytics.totalOutputUnits = 50;
    v.inputAnalytics.agentDailyBuckets = { sessions(kActionsAgent, kToday, 2), sessions(kDictationAgent, kToday, 1, 50) };
    EXPECT_EQ(v.contentActionsRunCount(), 0);
    EXPECT_EQ(v.workflowRunCount(), 0);
    EXPECT_EQ(v.inputWindowSummary(), ExpressionAnalyticsWindowSummary {});
    EXPECT_TRUE(v.contentActionsTrendValues().isEmpty());
    EXPECT_TRUE(v.quickCommandTrendValues().isEmpty());
    EXPECT_TRUE(v.inputTrendValues().isEmpty());
}

TEST(HomeDashboardMetrics, AllTimeRunsAreRaisedToTheUsageCounter)
{
    struct Case {
        qint64 usage;
        qint64 expected;
    };
    for (const Case c : { Case { 9, 9 }, Case { 4, 5 } }) {
        HomeDashboardView v = view(kNow, TarvoTrendWindow::all);
        v.contentActionsUsageCount = c.usage;
        // A negative bucket counts 0: 1 + 2 runs, and 2 sessions of the statistics.
        v.workflowActivity.agentDailyBuckets = { runs(kActionsAgent, kToday.addDays(-40), 1),
            runs(kActionsAgent, kToday.addDays(-3), -6), runs(kActionsAgent, kToday, 2) };
        v.inputAnalytics.agentDailyBuckets = { sessions(kActionsAgent, kToday.addDays(-2), 2) };
        EXPECT_EQ(v.contentActionsRunCount(), c.expected) << c.usage;
    }
}

TEST(HomeDashboardMetrics, WorkflowRunsIgnoreTheStatistics)
{
    for (TarvoTrendWindow window : { TarvoTrendWindow::today, TarvoTrendWindow::all }) {
        HomeDashboardView v = view(kNow, window);
        v.workflowActivity.agentDailyBuckets = { runs(kWorkflowAgent, kToday, 2) };
        v.inputAnalytics.agentDailyBuckets = { sessions(kWorkflowAgent, kToday, 5) };
        EXPECT_EQ(v.workflowRunCount(), 2);
    }
}

TEST(HomeDashboardMetrics, HistoryEntriesCountOnlyWhileTheActivityHasNoBucketOfTheAssistant)
{
    HomeDashboardView v = view(kNow);
    v.workflowEntries = { historyEntry(at("2026-04-02T00:10:00", kBerlin), 1, 1, kWorkflowAgent, "workflow"),
        historyEntry(at("2026-04-02T09:00:00", kBerlin), 1, 1, kWorkflowAgent, "workflow"),
        historyEntry(at("2026-04-01T23:50:00", kBerlin), 1, 1, kWorkflowAgent, "workflow"),
        historyEntry(at("2026-04-02T09:00:00", kBerlin), 1, 1, kActionsAgent, "workflow") };
    EXPECT_EQ(v.workflowRunCount(), 2);
    EXPECT_EQ(v.workflowEntriesFor(kWorkflowAgent).size(), 3);

    // One bucket of another day is enough: the entries no longer count.
    v.workflowActivity.agentDailyBuckets = { runs(kWorkflowAgent, kToday.addDays(-10), 4) };
    EXPECT_EQ(v.workflowRunCount(), 0);
    v.metricWindow = TarvoTrendWindow::all;
    EXPECT_EQ(v.workflowRunCount(), 4);
}

TEST(HomeDashboardMetrics, WindowsAreCalendarDaysEndingAtTheNextMidnight)
{
    // Just after midnight, across the spring change of the clocks (29 March had 23 hours).
    const QDateTime justAfterMidnight = at("2026-04-02T00:01:00", kBerlin);
    HomeDashboardView v = view(justAfterMidnight, TarvoTrendWindow::sevenDays);
    v.inputAnalytics.agentDailyBuckets = { sessions(kActionsAgent, QDate(2026, 3, 26), 100),
        sessions(kActionsAgent, QDate(2026, 3, 27), 1), sessions(kActionsAgent, QDate(2026, 3, 29), 2),
        sessions(kActionsAgent, kToday, 4) };
    EXPECT_EQ(v.contentActionsRunCount(), 7);
    v.metricWindow = TarvoTrendWindow::today;
    EXPECT_EQ(v.contentActionsRunCount(), 4);
    // One minute before: the day before is "today".
    v.clock = [] { return at("2026-04-01T23:59:00", kBerlin); };
    EXPECT_EQ(v.contentActionsRunCount(), 0);
}

TEST(HomeDashboardMetrics, WindowedRunsAddTheStatisticsSessions)
{
    HomeDashboardView v = view(kNow, TarvoTrendWindow::sevenDays);
    v.workflowActivity.agentDailyBuckets = { runs(kActionsAgent, kToday.addDays(-1), 3),
        runs(kActionsAgent, kToday.addDays(-8), 50) };
    v.inputAnalytics.agentDailyBuckets = { sessions(kActionsAgent, kToday, 2) };
    v.contentActionsUsageCount = 100;
    EXPECT_EQ(v.contentActionsRunCount(), 5);
    // The previous seven days.
    EXPECT_EQ(view(kNow, TarvoTrendWindow::sevenDays).workflowRunCount(1), 0);
}

TEST(HomeDashboardMetrics, DictationTotalsCreditUnattributedUsageOnlyInAllTime)
{
    HomeDashboardView v = view(kNow, TarvoTrendWindow::all);
    v.inputAnalytics.totalSessionCount = 5;
    v.inputAnalytics.totalOutputUnits = 100;
    v.inputAnalytics.agentDailyBuckets = { sessions(kDictationAgent, kToday, 2, 30), sessions(kActionsAgent, kToday, 1, 10) };
    EXPECT_EQ(v.inputWindowSummary().totalOutputUnits, 90);
    EXPECT_EQ(v.inputWindowSummary().sessionCount, 4);
    v.metricWindow = TarvoTrendWindow::today;
    EXPECT_EQ(v.inputWindowSummary().totalOutputUnits, 30);
    // Totals below the buckets' sum add nothing.
    v.metricWindow = TarvoTrendWindow::all;
    v.inputAnalytics.totalOutputUnits = 5;
    EXPECT_EQ(v.inputWindowSummary().totalOutputUnits, 30);
}

TEST(HomeDashboardMetrics, ContentActionsTrendAddsRunsAndSessionsPerDay)
{
    HomeDashboardView v = view(kNow, TarvoTrendWindow::sevenDays);
    v.workflowActivity.agentDailyBuckets = { runs(kActionsAgent, kToday.addDays(-1), 3), runs(kActionsAgent, kToday, 1) };
    v.inputAnalytics.agentDailyBuckets = { sessions(kActionsAgent, kToday.addDays(-1), 2), sessions(kDictationAgent, kToday, 9) };
    const QList<HomeDashboardTrendPoint> points = v.contentActionsTrendValues();
    ASSERT_EQ(points.size(), 2);
    EXPECT_EQ(points[0].value, 5);
    EXPECT_EQ(points[1].value, 1);
}

TEST(HomeDashboardMetrics, PointDescriptionShowsOneDateOrARange)
{
    HomeDashboardView v = view(kNow);
    const HomeDashboardTrendPoint one { QDate(2026, 4, 1).startOfDay(kBerlin), QDate(2026, 4, 1).startOfDay(kBerlin), 1234 };
    const HomeDashboardTrendPoint range { QDate(2026, 3, 20).startOfDay(kBerlin), QDate(2026, 3, 24).startOfDay(kBerlin), -3 };
    EXPECT_EQ(v.trendPointDescription(one, "words"), "Apr 1, 2026: 1,234 words");
    EXPECT_EQ(v.trendPointDescription(range, "runs"), QStringLiteral("Mar 20, 2026 \u2013 Mar 24, 2026: 0 runs"));
    v.language = InterfaceLanguage::german;
    EXPECT_EQ(v.trendPointDescription(one, QStringLiteral("Wörter")), QStringLiteral("01.04.2026: 1.234 Wörter"));
}

TEST(HomeDashboardMetrics, FiguresBelowOneReadZeroAndGroupAsTheLocaleDoes)
{
    HomeDashboardView v = view(kNow);
    EXPECT_EQ(v.formattedNumber(-5), "0");
    EXPECT_EQ(v.formattedNumber(0), "0");
    EXPECT_EQ(v.formattedNumber(1234567), "1,234,567");
    v.language = InterfaceLanguage::german;
    EXPECT_EQ(v.formattedNumber(1234567), "1.234.567");
}

TEST(HomeDashboardMetrics, BarsScaleToTheTallestWithADivisorOfOneBelowTwo)
{
    const auto heights = [](const QList<qint64>& values) {
        QList<HomeDashboardTrendPoint> points;
        for (qint64 value : values)
            points.append({ {}, {}, value });
        QList<double> out;
        for (qsizetype i = 0; i < points.size(); ++i)
            out.append(HomeDashboardView::barHeight(points, i));
        return out;
    };
    EXPECT_EQ(heights({ 0, 0, 0 }), (QList<double> { 0, 0, 0 }));
    EXPECT_EQ(heights({ 1, 0, 1 }), (QList<double> { 56, 0, 56 }));
    EXPECT_EQ(heights({ 2, 4, 1 }), (QList<double> { 28, 56, 14 }));
    EXPECT_EQ(HomeDashboardView::barOpacity(2, 3), 0.9);
    EXPECT_EQ(HomeDashboardView::barOpacity(0, 3), 0.35);
}

} // namespace
} // namespace venkal
