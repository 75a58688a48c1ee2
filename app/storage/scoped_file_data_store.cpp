#include "app/storage/scoped_file_data_store.h"

#include "app/storage/unreadable_data_quarantine.h"
#include "platform/system/files/owned_files.h"
#include "platform/system/files/user_defaults.h"

#include <QDateTime>
#include <QFileInfo>

namespace venkal {

ScopedFileDataStore::ScopedFileDataStore(
    std::shared_ptr<UserDefaults> defaults, std::shared_ptr<BackgroundFileStore> files)
    : m_defaults(std::move(defaults)),
      m_files(files ? std::move(files) : BackgroundFileStore::store(m_defaults)),
      m_legacy(m_defaults)
{ }

ScopedFileDataStore::ReadResult ScopedFileDataStore::read(const QString& key)
{
    return read(key, m_files->read(m_legacy.currentStorageKey(key)));
}

ScopedFileDataStore::ReadResult ScopedFileDataStore::read(const QString& key, BackgroundFileStore::ReadResult file)
{
    const QString current = m_legacy.currentStorageKey(key);
    if (file.problem && m_reportProblem)
        m_reportProblem(key, *file.problem);
    if (file.bytes)
        return { std::move(file.bytes), file.identity, false, std::move(file.recordHeld) };
    // The user's document is there: neither an older copy nor a default may take its place.
    if (file.held)
        return { std::nullopt, std::nullopt, true };

    // The source file stays, whatever the verified write says: it is only ever read.
    if (const std::optional<QString> source = m_legacy.migrationSourceStorageKey(key)) {
        BackgroundFileStore::ReadResult sourceFile = m_files->read(*source);
        if (sourceFile.problem && m_reportProblem)
            m_reportProblem(key, *sourceFile.problem);
        if (sourceFile.bytes) {
            m_files->writeVerified(*sourceFile.bytes, current);
            return { std::move(sourceFile.bytes), std::nullopt, false };
        }
    }

    // The defaults copy goes only once the file provably holds it; otherwise the next read
    // tries again.
    if (std::optional<QByteArray> bytes = m_legacy.data(key)) {
        if (m_files->writeVerified(*bytes, current))
            m_defaults->remove(current);
        return { std::move(bytes), std::nullopt, false };
    }
    return {};
}

std::optional<QString> ScopedFileDataStore::keepUnreadableAside(
    const QString& key, const QByteArray& bytes, bool nothingRead, const QString& cause)
{
    return tellKeptAside(key, keepAside(*m_files, currentStorageKey(key), bytes), nothingRead, cause);
}

ScopedFileDataStore::KeptAside ScopedFileDataStore::keepAside(
    BackgroundFileStore& files, const QString& storageKey, const QByteArray& bytes)
{
    KeptAside kept;
    kept.storageKey = storageKey;
    kept.path = UnreadableDataQuarantine::keepFileAside(files, storageKey, bytes, QDateTime::currentDateTimeUtc(), &kept.earlier);
    return kept;
}

std::optional<QString> ScopedFileDataStore::tellKeptAside(
    const QString& key, const KeptAside& kept, bool nothingRead, const QString& cause)
{
    const std::optional<QString>& aside = kept.path;
    // Once per damaged document: the same bytes read again (the next launch, an account
    // change) were told when they were first kept.
    if (m_reportProblem && !kept.earlier) {
        const QString fileName = BackgroundFileStore::fileName(kept.storageKey);
        // "Read only in part" already says that part did not decode: the reason is what did not.
        const QString reason = cause.isEmpty() ? QStringLiteral("it does not decode") : cause;
        if (aside && nothingRead)
            m_reportProblem(key, StorageProblem { StorageProblem::Kind::keptAsideUnread, fileName,
                                     QFileInfo(*aside).fileName(), reason });
        else if (aside)
            m_reportProblem(key, StorageProblem { StorageProblem::Kind::keptAside, fileName,
                                     QFileInfo(*aside).fileName(), cause.isEmpty() ? QStringLiteral("part of it does not decode") : cause });
        else
            m_reportProblem(key, StorageProblem { StorageProblem::Kind::unreadable, fileName, {},
                                     reason + QStringLiteral(", and no copy of it could be kept aside") });
    }
    return aside;
}

} // namespace venkal
