#include "app/storage/scoped_defaults_data_store.h"

#include "account/backend/exchange/backend_request_address.h"
#include "app/storage/unreadable_data_quarantine.h"
#include "platform/system/files/user_defaults.h"

namespace venkal {

namespace {

const QString kSessionSeparator = QStringLiteral(".session.");

} // namespace

ScopedDefaultsDataStore::ScopedDefaultsDataStore(std::shared_ptr<UserDefaults> defaults)
    : m_defaults(std::move(defaults))
{ }

void ScopedDefaultsDataStore::setNamespace(const std::optional<QString>& currentNamespace,
    const std::optional<QString>& migrationSourceNamespace, bool migratesUnscopedLegacyData)
{
    m_namespace = firebaseTrimmedNonEmpty(currentNamespace);
    m_migrationSourceNamespace = firebaseTrimmedNonEmpty(migrationSourceNamespace);
    m_migratesUnscopedLegacyData = migratesUnscopedLegacyData;
}

QString ScopedDefaultsDataStore::currentStorageKey(const QString& key) const
{
    if (!m_namespace)
        return key;
    return key + kSessionSeparator + *m_namespace;
}

std::optional<QString> ScopedDefaultsDataStore::migrationSourceStorageKey(const QString& key) const
{
    if (!m_namespace || !m_migrationSourceNamespace || *m_migrationSourceNamespace == *m_namespace)
        return std::nullopt;
    return key + kSessionSeparator + *m_migrationSourceNamespace;
}

QString ScopedDefaultsDataStore::legacyMarkerKey(const QString& key)
{
    return key + QStringLiteral(".legacy-migrated-to-session.v1");
}

std::optional<QByteArray> ScopedDefaultsDataStore::data(const QString& key)
{
    if (!m_namespace)
        return m_defaults->dataValue(key);

    const QString current = currentStorageKey(key);
    if (std::optional<QByteArray> bytes = m_defaults->dataValue(current))
        return bytes;

    // Copies forward; the older values stay where they are.
    if (const std::optional<QString> source = migrationSourceStorageKey(key)) {
        if (std::optional<QByteArray> bytes = m_defaults->dataValue(*source)) {
            m_defaults->set(current, *bytes);
            return bytes;
        }
    }

    const QString marker = legacyMarkerKey(key);
    if (m_migratesUnscopedLegacyData && !m_defaults->boolValue(marker)) {
        if (std::optional<QByteArray> bytes = m_defaults->dataValue(key)) {
            m_defaults->set(current, *bytes);
            m_defaults->set(marker, true);
            return bytes;
        }
    }
    return std::nullopt;
}

void ScopedDefaultsDataStore::setData(const QByteArray& bytes, const QString& key)
{
    m_defaults->set(currentStorageKey(key), bytes);
}

QString ScopedDefaultsDataStore::keepUnreadableAside(const QString& key, const QByteArray& bytes)
{
    return UnreadableDataQuarantine::keepDefaultsValueAside(*m_defaults, currentStorageKey(key), bytes);
}

} // namespace venkal
