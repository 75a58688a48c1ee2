#pragma once

#include <QDateTime>
#include <QList>
#include <QTimeZone>
#include <QUuid>
#include <QtGlobal>

namespace venkal {

struct ExpressionHistoryEntry;

// All sessions of one local day.
struct ExpressionAnalyticsDayBucket {
    // Local midnight of the day.
    QDateTime dayStart;
    qint64 sessionCount = 0;
    qint64 totalOutputUnits = 0;
    double totalRecordingSeconds = 0.0;

    bool operator==(const ExpressionAnalyticsDayBucket&) const = default;
};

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
    QList<ExpressionAnalyticsDayBucket> dailyBuckets;
    QList<ExpressionAgentAnalyticsDayBucket> agentDailyBuckets;

    static ExpressionAnalyticsSnapshot empty() { return {}; }

    // Counts one input session: its output units (`characterCount`) and recording seconds,
    // negative values as 0, in the totals, the day bucket and, when the entry names an
    // assistant, that assistant's day bucket. Days are local days in `zone`.
    void record(const ExpressionHistoryEntry& entry, const QTimeZone& zone = QTimeZone::systemTimeZone());

    bool operator==(const ExpressionAnalyticsSnapshot&) const = default;
};

} // namespace venkal
