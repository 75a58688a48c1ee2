#include "diagnostics/watchdog/app_responsiveness_record.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace venkal {
namespace {

constexpr std::array<const char*, 6> kStages { "idle", "recordingStartup", "recording", "processing", "stoppingAudio",
    "accessibilityRead" };
constexpr std::array<const char*, 3> kStatuses { "unresponsive", "recovered", "previousSessionUnresponsive" };

template <std::size_t N> std::optional<std::size_t> indexOf(const std::array<const char*, N>& names, const QString& raw)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (raw == QLatin1String(names[i]))
            return i;
    }
    return std::nullopt;
}

std::optional<qint64> wholeNumber(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number)
        return std::nullopt;
    return value.toInteger();
}

} // namespace

QString responsivenessStageRawValue(AppResponsivenessStage stage)
{
    return QString::fromLatin1(kStages[std::size_t(stage)]);
}

std::optional<AppResponsivenessStage> responsivenessStageFromRaw(const QString& raw)
{
    const std::optional<std::size_t> index = indexOf(kStages, raw);
    return index ? std::optional(AppResponsivenessStage(*index)) : std::nullopt;
}

QString AppResponsivenessRecord::rawValue(Status status)
{
    return QString::fromLatin1(kStatuses[std::size_t(status)]);
}

QString AppResponsivenessRecord::version(const QString& text)
{
    const bool allowed = !text.isEmpty() && text.size() <= 32
        && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c == QLatin1Char('.') || (c >= u'0' && c <= u'9'); });
    return allowed ? text : QStringLiteral("unknown");
}

AppResponsivenessRecord::AppResponsivenessRecord(
    Status status, AppResponsivenessStage stage, double durationSeconds, const QString& appVersion, const QString& appBuild)
    : status(status)
    , stage(stage)
    , appVersion(version(appVersion))
    , appBuild(version(appBuild))
{
    const double limit = double(maximumDurationSeconds);
    double clamped = std::isfinite(durationSeconds) ? durationSeconds : limit;
    clamped = std::clamp(clamped, 0.0, limit);
    this->durationSeconds = qint64(std::trunc(clamped));
    durationMilliseconds = qint64(std::trunc(clamped * 1000.0));
}

QByteArray AppResponsivenessRecord::encoded() const
{
    return QJsonDocument(QJsonObject { { QStringLiteral("schemaVersion"), schemaVersion },
                             { QStringLiteral("status"), rawValue(status) },
                             { QStringLiteral("stage"), responsivenessStageRawValue(stage) },
                             { QStringLiteral("durationSeconds"), durationSeconds },
                             { QStringLiteral("appVersion"), appVersion },
                             { QStringLiteral("appBuild"), appBuild } })
        .toJson(QJsonDocument::Compact);
}

std::optional<AppResponsivenessRecord> AppResponsivenessRecord::decoded(const QByteArray& bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const std::optional<qint64> schema = wholeNumber(object.value(QStringLiteral("schemaVersion")));
    const std::optional<qint64> seconds = wholeNumber(object.value(QStringLiteral("durationSeconds")));
    const QJsonValue status = object.value(QStringLiteral("status"));
    const QJsonValue stage = object.value(QStringLiteral("stage"));
    const QJsonValue appVersion = object.value(QStringLiteral("appVersion"));
    const QJsonValue appBuild = object.value(QStringLiteral("appBuild"));
    if (!schema || !seconds || !status.isString() || !stage.isString() || !appVersion.isString() || !appBuild.isString())
        return std::nullopt;
    const std::optional<std::size_t> statusIndex = indexOf(kStatuses, status.toString());
    const std::optional<AppResponsivenessStage> stageValue = responsivenessStageFromRaw(stage.toString());
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / 1000;
    if (!statusIndex || !stageValue || *seconds > limit || *seconds < -limit)
        return std::nullopt;
    AppResponsivenessRecord record;
    record.schemaVersion = *schema;
    record.status = Status(*statusIndex);
    record.stage = *stageValue;
    record.durationSeconds = *seconds;
    record.durationMilliseconds = *seconds * 1000;
    record.appVersion = appVersion.toString();
    record.appBuild = appBuild.toString();
    return record;
}

} // namespace venkal
