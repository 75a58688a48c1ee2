#include "home/statistics/expression_analytics_store.h"

#include "app/assistants/history/expression_history_entry.h"
#include "app/assistants/text/expression_json_values.h"
#include "home/home_json_text.h"
#include "home/home_logging.h"
#include "platform/system/files/user_defaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace venkal {

namespace {

const QString kScopeSeparator = QStringLiteral(".session.");

// Every bucket key is required; null or a wrong type voids the snapshot.
// One pass over the bucket's members: a long-used profile loads thousands of buckets, and a
// look-up per key searches the object again each time.
bool readAnalyticsCounters(const QJsonObject& object, qint64& sessions, qint64& units, double& seconds, QDateTime& day,
    QJsonValue* agentID = nullptr)
{
    QJsonValue sessionsValue, unitsValue, secondsValue, dayValue;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QString key = it.key();
        if (key == QLatin1String("sessionCount"))
            sessionsValue = it.value();
        else if (key == QLatin1String("totalOutputUnits"))
            unitsValue = it.value();
        else if (key == QLatin1String("totalRecordingSeconds"))
            secondsValue = it.value();
        else if (key == QLatin1String("dayStart"))
            dayValue = it.value();
        else if (agentID && key == QLatin1String("agentID"))
            *agentID = it.value();
    }
    const auto sessionsRead = expression_json::readInt64(sessionsValue, {});
    const auto unitsRead = expression_json::readInt64(unitsValue, {});
    const auto dayRead = expression_json::readDate(dayValue, {});
    if (!sessionsRead || !unitsRead || !secondsValue.isDouble() || !dayRead)
        return false;
    sessions = *sessionsRead;
    units = *unitsRead;
    seconds = secondsValue.toDouble();
    day = *dayRead;
    return true;
}

std::optional<TranslationOutputAnalytics> decodeTranslationCounters(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue deliveries = object.value(QLatin1String("deliveries"));
    if (!deliveries.isArray())
        return std::nullopt;
    TranslationOutputAnalytics counters;
    for (const QJsonValue& item : deliveries.toArray()) {
        const QJsonObject delivery = item.toObject();
        const auto id = expression_json::readUuid(delivery.value(QLatin1String("id")), {});
        const auto createdAt = expression_json::readDate(delivery.value(QLatin1String("createdAt")), {});
        const auto characters = expression_json::readInt64(delivery.value(QLatin1String("translationCharacters")), {});
        if (!item.isObject() || !id || !createdAt || !characters)
            return std::nullopt;
        TranslationOutputAnalytics::Delivery decoded { *id, *createdAt, *characters, {}, {} };
        for (const auto& [key, field] : { std::pair { "learningCharacters", &decoded.learningCharacters },
                 std::pair { "learningOutputUnits", &decoded.learningOutputUnits } }) {
            const QJsonValue v = delivery.value(QLatin1String(key));
            if (v.isUndefined() || v.isNull())
                continue;
            const auto number = expression_json::readInt64(v, {});
            if (!number)
                return std::nullopt;
            *field = *number;
        }
        counters.deliveries.append(decoded);
    }
    const QJsonValue coverage = object.value(QLatin1String("unknownCoverageThrough"));
    if (!coverage.isUndefined() && !coverage.isNull()) {
        const auto date = expression_json::readDate(coverage, {});
        if (!date)
            return std::nullopt;
        counters.unknownCoverageThrough = *date;
    }
    return counters;
}

} // namespace

ExpressionAnalyticsStore::ExpressionAnalyticsStore(std::shared_ptr<UserDefaults> defaults)
    : m_storage(std::move(defaults))
{
}

void ExpressionAnalyticsStore::setNamespace(const std::optional<QString>& currentNamespace,
    const std::optional<QString>& migrationSourceNamespace, bool migratesUnscopedLegacyData)
{
    m_storage.setNamespace(currentNamespace, migrationSourceNamespace, migratesUnscopedLegacyData);
}

std::optional<QByteArray> ExpressionAnalyticsStore::exactData(const QString& key)
{
    UserDefaults& defaults = *m_storage.defaults();
    const std::optional<QString>& current = m_storage.currentNamespace();
    if (!current)
        return defaults.dataValue(key);
    const QString scoped = key + kScopeSeparator + *current;
    if (std::optional<QByteArray> bytes = defaults.dataValue(scoped))
        return bytes;
    // Copied forward from the account's earlier namespace; the bare key is never taken.
    const std::optional<QString>& source = m_storage.migrationSourceNamespace();
    if (!source || *source == *current)
        return std::nullopt;
    std::optional<QByteArray> bytes = defaults.dataValue(key + kScopeSeparator + *source);
    if (bytes)
        defaults.set(scoped, *bytes);
    return bytes;
}

std::optional<ExpressionAnalyticsSnapshot> ExpressionAnalyticsStore::decodeReporting(
    const std::optional<QByteArray>& bytes)
{
    if (!bytes)
        return std::nullopt;
    QString error;
    std::optional<ExpressionAnalyticsSnapshot> snapshot = decode(*bytes, &error);
    if (!snapshot)
        qCWarning(lcHome).noquote() << "Failed to decode expression analytics: " + error;
    return snapshot;
}

ExpressionAnalyticsSnapshot ExpressionAnalyticsStore::load(const QList<ExpressionHistoryEntry>& historyEntries)
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDateTime now = QDateTime::currentDateTimeUtc();

    const std::optional<QByteArray> currentBytes = exactData(storageKey());
    std::optional<ExpressionAnalyticsSnapshot> result = decodeReporting(currentBytes);
    const bool readCurrent = result.has_value();
    // The statistics that every later save would replace stay readable beside them.
    if (currentBytes && !result)
        m_storage.keepUnreadableAside(storageKey(), *currentBytes);

    if (!result) {
        const std::optional<ExpressionAnalyticsSnapshot> separated = decodeReporting(exactData(separatedLegacyKey()));
        const std::optional<QByteArray> mixedBytes = exactData(mixedLegacyKey());
        const std::optional<ExpressionAnalyticsSnapshot> mixed = decodeReporting(mixedBytes);
        if (!m_storage.currentNamespace()) {
            if (separated)
                result = separated;
            else if (mixed)
                result = mixed->removingWorkflowEntriesProvenInSnapshot(historyEntries, zone);
        } else if (mixed) {
            const ExpressionAnalyticsSnapshot cleaned = mixed->removingWorkflowEntriesProvenInSnapshot(historyEntries, zone);
            if (!separated) {
                result = cleaned;
            } else if (separated->contains(cleaned)) {
                result = separated;
            } else {
                // The scoped v2 may be the bare v2 plus what this account recorded after the v1
                // was last written: then that difference goes on top of the cleaned v1.
                result = separated;
                const std::optional<ExpressionAnalyticsSnapshot> raw
                    = decodeReporting(m_storage.defaults()->dataValue(separatedLegacyKey()));
                const std::optional<ExpressionAnalyticsSnapshot> delta
                    = raw ? separated->subtracting(*raw) : std::nullopt;
                const std::optional<ExpressionAnalyticsSnapshot> post
                    = mixed->provenPostSnapshotInputDelta(historyEntries, zone);
                if (delta && post && delta->contains(*post) && post->contains(*delta))
                    result = cleaned.adding(*delta, zone, now);
            }
        }
        if (!result) {
            if (!separated && historyEntries.isEmpty())
                return ExpressionAnalyticsSnapshot::empty();
            result = separated ? *separated : ExpressionAnalyticsSnapshot::migrated(historyEntries, zone);
        }
    }

    ExpressionAnalyticsSnapshot completed = result->backfilledAgentMetrics(historyEntries, zone);
    completed.backfillTranslationOutputAnalytics(historyEntries, zone, now);
    // The current value that the history did not complete is stored as it is already.
    if (!readCurrent || completed != *result)
        save(completed);
    return completed;
}

void ExpressionAnalyticsStore::save(const ExpressionAnalyticsSnapshot& snapshot)
{
    // JSON has no form for a non-finite number: such a value would read back as unreadable.
    bool finite = std::isfinite(snapshot.totalRecordingSeconds);
    for (const ExpressionAnalyticsDayBucket& bucket : snapshot.dailyBuckets)
        finite = finite && std::isfinite(bucket.totalRecordingSeconds);
    for (const ExpressionAgentAnalyticsDayBucket& bucket : snapshot.agentDailyBuckets)
        finite = finite && std::isfinite(bucket.totalRecordingSeconds);
    if (!finite) {
        qCWarning(lcHome).noquote() << "Failed to save expression analytics: recording seconds are not a finite number";
        return;
    }
    m_storage.setData(encode(snapshot), storageKey());
}

QByteArray ExpressionAnalyticsStore::encode(const ExpressionAnalyticsSnapshot& snapshot)
{
    using namespace home_json_text;
    QByteArray out;
    out.reserve(128 + 110 * snapshot.dailyBuckets.size() + 160 * snapshot.agentDailyBuckets.size());
    const auto counters = [&](const QDateTime& day, qint64 sessions, qint64 units, double seconds) {
        out += "\"dayStart\":";
        appendDate(out, day);
        out += ",\"sessionCount\":";
        appendInteger(out, sessions);
        out += ",\"totalOutputUnits\":";
        appendInteger(out, units);
        out += ",\"totalRecordingSeconds\":";
        appendNumber(out, seconds);
    };
    const auto uuid = [&](const QUuid& id) { out += id.toByteArray(QUuid::WithoutBraces).toUpper(); };
    out += "{\"totalSessionCount\":";
    appendInteger(out, snapshot.totalSessionCount);
    out += ",\"totalOutputUnits\":";
    appendInteger(out, snapshot.totalOutputUnits);
    out += ",\"totalRecordingSeconds\":";
    appendNumber(out, snapshot.totalRecordingSeconds);
    out += ",\"dailyBuckets\":[";
    for (qsizetype i = 0; i < snapshot.dailyBuckets.size(); ++i) {
        const ExpressionAnalyticsDayBucket& bucket = snapshot.dailyBuckets[i];
        out += i ? ",{" : "{";
        counters(bucket.dayStart, bucket.sessionCount, bucket.totalOutputUnits, bucket.totalRecordingSeconds);
        out += '}';
    }
    out += "],\"agentDailyBuckets\":[";
    for (qsizetype i = 0; i < snapshot.agentDailyBuckets.size(); ++i) {
        const ExpressionAgentAnalyticsDayBucket& bucket = snapshot.agentDailyBuckets[i];
        out += i ? ",{\"agentID\":\"" : "{\"agentID\":\"";
        uuid(bucket.agentID);
        out += "\",";
        counters(bucket.dayStart, bucket.sessionCount, bucket.totalOutputUnits, bucket.totalRecordingSeconds);
        out += '}';
    }
    out += ']';
    if (const std::optional<TranslationOutputAnalytics>& counters = snapshot.translationOutputAnalytics) {
        out += ",\"translationOutputAnalytics\":{\"deliveries\":[";
        for (qsizetype i = 0; i < counters->deliveries.size(); ++i) {
            const TranslationOutputAnalytics::Delivery& delivery = counters->deliveries[i];
            out += i ? ",{\"id\":\"" : "{\"id\":\"";
            uuid(delivery.id);
            out += "\",\"createdAt\":";
            appendDate(out, delivery.createdAt);
            out += ",\"translationCharacters\":";
            appendInteger(out, delivery.translationCharacters);
            if (delivery.learningCharacters) {
                out += ",\"learningCharacters\":";
                appendInteger(out, *delivery.learningCharacters);
            }
            if (delivery.learningOutputUnits) {
                out += ",\"learningOutputUnits\":";
                appendInteger(out, *delivery.learningOutputUnits);
            }
            out += '}';
        }
        out += ']';
        if (counters->unknownCoverageThrough) {
            out += ",\"unknownCoverageThrough\":";
            appendDate(out, *counters->unknownCoverageThrough);
        }
        out += '}';
    }
    out += '}';
    return out;
}

std::optional<ExpressionAnalyticsSnapshot> ExpressionAnalyticsStore::decode(const QByteArray& bytes, QString* error)
{
    const auto fail = [&](const QString& reason) -> std::optional<ExpressionAnalyticsSnapshot> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(parseError.errorString());
    if (!document.isObject())
        return fail(QStringLiteral("the value is not a JSON object"));
    const QJsonObject root = document.object();
    ExpressionAnalyticsSnapshot snapshot;
    const auto present = [&](const char* key) -> std::optional<QJsonValue> {
        const QJsonValue value = root.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        return value;
    };
    for (const auto& [key, field] : { std::pair { "totalSessionCount", &snapshot.totalSessionCount },
             std::pair { "totalOutputUnits", &snapshot.totalOutputUnits } }) {
        if (const auto v = present(key)) {
            const auto parsed = expression_json::readInt64(*v, {});
            if (!parsed)
                return fail(QStringLiteral("\"%1\" is not a whole number").arg(QLatin1String(key)));
            *field = *parsed;
        }
    }
    if (const auto v = present("totalRecordingSeconds")) {
        if (!v->isDouble())
            return fail(QStringLiteral("\"totalRecordingSeconds\" is not a number"));
        snapshot.totalRecordingSeconds = v->toDouble();
    }
    if (const auto v = present("dailyBuckets")) {
        if (!v->isArray())
            return fail(QStringLiteral("\"dailyBuckets\" is not an array"));
        for (const QJsonValue& item : v->toArray()) {
            ExpressionAnalyticsDayBucket bucket;
            if (!item.isObject()
                || !readAnalyticsCounters(item.toObject(), bucket.sessionCount, bucket.totalOutputUnits,
                    bucket.totalRecordingSeconds, bucket.dayStart))
                return fail(QStringLiteral("a day bucket is incomplete"));
            snapshot.dailyBuckets.append(bucket);
        }
    }
    if (const auto v = present("agentDailyBuckets")) {
        if (!v->isArray())
            return fail(QStringLiteral("\"agentDailyBuckets\" is not an array"));
        for (const QJsonValue& item : v->toArray()) {
            ExpressionAgentAnalyticsDayBucket bucket;
            QJsonValue agentValue;
            if (!item.isObject()
                || !readAnalyticsCounters(item.toObject(), bucket.sessionCount, bucket.totalOutputUnits,
                    bucket.totalRecordingSeconds, bucket.dayStart, &agentValue))
                return fail(QStringLiteral("an assistant bucket is incomplete"));
            const auto agentID = expression_json::readUuid(agentValue, {});
            if (!agentID)
                return fail(QStringLiteral("an assistant bucket is incomplete"));
            bucket.agentID = *agentID;
            snapshot.agentDailyBuckets.append(bucket);
        }
    }
    if (const auto v = present("translationOutputAnalytics")) {
        snapshot.translationOutputAnalytics = decodeTranslationCounters(*v);
        if (!snapshot.translationOutputAnalytics)
            return fail(QStringLiteral("\"translationOutputAnalytics\" is malformed"));
    }
    return snapshot;
}

} // namespace venkal
