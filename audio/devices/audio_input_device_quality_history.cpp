#include "audio/devices/audio_input_device_quality_history.h"

#include <QJsonValue>

#include <cmath>
#include <limits>

namespace venkal {

namespace {

// 2001-01-01 00:00:00 UTC in seconds since 1970.
constexpr qint64 kReferenceDateUnixSeconds = 978307200;

double referenceSeconds(const QDateTime& date)
{
    return static_cast<double>(date.toMSecsSinceEpoch()) / 1000.0 - static_cast<double>(kReferenceDateUnixSeconds);
}

std::optional<QDateTime> dateFromReferenceSeconds(const QJsonValue& value)
{
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    const double milliseconds = (value.toDouble() + static_cast<double>(kReferenceDateUnixSeconds)) * 1000.0;
    // Far outside any real date: a corrupt value, not a time.
    if (std::fabs(milliseconds) > 1e17)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(milliseconds)), Qt::UTC);
}

std::optional<int> wholeNumber(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number || number < std::numeric_limits<int>::min()
        || number > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(number);
}

// Absent or null reads as none; any other non-text value fails the record.
bool optionalText(const QJsonObject& object, const QString& key, std::optional<QString>& out)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

}  // namespace

QJsonObject AudioInputDeviceQualityHistory::toJson() const
{
    QJsonObject object {
        {QStringLiteral("uid"), uid},
        {QStringLiteral("lastSeenAt"), referenceSeconds(lastSeenAt)},
        {QStringLiteral("badCount"), badCount},
        {QStringLiteral("goodCount"), goodCount},
    };
    if (lastBadReason)
        object.insert(QStringLiteral("lastBadReason"), *lastBadReason);
    if (lastSelectedBy)
        object.insert(QStringLiteral("lastSelectedBy"), *lastSelectedBy);
    return object;
}

std::optional<AudioInputDeviceQualityHistory> AudioInputDeviceQualityHistory::fromJson(const QJsonObject& object)
{
    const QJsonValue uid = object.value(QStringLiteral("uid"));
    const auto lastSeenAt = dateFromReferenceSeconds(object.value(QStringLiteral("lastSeenAt")));
    const auto badCount = wholeNumber(object.value(QStringLiteral("badCount")));
    const auto goodCount = wholeNumber(object.value(QStringLiteral("goodCount")));
    if (!uid.isString() || !lastSeenAt || !badCount || !goodCount)
        return std::nullopt;
    AudioInputDeviceQualityHistory history;
    history.uid = uid.toString();
    history.lastSeenAt = *lastSeenAt;
    history.badCount = *badCount;
    history.goodCount = *goodCount;
    if (!optionalText(object, QStringLiteral("lastBadReason"), history.lastBadReason)
        || !optionalText(object, QStringLiteral("lastSelectedBy"), history.lastSelectedBy))
        return std::nullopt;
    return history;
}

}  // namespace venkal
