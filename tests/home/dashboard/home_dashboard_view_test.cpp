#include "home/savings/home_savings_store.h"
#include "platform/system/files/user_defaults.h"
#include "tests/home/dashboard/home_dashboard_view_fixture.h"

#include <QUuid>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using home_dashboard_test::savings;
using home_dashboard_test::view;
using home_dashboard_test::kNow;
using home_dashboard_test::kToday;
using home_dashboard_test::day;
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

// A feature whose net is below 0 saved no time: its legend reads 0s and the bar is the others'.
TEST(HomeDashboardView, ANegativePartIsShownAsNoTimeSavedAndTheBarIsTheOthers)
{
    HomeDashboardView v = view(kNow);
    v.savingsSummary = savings(50, { { HomeTimeSavingsFeature::aiDictation, 60 }, { HomeTimeSavingsFeature::smartActions, -10 } });
    ASSERT_TRUE(v.savingsPresentation().hasValue());
    EXPECT_EQ(v.savingsPresentation().totalSeconds, 60.0);
    const QList<HomeDashboardView::ContributionSegment> segments = v.contributionSegments(200);
    ASSERT_EQ(segments.size(), 1);
    EXPECT_EQ(segments[0].feature, HomeTimeSavingsFeature::aiDictation);
    const QList<HomeDashboardView::LegendRow> legend = v.legendRows();
    ASSERT_EQ(legend.size(), 2);
    EXPECT_EQ(legend[1].duration, QStringLiteral("0s"));
}

// Takes as the ledger books them and what Home shows of them: a take that took longer than typing
// its words would have saved no time, and Home never reads as time lost, alone or beside others.
TEST(HomeDashboardView, TimeSavedNeverReadsBelowZeroWhateverTheTakes)
{
    struct Take {
        HomeTimeSavingsFeature feature;
        qint64 words;
        double seconds;
    };
    // A dictation of `words` saves 1.5 s a word less its time; a translation on the Smart
    // Actions panel of `words` into as many, 15 + 0.3 s a word (at most 75) less its time.
    const Take longFewWords { HomeTimeSavingsFeature::aiDictation, 10, 60 }; // 15 - 60 = -45
    const Take quickMany { HomeTimeSavingsFeature::aiDictation, 100, 30 }; // 150 - 30 = 120
    const Take translation { HomeTimeSavingsFeature::smartActions, 100, 5 }; // 45 - 5 = 40
    struct Case {
        const char* name;
        QList<Take> takes;
        QString total;
        QStringList legend;
    };
    const Case cases[] = {
        { "a long take of few words", { longFewWords }, "0s", { "AI Dictation 0s" } },
        { "two of them", { longFewWords, longFewWords }, "0s", { "AI Dictation 0s" } },
        { "beside a quick take of many words", { longFewWords, quickMany }, "1m 15s", { "AI Dictation 1m 15s" } },
        { "beside another feature's take", { longFewWords, translation }, "40s", { "AI Dictation 0s", "Smart Actions 40s" } },
        { "quick takes only", { quickMany, translation }, "2m 40s", { "AI Dictation 2m", "Smart Actions 40s" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDateTime clock = kNow.addSecs(-3600);
        HomeSavingsStore store(UserDefaults::standard(), kBerlin, {}, [&clock] { return clock; });
        store.setNamespace(QStringLiteral("firebase.") + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".live");
        ASSERT_TRUE(store.storageAvailable());
        clock = kNow;
        qint64 minutesAgo = c.takes.size();
        for (const Take& take : c.takes) {
            HomeSavingsV1::Observation observation;
            observation.id = QUuid::createUuid();
            observation.completedAt = kNow.addSecs(-60 * minutesAgo--);
            observation.feature = take.feature;
            const bool dictation = take.feature == HomeTimeSavingsFeature::aiDictation;
            observation.task = dictation ? HomeTimeSavingsTask::dictation : HomeTimeSavingsTask::translation;
            if (!dictation)
                observation.input = { take.words, 0 };
            observation.output = { take.words, 0 };
            observation.observedSeconds = take.seconds;
            store.record(observation);
        }
        HomeDashboardView v = view(kNow);
        v.savingsSummary = store.summary(day(kToday), day(kToday.addDays(1)));
        ASSERT_TRUE(v.savingsPresentation().hasValue());
        EXPECT_EQ(HomeSavingsPresentation::duration(*v.savingsPresentation().totalSeconds, v.language).toStdString(),
            c.total.toStdString());
        QStringList legend;
        for (const HomeDashboardView::LegendRow& row : v.legendRows())
            legend << row.name + QLatin1Char(' ') + row.duration;
        EXPECT_EQ(legend.join(QStringLiteral(" | ")).toStdString(), c.legend.join(QStringLiteral(" | ")).toStdString());
    }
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
