#pragma once

#include "app/storage/json_decoding.h"
#include "app/storage/ordered_json_writer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringView>

#include <initializer_list>
#include <optional>
#include <utility>

namespace venkal::voice_command_coding {

// Bounds on wire texts count Unicode scalars, not UTF-16 units: a flag emoji is 2, a letter with
// a combining accent 2. A lone surrogate counts as one.
qsizetype unicodeScalarCount(QStringView text);
// User-perceived characters (extended grapheme clusters), where a bound says characters.
qsizetype characterCount(const QString& text);

// What one answer of the planning backend may hold. A real plan carries a handful of outcomes
// with short identities; these bounds sit far above that and only refuse a damaged or hostile
// answer before it costs seconds and gigabytes to decode, show, seal into the recovery snapshot
// and send back inside the next request.
// Outcomes (and attention items, receipt bindings) of one plan: as many as the source inputs a
// plan may carry, each of which a spoken request needs at least a phrase for.
inline constexpr qsizetype maximumPlanOutcomes = 512;
// An identity text (run, plan, outcome, profile, connector, tool, revision, digest, effect
// key...): eight times the longest identity the contract bounds itself, a target token's 256.
inline constexpr qsizetype maximumIdentityScalars = 2048;

inline QString elementPath(const QString& path, qsizetype index)
{
    return QStringLiteral("%1[%2]").arg(path).arg(index);
}

JsonResult<QString> requiredString(const QJsonObject& object, const QString& key, const QString& path);
JsonResult<std::optional<QString>> optionalString(const QJsonObject& object, const QString& key, const QString& path);
JsonResult<qint64> requiredInt64(const QJsonObject& object, const QString& key, const QString& path);
JsonResult<bool> requiredBool(const QJsonObject& object, const QString& key, const QString& path);
JsonResult<QStringList> requiredStringArray(const QJsonObject& object, const QString& key, const QString& path);

// Reads required texts into the fields given, in order; the first failure is returned. For
// records with runs of plain text fields.
std::optional<JsonDecodingError> readTexts(
    const QJsonObject& object, const QString& path, std::initializer_list<std::pair<const char*, QString*>> fields);
std::optional<JsonDecodingError> readOptionalText(
    const QJsonObject& object, const QString& path, const char* key, std::optional<QString>& into);

// Text or JSON null.
inline QJsonValue nullableText(const std::optional<QString>& text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

inline void insertIfPresent(OrderedJsonObject& object, const QString& key, const std::optional<QString>& text)
{
    if (text)
        object.insert(key, *text);
}

// Identity texts: required or optional texts as above, each refused when it holds more than
// `maximumIdentityScalars`.
JsonResult<QString> requiredIdentity(const QJsonObject& object, const QString& key, const QString& path);
std::optional<JsonDecodingError> readIdentities(
    const QJsonObject& object, const QString& path, std::initializer_list<std::pair<const char*, QString*>> fields);
std::optional<JsonDecodingError> readOptionalIdentity(
    const QJsonObject& object, const QString& path, const char* key, std::optional<QString>& into);

QJsonArray stringArray(const QStringList& texts);

// A JSON array decoded element by element; the first element that fails fails the list.
template <class T, class Decode> JsonResult<QList<T>> decodeList(const QJsonValue& value, const QString& path, Decode&& decode)
{
    VENKAL_JSON_TRY(array, json::readArray(value, path));
    QList<T> list;
    list.reserve(array.size());
    for (qsizetype index = 0; index < array.size(); ++index) {
        JsonResult<T> element = decode(array.at(index), elementPath(path, index));
        if (!element)
            return Unexpected { element.error() };
        list.append(std::move(element).value());
    }
    return list;
}

// A list of at most `maximum` elements, refused whole before any element is decoded.
template <class T, class Decode>
JsonResult<QList<T>> decodeBoundedList(const QJsonValue& value, const QString& path, qsizetype maximum, Decode&& decode)
{
    if (value.isArray() && value.toArray().size() > maximum)
        return Unexpected { json::dataCorrupted(path, QStringLiteral("More than %1 entries.").arg(maximum)) };
    return decodeList<T>(value, path, std::forward<Decode>(decode));
}

// A JSON object read as a map from its keys to decoded values.
template <class T, class Decode>
JsonResult<QMap<QString, T>> decodeMap(const QJsonValue& value, const QString& path, Decode&& decode)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    QMap<QString, T> map;
    for (auto entry = object.constBegin(); entry != object.constEnd(); ++entry) {
        JsonResult<T> decoded = decode(entry.value(), json::joinPath(path, entry.key()));
        if (!decoded)
            return Unexpected { decoded.error() };
        map.insert(entry.key(), std::move(decoded).value());
    }
    return map;
}

template <class T, class Encode> OrderedJsonArray encodeList(const QList<T>& list, Encode&& encode)
{
    OrderedJsonArray array;
    for (const T& element : list)
        array.append(encode(element));
    return array;
}

template <class T, class Encode> OrderedJsonObject encodeMap(const QMap<QString, T>& map, Encode&& encode)
{
    OrderedJsonObject object;
    for (auto entry = map.constBegin(); entry != map.constEnd(); ++entry)
        object.insert(entry.key(), encode(entry.value()));
    return object;
}

// Parses a document and decodes its top-level object with `decode(object value, path)`.
template <class Decode> auto decodeDocument(const QByteArray& document, Decode&& decode)
{
    using Out = std::invoke_result_t<Decode, QJsonValue, QString>;
    auto object = json::readObjectDocument(document);
    if (!object)
        return Out { Unexpected { object.error() } };
    return decode(QJsonValue(object.value()), QString());
}

} // namespace venkal::voice_command_coding
