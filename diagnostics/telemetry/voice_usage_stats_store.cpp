#include "diagnostics/telemetry/voice_usage_stats_store.h"

#include "app/storage/scoped_defaults_data_store.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <cmath>

namespace venkal {
namespace {

Q_LOGGING_CATEGORY(lcUsage, "venkal.diagnostics.usage")

QJsonObject bucketObject(const VoiceUsageBucket& bucket)
{
    return { { QStringLiteral("successfulSessions"), bucket.successfulSessions },
        { QStringLiteral("totalRecognizedCharacters"), bucket.totalRecognizedCharacters },
        { QStringLiteral("totalRecordingSeconds"), bucket.totalRecordingSeconds } };
}

std::optional<qint64> integer(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return std::nullopt;
    // Qt keeps an integral JSON number exact as a 64-bit integer; a fraction is no count.
    const double number = value.toDouble();
    if (std::floor(number) != number)
        return std::nullopt;
    return value.toInteger();
}

std::optional<VoiceUsageBucket> bucket(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const std::optional<qint64> sessions = integer(object, QStringLiteral("successfulSessions"));
    const std::optional<qint64> characters = integer(object, QStringLiteral("totalRecognizedCharacters"));
    const QJsonValue seconds = object.value(QStringLiteral("totalRecordingSeconds"));
    if (!sessions || !characters || !seconds.isDouble())
        return std::nullopt;
    return VoiceUsageBucket { *sessions, *characters, seconds.toDouble() };
}

} // namespace

VoiceUsageStatsStore::VoiceUsageStatsStore(std::shared_ptr<UserDefaults> defaults, QString key)
    : m_storage(std::make_unique<ScopedDefaultsDataStore>(std::move(defaults)))
    , m_key(std::move(key))
{
}

VoiceUsageStatsStore::~VoiceUsageStatsStore() = default;

QByteArray VoiceUsageStatsStore::encoded(const VoiceUsageStats& stats)
{
    return QJsonDocument(QJsonObject { { QStringLiteral("ai"), bucketObject(stats.ai) },
                             { QStringLiteral("local"), bucketObject(stats.local) } })
        .toJson(QJsonDocument::Compact);
}

std::optional<VoiceUsageStats> VoiceUsageStatsStore::decoded(const QByteArray& bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return std::nullopt;
    const std::optional<VoiceUsageBucket> ai = bucket(document.object().value(QStringLiteral("ai")));
    const std::optional<VoiceUsageBucket> local = bucket(document.object().value(QStringLiteral("local")));
    if (!ai || !local)
        return std::nullopt;
    return VoiceUsageStats { *ai, *local };
}

VoiceUsageStats VoiceUsageStatsStore::load()
{
    const std::optional<QByteArray> bytes = m_storage->data(m_key);
    if (!bytes)
        return VoiceUsageStats::empty();
    if (const std::optional<VoiceUsageStats> stats = decoded(*bytes))
        return *stats;
    const QString aside = m_storage->keepUnreadableAside(m_key, *bytes);
    qCWarning(lcUsage).noquote() << "Failed to decode voice usage stats: the stored value is not a complete tally; kept as"
                                 << aside;
    return VoiceUsageStats::empty();
}

void VoiceUsageStatsStore::save(const VoiceUsageStats& stats)
{
    m_storage->setData(encoded(stats), m_key);
}

} // namespace venkal
