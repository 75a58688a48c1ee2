#include "app/assistants/expression_analytics_snapshot.h"

#include "app/assistants/expression_history_entry.h"

#include <algorithm>

namespace venkal {

namespace {

QDateTime analyticsDayStart(const QDateTime& moment, const QTimeZone& zone)
{
    return moment.toTimeZone(zone).date().startOfDay(zone);
}

} // namespace

void ExpressionAnalyticsSnapshot::record(const ExpressionHistoryEntry& entry, const QTimeZone& zone)
{
    const qint64 units = std::max<qint64>(0, entry.otherFields.value(QLatin1String("characterCount")).toInteger());
    const double seconds = std::max(0.0, entry.otherFields.value(QLatin1String("recordingDurationSeconds")).toDouble());
    const QDateTime day = analyticsDayStart(entry.createdAt, zone);

    totalSessionCount += 1;
    totalOutputUnits += units;
    totalRecordingSeconds += seconds;

    auto dayBucket = std::find_if(dailyBuckets.begin(), dailyBuckets.end(),
        [&](const ExpressionAnalyticsDayBucket& bucket) { return analyticsDayStart(bucket.dayStart, zone) == day; });
    if (dayBucket != dailyBuckets.end()) {
        dayBucket->sessionCount += 1;
        dayBucket->totalOutputUnits += units;
        dayBucket->totalRecordingSeconds += seconds;
    } else {
        dailyBuckets.append({ day, 1, units, seconds });
        std::stable_sort(dailyBuckets.begin(), dailyBuckets.end(),
            [](const auto& a, const auto& b) { return a.dayStart < b.dayStart; });
    }

    const QUuid agentID = QUuid::fromString(entry.otherFields.value(QLatin1String("agentID")).toString());
    if (agentID.isNull())
        return;
    auto agentBucket = std::find_if(agentDailyBuckets.begin(), agentDailyBuckets.end(),
        [&](const ExpressionAgentAnalyticsDayBucket& bucket) {
            return bucket.agentID == agentID && analyticsDayStart(bucket.dayStart, zone) == day;
        });
    if (agentBucket != agentDailyBuckets.end()) {
        agentBucket->sessionCount += 1;
        agentBucket->totalOutputUnits += units;
        agentBucket->totalRecordingSeconds += seconds;
    } else {
        agentDailyBuckets.append({ agentID, day, 1, units, seconds });
        std::stable_sort(agentDailyBuckets.begin(), agentDailyBuckets.end(),
            [](const auto& a, const auto& b) { return a.dayStart < b.dayStart; });
    }
}

} // namespace venkal
