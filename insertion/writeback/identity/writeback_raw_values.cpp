#include "insertion/writeback/identity/writeback_raw_values.h"

#include <QJsonObject>

#include <cmath>
#include <limits>

namespace venkal::writeback_json {

namespace {

QString describedKey(const QString& key)
{
    return key.isEmpty() ? QStringLiteral("the value") : QStringLiteral("\"%1\"").arg(key);
}

// The double of an integral JSON number within [minimum, maximum], else nothing.
std::optional<double> integralNumber(const QJsonValue& value, double minimum, double maximum)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number || number < minimum || number > maximum)
        return std::nullopt;
    return number;
}

} // namespace

WritebackDecodingError keyNotFound(const QString& key)
{
    return { QStringLiteral("No value associated with key \"%1\".").arg(key) };
}

WritebackDecodingError typeMismatch(const QString& key, const char* expected)
{
    return { QStringLiteral("Expected %1 for %2.").arg(QLatin1String(expected), describedKey(key)) };
}

WritebackDecoded<QJsonValue> required(const QJsonObject& object, const QString& key)
{
    const auto found = object.constFind(key);
    if (found == object.constEnd() || found->isNull() || found->isUndefined())
        return Unexpected { keyNotFound(key) };
    return QJsonValue(*found);
}

WritebackDecoded<QString> readString(const QJsonValue& value, const QString& key)
{
    if (!value.isString())
        return Unexpected { typeMismatch(key, "a string") };
    return value.toString();
}

WritebackDecoded<bool> readBool(const QJsonValue& value, const QString& key)
{
    if (!value.isBool())
        return Unexpected { typeMismatch(key, "a Boolean") };
    return value.toBool();
}

WritebackDecoded<quint64> readUInt64(const QJsonValue& value, const QString& key)
{
    // JSON numbers arrive as doubles: the largest 64-bit values round up to 2^64, which is read
    // as the largest value rather than refused (refusing would make a whole file unreadable).
    const auto number = integralNumber(value, 0.0, 18446744073709551616.0);
    if (!number)
        return Unexpected { typeMismatch(key, "an unsigned integer") };
    if (*number >= 18446744073709551616.0)
        return std::numeric_limits<quint64>::max();
    return static_cast<quint64>(*number);
}

WritebackDecoded<qint64> readInt64(const QJsonValue& value, const QString& key)
{
    const auto number = integralNumber(value, -9223372036854775808.0, 9223372036854774784.0);
    if (!number)
        return Unexpected { typeMismatch(key, "an integer") };
    return static_cast<qint64>(*number);
}

WritebackDecoded<qint32> readInt32(const QJsonValue& value, const QString& key)
{
    const auto number = integralNumber(value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
    if (!number)
        return Unexpected { typeMismatch(key, "a 32-bit integer") };
    return static_cast<qint32>(*number);
}

QJsonValue encodeUInt64(quint64 value)
{
    return QJsonValue(static_cast<double>(value));
}

} // namespace venkal::writeback_json
