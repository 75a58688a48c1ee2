#include "app/catalog/official_catalog.h"

#include <QJsonArray>
#include <QSet>

#include <algorithm>

namespace venkal {
namespace {

template <class T> JsonResult<T> requiredValue(const QJsonObject& object, const QString& path, const QString& key,
    JsonResult<T> (*read)(const QJsonValue&, const QString&))
{
    const auto found = object.constFind(key);
    if (found == object.constEnd())
        return Unexpected { json::keyNotFound(path, key) };
    // A stored catalog holds thousands of values: the coding path is made only for a failure.
    JsonResult<T> value = read(*found, QString());
    if (!value)
        return read(*found, json::joinPath(path, key));
    return value;
}

JsonResult<QList<qint64>> integerList(const QJsonObject& object, const QString& path, const QString& key)
{
    const auto value = json::presentValue(object, key);
    if (!value)
        return QList<qint64>();
    VENKAL_JSON_TRY(array, json::readArray(*value, json::joinPath(path, key)));
    QList<qint64> numbers;
    for (qsizetype i = 0; i < array.size(); ++i) {
        VENKAL_JSON_TRY(number, json::readInt64(array.at(i), json::joinPath(path, key)));
        numbers.append(number);
    }
    return numbers;
}

} // namespace

JsonResult<OfficialCatalogCopy> OfficialCatalogCopy::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(name, requiredValue<QString>(object, path, QStringLiteral("name"), json::readString));
    VENKAL_JSON_TRY(summary, requiredValue<QString>(object, path, QStringLiteral("summary"), json::readString));
    VENKAL_JSON_TRY(input, requiredValue<QString>(object, path, QStringLiteral("example_input"), json::readString));
    VENKAL_JSON_TRY(output, requiredValue<QString>(object, path, QStringLiteral("example_output"), json::readString));
    return OfficialCatalogCopy { std::move(name), std::move(summary), std::move(input), std::move(output) };
}

QJsonObject OfficialCatalogCopy::toJson() const
{
    return QJsonObject { { QStringLiteral("name"), name }, { QStringLiteral("summary"), summary },
        { QStringLiteral("example_input"), exampleInput }, { QStringLiteral("example_output"), exampleOutput } };
}

std::optional<OfficialCatalogCopy> OfficialCatalogEntry::localizedCopy(const QString& code) const
{
    if (const auto found = copy.constFind(code); found != copy.constEnd())
        return *found;
    if (const auto english = copy.constFind(QStringLiteral("en")); english != copy.constEnd())
        return *english;
    return std::nullopt;
}

Result<QMap<QString, OfficialParameterValue>, OfficialParameterError> OfficialCatalogEntry::typedParameters(
    const QMap<QString, OfficialParameterValue>& selection) const
{
    const Unexpected invalid { OfficialParameterError::invalidSelection };
    for (auto it = selection.cbegin(); it != selection.cend(); ++it) {
        if (std::none_of(parameters.cbegin(), parameters.cend(),
                [&](const OfficialCatalogParameter& parameter) { return parameter.key == it.key(); }))
            return invalid;
    }
    QMap<QString, OfficialParameterValue> result;
    for (const OfficialCatalogParameter& parameter : parameters) {
        const OfficialParameterValue value = selection.value(parameter.key, parameter.typedDefault);
        if (!parameter.accepts(value))
            return invalid;
        result.insert(parameter.key, value);
    }
    if (!OfficialParameterValues::hasEnabledWritingScope(result))
        return invalid;
    return result;
}

JsonResult<OfficialCatalogEntry> OfficialCatalogEntry::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    OfficialCatalogEntry entry;
    VENKAL_JSON_TRY(id, requiredValue<QString>(object, path, QStringLiteral("id"), json::readString));
    VENKAL_JSON_TRY(kind, requiredValue<QString>(object, path, QStringLiteral("kind"), json::readString));
    VENKAL_JSON_TRY(host, requiredValue<QString>(object, path, QStringLiteral("host"), json::readString));
    VENKAL_JSON_TRY(version, requiredValue<qint64>(object, path, QStringLiteral("version"), json::readInt64));
    VENKAL_JSON_TRY(beta, requiredValue<bool>(object, path, QStringLiteral("beta"), json::readBool));
    VENKAL_JSON_TRY(slotKind, requiredValue<QString>(object, path, QStringLiteral("slot_kind"), json::readString));
    VENKAL_JSON_TRY(parameterList, requiredValue<QJsonArray>(object, path, QStringLiteral("parameters"), json::readArray));
    const QString parametersPath = json::joinPath(path, QStringLiteral("parameters"));
    entry.parameters.reserve(parameterList.size());
    for (qsizetype i = 0; i < parameterList.size(); ++i) {
        auto parameter = OfficialCatalogParameter::decode(parameterList.at(i), parametersPath);
        if (!parameter) {
            if (const auto* reading = std::get_if<JsonDecodingError>(&parameter.error()))
                return Unexpected { *reading };
            return Unexpected { json::dataCorrupted(parametersPath, QStringLiteral("A parameter breaks its rules.")) };
        }
        entry.parameters.append(std::move(*parameter));
    }
    if (const auto shortcut = json::presentValue(object, QStringLiteral("default_shortcut"))) {
        VENKAL_JSON_TRY(text, json::readString(*shortcut, json::joinPath(path, QStringLiteral("default_shortcut"))));
        entry.defaultShortcut = text;
    }
    VENKAL_JSON_TRY(copies, requiredValue<QJsonObject>(object, path, QStringLiteral("copy"), json::readObject));
    const QString copyPath = json::joinPath(path, QStringLiteral("copy"));
    for (auto it = copies.constBegin(); it != copies.constEnd(); ++it) {
        VENKAL_JSON_TRY(copy, OfficialCatalogCopy::decode(it.value(), copyPath));
        entry.copy.insert(it.key(), std::move(copy));
    }
    entry.id = id;
    entry.kind = kind;
    entry.host = host;
    entry.version = version;
    entry.beta = beta;
    entry.slotKind = slotKind;
    return entry;
}

QJsonObject OfficialCatalogEntry::toJson() const
{
    QJsonArray parameterList;
    for (const OfficialCatalogParameter& parameter : parameters)
        parameterList.append(parameter.toJson());
    QJsonObject copies;
    for (auto it = copy.cbegin(); it != copy.cend(); ++it)
        copies.insert(it.key(), it->toJson());
    QJsonObject object { { QStringLiteral("id"), id }, { QStringLiteral("kind"), kind }, { QStringLiteral("host"), host },
        { QStringLiteral("version"), version }, { QStringLiteral("beta"), beta }, { QStringLiteral("slot_kind"), slotKind },
        { QStringLiteral("parameters"), parameterList }, { QStringLiteral("copy"), copies } };
    if (defaultShortcut)
        object.insert(QStringLiteral("default_shortcut"), *defaultShortcut);
    return object;
}

JsonResult<OfficialCatalogCapabilities> OfficialCatalogCapabilities::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    OfficialCatalogCapabilities capabilities;
    if (const auto formats = json::presentValue(object, QStringLiteral("learning_card_formats"))) {
        VENKAL_JSON_TRY(list, json::readStringArray(*formats, json::joinPath(path, QStringLiteral("learning_card_formats"))));
        capabilities.learningCardFormats = list;
    }
    VENKAL_JSON_TRY(results, integerList(object, path, QStringLiteral("official_result_versions")));
    VENKAL_JSON_TRY(local, integerList(object, path, QStringLiteral("local_action_authorization_versions")));
    capabilities.officialResultVersions = results;
    capabilities.localActionAuthorizationVersions = local;
    return capabilities;
}

QJsonObject OfficialCatalogCapabilities::toJson() const
{
    QJsonArray results;
    for (qint64 version : officialResultVersions)
        results.append(version);
    QJsonArray local;
    for (qint64 version : localActionAuthorizationVersions)
        local.append(version);
    return QJsonObject { { QStringLiteral("learning_card_formats"), QJsonArray::fromStringList(learningCardFormats) },
        { QStringLiteral("official_result_versions"), results },
        { QStringLiteral("local_action_authorization_versions"), local } };
}

bool OfficialCatalog::supportsOfficialResultV3() const
{
    return capabilitiesConfirmed && capabilities && capabilities->officialResultVersions.contains(3);
}

bool OfficialCatalog::supportsLocalActionAuthorization() const
{
    return capabilitiesConfirmed && capabilities && capabilities->localActionAuthorizationVersions.contains(1);
}

const OfficialCatalogEntry* OfficialCatalog::entry(const QString& id) const
{
    for (const OfficialCatalogEntry& candidate : entries)
        if (candidate.id == id)
            return &candidate;
    return nullptr;
}

JsonResult<OfficialCatalog> OfficialCatalog::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    OfficialCatalog catalog;
    VENKAL_JSON_TRY(version, requiredValue<qint64>(object, path, QStringLiteral("catalog_version"), json::readInt64));
    catalog.catalogVersion = version;
    if (const auto enabled = json::presentValue(object, QStringLiteral("discover_enabled"))) {
        VENKAL_JSON_TRY(flag, json::readBool(*enabled, json::joinPath(path, QStringLiteral("discover_enabled"))));
        catalog.discoverEnabled = flag;
    }
    VENKAL_JSON_TRY(list, requiredValue<QJsonArray>(object, path, QStringLiteral("entries"), json::readArray));
    const QString entriesPath = json::joinPath(path, QStringLiteral("entries"));
    if (list.size() > maximumEntries)
        return Unexpected { json::dataCorrupted(entriesPath, QStringLiteral("More than %1 entries.").arg(maximumEntries)) };
    catalog.entries.reserve(list.size());
    QSet<QString> readIDs;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (auto entry = OfficialCatalogEntry::decode(list.at(i), entriesPath)) {
            // Every lookup by id answers the first entry: a later one with the same id would
            // only be a second card that adds the first's item under its own name.
            if (!readIDs.contains(entry->id)) {
                readIDs.insert(entry->id);
                catalog.entries.append(std::move(*entry));
            }
        } else if (const QJsonValue id = list.at(i).toObject().value(QStringLiteral("id")); id.isString())
            catalog.unreadableEntryIDs.append(id.toString());
    }
    if (const auto capabilities = json::presentValue(object, QStringLiteral("capabilities"))) {
        VENKAL_JSON_TRY(read, OfficialCatalogCapabilities::decode(*capabilities, json::joinPath(path, QStringLiteral("capabilities"))));
        catalog.capabilities = read;
    }
    return catalog;
}

QJsonObject OfficialCatalog::toJson() const
{
    QJsonArray list;
    for (const OfficialCatalogEntry& entry : entries)
        list.append(entry.toJson());
    QJsonObject object { { QStringLiteral("catalog_version"), catalogVersion },
        { QStringLiteral("discover_enabled"), discoverEnabled }, { QStringLiteral("entries"), list } };
    if (capabilities)
        object.insert(QStringLiteral("capabilities"), capabilities->toJson());
    return object;
}

QString OfficialCatalog::languageCode(InterfaceLanguage language)
{
    switch (language) {
    case InterfaceLanguage::english: return QStringLiteral("en");
    case InterfaceLanguage::spanish: return QStringLiteral("es");
    case InterfaceLanguage::german: return QStringLiteral("de");
    case InterfaceLanguage::french: return QStringLiteral("fr");
    case InterfaceLanguage::portuguese: return QStringLiteral("pt");
    case InterfaceLanguage::chinese: return QStringLiteral("zh");
    case InterfaceLanguage::japanese: return QStringLiteral("ja");
    case InterfaceLanguage::korean: return QStringLiteral("ko");
    }
    return QStringLiteral("en");
}

} // namespace venkal
