#include "tests/home/dashboard/home_dashboard_view_fixture.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using home_dashboard_test::savings;
using home_dashboard_test::view;
using home_dashboard_test::kNow;
using home_dashboard_test::kToday;
using home_test::at;
using home_test::kBerlin;


TEST(HomeDashboardView, TheSelectedChipDoesNothingAnotherSetsThePeriodThenReportsIt)
{
    QList<QString> calls;
    TarvoTrendWindow window = TarvoTrendWindow::today;
    HomeDashboardView v = view(kNow, window);
    v.setMetricWindow = [&](TarvoTrendWindow w) {
        window = w;
        calls.append(QStringLiteral("set"));
    };
    v.onInteraction = [&](const QString& action, const QString& feature) {
        // The period has changed by the time the interaction is reported.
        calls.append(action + QLatin1Char(':') + feature + QLatin1Char(':') + rawValue(window));
    };
    v.selectMetricWindow(TarvoTrendWindow::today);
    EXPECT_TRUE(calls.isEmpty());
    v.selectMetricWindow(TarvoTrendWindow::sevenDays);
    EXPECT_EQ(calls, (QList<QString> { "set", "period_selected:seven_days:sevenDays" }));
    calls.clear();
    v.metricWindow = window;
    v.selectMetricWindow(TarvoTrendWindow::all);
    EXPECT_EQ(calls, (QList<QString> { "set", "period_selected:all:all" }));
    EXPECT_EQ(HomeDashboardView::periodFeature(TarvoTrendWindow::today), "today");
}

// While the stored account waits for the keyring its estimate is not read yet: the notice says
// it comes back with the account, not that the data is unavailable; a figure shown stays shown.
TEST(HomeDashboardView, WhileTheAccountWaitsForTheKeyringTheEstimateSaysItComesBackWithIt)
{
    HomeDashboardView v = view(kNow);
    v.accountWaitsForKeyring = true;
    v.savingsSummary = savings(std::nullopt, {}, false);
    EXPECT_EQ(v.estimateNotice(), "Your estimate comes back with your account");
    v.savingsSummary = savings(5, { { HomeTimeSavingsFeature::aiDictation, 5 } });
    EXPECT_EQ(v.estimateNotice(), std::nullopt);
    v.accountWaitsForKeyring = false;
    v.savingsSummary = savings(std::nullopt, {}, false);
    EXPECT_EQ(v.estimateNotice(), "Estimate data unavailable");
}

TEST(HomeDashboardView, EstimateNoticeWhenThereIsNoFigure)
{
    HomeDashboardView v = view(kNow);
    v.savingsSummary = savings(std::nullopt, {}, false);
    EXPECT_EQ(v.estimateNotice(), "Estimate data unavailable");
    EXPECT_TRUE(v.legendRows().isEmpty());
    EXPECT_TRUE(v.contributionSegments(200).isEmpty());
    v.savingsSummary = savings(std::nullopt, {});
    EXPECT_EQ(v.estimateNotice(), "Not enough data to estimate yet");
    EXPECT_TRUE(v.legendRows().isEmpty());
    v.savingsSummary = savings(5, { { HomeTimeSavingsFeature::aiDictation, 5 } });
    EXPECT_EQ(v.estimateNotice(), std::nullopt);
}

TEST(HomeDashboardView, ContributionBarSharesTheWidthAmongPositiveParts)
{
    HomeDashboardView v = view(kNow);
    v.savingsSummary = savings(100, { { HomeTimeSavingsFeature::aiDictation, 60 }, { HomeTimeSavingsFeature::vozudiRidi, 30 },
                                         { HomeTimeSavingsFeature::voiceTranslation, 10 },
                                         { HomeTimeSavingsFeature::smartActions, 0 } });
    const QList<HomeDashboardView::ContributionSegment> segments = v.contributionSegments(200);
    ASSERT_EQ(segments.size(), 3);
    EXPECT_NEAR(segments[0].width, 117.6, 1e-9);
    EXPECT_NEAR(segments[1].width, 58.8, 1e-9);
    EXPECT_NEAR(segments[2].width, 19.6, 1e-9);
    EXPECT_NEAR(segments[1].x, 119.6, 1e-9);
    EXPECT_NEAR(segments[2].x + segments[2].width, 200, 1e-9);
    const QList<HomeDashboardView::LegendRow> legend = v.legendRows();
    ASSERT_EQ(legend.size(), 4);
    EXPECT_EQ(legend[0].name, "AI Dictation");
    EXPECT_EQ(legend[0].duration, "1m");
    EXPECT_EQ(legend[3].feature, HomeTimeSavingsFeature::smartActions);
    EXPECT_EQ(legend[3].duration, "0s");

    // One part alone fills the width.
    v.savingsSummary = savings(30, { { HomeTimeSavingsFeature::smartActions, 30 } });
    ASSERT_EQ(v.contributionSegments(200).size(), 1);
    EXPECT_EQ(v.contributionSegments(200)[0].width, 200);
}

TEST(HomeDashboardView, ANegativePartKeepsTheFigureAndLegendButDropsTheBar)
{
    HomeDashboardView v = view(kNow);
    v.savingsSummary = savings(50, { { HomeTimeSavingsFeature::aiDictation, 60 }, { HomeTimeSavingsFeature::smartActions, -10 } });
    EXPECT_TRUE(v.savingsPresentation().hasValue());
    EXPECT_TRUE(v.contributionSegments(200).isEmpty());
    const QList<HomeDashboardView::LegendRow> legend = v.legendRows();
    ASSERT_EQ(legend.size(), 2);
    EXPECT_EQ(legend[1].duration, QStringLiteral("\u221210s"));
}

TEST(HomeDashboardView, KeycapsShowTheKeysOrADashAtLeast52Wide)
{
    HomeDashboardView v = view(kNow);
    EXPECT_EQ(HomeDashboardView::keycapText(std::nullopt), QStringLiteral("\u2014"));
    EXPECT_EQ(HomeDashboardView::keycapText(Hotkey::off()), QStringLiteral("\u2014"));
    EXPECT_FALSE(HomeDashboardView::isShortcutConfigured(Hotkey::off()));
    EXPECT_EQ(HomeDashboardView::keycapWidth(QStringLiteral("\u2014")), 52);
    EXPECT_EQ(HomeDashboardView::keycapWidth(QStringLiteral("abcd")), 52);
    EXPECT_EQ(HomeDashboardView::keycapWidth(QStringLiteral("abcdefgh")), 72);
    EXPECT_EQ(v.shortcutAccessibilityLabel(QStringLiteral("\u2014"), false), "Shortcut: Not set");
    v.language = InterfaceLanguage::german;
    EXPECT_EQ(v.shortcutAccessibilityLabel("Alt+C", true), QStringLiteral("Tastenkürzel: Alt+C"));
}

TEST(HomeDashboardView, UnitsAndCaptionsFollowTheCountAndThePeriod)
{
    HomeDashboardView v = view(kNow, TarvoTrendWindow::today);
    EXPECT_EQ(v.trendCaption(), "Last 7 days");
    EXPECT_EQ(v.workflowMetricUnit(), "runs");
    v.workflowActivity.agentDailyBuckets = { home_dashboard_test::runs(home_dashboard_test::kWorkflowAgent, QDate(2026, 4, 2), 1) };
    EXPECT_EQ(v.workflowMetricUnit(), "run");
    v.language = InterfaceLanguage::japanese;
    EXPECT_EQ(v.workflowMetricUnit(), QString::fromUtf8("件"));
    v.language = InterfaceLanguage::english;
    v.metricWindow = TarvoTrendWindow::all;
    EXPECT_EQ(v.trendCaption(), "All time");
    EXPECT_EQ(v.pageTitle(), "Dashboard");
    v.language = InterfaceLanguage::french;
    EXPECT_EQ(v.pageTitle(), "Tableau de bord");
    EXPECT_EQ(v.contentActionsTitle(), "Actions IA");
}

TEST(HomeDashboardView, RecentActivityIsTheTenNewestWithTheTestFlagsOfTheHost)
{
    HomeDashboardView v = view(kNow);
    v.internalTestUIVisible = true;
    HomeHistoryList list = v.recentActivityList();
    EXPECT_EQ(list.limit, 10);
    EXPECT_FALSE(list.showsInternalTestUI);
    EXPECT_FALSE(list.showsLearningCardDiagnostic);
    EXPECT_EQ(list.agentIDs.intent, home_dashboard_test::kWorkflowAgent);
    EXPECT_EQ(list.agentIDs.actions, home_test::kActionsAgent);
    v.internalTestMode = true;
    v.internalTestUIVisible = false;
    list = v.recentActivityList();
    EXPECT_FALSE(list.showsInternalTestUI);
    EXPECT_TRUE(list.showsLearningCardDiagnostic);
}

} // namespace
} // namespace venkal
