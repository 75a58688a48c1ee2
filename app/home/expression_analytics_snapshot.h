#pragma once

#include "app/home/home_trend_value.h"
#include "app/home/translation_output_analytics.h"

#include <QDateTime>
#include <QList>
#include <QTimeZone>
#include <QUuid>
#include <QtGlobal>

#include <optional>
#include <utility>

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

    // The assistant in upper case, a hyphen and the day as Unix seconds with a fraction.
    QString identity() const;

    bool operator==(const ExpressionAgentAnalyticsDayBucket&) const = default;
};

// Sums over some buckets; never stored.
struct ExpressionAnalyticsWindowSummary {
    qint64 sessionCount = 0;
    qint64 totalOutputUnits = 0;
    double totalRecordingSeconds = 0.0;

    bool operator==(const ExpressionAnalyticsWindowSummary&) const = default;
};

// The local statistics of dictation and assistants shown on the dashboard, and the algebra
// with which older stored versions are reconciled. Only input entries are counted; days are
// local days of the zone handed to each call (the system zone at the moment of the call).
struct ExpressionAnalyticsSnapshot {
    qint64 totalSessionCount = 0;
    qint64 totalOutputUnits = 0;
    double totalRecordingSeconds = 0.0;
    // Sorted by day; one bucket per day.
    QList<ExpressionAnalyticsDayBucket> dailyBuckets;
    // Sorted by day (stable: buckets of one day in the order made); one per assistant and day.
    QList<ExpressionAgentAnalyticsDayBucket> agentDailyBuckets;
    // Absent only in statistics stored before the translation counters existed.
    std::optional<TranslationOutputAnalytics> translationOutputAnalytics;

    // No usage, and translation counters with nothing recorded.
    static ExpressionAnalyticsSnapshot empty();

    // Counts one session: its output units (`characterCount`) and recording seconds, negative
    // values as 0, in the totals, the day bucket and, when the entry names an assistant, that
    // assistant's day bucket; a voice translation's delivery in the translation counters.
    void record(const ExpressionHistoryEntry& entry, const QTimeZone& zone = QTimeZone::systemTimeZone());
    // Takes one counted session back out, never below 0; used only to clean mixed legacy data.
    void remove(const ExpressionHistoryEntry& entry, const QTimeZone& zone = QTimeZone::systemTimeZone());

    ExpressionAnalyticsWindowSummary overallSummary(const QUuid& agentID) const;
    // The assistant's totals plus whatever the totals hold that no assistant bucket holds.
    ExpressionAnalyticsWindowSummary overallSummaryAssigningLegacyUnattributed(const QUuid& agentID) const;
    QList<HomeTrendValue> agentAllTimeTrendValuesAssigningLegacyUnattributed(
        const QUuid& agentID, const QTimeZone& zone = QTimeZone::systemTimeZone()) const;
    static ExpressionAnalyticsWindowSummary summary(const QList<ExpressionAnalyticsDayBucket>& buckets);
    static ExpressionAnalyticsWindowSummary summary(const QList<ExpressionAgentAnalyticsDayBucket>& buckets);

    // Rebuilt from the input entries of a history, oldest first.
    static ExpressionAnalyticsSnapshot migrated(
        const QList<ExpressionHistoryEntry>& entries, const QTimeZone& zone = QTimeZone::systemTimeZone());
    // Assistant buckets from the history's input entries when there are none yet.
    ExpressionAnalyticsSnapshot backfilledAgentMetrics(
        const QList<ExpressionHistoryEntry>& entries, const QTimeZone& zone = QTimeZone::systemTimeZone()) const;
    // Takes out the workflow sessions of days whose history explains their bucket exactly.
    ExpressionAnalyticsSnapshot removingWorkflowEntriesProvenInSnapshot(
        const QList<ExpressionHistoryEntry>& entries, const QTimeZone& zone = QTimeZone::systemTimeZone()) const;
    // The input sessions the history shows after this snapshot was last written; none when
    // that cannot be proven.
    std::optional<ExpressionAnalyticsSnapshot> provenPostSnapshotInputDelta(
        const QList<ExpressionHistoryEntry>& entries, const QTimeZone& zone = QTimeZone::systemTimeZone()) const;
    // Totals and day buckets cover the other's (seconds within 0.001).
    bool contains(const ExpressionAnalyticsSnapshot& other) const;
    std::optional<ExpressionAnalyticsSnapshot> subtracting(const ExpressionAnalyticsSnapshot& other) const;
    ExpressionAnalyticsSnapshot adding(const ExpressionAnalyticsSnapshot& other,
        const QTimeZone& zone = QTimeZone::systemTimeZone(), const QDateTime& now = QDateTime::currentDateTimeUtc()) const;

    // Creates the translation counters when missing (marking older usage as of unknown
    // coverage up to `now`) and records every entry's delivery.
    void backfillTranslationOutputAnalytics(
        const QList<ExpressionHistoryEntry>& entries, const QTimeZone& zone, const QDateTime& now);
    // The voice translation card's figures for a window of `dayCount` days (none: all time).
    TranslationOutputSummary translationOutputSummary(
        std::optional<int> dayCount, const QTimeZone& zone, const QDateTime& now) const;

    // The entries of the latest bucket's day that the bucket counts (the earliest ones), and
    // those after them; none unless the counted ones match the bucket exactly.
    using LatestDaySplit = std::pair<QList<ExpressionHistoryEntry>, QList<ExpressionHistoryEntry>>;
    std::optional<LatestDaySplit> exactLatestDaySplit(
        const QList<ExpressionHistoryEntry>& entries, const QTimeZone& zone) const;

    bool operator==(const ExpressionAnalyticsSnapshot&) const = default;
};

} // namespace venkal
