#include "home/dashboard/home_dashboard_trend_point.h"

#include <algorithm>
#include <optional>

namespace venkal {

namespace {

// ⌈a ÷ b⌉ for a ≥ 0 and b > 0, exact in integers.
qint64 ceilingDivision(qint64 a, qint64 b)
{
    return (a + b - 1) / b;
}

} // namespace

QList<HomeDashboardTrendPoint> HomeDashboardTrendPoint::make(
    const QList<HomeTrendValue>& values, bool allTime, const QTimeZone& zone, const QDateTime& now)
{
    const QDate today = now.toTimeZone(zone).date();
    QList<std::pair<QDate, qint64>> kept;
    kept.reserve(values.size());
    std::optional<QDate> earliest;
    for (const HomeTrendValue& value : values) {
        if (!value.dayStart.isValid())
            continue;
        const QDate day = value.dayStart.toTimeZone(zone).date();
        if (day > today)
            continue;
        kept.append({ day, value.value });
        if (!earliest || day < *earliest)
            earliest = day;
    }
    if (!earliest)
        return {};
    const QDate first = allTime ? *earliest : std::max(*earliest, today.addDays(-6));
    const qint64 span = std::max<qint64>(first.daysTo(today), 0) + 1;
    const qint64 count = std::min<qint64>(span, 7);

    // The first day offset of each point, and one past the last point's.
    QList<qint64> offsets;
    offsets.reserve(count + 1);
    for (qint64 i = 0; i <= count; ++i)
        offsets.append(ceilingDivision(i * span, count));
    QList<HomeDashboardTrendPoint> points;
    points.reserve(count);
    for (qint64 i = 0; i < count; ++i)
        points.append({ first.addDays(offsets[i]).startOfDay(zone), first.addDays(offsets[i + 1] - 1).startOfDay(zone), 0 });

    for (const auto& [day, value] : kept) {
        const qint64 offset = first.daysTo(day);
        if (offset < 0)
            continue;
        // The last point whose first day is not after the value's day holds it.
        const auto after = std::upper_bound(offsets.cbegin(), offsets.cbegin() + count, offset);
        const auto index = static_cast<qsizetype>(after - offsets.cbegin()) - 1;
        points[index].value += std::max<qint64>(value, 0);
    }
    return points;
}

} // namespace venkal
