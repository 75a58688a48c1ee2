#include "app/assistants/text/expression_json_values.h"

#include "platform/system/time/reference_date.h"

#include <QTimeZone>

#include <cmath>

namespace venkal::expression_json {

namespace {

// Beyond this a double no longer holds every whole number.
constexpr double largestExactInteger = 9007199254740992.0;

} // namespace

JsonResult<bool> readBool(const QJsonValue& value, const QString& path)
{
    if (!value.isBool())
        return Unexpected { json::typeMismatch(path, "Bool") };
    return value.toBool();
}

JsonResult<qint64> readInt64(const QJsonValue& value, const QString& path)
{
    if (!value.isDouble())
        return Unexpected { json::typeMismatch(path, "Int") };
    // A whole number written as such is held exactly, to the ends of the 64-bit range (a count
    // that saturated there must read back as it was written).
    if (value.toVariant().typeId() == QMetaType::LongLong)
        return value.toInteger();
    const double number = value.toDouble();
    if (!std::isfinite(number) || number != std::floor(number) || std::fabs(number) > largestExactInteger)
        return Unexpected { json::dataCorrupted(path, QStringLiteral("Number does not fit in Int")) };
    return static_cast<qint64>(number);
}

JsonResult<QUuid> readUuid(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(text, json::readString(value, path));
    const QUuid id = QUuid::fromString(text);
    // fromString gives the nil identifier for anything it cannot parse; only the nil text itself may.
    if (id.isNull() && text != QLatin1String("00000000-0000-0000-0000-000000000000"))
        return Unexpected { json::dataCorrupted(
            path, QStringLiteral("Attempted to decode UUID from invalid UUID string.")) };
    return id;
}

JsonResult<QDateTime> readDate(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(seconds, json::readDouble(value, path));
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e11)
        return Unexpected { json::dataCorrupted(path, QStringLiteral("Date is out of range")) };
    return dateFromReferenceSeconds(seconds);
}

QJsonValue uuidValue(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QJsonValue dateValue(const QDateTime& date)
{
    return referenceDateSeconds(date);
}

QDateTime dateFromReferenceSeconds(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(referenceDateMsecsSinceEpoch + qRound64(seconds * 1000.0), QTimeZone::utc());
}

} // namespace venkal::expression_json
