#include "app/home/home_workflow_activity_snapshot.h"

#include <algorithm>

namespace venkal {

qint64 HomeWorkflowActivitySnapshot::successfulRunSummary(
    const QUuid& agentID, int dayCount, int offsetWindows, const QTimeZone& zone, const QDateTime& now) const
{
    // Calendar days: a window over a summer-time change is 6 or 8 days and 23 or 25 hours.
    const QDate today = now.toTimeZone(zone).date();
    const QDate first = today.addDays(1 - qint64(dayCount)).addDays(-qint64(dayCount) * std::max(0, offsetWindows));
    const QDateTime start = first.startOfDay(zone);
    const QDateTime end = first.addDays(dayCount).startOfDay(zone);
    qint64 count = 0;
    for (const HomeWorkflowAgentActivityDayBucket& bucket : agentDailyBuckets) {
        if (bucket.agentID == agentID && bucket.dayStart >= start && bucket.dayStart < end)
            count += std::max<qint64>(0, bucket.successfulRunCount);
    }
    return count;
}

QList<HomeTrendValue> HomeWorkflowActivitySnapshot::agentAllTimeTrendValues(const QUuid& agentID) const
{
    QList<HomeTrendValue> values;
    for (const HomeWorkflowAgentActivityDayBucket& bucket : agentDailyBuckets) {
        if (bucket.agentID == agentID)
            values.append({ bucket.dayStart, bucket.successfulRunCount });
    }
    return values;
}

} // namespace venkal
