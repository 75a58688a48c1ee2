#pragma once

#include "app/storage/raw_value_enum.h"
#include "platform/system/tasks/result.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <type_traits>

namespace venkal {

// Why a stored JSON document could not be read. The texts name the place and the expected
// shape; the only stored text they may quote is an unknown vocabulary word, never a free
// text, so they are safe to log (a credential may sit next to the broken value).
struct JsonDecodingError {
    // valueNotFound: a required value is JSON null (readers of documents that tell null from a
    // wrong type; the others report a null as typeMismatch).
    enum class Kind { dataCorrupted, keyNotFound, typeMismatch, valueNotFound };
    Kind kind = Kind::dataCorrupted;
    QString codingPath; // "smartReplyModule.shortcut.keyCode"; empty for the document itself
    QString message;
    // keyNotFound: the key that is missing, where the decoder names it (the path may end
    // elsewhere, at the object that lacks it).
    QString key;

    QString description() const;
};

template <class T> using JsonResult = Result<T, JsonDecodingError>;

template <class R> struct JsonResultValue;
template <class T> struct JsonResultValue<Result<T, JsonDecodingError>> {
    using type = T;
};

// Propagates a decoding error to the caller, otherwise binds the value.
#define VENKAL_JSON_TRY(name, expression)                                                                              \
    auto name##Result = (expression);                                                                                  \
    if (!name##Result)                                                                                                 \
        return ::venkal::Unexpected { name##Result.error() };                                                          \
    auto name = std::move(name##Result).value()

namespace json {

QString joinPath(const QString& parent, const QString& key);

// The key's value, or nothing when the key is absent or holds JSON null.
std::optional<QJsonValue> presentValue(const QJsonObject& object, const QString& key);

JsonDecodingError keyNotFound(const QString& path, const QString& key = QString());
JsonDecodingError typeMismatch(const QString& path, const char* expected);
JsonDecodingError dataCorrupted(const QString& path, const QString& message);
JsonDecodingError valueNotFound(const QString& path, const char* expected);

JsonResult<QString> readString(const QJsonValue& value, const QString& path);
JsonResult<double> readDouble(const QJsonValue& value, const QString& path);
// An integral number within 0 ... 4294967295.
JsonResult<quint32> readUInt32(const QJsonValue& value, const QString& path);
// An integral number that fits in a signed 64-bit integer. A number written with a fraction or
// an exponent counts when its value is whole ("3.0", "1e3").
JsonResult<qint64> readInt64(const QJsonValue& value, const QString& path);
JsonResult<bool> readBool(const QJsonValue& value, const QString& path);
JsonResult<QJsonArray> readArray(const QJsonValue& value, const QString& path);
// An array whose every element is a string.
JsonResult<QStringList> readStringArray(const QJsonValue& value, const QString& path);
JsonResult<QJsonObject> readObject(const QJsonValue& value, const QString& path);
// A required key: absent (or null) fails with keyNotFound.
JsonResult<QJsonValue> requiredValue(const QJsonObject& object, const QString& key, const QString& path);

// The value under a key that may be absent or null: nothing then, otherwise what `read` makes of
// it (`read` takes the value and its coding path).
template <class Read>
auto readOptional(const QJsonObject& object, const QString& key, const QString& path, Read&& read)
    -> JsonResult<std::optional<typename JsonResultValue<std::invoke_result_t<Read, QJsonValue, QString>>::type>>
{
    using Value = typename JsonResultValue<std::invoke_result_t<Read, QJsonValue, QString>>::type;
    const auto present = presentValue(object, key);
    if (!present)
        return std::optional<Value> {};
    auto read_ = read(*present, joinPath(path, key));
    if (!read_)
        return Unexpected { read_.error() };
    return std::optional<Value> { std::move(read_).value() };
}

// The value under a required key; absent fails with keyNotFound and null with typeMismatch
// (through `read`, which is handed the null).
template <class Read> auto readRequired(const QJsonObject& object, const QString& key, const QString& path, Read&& read)
{
    using Out = std::invoke_result_t<Read, QJsonValue, QString>;
    const auto found = object.constFind(key);
    if (found == object.constEnd())
        return Out { Unexpected { keyNotFound(joinPath(path, key), key) } };
    return read(QJsonValue(*found), joinPath(path, key));
}

// The value under a required key that must not be null: absent fails with keyNotFound, null with
// valueNotFound, anything else is what `read` makes of it.
template <class Read> auto readRequiredNonNull(const QJsonObject& object, const QString& key, const QString& path, Read&& read)
{
    using Out = std::invoke_result_t<Read, QJsonValue, QString>;
    const auto found = object.constFind(key);
    if (found == object.constEnd())
        return Out { Unexpected { keyNotFound(joinPath(path, key), key) } };
    if (found->isNull())
        return Out { Unexpected { valueNotFound(joinPath(path, key), "a value") } };
    return read(QJsonValue(*found), joinPath(path, key));
}

// The value under an optional key, or `fallback` when the key is absent or null.
template <class Read, class T>
auto readOr(const QJsonObject& object, const QString& key, const QString& path, Read&& read, T fallback)
    -> JsonResult<typename JsonResultValue<std::invoke_result_t<Read, QJsonValue, QString>>::type>
{
    auto value = readOptional(object, key, path, std::forward<Read>(read));
    if (!value)
        return Unexpected { value.error() };
    if (!value->has_value())
        return fallback;
    return std::move(**value);
}

// The document as a JSON array, or why it is not one.
JsonResult<QJsonArray> readArrayDocument(const QByteArray& document);
// The document as a JSON object, or why it is not one.
JsonResult<QJsonObject> readObjectDocument(const QByteArray& document);
// As readObjectDocument, for documents from outside that must hold only Unicode text: a string
// or key holding a lone surrogate (an escape such as \ud800 without its pair, which the parser
// lets through) fails with dataCorrupted at its place. Nesting deeper than the parser's limit
// and invalid UTF-8 fail as in readObjectDocument.
JsonResult<QJsonObject> readUnicodeObjectDocument(const QByteArray& document);

// A stored list of records that stand on their own (history entries, error log entries):
// each element is decoded alone, and one that does not decode is left out with its reason
// added to `skipped`, not the others with it. Fails only when the document is not an array.
// `decode` takes the element and its coding path ("[3]").
template <class T, class Decode>
JsonResult<QList<T>> decodeIndependentRecords(const QByteArray& document, QStringList& skipped, Decode&& decode)
{
    VENKAL_JSON_TRY(array, readArrayDocument(document));
    QList<T> records;
    records.reserve(array.size());
    for (qsizetype index = 0; index < array.size(); ++index) {
        JsonResult<T> record = decode(array.at(index), QStringLiteral("[%1]").arg(index));
        if (record)
            records.append(std::move(record).value());
        else
            skipped.append(record.error().description());
    }
    return records;
}

// A string that must be a case name of the vocabulary.
template <class E> JsonResult<E> readRawValue(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(text, readString(value, path));
    if (const auto parsed = fromRawValue<E>(text))
        return *parsed;
    return Unexpected { dataCorrupted(path, QStringLiteral("Cannot initialize from invalid String value")) };
}

// A vocabulary whose last case, `unknown`, takes every string it does not name; a value that is
// not a string fails (typeMismatch, or valueNotFound for a null that reaches it).
template <class E> JsonResult<E> readLossyRawValue(const QJsonValue& value, const QString& path)
{
    if (value.isNull())
        return Unexpected { valueNotFound(path, "String") };
    VENKAL_JSON_TRY(text, readString(value, path));
    return fromRawValue<E>(text).value_or(E::unknown);
}

} // namespace json

} // namespace venkal
