#include "app/home/expression_analytics_store.h"

#include "app/assistants/expression_json_values.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace venkal {

namespace {

QJsonObject analyticsCounters(qint64 sessions, qint64 units, double seconds)
{
    return { { QStringLiteral("sessionCount"), sessions }, { QStringLiteral("totalOutputUnits"), units },
        { QStringLiteral("totalRecordingSeconds"), seconds } };
}

// Every bucket key is required; null or a wrong type voids the snapshot.
bool readAnalyticsCounters(const QJsonObject& object, qint64& sessions, qint64& units, double& seconds, QDateTime& day)
{
    const auto sessionsValue = expression_json::readInt64(object.value(QLatin1String("sessionCount")), {});
    const auto unitsValue = expression_json::readInt64(object.value(QLatin1String("totalOutputUnits")), {});
    const QJsonValue secondsValue = object.value(QLatin1String("totalRecordingSeconds"));
    const auto dayValue = expression_json::readDate(object.value(QLatin1String("dayStart")), {});
    if (!sessionsValue || !unitsValue || !secondsValue.isDouble() || !dayValue)
        return false;
    sessions = *sessionsValue;
    units = *unitsValue;
    seconds = secondsValue.toDouble();
    day = *dayValue;
    return true;
}

} // namespace

ExpressionAnalyticsStore::ExpressionAnalyticsStore(std::shared_ptr<UserDefaults> defaults)
    : m_storage(std::move(defaults))
{
}

QByteArray ExpressionAnalyticsStore::encode(const ExpressionAnalyticsSnapshot& snapshot)
{
    QJsonArray days;
    for (const ExpressionAnalyticsDayBucket& bucket : snapshot.dailyBuckets) {
        QJsonObject object = analyticsCounters(bucket.sessionCount, bucket.totalOutputUnits, bucket.totalRecordingSeconds);
        object.insert(QStringLiteral("dayStart"), expression_json::dateValue(bucket.dayStart));
        days.append(object);
    }
    QJsonArray agents;
    for (const ExpressionAgentAnalyticsDayBucket& bucket : snapshot.agentDailyBuckets) {
        QJsonObject object = analyticsCounters(bucket.sessionCount, bucket.totalOutputUnits, bucket.totalRecordingSeconds);
        object.insert(QStringLiteral("dayStart"), expression_json::dateValue(bucket.dayStart));
        object.insert(QStringLiteral("agentID"), expression_json::uuidValue(bucket.agentID));
        agents.append(object);
    }
    const QJsonObject root {
        { QStringLiteral("totalSessionCount"), snapshot.totalSessionCount },
        { QStringLiteral("totalOutputUnits"), snapshot.totalOutputUnits },
        { QStringLiteral("totalRecordingSeconds"), snapshot.totalRecordingSeconds },
        { QStringLiteral("dailyBuckets"), days },
        { QStringLiteral("agentDailyBuckets"), agents },
    };
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

std::optional<ExpressionAnalyticsSnapshot> ExpressionAnalyticsStore::decode(const QByteArray& bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    ExpressionAnalyticsSnapshot snapshot;
    const auto present = [&](const char* key) -> std::optional<QJsonValue> {
        const QJsonValue value = root.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        return value;
    };
    if (const auto v = present("totalSessionCount")) {
        const auto parsed = expression_json::readInt64(*v, {});
        if (!parsed)
            return std::nullopt;
        snapshot.totalSessionCount = *parsed;
    }
    if (const auto v = present("totalOutputUnits")) {
        const auto parsed = expression_json::readInt64(*v, {});
        if (!parsed)
            return std::nullopt;
        snapshot.totalOutputUnits = *parsed;
    }
    if (const auto v = present("totalRecordingSeconds")) {
        if (!v->isDouble())
            return std::nullopt;
        snapshot.totalRecordingSeconds = v->toDouble();
    }
    if (const auto v = present("dailyBuckets")) {
        if (!v->isArray())
            return std::nullopt;
        for (const QJsonValue& item : v->toArray()) {
            ExpressionAnalyticsDayBucket bucket;
            if (!item.isObject()
                || !readAnalyticsCounters(item.toObject(), bucket.sessionCount, bucket.totalOutputUnits,
                    bucket.totalRecordingSeconds, bucket.dayStart))
                return std::nullopt;
            snapshot.dailyBuckets.append(bucket);
        }
    }
    if (const auto v = present("agentDailyBuckets")) {
        if (!v->isArray())
            return std::nullopt;
        for (const QJsonValue& item : v->toArray()) {
            ExpressionAgentAnalyticsDayBucket bucket;
            if (!item.isObject()
                || !readAnalyticsCounters(item.toObject(), bucket.sessionCount, bucket.totalOutputUnits,
                    bucket.totalRecordingSeconds, bucket.dayStart))
                return std::nullopt;
            const auto agentID = expression_json::readUuid(item.toObject().value(QLatin1String("agentID")), {});
            if (!agentID)
                return std::nullopt;
            bucket.agentID = *agentID;
            snapshot.agentDailyBuckets.append(bucket);
        }
    }
    return snapshot;
}

ExpressionAnalyticsSnapshot ExpressionAnalyticsStore::load()
{
    const std::optional<QByteArray> bytes = m_storage.data(storageKey());
    if (!bytes)
        return ExpressionAnalyticsSnapshot::empty();
    return decode(*bytes).value_or(ExpressionAnalyticsSnapshot::empty());
}

void ExpressionAnalyticsStore::save(const ExpressionAnalyticsSnapshot& snapshot)
{
    m_storage.setData(encode(snapshot), storageKey());
}

} // namespace venkal
