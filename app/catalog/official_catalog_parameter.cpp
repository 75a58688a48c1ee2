#include "app/catalog/official_catalog_parameter.h"

#include <QJsonArray>
#include <QSet>

namespace venkal {

namespace OfficialParameterValues {

std::optional<OfficialParameterValue> fromJson(const QJsonValue& value)
{
    if (value.isBool())
        return OfficialParameterValue { value.toBool() };
    if (value.isString())
        return OfficialParameterValue { value.toString() };
    return std::nullopt;
}

QJsonValue toJson(const OfficialParameterValue& value)
{
    if (const auto* text = std::get_if<QString>(&value))
        return *text;
    return std::get<bool>(value);
}

QJsonObject toJson(const QMap<QString, OfficialParameterValue>& selection)
{
    QJsonObject object;
    for (auto it = selection.cbegin(); it != selection.cend(); ++it)
        object.insert(it.key(), toJson(*it));
    return object;
}

JsonResult<QMap<QString, OfficialParameterValue>> decodeSaved(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    QMap<QString, OfficialParameterValue> selection;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        if (auto typed = fromJson(it.value()))
            selection.insert(it.key(), *typed);
    return selection;
}

bool hasEnabledWritingScope(const QMap<QString, OfficialParameterValue>& selection)
{
    bool present = false;
    for (const char* key : { "check_spelling", "check_grammar", "check_punctuation" }) {
        const auto found = selection.constFind(QLatin1String(key));
        if (found == selection.constEnd())
            continue;
        present = true;
        if (std::holds_alternative<bool>(*found) && std::get<bool>(*found))
            return true;
    }
    return !present;
}

} // namespace OfficialParameterValues

std::optional<OfficialParameterValue> OfficialCatalogParameter::wireValue(const QString& text) const
{
    if (!values.contains(text))
        return std::nullopt;
    if (type == ValueType::boolean)
        return OfficialParameterValue { text == QLatin1String("true") };
    return OfficialParameterValue { text };
}

bool OfficialCatalogParameter::accepts(const OfficialParameterValue& value) const
{
    if (type == ValueType::boolean)
        return std::holds_alternative<bool>(value);
    const auto* text = std::get_if<QString>(&value);
    return text && values.contains(*text);
}

Result<OfficialCatalogParameter, OfficialCatalogReadingFailure> OfficialCatalogParameter::decode(
    const QJsonValue& value, const QString& path)
{
    using Failure = OfficialCatalogReadingFailure;
    const Unexpected<Failure> invalid { Failure { OfficialParameterError::invalidSelection } };
    const auto object = json::readObject(value, path);
    if (!object)
        return Unexpected { Failure { object.error() } };
    const auto required = [&](const QString& key) -> JsonResult<QJsonValue> {
        const auto found = object->constFind(key);
        if (found == object->constEnd())
            return Unexpected { json::keyNotFound(path, key) };
        return QJsonValue(*found);
    };
    OfficialCatalogParameter parameter;
    auto key = required(QStringLiteral("key"));
    if (!key)
        return Unexpected { Failure { key.error() } };
    auto keyText = json::readString(*key, json::joinPath(path, QStringLiteral("key")));
    if (!keyText)
        return Unexpected { Failure { keyText.error() } };
    parameter.key = *keyText;
    if (object->contains(QStringLiteral("type"))) {
        const QJsonValue type = object->value(QStringLiteral("type"));
        if (!type.isString())
            return Unexpected { Failure { json::typeMismatch(json::joinPath(path, QStringLiteral("type")), "String") } };
        if (type.toString() == QLatin1String("boolean"))
            parameter.type = ValueType::boolean;
        else if (type.toString() != QLatin1String("enum"))
            return Unexpected { Failure { json::dataCorrupted(json::joinPath(path, QStringLiteral("type")),
                QStringLiteral("Not a parameter type.")) } };
    }
    auto defaultValue = required(QStringLiteral("default"));
    if (!defaultValue)
        return Unexpected { Failure { defaultValue.error() } };
    const auto typed = OfficialParameterValues::fromJson(*defaultValue);
    if (!typed)
        return Unexpected { Failure { json::typeMismatch(json::joinPath(path, QStringLiteral("default")), "OfficialParameterValue") } };
    parameter.typedDefault = *typed;

    QStringList allowed { QStringLiteral("key"), QStringLiteral("type"), QStringLiteral("default") };
    if (parameter.type == ValueType::boolean) {
        parameter.values = { QStringLiteral("true"), QStringLiteral("false") };
    } else {
        allowed << QStringLiteral("values");
        auto list = required(QStringLiteral("values"));
        if (!list)
            return Unexpected { Failure { list.error() } };
        auto texts = json::readStringArray(*list, json::joinPath(path, QStringLiteral("values")));
        if (!texts)
            return Unexpected { Failure { texts.error() } };
        if (texts->isEmpty() || texts->contains(QString()) || QSet<QString>(texts->cbegin(), texts->cend()).size() != texts->size())
            return invalid;
        parameter.values = *texts;
    }
    if (parameter.key.isEmpty())
        return invalid;
    for (auto it = object->constBegin(); it != object->constEnd(); ++it)
        if (!allowed.contains(it.key()))
            return invalid;
    if (!parameter.accepts(parameter.typedDefault))
        return invalid;
    return parameter;
}

QJsonObject OfficialCatalogParameter::toJson() const
{
    QJsonObject object { { QStringLiteral("key"), key },
        { QStringLiteral("type"), type == ValueType::boolean ? QStringLiteral("boolean") : QStringLiteral("enum") },
        { QStringLiteral("default"), OfficialParameterValues::toJson(typedDefault) } };
    if (type == ValueType::enumeration)
        object.insert(QStringLiteral("values"), QJsonArray::fromStringList(values));
    return object;
}

} // namespace venkal
