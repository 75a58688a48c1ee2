#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cmath>
#include <optional>

namespace venkal::admission_json {

// Typed reading of the admission answers' optional fields. Absent and JSON null read as none;
// a value of another JSON type makes the whole document unreadable (false).

inline bool optionalString(const QJsonObject& object, const QString& key, std::optional<QString>& out)
{
    const QJsonValue value = object.value(key);
    out.reset();
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

inline bool optionalBool(const QJsonObject& object, const QString& key, std::optional<bool>& out)
{
    const QJsonValue value = object.value(key);
    out.reset();
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isBool())
        return false;
    out = value.toBool();
    return true;
}

inline bool optionalNumber(const QJsonObject& object, const QString& key, std::optional<double>& out)
{
    const QJsonValue value = object.value(key);
    out.reset();
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isDouble())
        return false;
    out = value.toDouble();
    return true;
}

// A whole number within the exactly representable range; a fraction is another type.
inline bool optionalInteger(const QJsonObject& object, const QString& key, std::optional<qint64>& out)
{
    std::optional<double> number;
    out.reset();
    if (!optionalNumber(object, key, number))
        return false;
    if (!number)
        return true;
    if (!std::isfinite(*number) || std::trunc(*number) != *number || std::fabs(*number) > 9007199254740992.0)
        return false;
    out = qint64(*number);
    return true;
}

} // namespace venkal::admission_json
