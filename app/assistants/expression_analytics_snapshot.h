#pragma once

#include <QDateTime>
#include <QList>
#include <QUuid>
#include <QtGlobal>

namespace venkal {

// One assistant's usage on one local day.
struct ExpressionAgentAnalyticsDayBucket {
    QUuid agentID;
    // Local midnight of the day.
    QDateTime dayStart;
    qint64 sessionCount = 0;
    qint64 totalOutputUnits = 0;
    double totalRecordingSeconds = 0.0;

    bool operator==(const ExpressionAgentAnalyticsDayBucket&) const = default;
};

// The local statistics of dictation and assistants shown on the dashboard.
struct ExpressionAnalyticsSnapshot {
    qint64 totalSessionCount = 0;
    qint64 totalOutputUnits = 0;
    double totalRecordingSeconds = 0.0;
    QList<ExpressionAgentAnalyticsDayBucket> agentDailyBuckets;

    static ExpressionAnalyticsSnapshot empty() { return {}; }

    bool operator==(const ExpressionAnalyticsSnapshot&) const = default;
};

} // namespace venkal
