#pragma once

#include "platform/system/tasks/result.h"

#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>

class QJsonObject;

namespace venkal {

// The vocabularies of result-time writeback store and log their snake-case raw value. Each
// vocabulary specializes WritebackRawValues with its raw values in declaration order.
template <class E> struct WritebackRawValues;

template <class E> constexpr std::size_t writebackCaseCount()
{
    return WritebackRawValues<E>::names.size();
}

template <class E> constexpr auto writebackAllCases()
{
    std::array<E, writebackCaseCount<E>()> cases {};
    for (std::size_t i = 0; i < cases.size(); ++i)
        cases[i] = static_cast<E>(i);
    return cases;
}

template <class E> QString writebackRawValue(E value)
{
    return QString::fromLatin1(WritebackRawValues<E>::names[static_cast<std::size_t>(value)]);
}

// Exact, case-sensitive; an unknown text has no case.
template <class E> std::optional<E> writebackFromRawValue(QStringView text)
{
    const auto& names = WritebackRawValues<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (text == QLatin1String(names[i]))
            return static_cast<E>(i);
    }
    return std::nullopt;
}

// Why a writeback value could not be decoded from JSON. The description names the place and
// the expected shape, never a free text of the document.
struct WritebackDecodingError {
    QString description;

    bool operator==(const WritebackDecodingError&) const = default;
};

template <class T> using WritebackDecoded = Result<T, WritebackDecodingError>;

namespace writeback_json {

WritebackDecodingError keyNotFound(const QString& key);
WritebackDecodingError typeMismatch(const QString& key, const char* expected);

WritebackDecoded<QJsonValue> required(const QJsonObject& object, const QString& key);
WritebackDecoded<QString> readString(const QJsonValue& value, const QString& key);
WritebackDecoded<bool> readBool(const QJsonValue& value, const QString& key);
// An integral JSON number within the type's range; fractions, negatives and larger numbers fail.
WritebackDecoded<quint64> readUInt64(const QJsonValue& value, const QString& key);
WritebackDecoded<qint64> readInt64(const QJsonValue& value, const QString& key);
WritebackDecoded<qint32> readInt32(const QJsonValue& value, const QString& key);

// A JSON number for an unsigned 64-bit value. JSON numbers are doubles: values beyond 2^53
// lose precision, as every JSON reader of the file would see them anyway.
QJsonValue encodeUInt64(quint64 value);

template <class E> WritebackDecoded<E> readRawValue(const QJsonValue& value, const QString& key)
{
    auto text = readString(value, key);
    if (!text)
        return Unexpected { text.error() };
    if (const auto parsed = writebackFromRawValue<E>(*text))
        return *parsed;
    return Unexpected { WritebackDecodingError { QStringLiteral("Cannot initialize %1 from invalid String value")
                                                     .arg(key.isEmpty() ? QStringLiteral("value") : key) } };
}

} // namespace writeback_json

} // namespace venkal
