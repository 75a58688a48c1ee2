#include "app/learning/personal_dictionary_store.h"

#include "app/assistants/text/expression_json_values.h"
#include "app/storage/json_decoding.h"
#include "app/storage/raw_value_enum.h"
#include "platform/system/files/user_defaults.h"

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

// One stored entry; missing or null members take their defaults. The error names the place and
// the expected shape, never a stored term.
JsonResult<PersonalDictionaryEntry> decodeDictionaryEntry(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    const auto member = [&](const char* key) { return json::presentValue(object, QLatin1String(key)); };
    const auto at = [&](const char* key) { return json::joinPath(path, QLatin1String(key)); };

    // The source first: the mode's default depends on it.
    PersonalDictionaryEntrySource source = PersonalDictionaryEntrySource::manual;
    if (const auto v = member("source")) {
        VENKAL_JSON_TRY(parsed, json::readRawValue<PersonalDictionaryEntrySource>(*v, at("source")));
        source = parsed;
    }
    QUuid id = QUuid::createUuid();
    if (const auto v = member("id")) {
        VENKAL_JSON_TRY(parsed, expression_json::readUuid(*v, at("id")));
        id = parsed;
    }
    QString preferred;
    if (const auto v = member("preferred")) {
        VENKAL_JSON_TRY(parsed, json::readString(*v, at("preferred")));
        preferred = parsed;
    }
    QStringList aliases;
    if (const auto v = member("aliases")) {
        if (!v->isArray())
            return Unexpected { json::typeMismatch(at("aliases"), "array") };
        const QJsonArray array = v->toArray();
        for (qsizetype index = 0; index < array.size(); ++index) {
            VENKAL_JSON_TRY(alias, json::readString(array.at(index), at("aliases") + QStringLiteral("[%1]").arg(index)));
            aliases.append(alias);
        }
    }
    QString domain;
    if (const auto v = member("domain")) {
        VENKAL_JSON_TRY(parsed, json::readString(*v, at("domain")));
        domain = parsed;
    }
    PersonalDictionaryApplicationMode mode = source == PersonalDictionaryEntrySource::correctionMemory
        ? PersonalDictionaryApplicationMode::contextualCandidate
        : PersonalDictionaryApplicationMode::protectedTerm;
    if (const auto v = member("applicationMode")) {
        VENKAL_JSON_TRY(parsed, json::readRawValue<PersonalDictionaryApplicationMode>(*v, at("applicationMode")));
        mode = parsed;
    }
    qint64 usage = 0;
    if (const auto v = member("usageCount")) {
        VENKAL_JSON_TRY(parsed, expression_json::readInt64(*v, at("usageCount")));
        usage = parsed;
    }
    std::optional<QDateTime> lastUsed;
    if (const auto v = member("lastUsedAt")) {
        VENKAL_JSON_TRY(parsed, expression_json::readDate(*v, at("lastUsedAt")));
        lastUsed = parsed;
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

std::optional<QList<PersonalDictionaryEntry>> PersonalDictionaryStore::decode(const QByteArray& bytes, QStringList* skipped)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return std::nullopt;
    const QJsonValue entries = document.object().value(QLatin1String("entries"));
    if (!entries.isArray())
        return std::nullopt;
    // Each entry stands on its own: one that a newer version wrote, or that was damaged, is
    // left out, not the whole dictionary with it.
    const QJsonArray array = entries.toArray();
    QList<PersonalDictionaryEntry> result;
    result.reserve(array.size());
    for (qsizetype index = 0; index < array.size(); ++index) {
        JsonResult<PersonalDictionaryEntry> entry
            = decodeDictionaryEntry(array.at(index), QStringLiteral("entries[%1]").arg(index));
        if (entry)
            result.append(std::move(entry).value());
        else if (skipped)
            skipped->append(entry.error().description());
    }
    return result;
}

QList<PersonalDictionaryEntry> PersonalDictionaryStore::load()
{
    const std::optional<QByteArray> bytes = m_storage.data(storageKey());
    if (!bytes)
        return {};
    QStringList skipped;
    std::optional<QList<PersonalDictionaryEntry>> decoded = decode(*bytes, &skipped);
    if (decoded && skipped.isEmpty())
        return std::move(decoded).value();
    // The reasons name places and shapes, never a stored term.
    if (decoded) {
        qCWarning(dictionaryStoreLog).noquote() << skipped.size()
                                                << "stored dictionary entries could not be read and are left out:"
                                                << skipped.join(QStringLiteral("; "));
    } else {
        qCWarning(dictionaryStoreLog) << "The stored personal dictionary could not be read";
    }
    // The whole original goes aside (once, however often it is read) before the next save
    // replaces it with what could be read.
    if (!bytes->isEmpty())
        m_storage.keepUnreadableAside(storageKey(), *bytes);
    return decoded.value_or(QList<PersonalDictionaryEntry> {});
}

bool PersonalDictionaryStore::saveReportingFailure(const QList<PersonalDictionaryEntry>& entries)
{
    const QByteArray bytes = encode(entries);
    m_storage.setData(bytes, storageKey());
    // The defaults interface cannot say that a write was refused; reading it back can.
    const QVariant kept = m_storage.defaults()->object(m_storage.currentStorageKey(storageKey()));
    if (kept.typeId() == QMetaType::QByteArray && kept.toByteArray() == bytes) {
        // The Studio shows a term added or deleted at once: the document follows without the
        // delay that would let a kill bring back a deleted term.
        m_storage.defaults()->writeSoon();
        return true;
    }
    qCWarning(dictionaryStoreLog) << "The personal dictionary could not be saved under" << storageKey();
    return false;
}

}  // namespace venkal
