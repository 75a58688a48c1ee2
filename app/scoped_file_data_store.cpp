#include "app/scoped_file_data_store.h"

#include "app/unreadable_data_quarantine.h"
#include "platform/user_defaults.h"

namespace venkal {

ScopedFileDataStore::ScopedFileDataStore(
    std::shared_ptr<UserDefaults> defaults, std::shared_ptr<BackgroundFileStore> files)
    : m_defaults(std::move(defaults)),
      m_files(files ? std::move(files) : BackgroundFileStore::store(m_defaults)),
      m_legacy(m_defaults)
{ }

std::optional<QByteArray> ScopedFileDataStore::data(const QString& key)
{
    const QString current = m_legacy.currentStorageKey(key);
    if (std::optional<QByteArray> bytes = m_files->data(current))
        return bytes;

    // The source file stays, whatever the verified write says: it is only ever read.
    if (const std::optional<QString> source = m_legacy.migrationSourceStorageKey(key)) {
        if (std::optional<QByteArray> bytes = m_files->data(*source)) {
            m_files->writeVerified(*bytes, current);
            return bytes;
        }
    }

    // The defaults copy goes only once the file provably holds it; otherwise the next read
    // tries again.
    if (std::optional<QByteArray> bytes = m_legacy.data(key)) {
        if (m_files->writeVerified(*bytes, current))
            m_defaults->remove(current);
        return bytes;
    }
    return std::nullopt;
}

std::optional<QString> ScopedFileDataStore::keepUnreadableAside(const QString& key, const QByteArray& bytes)
{
    return UnreadableDataQuarantine::keepFileAside(*m_files, currentStorageKey(key), bytes);
}

} // namespace venkal
