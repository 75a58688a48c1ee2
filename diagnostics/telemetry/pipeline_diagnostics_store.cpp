#include "diagnostics/telemetry/pipeline_diagnostics_store.h"

#include "app/assistants/agents/expression_agent.h"
#include "app/recording/pipeline_timing_snapshot.h"
#include "app/settings/text_rewrite_config.h"
#include "app/storage/json_decoding.h"
#include "app/storage/unreadable_data_quarantine.h"
#include "platform/system/files/user_defaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <algorithm>

namespace venkal {
namespace {

Q_LOGGING_CATEGORY(lcPipelineDiagnostics, "venkal.diagnostics.pipeline")

QJsonObject statsObject(const PipelineDiagnosticsStats& stats)
{
    QJsonObject object { { QStringLiteral("speechModelName"), stats.speechModelName },
        { QStringLiteral("rewriteModelName"), stats.rewriteModelName },
        { QStringLiteral("successfulRuns"), stats.successfulRuns },
        { QStringLiteral("totalEndToEndSeconds"), stats.totalEndToEndSeconds },
        { QStringLiteral("transcriptionRuns"), stats.transcriptionRuns },
        { QStringLiteral("totalTranscriptionSeconds"), stats.totalTranscriptionSeconds },
        { QStringLiteral("rewriteRuns"), stats.rewriteRuns },
        { QStringLiteral("totalRewriteSeconds"), stats.totalRewriteSeconds },
        { QStringLiteral("deliveryRuns"), stats.deliveryRuns },
        { QStringLiteral("totalDeliverySeconds"), stats.totalDeliverySeconds } };
    if (stats.timingBreakdownVersion)
        object.insert(QStringLiteral("timingBreakdownVersion"), *stats.timingBreakdownVersion);
    return object;
}

QJsonObject profileObject(const PipelineDiagnosticsProfile& profile)
{
    QJsonObject object { { QStringLiteral("speechModelName"), profile.speechModelName },
        { QStringLiteral("speechModelVersion"), profile.speechModelVersion },
        { QStringLiteral("rewriteModelName"), profile.rewriteModelName },
        { QStringLiteral("rewriteModelVersion"), profile.rewriteModelVersion } };
    if (profile.rewriteReasoningEffort)
        object.insert(QStringLiteral("rewriteReasoningEffort"), *profile.rewriteReasoningEffort);
    return object;
}

JsonResult<PipelineDiagnosticsStats> decodeStats(const QJsonValue& value, const QString& path)
{
    const JsonResult<QJsonObject> object = json::readObject(value, path);
    if (!object)
        return Unexpected { object.error() };
    PipelineDiagnosticsStats stats;
    std::optional<JsonDecodingError> error;
    const auto text = [&](QString& field, const char* key) {
        if (error)
            return;
        JsonResult<QString> read = json::readRequired(*object, QLatin1String(key), path, json::readString);
        if (read)
            field = std::move(*read);
        else
            error = read.error();
    };
    const auto count = [&](qint64& field, const char* key) {
        if (error)
            return;
        JsonResult<qint64> read = json::readOr(*object, QLatin1String(key), path, json::readInt64, qint64(0));
        if (read)
            field = *read;
        else
            error = read.error();
    };
    const auto seconds = [&](double& field, const char* key) {
        if (error)
            return;
        JsonResult<double> read = json::readOr(*object, QLatin1String(key), path, json::readDouble, 0.0);
        if (read)
            field = *read;
        else
            error = read.error();
    };
    text(stats.speechModelName, "speechModelName");
    text(stats.rewriteModelName, "rewriteModelName");
    count(stats.successfulRuns, "successfulRuns");
    seconds(stats.totalEndToEndSeconds, "totalEndToEndSeconds");
    count(stats.transcriptionRuns, "transcriptionRuns");
    seconds(stats.totalTranscriptionSeconds, "totalTranscriptionSeconds");
    count(stats.rewriteRuns, "rewriteRuns");
    seconds(stats.totalRewriteSeconds, "totalRewriteSeconds");
    count(stats.deliveryRuns, "deliveryRuns");
    seconds(stats.totalDeliverySeconds, "totalDeliverySeconds");
    if (!error) {
        JsonResult<std::optional<qint64>> version
            = json::readOptional(*object, QStringLiteral("timingBreakdownVersion"), path, json::readInt64);
        if (!version)
            error = version.error();
        else if (*version)
            stats.timingBreakdownVersion = int(**version);
    }
    if (error)
        return Unexpected { *error };
    return stats;
}

JsonResult<PipelineDiagnosticsProfile> decodeProfile(const QJsonValue& value, const QString& path)
{
    const JsonResult<QJsonObject> object = json::readObject(value, path);
    if (!object)
        return Unexpected { object.error() };
    PipelineDiagnosticsProfile profile;
    for (const auto& [field, key] : { std::pair { &profile.speechModelName, "speechModelName" },
             std::pair { &profile.speechModelVersion, "speechModelVersion" },
             std::pair { &profile.rewriteModelName, "rewriteModelName" },
             std::pair { &profile.rewriteModelVersion, "rewriteModelVersion" } }) {
        JsonResult<QString> read = json::readRequired(*object, QLatin1String(key), path, json::readString);
        if (!read)
            return Unexpected { read.error() };
        *field = std::move(*read);
    }
    JsonResult<std::optional<QString>> effort
        = json::readOptional(*object, QStringLiteral("rewriteReasoningEffort"), path, json::readString);
    if (!effort)
        return Unexpected { effort.error() };
    profile.rewriteReasoningEffort = std::move(*effort);
    return profile;
}

} // namespace

PipelineDiagnosticsProfile PipelineDiagnosticsStore::currentProfile()
{
    const auto parameters = TextRewriteConfig::inferProfile(QStringLiteral("gpt-5.6-luna"), QString());
    return { QStringLiteral("gpt-4o-mini-transcribe"), QStringLiteral("2025-03-01-preview"), QStringLiteral("gpt-5.6-luna"),
        QStringLiteral("2025-04-01-preview"), TextRewriteConfig::reasoningEffort(parameters) };
}

PipelineDiagnosticsProfile PipelineDiagnosticsStore::backendRouteProfile()
{
    return { QStringLiteral("Firebase"), QStringLiteral("expression-polish-audio"), QStringLiteral("Overall latency"),
        QStringLiteral("combined"), std::nullopt };
}

PipelineDiagnosticsProfile PipelineDiagnosticsStore::profileFor(
    const std::optional<ExpressionAgent>& agent, const PipelineTimingSnapshot& timing)
{
    if (timing.serverSTT() && timing.serverGeneration() && agent && agent->origin != ExpressionAgentOrigin::officialAgent
        && agent->mode == ExpressionAgentMode::polish)
        return backendRouteProfile();
    return currentProfile();
}

PipelineDiagnosticsStore::PipelineDiagnosticsStore(std::shared_ptr<UserDefaults> defaults, QString key, QString legacyKey)
    : m_defaults(std::move(defaults))
    , m_key(std::move(key))
    , m_legacyKey(std::move(legacyKey))
{
}

QByteArray PipelineDiagnosticsStore::encodedCollection(const QList<PipelineDiagnosticsProfileStats>& records)
{
    QJsonArray array;
    for (const PipelineDiagnosticsProfileStats& record : records)
        array.append(QJsonObject { { QStringLiteral("profile"), profileObject(record.profile) },
            { QStringLiteral("stats"), statsObject(record.stats) } });
    return QJsonDocument(QJsonObject { { QStringLiteral("records"), array } }).toJson(QJsonDocument::Compact);
}

std::optional<QList<PipelineDiagnosticsProfileStats>> PipelineDiagnosticsStore::decodedCollection(const QByteArray& bytes)
{
    const JsonResult<QJsonObject> document = json::readObjectDocument(bytes);
    if (!document)
        return std::nullopt;
    const JsonResult<QJsonArray> array = json::readRequired(*document, QStringLiteral("records"), QString(), json::readArray);
    if (!array)
        return std::nullopt;
    QList<PipelineDiagnosticsProfileStats> records;
    for (qsizetype i = 0; i < array->size(); ++i) {
        const QString path = QStringLiteral("records[%1]").arg(i);
        const JsonResult<QJsonObject> entry = json::readObject(array->at(i), path);
        if (!entry)
            return std::nullopt;
        JsonResult<PipelineDiagnosticsProfile> profile = json::readRequired(*entry, QStringLiteral("profile"), path, decodeProfile);
        JsonResult<PipelineDiagnosticsStats> stats = json::readRequired(*entry, QStringLiteral("stats"), path, decodeStats);
        if (!profile || !stats)
            return std::nullopt;
        records.append({ std::move(*profile), std::move(*stats) });
    }
    return records;
}

std::optional<PipelineDiagnosticsStats> PipelineDiagnosticsStore::decodedStats(const QByteArray& bytes)
{
    const JsonResult<QJsonObject> document = json::readObjectDocument(bytes);
    if (!document)
        return std::nullopt;
    JsonResult<PipelineDiagnosticsStats> stats = decodeStats(*document, QString());
    if (!stats)
        return std::nullopt;
    return std::move(*stats);
}

QList<PipelineDiagnosticsProfileStats> PipelineDiagnosticsStore::loadRecords() const
{
    if (const std::optional<QByteArray> bytes = m_defaults->dataValue(m_key)) {
        if (m_decoded && m_decoded->bytes == *bytes)
            return m_decoded->records;
        if (std::optional<QList<PipelineDiagnosticsProfileStats>> records = decodedCollection(*bytes)) {
            m_decoded = Decoded { *bytes, *records };
            return std::move(*records);
        }
        // Every profile's totals are in this one value: it goes aside (once) before anything
        // is written over it.
        const QString aside = UnreadableDataQuarantine::keepDefaultsValueAside(*m_defaults, m_key, *bytes);
        qCWarning(lcPipelineDiagnostics).noquote()
            << "Failed to decode pipeline diagnostics collection; the stored value is kept as" << aside;
    }
    if (const std::optional<QByteArray> legacy = m_defaults->dataValue(m_legacyKey)) {
        const std::optional<PipelineDiagnosticsStats> stats = decodedStats(*legacy);
        if (!stats) {
            qCWarning(lcPipelineDiagnostics) << "Failed to decode legacy pipeline diagnostics";
            return {};
        }
        const QList<PipelineDiagnosticsProfileStats> records { { PipelineDiagnosticsProfile::legacy(*stats), *stats } };
        saveRecords(records);
        return records;
    }
    return {};
}

void PipelineDiagnosticsStore::saveRecords(const QList<PipelineDiagnosticsProfileStats>& records) const
{
    QByteArray bytes = encodedCollection(records);
    m_defaults->set(m_key, bytes);
    m_decoded = Decoded { std::move(bytes), records };
}

std::optional<PipelineDiagnosticsProfileStats> PipelineDiagnosticsStore::stats(const PipelineDiagnosticsProfile& profile) const
{
    const QString id = profile.id();
    for (const PipelineDiagnosticsProfileStats& record : loadRecords()) {
        if (record.id() == id)
            return record;
    }
    return std::nullopt;
}

void PipelineDiagnosticsStore::save(const PipelineDiagnosticsStats& stats, const PipelineDiagnosticsProfile& profile)
{
    QList<PipelineDiagnosticsProfileStats> records = loadRecords();
    const QString id = profile.id();
    const auto found = std::find_if(records.begin(), records.end(), [&](const auto& record) { return record.id() == id; });
    if (found != records.end())
        *found = { profile, stats };
    else
        records.append({ profile, stats });
    saveRecords(records);
}

PipelineDiagnosticsLoadResult PipelineDiagnosticsStore::load(const PipelineDiagnosticsProfile& currentProfile) const
{
    const QList<PipelineDiagnosticsProfileStats> records = loadRecords();
    const QString id = currentProfile.id();
    const auto found = std::find_if(records.cbegin(), records.cend(), [&](const auto& record) { return record.id() == id; });
    const PipelineDiagnosticsStats current = found != records.cend()
        ? found->stats
        : PipelineDiagnosticsStats::fresh(currentProfile.speechModelName, currentProfile.rewriteModelName);
    QList<PipelineDiagnosticsProfileStats> comparisons;
    for (const PipelineDiagnosticsProfileStats& record : records) {
        if (record.stats.timingBreakdownVersion == PipelineDiagnosticsStats::currentTimingBreakdownVersion && record.id() != id)
            comparisons.append(record);
    }
    std::stable_sort(comparisons.begin(), comparisons.end(), [](const auto& a, const auto& b) {
        if (a.stats.successfulRuns != b.stats.successfulRuns)
            return a.stats.successfulRuns > b.stats.successfulRuns;
        return a.profile.rewriteDisplayName() < b.profile.rewriteDisplayName();
    });
    return { current.normalized(currentProfile.speechModelName, currentProfile.rewriteModelName), comparisons };
}

} // namespace venkal
