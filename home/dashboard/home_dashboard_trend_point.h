#pragma once

#include "app/home/home_trend_value.h"

#include <QDateTime>
#include <QList>
#include <QTimeZone>

namespace venkal {

// One bar of a Home trend chart: one or more whole local days, from the midnight of `start`'s
// day to the midnight of `end`'s (the same for a one-day point).
struct HomeDashboardTrendPoint {
    QDateTime start;
    QDateTime end;
    qint64 value = 0;

    // Up to seven contiguous points, oldest first, ending today, zero-filled: the span from the
    // earliest value's day (with `allTime`; otherwise no earlier than six days before today) cut
    // into at most seven nearly equal runs of days. Values after today are ignored, negative
    // values count 0; no values, no points.
    static QList<HomeDashboardTrendPoint> make(
        const QList<HomeTrendValue>& values, bool allTime, const QTimeZone& zone, const QDateTime& now);

    bool operator==(const HomeDashboardTrendPoint&) const = default;
};

} // namespace venkal
