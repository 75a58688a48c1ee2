#pragma once

#include "home/dashboard/home_dashboard_view.h"
#include "tests/home/home_test_entries.h"

namespace venkal::home_dashboard_test {

// Just after the spring change of Berlin's clocks (29 March 2026 had 23 hours).
inline const QDate kToday(2026, 4, 2);
inline const QDateTime kNow(kToday, QTime(10, 0), home_test::kBerlin);

inline const QUuid kWorkflowAgent { QStringLiteral("A1E00005-4D2B-4A00-9000-000000000005") };

// A view in Berlin whose clock stands at `now`, with the four built-in assistants.
inline HomeDashboardView view(const QDateTime& now, TarvoTrendWindow window = TarvoTrendWindow::today)
{
    HomeDashboardView v;
    v.zone = home_test::kBerlin;
    v.clock = [now] { return now; };
    v.metricWindow = window;
    v.expressionPolishAgentID = home_test::kDictationAgent;
    v.crossLanguageAgentID = home_test::kTranslationAgent;
    v.contentActionsAgentID = home_test::kActionsAgent;
    v.quickCommandAgentID = kWorkflowAgent;
    return v;
}

inline QDateTime day(const QDate& date) { return date.startOfDay(home_test::kBerlin); }

inline HomeWorkflowAgentActivityDayBucket runs(const QUuid& agent, const QDate& date, qint64 count)
{
    return { agent, day(date), count };
}

inline ExpressionAgentAnalyticsDayBucket sessions(const QUuid& agent, const QDate& date, qint64 count, qint64 units = 0)
{
    return { agent, day(date), count, units, 0.0 };
}

// A savings summary with storage unless told otherwise.
inline HomeSavingsSummary savings(
    std::optional<double> total, QMap<HomeTimeSavingsFeature, double> parts, bool storageAvailable = true)
{
    HomeSavingsSummary summary;
    summary.totalSeconds = total;
    summary.contributions = std::move(parts);
    summary.storageAvailable = storageAvailable;
    return summary;
}

} // namespace venkal::home_dashboard_test
