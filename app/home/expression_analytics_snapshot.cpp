#include "app/home/expression_analytics_snapshot.h"

#include "app/assistants/history/expression_history_entry.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

namespace venkal {

namespace {

// Recording seconds a reconciliation lets pass as equal (stored doubles drift in sums).
constexpr double kAnalyticsSecondsTolerance = 0.001;

QDateTime analyticsDayStart(const QDateTime& moment, const QTimeZone& zone)
{
    return moment.toTimeZone(zone).date().startOfDay(zone);
}

// One local day as the instants it covers: a moment is on the day exactly when it lies in
// [start, end). Recording compares every bucket with it, so the zone is asked twice per
// call instead of once per bucket.
struct AnalyticsDayRange {
    QDateTime start;
    QDateTime end;

    bool holds(const QDateTime& moment) const { return moment >= start && moment < end; }
};

AnalyticsDayRange analyticsDayRange(const QDateTime& moment, const QTimeZone& zone)
{
    // Held in UTC: a date in a zone is converted again at every comparison and every write.
    const QDate date = moment.toTimeZone(zone).date();
    return { date.startOfDay(zone).toUTC(), date.addDays(1).startOfDay(zone).toUTC() };
}

qint64 analyticsPositive(qint64 value)
{
    return value > 0 ? value : 0;
}

double analyticsPositiveSeconds(double value)
{
    return value > 0 ? value : 0.0;
}

qint64 analyticsEntryUnits(const ExpressionHistoryEntry& entry)
{
    // What reached the field: a typing stopped on the way keeps the person's whole words in
    // History, and counts only its start.
    return analyticsPositive(entry.deliveredCharacterCount.value_or(entry.characterCount));
}

double analyticsEntrySeconds(const ExpressionHistoryEntry& entry)
{
    return analyticsPositiveSeconds(entry.recordingDurationSeconds);
}

std::optional<QUuid> analyticsEntryAgent(const ExpressionHistoryEntry& entry)
{
    return entry.agentID;
}

bool isAnalyticsWorkflowEntry(const ExpressionHistoryEntry& entry)
{
    return entry.flowKind == AgentFlowKind::workflow;
}

QList<ExpressionHistoryEntry> analyticsSortedByCreation(QList<ExpressionHistoryEntry> entries)
{
    std::stable_sort(entries.begin(), entries.end(),
        [](const ExpressionHistoryEntry& a, const ExpressionHistoryEntry& b) { return a.createdAt < b.createdAt; });
    return entries;
}

template <typename Bucket> void sortAnalyticsBucketsByDay(QList<Bucket>& buckets)
{
    // Comparing two dates converts both again on every call, which over a long-used profile's
    // thousands of buckets costs milliseconds per counted session: each is read once, and a
    // list that is in order already (a new bucket is nearly always the newest) stays as it is.
    std::vector<qint64> keys;
    keys.reserve(buckets.size());
    for (const Bucket& bucket : std::as_const(buckets))
        keys.push_back(bucket.dayStart.isValid() ? bucket.dayStart.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min());
    if (std::is_sorted(keys.cbegin(), keys.cend()))
        return;
    std::vector<qsizetype> order(keys.size());
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::stable_sort(order.begin(), order.end(), [&keys](qsizetype a, qsizetype b) { return keys[a] < keys[b]; });
    QList<Bucket> sorted;
    sorted.reserve(buckets.size());
    for (const qsizetype index : order)
        sorted.append(std::move(buckets[index]));
    buckets = std::move(sorted);
}

template <typename Bucket> ExpressionAnalyticsWindowSummary sumAnalyticsBuckets(const QList<Bucket>& buckets)
{
    ExpressionAnalyticsWindowSummary sum;
    for (const Bucket& bucket : buckets) {
        sum.sessionCount += bucket.sessionCount;
        sum.totalOutputUnits += bucket.totalOutputUnits;
        sum.totalRecordingSeconds += bucket.totalRecordingSeconds;
    }
    return sum;
}

template <typename Bucket> void takeAnalyticsEntryOut(Bucket& bucket, qint64 units, double seconds)
{
    bucket.sessionCount = analyticsPositive(bucket.sessionCount - 1);
    bucket.totalOutputUnits = analyticsPositive(bucket.totalOutputUnits - units);
    bucket.totalRecordingSeconds = analyticsPositiveSeconds(bucket.totalRecordingSeconds - seconds);
}

template <typename Bucket> bool analyticsBucketMatches(const Bucket& bucket, const QList<ExpressionHistoryEntry>& entries)
{
    qint64 units = 0;
    double seconds = 0;
    for (const ExpressionHistoryEntry& entry : entries) {
        units += analyticsEntryUnits(entry);
        seconds += analyticsEntrySeconds(entry);
    }
    return entries.size() == bucket.sessionCount && units == bucket.totalOutputUnits
        && std::abs(seconds - bucket.totalRecordingSeconds) <= kAnalyticsSecondsTolerance;
}

// The agent bucket half of recording: the totals and day buckets are the caller's.
void recordAnalyticsAgentBucket(
    ExpressionAnalyticsSnapshot& snapshot, const ExpressionHistoryEntry& entry, const AnalyticsDayRange& day)
{
    const std::optional<QUuid> agentID = analyticsEntryAgent(entry);
    if (!agentID)
        return;
    const qint64 units = analyticsEntryUnits(entry);
    const double seconds = analyticsEntrySeconds(entry);
    auto& buckets = snapshot.agentDailyBuckets;
    auto bucket = std::find_if(buckets.begin(), buckets.end(), [&](const ExpressionAgentAnalyticsDayBucket& b) {
        return b.agentID == *agentID && day.holds(b.dayStart);
    });
    if (bucket != buckets.end()) {
        bucket->sessionCount += 1;
        bucket->totalOutputUnits += units;
        bucket->totalRecordingSeconds += seconds;
        return;
    }
    buckets.append({ *agentID, day.start, 1, units, seconds });
    sortAnalyticsBucketsByDay(buckets);
}

bool analyticsHoldUsage(const ExpressionAnalyticsSnapshot& snapshot)
{
    return snapshot.totalSessionCount > 0 || snapshot.totalOutputUnits > 0 || snapshot.totalRecordingSeconds > 0
        || !snapshot.dailyBuckets.isEmpty() || !snapshot.agentDailyBuckets.isEmpty();
}

const QUuid& analyticsTranslationAgentID()
{
    static const QUuid id(QStringLiteral("A1E00002-4D2B-4A00-9000-000000000002"));
    return id;
}

} // namespace

QString ExpressionAgentAnalyticsDayBucket::identity() const
{
    const qint64 ms = dayStart.toMSecsSinceEpoch();
    QString seconds = QString::number(static_cast<double>(ms) / 1000.0, 'f', 3);
    while (seconds.endsWith(QLatin1Char('0')) && !seconds.endsWith(QLatin1String(".0")))
        seconds.chop(1);
    return agentID.toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('-') + seconds;
}

ExpressionAnalyticsSnapshot ExpressionAnalyticsSnapshot::empty()
{
    ExpressionAnalyticsSnapshot snapshot;
    snapshot.translationOutputAnalytics = TranslationOutputAnalytics {};
    return snapshot;
}

void ExpressionAnalyticsSnapshot::record(const ExpressionHistoryEntry& entry, const QTimeZone& zone)
{
    if (!translationOutputAnalytics)
        backfillTranslationOutputAnalytics({}, zone, QDateTime::currentDateTimeUtc());
    // The counters take only the voice translation's input entries themselves.
    translationOutputAnalytics->record(entry);

    const qint64 units = analyticsEntryUnits(entry);
    const double seconds = analyticsEntrySeconds(entry);
    const AnalyticsDayRange day = analyticsDayRange(entry.createdAt, zone);
    totalSessionCount += 1;
    totalOutputUnits += units;
    totalRecordingSeconds += seconds;

    auto dayBucket = std::find_if(dailyBuckets.begin(), dailyBuckets.end(),
        [&](const ExpressionAnalyticsDayBucket& bucket) { return day.holds(bucket.dayStart); });
    if (dayBucket != dailyBuckets.end()) {
        dayBucket->sessionCount += 1;
        dayBucket->totalOutputUnits += units;
        dayBucket->totalRecordingSeconds += seconds;
    } else {
        dailyBuckets.append({ day.start, 1, units, seconds });
        sortAnalyticsBucketsByDay(dailyBuckets);
    }
    recordAnalyticsAgentBucket(*this, entry, day);
}

void ExpressionAnalyticsSnapshot::remove(const ExpressionHistoryEntry& entry, const QTimeZone& zone)
{
    const qint64 units = analyticsEntryUnits(entry);
    const double seconds = analyticsEntrySeconds(entry);
    const AnalyticsDayRange day = analyticsDayRange(entry.createdAt, zone);
    totalSessionCount = analyticsPositive(totalSessionCount - 1);
    totalOutputUnits = analyticsPositive(totalOutputUnits - units);
    totalRecordingSeconds = analyticsPositiveSeconds(totalRecordingSeconds - seconds);

    auto dayBucket = std::find_if(dailyBuckets.begin(), dailyBuckets.end(),
        [&](const ExpressionAnalyticsDayBucket& bucket) { return day.holds(bucket.dayStart); });
    if (dayBucket == dailyBuckets.end())
        return;
    takeAnalyticsEntryOut(*dayBucket, units, seconds);
    if (dayBucket->sessionCount == 0 && dayBucket->totalOutputUnits == 0 && dayBucket->totalRecordingSeconds == 0)
        dailyBuckets.erase(dayBucket);

    const std::optional<QUuid> agentID = analyticsEntryAgent(entry);
    if (!agentID)
        return;
    auto agentBucket = std::find_if(agentDailyBuckets.begin(), agentDailyBuckets.end(),
        [&](const ExpressionAgentAnalyticsDayBucket& bucket) {
            return bucket.agentID == *agentID && day.holds(bucket.dayStart);
        });
    if (agentBucket == agentDailyBuckets.end())
        return;
    takeAnalyticsEntryOut(*agentBucket, units, seconds);
    if (agentBucket->sessionCount == 0 && agentBucket->totalOutputUnits == 0
        && agentBucket->totalRecordingSeconds <= kAnalyticsSecondsTolerance)
        agentDailyBuckets.erase(agentBucket);
}

ExpressionAnalyticsWindowSummary ExpressionAnalyticsSnapshot::summary(const QList<ExpressionAnalyticsDayBucket>& buckets)
{
    return sumAnalyticsBuckets(buckets);
}

ExpressionAnalyticsWindowSummary ExpressionAnalyticsSnapshot::summary(
    const QList<ExpressionAgentAnalyticsDayBucket>& buckets)
{
    return sumAnalyticsBuckets(buckets);
}

ExpressionAnalyticsWindowSummary ExpressionAnalyticsSnapshot::overallSummary(const QUuid& agentID) const
{
    ExpressionAnalyticsWindowSummary sum;
    for (const ExpressionAgentAnalyticsDayBucket& bucket : agentDailyBuckets) {
        if (bucket.agentID != agentID)
            continue;
        sum.sessionCount += bucket.sessionCount;
        sum.totalOutputUnits += bucket.totalOutputUnits;
        sum.totalRecordingSeconds += bucket.totalRecordingSeconds;
    }
    return sum;
}

ExpressionAnalyticsWindowSummary ExpressionAnalyticsSnapshot::overallSummaryAssigningLegacyUnattributed(
    const QUuid& agentID) const
{
    const ExpressionAnalyticsWindowSummary own = overallSummary(agentID);
    const ExpressionAnalyticsWindowSummary attributed = summary(agentDailyBuckets);
    return { own.sessionCount + analyticsPositive(totalSessionCount - attributed.sessionCount),
        own.totalOutputUnits + analyticsPositive(totalOutputUnits - attributed.totalOutputUnits),
        own.totalRecordingSeconds + analyticsPositiveSeconds(totalRecordingSeconds - attributed.totalRecordingSeconds) };
}

QList<HomeTrendValue> ExpressionAnalyticsSnapshot::agentAllTimeTrendValuesAssigningLegacyUnattributed(
    const QUuid& agentID, const QTimeZone& zone) const
{
    struct DayUnits {
        qint64 own = 0;
        qint64 dayTotal = 0;
        qint64 allAssistants = 0;
    };
    // One pass over each list, keyed by the local day.
    QHash<qint64, DayUnits> days;
    QList<QDateTime> order;
    const auto dayOf = [&](const QDateTime& moment) -> DayUnits& {
        const QDateTime day = analyticsDayStart(moment, zone);
        const qint64 key = day.toMSecsSinceEpoch();
        auto found = days.find(key);
        if (found == days.end()) {
            order.append(day);
            found = days.insert(key, {});
        }
        return *found;
    };
    for (const ExpressionAnalyticsDayBucket& bucket : dailyBuckets)
        dayOf(bucket.dayStart).dayTotal += analyticsPositive(bucket.totalOutputUnits);
    for (const ExpressionAgentAnalyticsDayBucket& bucket : agentDailyBuckets) {
        if (bucket.agentID == agentID)
            dayOf(bucket.dayStart).own += analyticsPositive(bucket.totalOutputUnits);
    }
    // Every assistant's units count against a day that has a point; they never make one.
    for (const ExpressionAgentAnalyticsDayBucket& bucket : agentDailyBuckets) {
        const auto day = days.find(analyticsDayStart(bucket.dayStart, zone).toMSecsSinceEpoch());
        if (day != days.end())
            day->allAssistants += analyticsPositive(bucket.totalOutputUnits);
    }
    std::sort(order.begin(), order.end());
    QList<HomeTrendValue> values;
    values.reserve(order.size());
    for (const QDateTime& day : std::as_const(order)) {
        const DayUnits& units = days.value(day.toMSecsSinceEpoch());
        values.append({ day, units.own + analyticsPositive(units.dayTotal - units.allAssistants) });
    }
    return values;
}

ExpressionAnalyticsSnapshot ExpressionAnalyticsSnapshot::migrated(
    const QList<ExpressionHistoryEntry>& entries, const QTimeZone& zone)
{
    ExpressionAnalyticsSnapshot snapshot = empty();
    for (const ExpressionHistoryEntry& entry : analyticsSortedByCreation(entries)) {
        if (!isAnalyticsWorkflowEntry(entry))
            snapshot.record(entry, zone);
    }
    return snapshot;
}

ExpressionAnalyticsSnapshot ExpressionAnalyticsSnapshot::backfilledAgentMetrics(
    const QList<ExpressionHistoryEntry>& entries, const QTimeZone& zone) const
{
    ExpressionAnalyticsSnapshot copy = *this;
    if (!agentDailyBuckets.isEmpty())
        return copy;
    for (const ExpressionHistoryEntry& entry : entries) {
        if (!isAnalyticsWorkflowEntry(entry))
            recordAnalyticsAgentBucket(copy, entry, analyticsDayRange(entry.createdAt, zone));
    }
    return copy;
}

std::optional<ExpressionAnalyticsSnapshot::LatestDaySplit> ExpressionAnalyticsSnapshot::exactLatestDaySplit(
    const QList<ExpressionHistoryEntry>& entries, const QTimeZone& zone) const
{
    if (dailyBuckets.isEmpty())
        return std::nullopt;
    const ExpressionAnalyticsDayBucket* latest = &dailyBuckets.first();
    for (const ExpressionAnalyticsDayBucket& bucket : dailyBuckets) {
        if (bucket.dayStart > latest->dayStart)
            latest = &bucket;
    }
    const QDateTime latestDay = analyticsDayStart(latest->dayStart, zone);
    QList<ExpressionHistoryEntry> sameDay;
    for (const ExpressionHistoryEntry& entry : entries) {
        if (analyticsDayStart(entry.createdAt, zone) == latestDay)
            sameDay.append(entry);
    }
    sameDay = analyticsSortedByCreation(sameDay);
    const qint64 counted = latest->sessionCount;
    if (counted < 0 || sameDay.size() < counted)
        return std::nullopt;
    QList<ExpressionHistoryEntry> included = sameDay.mid(0, counted);
    if (!analyticsBucketMatches(*latest, included))
        return std::nullopt;
    return LatestDaySplit { included, sameDay.mid(counted) };
}

std::optional<ExpressionAnalyticsSnapshot> ExpressionAnalyticsSnapshot::provenPostSnapshotInputDelta(
    const QList<ExpressionHistoryEntry>& entries, const QTimeZone& zone) const
{
    const std::optional<LatestDaySplit> split = exactLatestDaySplit(entries, zone);
    if (!split)
        return std::nullopt;
    QDateTime latest = dailyBuckets.first().dayStart;
    for (const ExpressionAnalyticsDayBucket& bucket : dailyBuckets)
        latest = std::max(latest, bucket.dayStart);
    const QDateTime latestDay = analyticsDayStart(latest, zone);
    QList<ExpressionHistoryEntry> following = split->second;
    for (const ExpressionHistoryEntry& entry : entries) {
        if (analyticsDayStart(entry.createdAt, zone) > latestDay)
            following.append(entry);
    }
    return migrated(following, zone);
}

ExpressionAnalyticsSnapshot ExpressionAnalyticsSnapshot::removingWorkflowEntriesProvenInSnapshot(
    const QList<ExpressionHistoryEntry>& entries, const QTimeZone& zone) const
{
    ExpressionAnalyticsSnapshot copy = *this;
    if (dailyBuckets.isEmpty())
        return copy;
    QDateTime latest = dailyBuckets.first().dayStart;
    for (const ExpressionAnalyticsDayBucket& bucket : dailyBuckets)
        latest = std::max(latest, bucket.dayStart);
    const QDateTime latestDay = analyticsDayStart(latest, zone);

    QHash<qint64, QList<ExpressionHistoryEntry>> byDay;
    for (const ExpressionHistoryEntry& entry : entries)
        byDay[analyticsDayStart(entry.createdAt, zone).toMSecsSinceEpoch()].append(entry);

    QSet<QUuid> proven;
    for (const ExpressionAnalyticsDayBucket& bucket : dailyBuckets) {
        const QDateTime day = analyticsDayStart(bucket.dayStart, zone);
        if (day >= latestDay)
            continue;
        const auto group = byDay.constFind(day.toMSecsSinceEpoch());
        if (group == byDay.constEnd() || !analyticsBucketMatches(bucket, *group))
            continue;
        for (const ExpressionHistoryEntry& entry : *group) {
            if (isAnalyticsWorkflowEntry(entry))
                proven.insert(entry.id);
        }
    }
    if (const std::optional<LatestDaySplit> split = exactLatestDaySplit(entries, zone)) {
        for (const ExpressionHistoryEntry& entry : split->first) {
            if (isAnalyticsWorkflowEntry(entry))
                proven.insert(entry.id);
        }
    }
    QList<ExpressionHistoryEntry> removals;
    for (const ExpressionHistoryEntry& entry : entries) {
        if (proven.contains(entry.id))
            removals.append(entry);
    }
    for (const ExpressionHistoryEntry& entry : analyticsSortedByCreation(removals))
        copy.remove(entry, zone);
    return copy;
}

bool ExpressionAnalyticsSnapshot::contains(const ExpressionAnalyticsSnapshot& other) const
{
    if (totalSessionCount < other.totalSessionCount || totalOutputUnits < other.totalOutputUnits
        || other.totalRecordingSeconds > totalRecordingSeconds + kAnalyticsSecondsTolerance)
        return false;
    for (const ExpressionAnalyticsDayBucket& theirs : other.dailyBuckets) {
        const auto ours = std::find_if(dailyBuckets.begin(), dailyBuckets.end(),
            [&](const ExpressionAnalyticsDayBucket& bucket) { return bucket.dayStart == theirs.dayStart; });
        if (ours == dailyBuckets.end() || ours->sessionCount < theirs.sessionCount
            || ours->totalOutputUnits < theirs.totalOutputUnits
            || theirs.totalRecordingSeconds > ours->totalRecordingSeconds + kAnalyticsSecondsTolerance)
            return false;
    }
    return true;
}

std::optional<ExpressionAnalyticsSnapshot> ExpressionAnalyticsSnapshot::subtracting(
    const ExpressionAnalyticsSnapshot& other) const
{
    if (!contains(other))
        return std::nullopt;
    ExpressionAnalyticsSnapshot result = *this;
    for (const ExpressionAnalyticsDayBucket& theirs : other.dailyBuckets) {
        auto ours = std::find_if(result.dailyBuckets.begin(), result.dailyBuckets.end(),
            [&](const ExpressionAnalyticsDayBucket& bucket) { return bucket.dayStart == theirs.dayStart; });
        ours->sessionCount -= theirs.sessionCount;
        ours->totalOutputUnits -= theirs.totalOutputUnits;
        ours->totalRecordingSeconds = analyticsPositiveSeconds(ours->totalRecordingSeconds - theirs.totalRecordingSeconds);
    }
    result.dailyBuckets.removeIf([](const ExpressionAnalyticsDayBucket& bucket) {
        return bucket.sessionCount == 0 && bucket.totalOutputUnits == 0
            && bucket.totalRecordingSeconds <= kAnalyticsSecondsTolerance;
    });
    sortAnalyticsBucketsByDay(result.dailyBuckets);
    result.totalSessionCount -= other.totalSessionCount;
    result.totalOutputUnits -= other.totalOutputUnits;
    result.totalRecordingSeconds = analyticsPositiveSeconds(totalRecordingSeconds - other.totalRecordingSeconds);
    return result;
}

ExpressionAnalyticsSnapshot ExpressionAnalyticsSnapshot::adding(
    const ExpressionAnalyticsSnapshot& other, const QTimeZone& zone, const QDateTime& now) const
{
    ExpressionAnalyticsSnapshot result = *this;
    ExpressionAnalyticsSnapshot added = other;
    result.backfillTranslationOutputAnalytics({}, zone, now);
    added.backfillTranslationOutputAnalytics({}, zone, now);

    result.totalSessionCount += added.totalSessionCount;
    result.totalOutputUnits += added.totalOutputUnits;
    result.totalRecordingSeconds += added.totalRecordingSeconds;
    for (const ExpressionAnalyticsDayBucket& theirs : std::as_const(added.dailyBuckets)) {
        auto ours = std::find_if(result.dailyBuckets.begin(), result.dailyBuckets.end(),
            [&](const ExpressionAnalyticsDayBucket& bucket) { return bucket.dayStart == theirs.dayStart; });
        if (ours == result.dailyBuckets.end()) {
            result.dailyBuckets.append(theirs);
            continue;
        }
        ours->sessionCount += theirs.sessionCount;
        ours->totalOutputUnits += theirs.totalOutputUnits;
        ours->totalRecordingSeconds += theirs.totalRecordingSeconds;
    }
    for (const ExpressionAgentAnalyticsDayBucket& theirs : std::as_const(added.agentDailyBuckets)) {
        auto ours = std::find_if(result.agentDailyBuckets.begin(), result.agentDailyBuckets.end(),
            [&](const ExpressionAgentAnalyticsDayBucket& bucket) {
                return bucket.agentID == theirs.agentID && bucket.dayStart == theirs.dayStart;
            });
        if (ours == result.agentDailyBuckets.end()) {
            result.agentDailyBuckets.append(theirs);
            continue;
        }
        ours->sessionCount += theirs.sessionCount;
        ours->totalOutputUnits += theirs.totalOutputUnits;
        ours->totalRecordingSeconds += theirs.totalRecordingSeconds;
    }

    TranslationOutputAnalytics& counters = *result.translationOutputAnalytics;
    const TranslationOutputAnalytics& theirCounters = *added.translationOutputAnalytics;
    for (const TranslationOutputAnalytics::Delivery& delivery : theirCounters.deliveries) {
        auto ours = std::find_if(counters.deliveries.begin(), counters.deliveries.end(),
            [&](const TranslationOutputAnalytics::Delivery& d) { return d.id == delivery.id; });
        if (ours == counters.deliveries.end()) {
            counters.deliveries.append(delivery);
            continue;
        }
        if (!ours->learningCharacters)
            ours->learningCharacters = delivery.learningCharacters;
        if (!ours->learningOutputUnits)
            ours->learningOutputUnits = delivery.learningOutputUnits;
    }
    if (theirCounters.unknownCoverageThrough) {
        counters.unknownCoverageThrough = counters.unknownCoverageThrough
            ? std::max(*counters.unknownCoverageThrough, *theirCounters.unknownCoverageThrough)
            : *theirCounters.unknownCoverageThrough;
    }
    sortAnalyticsBucketsByDay(result.dailyBuckets);
    sortAnalyticsBucketsByDay(result.agentDailyBuckets);
    return result;
}

void ExpressionAnalyticsSnapshot::backfillTranslationOutputAnalytics(
    const QList<ExpressionHistoryEntry>& entries, const QTimeZone& zone, const QDateTime& now)
{
    Q_UNUSED(zone);
    if (!translationOutputAnalytics) {
        TranslationOutputAnalytics counters;
        // What was counted before these counters existed is unknown to them.
        if (analyticsHoldUsage(*this))
            counters.unknownCoverageThrough = now;
        translationOutputAnalytics = counters;
    }
    // A load hands the whole history: entries already delivered are skipped by a set, not by a
    // scan of the deliveries for each.
    QSet<QUuid> delivered;
    for (const TranslationOutputAnalytics::Delivery& delivery : std::as_const(translationOutputAnalytics->deliveries))
        delivered.insert(delivery.id);
    for (const ExpressionHistoryEntry& entry : entries) {
        if (!delivered.contains(entry.id))
            translationOutputAnalytics->record(entry);
    }
}

TranslationOutputSummary ExpressionAnalyticsSnapshot::translationOutputSummary(
    std::optional<int> dayCount, const QTimeZone& zone, const QDateTime& now) const
{
    TranslationOutputSummary result
        = translationOutputAnalytics.value_or(TranslationOutputAnalytics {}).summary(dayCount, zone, now);
    qint64 units = 0;
    if (!dayCount) {
        units = overallSummary(analyticsTranslationAgentID()).totalOutputUnits;
    } else {
        const QDate today = now.toTimeZone(zone).date();
        const QDate first = today.addDays(1 - *dayCount);
        QDateTime start = first.startOfDay(zone);
        QDateTime end = first.addDays(*dayCount).startOfDay(zone);
        const QDateTime todayStart = today.startOfDay(zone);
        if (!start.isValid())
            start = todayStart;
        if (!end.isValid())
            end = todayStart;
        for (const ExpressionAgentAnalyticsDayBucket& bucket : agentDailyBuckets) {
            if (bucket.agentID == analyticsTranslationAgentID() && bucket.dayStart >= start && bucket.dayStart < end)
                units += bucket.totalOutputUnits;
        }
    }
    result.outputUnits = units + result.learningOutputUnits;
    return result;
}

} // namespace venkal
