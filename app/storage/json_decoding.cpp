#include "app/storage/json_decoding.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QVariant>

#include <cmath>

namespace venkal {

QString JsonDecodingError::description() const
{
    QString kindText;
    switch (kind) {
    case Kind::dataCorrupted:
        kindText = QStringLiteral("data corrupted");
        break;
    case Kind::keyNotFound:
        kindText = QStringLiteral("key not found");
        break;
    case Kind::typeMismatch:
        kindText = QStringLiteral("type mismatch");
        break;
    case Kind::valueNotFound:
        kindText = QStringLiteral("value not found");
        break;
    }
    const QString where = codingPath.isEmpty() ? QStringLiteral("document") : codingPath;
    return QStringLiteral("%1 at %2: %3").arg(kindText, where, message);
}

namespace json {

namespace {

JsonResult<QJsonDocument> parsedDocument(const QByteArray& document)
{
    QJsonParseError error;
    const QJsonDocument parsed = QJsonDocument::fromJson(document, &error);
    if (error.error != QJsonParseError::NoError)
        return Unexpected { dataCorrupted(
            {}, QStringLiteral("The given data was not valid JSON. (%1 at offset %2)").arg(error.errorString()).arg(error.offset)) };
    return parsed;
}

} // namespace

namespace {

bool hasLoneSurrogate(const QString& text)
{
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar unit = text.at(i);
        if (unit.isHighSurrogate()) {
            if (i + 1 >= size || !text.at(i + 1).isLowSurrogate())
                return true;
            ++i;
        } else if (unit.isLowSurrogate()) {
            return true;
        }
    }
    return false;
}

// The place of the first text with a lone surrogate, or nothing.
std::optional<QString> loneSurrogatePlace(const QJsonValue& value, const QString& path)
{
    if (value.isString())
        return hasLoneSurrogate(value.toString()) ? std::optional<QString> { path } : std::nullopt;
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (auto place = loneSurrogatePlace(array.at(i), QStringLiteral("%1[%2]").arg(path).arg(i)))
                return place;
        }
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            const QString place = joinPath(path, it.key());
            if (hasLoneSurrogate(it.key()))
                return place;
            if (auto inner = loneSurrogatePlace(it.value(), place))
                return inner;
        }
    }
    return std::nullopt;
}

} // namespace

JsonResult<QJsonObject> readUnicodeObjectDocument(const QByteArray& document)
{
    VENKAL_JSON_TRY(object, readObjectDocument(document));
    if (auto place = loneSurrogatePlace(object, QString()))
        return Unexpected { dataCorrupted(*place, QStringLiteral("The given data was not valid JSON. (lone surrogate in a string)")) };
    return object;
}

JsonResult<QJsonArray> readArrayDocument(const QByteArray& document)
{
    VENKAL_JSON_TRY(parsed, parsedDocument(document));
    if (!parsed.isArray())
        return Unexpected { typeMismatch({}, "Array") };
    return parsed.array();
}

JsonResult<QJsonObject> readObjectDocument(const QByteArray& document)
{
    VENKAL_JSON_TRY(parsed, parsedDocument(document));
    if (!parsed.isObject())
        return Unexpected { typeMismatch({}, "Dictionary") };
    return parsed.object();
}

QString joinPath(const QString& parent, const QString& key)
{
    return parent.isEmpty() ? key : parent + QLatin1Char('.') + key;
}

std::optional<QJsonValue> presentValue(const QJsonObject& object, const QString& key)
{
    const auto found = object.constFind(key);
    if (found == object.constEnd() || found->isNull())
        return std::nullopt;
    return QJsonValue(*found);
}

JsonDecodingError keyNotFound(const QString& path)
{
    return { JsonDecodingError::Kind::keyNotFound, path, QStringLiteral("No value associated with this key") };
}

JsonDecodingError typeMismatch(const QString& path, const char* expected)
{
    return { JsonDecodingError::Kind::typeMismatch, path,
        QStringLiteral("Expected to decode %1 but found another type").arg(QLatin1String(expected)) };
}

JsonDecodingError dataCorrupted(const QString& path, const QString& message)
{
    return { JsonDecodingError::Kind::dataCorrupted, path, message };
}

JsonDecodingError valueNotFound(const QString& path, const char* expected)
{
    return { JsonDecodingError::Kind::valueNotFound, path,
        QStringLiteral("Expected %1 but found null value instead").arg(QLatin1String(expected)) };
}

JsonResult<QString> readString(const QJsonValue& value, const QString& path)
{
    if (!value.isString())
        return Unexpected { typeMismatch(path, "String") };
    return value.toString();
}

JsonResult<double> readDouble(const QJsonValue& value, const QString& path)
{
    if (!value.isDouble())
        return Unexpected { typeMismatch(path, "Double") };
    return value.toDouble();
}

JsonResult<quint32> readUInt32(const QJsonValue& value, const QString& path)
{
    if (!value.isDouble())
        return Unexpected { typeMismatch(path, "UInt32") };
    const double number = value.toDouble();
    if (!std::isfinite(number) || number != std::floor(number) || number < 0.0 || number > 4294967295.0)
        return Unexpected { dataCorrupted(path, QStringLiteral("Number does not fit in UInt32")) };
    return static_cast<quint32>(number);
}

JsonResult<qint64> readInt64(const QJsonValue& value, const QString& path)
{
    if (!value.isDouble())
        return Unexpected { typeMismatch(path, "Int64") };
    // The parser keeps an integer literal that fits as an integer, exactly; a double only
    // above 2^53 loses digits, and those are refused rather than rounded.
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::LongLong)
        return variant.toLongLong();
    const double number = value.toDouble();
    // 2^63 is the first double that does not fit; every whole double below it does.
    if (!std::isfinite(number) || number != std::floor(number) || number < -9223372036854775808.0
        || number >= 9223372036854775808.0)
        return Unexpected { dataCorrupted(path, QStringLiteral("Number does not fit in Int64")) };
    return static_cast<qint64>(number);
}

JsonResult<bool> readBool(const QJsonValue& value, const QString& path)
{
    if (!value.isBool())
        return Unexpected { typeMismatch(path, "Bool") };
    return value.toBool();
}

JsonResult<QJsonArray> readArray(const QJsonValue& value, const QString& path)
{
    if (!value.isArray())
        return Unexpected { typeMismatch(path, "Array") };
    return value.toArray();
}

JsonResult<QStringList> readStringArray(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(array, readArray(value, path));
    QStringList texts;
    texts.reserve(array.size());
    for (qsizetype index = 0; index < array.size(); ++index) {
        const QJsonValue element = array.at(index);
        if (!element.isString())
            return Unexpected { typeMismatch(QStringLiteral("%1[%2]").arg(path).arg(index), "String") };
        texts.append(element.toString());
    }
    return texts;
}

JsonResult<QJsonObject> readObject(const QJsonValue& value, const QString& path)
{
    if (!value.isObject())
        return Unexpected { typeMismatch(path, "Dictionary") };
    return value.toObject();
}

JsonResult<QJsonValue> requiredValue(const QJsonObject& object, const QString& key, const QString& path)
{
    const auto found = object.constFind(key);
    if (found == object.constEnd())
        return Unexpected { keyNotFound(joinPath(path, key)) };
    return QJsonValue(*found);
}

} // namespace json

} // namespace venkal
