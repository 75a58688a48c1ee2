#pragma once

#include "app/storage/json_decoding.h"
#include "app/storage/ordered_json_writer.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Shared pieces of the plan records' JSON form: keys are matched literally, unknown keys are
// ignored, null reads as absent wherever a key is optional or defaulted, and a required key that
// is absent fails with keyNotFound, one that is null with valueNotFound. A number with an
// integral value counts as an integer wherever one is read (Qt's reader already keeps "2.0" and
// "2e0" as the integer 2, and json::readInt64 accepts any whole double in range); 1e300 and 2^63
// do not fit and fail.

namespace venkal::plan_coding {

// White space and line breaks removed at both ends.
inline QString trimmed(const QString& text)
{
    return text.trimmed();
}
inline QString trimmed(const std::optional<QString>& text)
{
    return text ? text->trimmed() : QString();
}
inline bool isBlank(const std::optional<QString>& text)
{
    return trimmed(text).isEmpty();
}

// An object whose every value is a string.
JsonResult<QMap<QString, QString>> readStringMap(const QJsonValue& value, const QString& path);
// An object whose every value is a number.
JsonResult<QMap<QString, double>> readDoubleMap(const QJsonValue& value, const QString& path);

QJsonObject stringMapObject(const QMap<QString, QString>& map);
inline QJsonValue stringListJson(const QStringList& list)
{
    return QJsonArray::fromStringList(list);
}
QJsonObject doubleMapObject(const QMap<QString, double>& map);

// Writes the key only when the value is present.
void insertPresent(OrderedJsonObject& object, const QString& key, const std::optional<QString>& value);
void insertPresent(OrderedJsonObject& object, const QString& key, const std::optional<double>& value);
void insertPresent(OrderedJsonObject& object, const QString& key, const std::optional<qint64>& value);
void insertPresent(OrderedJsonObject& object, const QString& key, const std::optional<QMap<QString, QString>>& value);
void insertPresent(OrderedJsonObject& object, const QString& key, const std::optional<QStringList>& value);

// Elements of an array, each decoded by `decode(value, path)`; the first that fails fails all.
template <class T, class Decode> JsonResult<QList<T>> readList(const QJsonValue& value, const QString& path, Decode&& decode)
{
    VENKAL_JSON_TRY(array, json::readArray(value, path));
    QList<T> list;
    list.reserve(array.size());
    for (qsizetype index = 0; index < array.size(); ++index) {
        auto element = decode(array.at(index), QStringLiteral("%1[%2]").arg(path).arg(index));
        if (!element)
            return Unexpected { element.error() };
        list.append(std::move(element).value());
    }
    return list;
}

// A nested record decoded by one of the account layer's backend decoders (a QJsonObject in, a
// result whose error names the failing key out); its failure is a type mismatch at that key.
template <class Record, class Decode> auto accountRecordReader(Decode decode)
{
    return [decode](const QJsonValue& value, const QString& path) -> JsonResult<Record> {
        VENKAL_JSON_TRY(object, json::readObject(value, path));
        auto decoded = decode(object);
        if (!decoded)
            return Unexpected { json::typeMismatch(json::joinPath(path, decoded.error().key), "a value of its type") };
        return Record { std::move(*decoded) };
    };
}

template <class T> OrderedJsonArray encodedList(const QList<T>& list)
{
    OrderedJsonArray array;
    for (const T& element : list)
        array.append(element.encode());
    return array;
}

template <class E> QJsonValue rawJson(E value)
{
    return QJsonValue(rawValue(value));
}

// Hashing of the optional and map members of the records.
template <class T> size_t hashOptional(const std::optional<T>& value, size_t seed)
{
    return value ? qHashMulti(seed, true, *value) : ::qHash(false, seed);
}
template <class V> size_t hashMap(const QMap<QString, V>& map, size_t seed)
{
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        seed = qHashMulti(seed, it.key(), it.value());
    return seed;
}

} // namespace venkal::plan_coding
