#include "app/learning/personal_dictionary_store.h"

#include "app/assistants/expression_json_values.h"
#include "app/storage/raw_value_enum.h"
#include "platform/system/user_defaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

namespace venkal {

template <> struct RawValueTable<PersonalDictionaryEntrySource> {
    static constexpr std::array<const char*, 2> names { "manual", "correctionMemory" };
};
template <> struct RawValueTable<PersonalDictionaryApplicationMode> {
    static constexpr std::array<const char*, 2> names { "protectedTerm", "contextualCandidate" };
};

namespace {

Q_LOGGING_CATEGORY(dictionaryStoreLog, "venkal.dictionary")

std::optional<QJsonValue> dictionaryMember(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return value;
}

std::optional<PersonalDictionaryEntry> decodeDictionaryEntry(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    PersonalDictionaryEntrySource source = PersonalDictionaryEntrySource::manual;
    if (const auto v = dictionaryMember(object, "source")) {
        const auto parsed = v->isString() ? fromRawValue<PersonalDictionaryEntrySource>(v->toString()) : std::nullopt;
        if (!parsed)
            return std::nullopt;
        source = *parsed;
    }
    QUuid id = QUuid::createUuid();
    if (const auto v = dictionaryMember(object, "id")) {
        const auto parsed = expression_json::readUuid(*v, QStringLiteral("id"));
        if (!parsed)
            return std::nullopt;
        id = *parsed;
    }
    QString preferred;
    if (const auto v = dictionaryMember(object, "preferred")) {
        if (!v->isString())
            return std::nullopt;
        preferred = v->toString();
    }
    QStringList aliases;
    if (const auto v = dictionaryMember(object, "aliases")) {
        if (!v->isArray())
            return std::nullopt;
        for (const QJsonValue& alias : v->toArray()) {
            if (!alias.isString())
                return std::nullopt;
            aliases.append(alias.toString());
        }
    }
    QString domain;
    if (const auto v = dictionaryMember(object, "domain")) {
        if (!v->isString())
            return std::nullopt;
        domain = v->toString();
    }
    PersonalDictionaryApplicationMode mode = source == PersonalDictionaryEntrySource::correctionMemory
        ? PersonalDictionaryApplicationMode::contextualCandidate
        : PersonalDictionaryApplicationMode::protectedTerm;
    if (const auto v = dictionaryMember(object, "applicationMode")) {
        const auto parsed
            = v->isString() ? fromRawValue<PersonalDictionaryApplicationMode>(v->toString()) : std::nullopt;
        if (!parsed)
            return std::nullopt;
        mode = *parsed;
    }
    qint64 usage = 0;
    if (const auto v = dictionaryMember(object, "usageCount")) {
        const auto parsed = expression_json::readInt64(*v, QStringLiteral("usageCount"));
        if (!parsed)
            return std::nullopt;
        usage = *parsed;
    }
    std::optional<QDateTime> lastUsed;
    if (const auto v = dictionaryMember(object, "lastUsedAt")) {
        const auto parsed = expression_json::readDate(*v, QStringLiteral("lastUsedAt"));
        if (!parsed)
            return std::nullopt;
        lastUsed = *parsed;
    }
    return PersonalDictionaryEntry::make(id, preferred, aliases, domain, source, mode, usage, lastUsed);
}

} // namespace

PersonalDictionaryStore::PersonalDictionaryStore(std::shared_ptr<UserDefaults> defaults)
    : m_storage(std::move(defaults))
{
}

QByteArray PersonalDictionaryStore::encode(const QList<PersonalDictionaryEntry>& entries)
{
    QJsonArray array;
    for (const PersonalDictionaryEntry& entry : entries) {
        QJsonObject object;
        object.insert(QStringLiteral("id"), expression_json::uuidValue(entry.id));
        object.insert(QStringLiteral("preferred"), entry.preferred);
        object.insert(QStringLiteral("aliases"), QJsonArray::fromStringList(entry.aliases));
        object.insert(QStringLiteral("domain"), entry.domain);
        object.insert(QStringLiteral("source"), rawValue(entry.source));
        object.insert(QStringLiteral("applicationMode"), rawValue(entry.applicationMode));
        object.insert(QStringLiteral("usageCount"), entry.usageCount);
        if (entry.lastUsedAt)
            object.insert(QStringLiteral("lastUsedAt"), expression_json::dateValue(*entry.lastUsedAt));
        array.append(object);
    }
    return QJsonDocument(QJsonObject { { QStringLiteral("entries"), array } }).toJson(QJsonDocument::Compact);
}

std::optional<QList<PersonalDictionaryEntry>> PersonalDictionaryStore::decode(const QByteArray& bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return std::nullopt;
    const QJsonValue entries = document.object().value(QLatin1String("entries"));
    if (!entries.isArray())
        return std::nullopt;
    QList<PersonalDictionaryEntry> result;
    for (const QJsonValue& value : entries.toArray()) {
        const auto entry = decodeDictionaryEntry(value);
        if (!entry)
            return std::nullopt;
        result.append(*entry);
    }
    return result;
}

QList<PersonalDictionaryEntry> PersonalDictionaryStore::load()
{
    const std::optional<QByteArray> bytes = m_storage.data(storageKey());
    if (!bytes)
        return {};
    return decode(*bytes).value_or(QList<PersonalDictionaryEntry> {});
}

bool PersonalDictionaryStore::saveReportingFailure(const QList<PersonalDictionaryEntry>& entries)
{
    const QByteArray bytes = encode(entries);
    m_storage.setData(bytes, storageKey());
    // The defaults interface cannot say that a write was refused; reading it back can.
    const QVariant kept = m_storage.defaults()->object(m_storage.currentStorageKey(storageKey()));
    if (kept.typeId() == QMetaType::QByteArray && kept.toByteArray() == bytes)
        return true;
    qCWarning(dictionaryStoreLog) << "The personal dictionary could not be saved under" << storageKey();
    return false;
}

}  // namespace venkal
