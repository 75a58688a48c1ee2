#include "home/dashboard/home_dashboard_trend_point.h"
#include "tests/home/dashboard/home_dashboard_view_fixture.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using home_dashboard_test::kNow;
using home_dashboard_test::kToday;
using home_test::at;
using home_test::kBerlin;


HomeTrendValue daysAgo(int days, qint64 value, const QTime& time = QTime(12, 0))
{
    return { QDateTime(kToday.addDays(-days), time, kBerlin), value };
}

// Each point as its first and last day offset from the chart's first day, and its value.
struct Span {
    qint64 first;
    qint64 last;
    qint64 value;
    bool operator==(const Span&) const = default;
};

void PrintTo(const Span& s, std::ostream* os)
{
    *os << s.first << "-" << s.last << ":" << s.value;
}

std::vector<Span> spans(const QList<HomeDashboardTrendPoint>& points)
{
    std::vector<Span> out;
    if (points.isEmpty())
        return out;
    const QDate first = points.first().start.toTimeZone(kBerlin).date();
    for (const HomeDashboardTrendPoint& p : points) {
        EXPECT_EQ(p.start.toTimeZone(kBerlin).time(), QTime(0, 0));
        out.push_back({ first.daysTo(p.start.toTimeZone(kBerlin).date()), first.daysTo(p.end.toTimeZone(kBerlin).date()),
            p.value });
    }
    return out;
}

TEST(HomeDashboardTrendPoint, NoPointsWithoutValuesUpToToday)
{
    EXPECT_TRUE(HomeDashboardTrendPoint::make({}, true, kBerlin, kNow).isEmpty());
    EXPECT_TRUE(HomeDashboardTrendPoint::make({ daysAgo(-1, 4), daysAgo(-3, 1) }, false, kBerlin, kNow).isEmpty());
}

TEST(HomeDashboardTrendPoint, TheLastSevenDaysNeverStartBeforeTheFirstValue)
{
    struct Case {
        const char* name;
        QList<HomeTrendValue> values;
        std::vector<Span> expected;
    };
    const Case cases[] = {
        { "today only", { daysAgo(0, 3) }, { { 0, 0, 3 } } },
        { "three last days", { daysAgo(2, 1), daysAgo(1, 2), daysAgo(0, 3) }, { { 0, 0, 1 }, { 1, 1, 2 }, { 2, 2, 3 } } },
        { "three days ago only", { daysAgo(3, 5) }, { { 0, 0, 5 }, { 1, 1, 0 }, { 2, 2, 0 }, { 3, 3, 0 } } },
        { "old value counts nowhere", { daysAgo(20, 9), daysAgo(0, 1) },
            { { 0, 0, 0 }, { 1, 1, 0 }, { 2, 2, 0 }, { 3, 3, 0 }, { 4, 4, 0 }, { 5, 5, 0 }, { 6, 6, 1 } } },
        { "same day adds, negative adds 0", { daysAgo(0, 2), daysAgo(0, -5), daysAgo(0, 4) }, { { 0, 0, 6 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(spans(HomeDashboardTrendPoint::make(c.values, false, kBerlin, kNow)), c.expected);
    }
}

TEST(HomeDashboardTrendPoint, AllTimeCutsLongSpansIntoSevenNearlyEqualRuns)
{
    struct Case {
        int span;
        std::vector<std::pair<qint64, qint64>> runs;
    };
    const Case cases[] = {
        { 8, { { 0, 1 }, { 2, 2 }, { 3, 3 }, { 4, 4 }, { 5, 5 }, { 6, 6 }, { 7, 7 } } },
        { 10, { { 0, 1 }, { 2, 2 }, { 3, 4 }, { 5, 5 }, { 6, 7 }, { 8, 8 }, { 9, 9 } } },
        { 14, { { 0, 1 }, { 2, 3 }, { 4, 5 }, { 6, 7 }, { 8, 9 }, { 10, 11 }, { 12, 13 } } },
        { 30, { { 0, 4 }, { 5, 8 }, { 9, 12 }, { 13, 17 }, { 18, 21 }, { 22, 25 }, { 26, 29 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.span);
        // One value on every day of the span: each point's value is its number of days.
        QList<HomeTrendValue> values;
        for (int day = 0; day < c.span; ++day)
            values.append(daysAgo(day, 1));
        std::vector<Span> expected;
        for (const auto& [first, last] : c.runs)
            expected.push_back({ first, last, last - first + 1 });
        EXPECT_EQ(spans(HomeDashboardTrendPoint::make(values, true, kBerlin, kNow)), expected);
    }
}

TEST(HomeDashboardTrendPoint, ValuesCountForTheirOwnLocalDay)
{
    // 23:59 stays on its day; a value stamped later today than now is still today's; a day
    // start given in another zone is read in the chart's.
    const QList<HomeTrendValue> values { daysAgo(1, 2, QTime(23, 59)), daysAgo(0, 5, QTime(22, 0)),
        { QDateTime(kToday, QTime(0, 30), kBerlin).toUTC(), 1 } };
    EXPECT_EQ(spans(HomeDashboardTrendPoint::make(values, false, kBerlin, kNow)),
        (std::vector<Span> { { 0, 0, 2 }, { 1, 1, 6 } }));
}

TEST(HomeDashboardTrendPoint, DaysAcrossTheClockChangeAreWholeCalendarDays)
{
    // 28 March to 2 April spans the 23-hour day: six points, one per calendar day.
    const QList<HomeDashboardTrendPoint> points = HomeDashboardTrendPoint::make({ daysAgo(5, 1) }, true, kBerlin, kNow);
    ASSERT_EQ(points.size(), 6);
    for (qsizetype i = 0; i < points.size(); ++i)
        EXPECT_EQ(points[i].start, QDate(2026, 3, 28).addDays(i).startOfDay(kBerlin));
}

} // namespace
} // namespace venkal
