#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>

namespace venkal {

// Keyed decoding of optional fields from a server's JSON object: a missing key or null leaves
// the field absent, a value of the wrong JSON type is an error naming the key.
class JsonFieldReader {
public:
    explicit JsonFieldReader(const QJsonObject& object) : m_object(object) { }

    // The first key whose value had the wrong type; empty while every read succeeded.
    const QString& failedKey() const { return m_failedKey; }
    bool ok() const { return m_failedKey.isEmpty(); }

    std::optional<QString> text(const QString& key)
    {
        const QJsonValue value = m_object.value(key);
        if (absent(value))
            return std::nullopt;
        if (!value.isString())
            return fail(key), std::nullopt;
        return value.toString();
    }

    std::optional<bool> boolean(const QString& key)
    {
        const QJsonValue value = m_object.value(key);
        if (absent(value))
            return std::nullopt;
        if (!value.isBool())
            return fail(key), std::nullopt;
        return value.toBool();
    }

    // A JSON number with a whole value inside the 64-bit range.
    std::optional<qint64> integer(const QString& key)
    {
        const QJsonValue value = m_object.value(key);
        if (absent(value))
            return std::nullopt;
        if (auto whole = wholeNumber(value))
            return whole;
        return fail(key), std::nullopt;
    }

    std::optional<QJsonObject> object(const QString& key)
    {
        const QJsonValue value = m_object.value(key);
        if (absent(value))
            return std::nullopt;
        if (!value.isObject())
            return fail(key), std::nullopt;
        return value.toObject();
    }

    // A nested record read by `decode` (one of the records' `decode(const QJsonObject&)`): absent
    // with its key, and a record that does not decode fails the reading like a wrong type.
    template <typename Decode>
    auto decoded(const QString& key, Decode decode) -> std::optional<std::decay_t<decltype(*decode(QJsonObject()))>>
    {
        const std::optional<QJsonObject> nested = object(key);
        if (!nested)
            return std::nullopt;
        auto result = decode(*nested);
        if (!result)
            return fail(key), std::nullopt;
        return std::move(*result);
    }

    // A value of the right JSON type that the caller still refuses (an unknown enumeration
    // text, a nested record that does not decode) fails the reading the same way.
    void reject(const QString& key) { fail(key); }

    static std::optional<qint64> wholeNumber(const QJsonValue& value)
    {
        if (!value.isDouble())
            return std::nullopt;
        const double number = value.toDouble();
        // 2^63 itself is not representable as qint64; compare against the exclusive bound.
        if (!std::isfinite(number) || std::trunc(number) != number || number < -9223372036854775808.0
            || number >= 9223372036854775808.0)
            return std::nullopt;
        return static_cast<qint64>(number);
    }

private:
    static bool absent(const QJsonValue& value) { return value.isUndefined() || value.isNull(); }
    void fail(const QString& key)
    {
        if (m_failedKey.isEmpty())
            m_failedKey = key;
    }

    const QJsonObject& m_object;
    QString m_failedKey;
};

} // namespace venkal
