#pragma once

#include "app/storage/background_file_store.h"
#include "app/storage/scoped_defaults_data_store.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

namespace venkal {

class UserDefaults;

// Account-scoped documents kept as files of the background file store, under the same
// scoped keys as ScopedDefaultsDataStore. A read that finds no file moves the value over
// from the migration source's file or from user defaults (where these documents lived
// before), writing the new file with a read-back check and removing the defaults copy only
// when that check passed.
//
// Not thread-safe, like the defaults store whose namespace it uses.
class ScopedFileDataStore {
public:
    // Without a file store, the one that BackgroundFileStore::store() gives for the defaults.
    explicit ScopedFileDataStore(
        std::shared_ptr<UserDefaults> defaults, std::shared_ptr<BackgroundFileStore> files = nullptr);
    ScopedFileDataStore(const ScopedFileDataStore&) = delete;
    ScopedFileDataStore& operator=(const ScopedFileDataStore&) = delete;

    const std::shared_ptr<UserDefaults>& defaults() const { return m_defaults; }
    BackgroundFileStore& files() const { return *m_files; }
    const std::shared_ptr<BackgroundFileStore>& sharedFiles() const { return m_files; }
    // Holds the namespace of this store and reads the values still kept in defaults.
    ScopedDefaultsDataStore& legacy() { return m_legacy; }
    const ScopedDefaultsDataStore& legacy() const { return m_legacy; }

    void setNamespace(const std::optional<QString>& currentNamespace,
        const std::optional<QString>& migrationSourceNamespace, bool migratesUnscopedLegacyData)
    {
        m_legacy.setNamespace(currentNamespace, migrationSourceNamespace, migratesUnscopedLegacyData);
    }
    QString currentStorageKey(const QString& key) const { return m_legacy.currentStorageKey(key); }

    // What the file store found in a document's place (a link moved aside, an unreadable
    // document held), with the key as the feature names it (no account namespace). The hub
    // passes these on to the error center; without a reporter the file store's log line is all.
    using ProblemReporter = std::function<void(const QString& key, const StorageProblem& problem)>;
    void setProblemReporter(ProblemReporter reporter) { m_reportProblem = std::move(reporter); }

    struct ReadResult {
        std::optional<QByteArray> bytes;
        // The current key's file the bytes were read from; none when they came from an older
        // place (a migration source, user defaults).
        std::optional<OwnedFiles::FileIdentity> identity;
        // The current key's document exists and cannot be read: it is left as it is, no
        // migration runs over it and the file store refuses to write it in this run.
        bool unreadable = false;
        // The file's mark of the change-record lines it holds (BackgroundFileStore::ReadResult).
        QString recordHeld;
    };
    // The document, with the migrations. Blocks for up to three file-store requests.
    ReadResult read(const QString& key);
    // read() of what the file store's read of the current key gave (files().read(), made on
    // any thread): the migrations and the problem's report, here.
    ReadResult read(const QString& key, BackgroundFileStore::ReadResult file);
    std::optional<QByteArray> data(const QString& key) { return read(key).bytes; }
    // The current key's regular file, without reading it (see BackgroundFileStore::identity).
    std::optional<OwnedFiles::FileIdentity> identity(const QString& key)
    {
        return m_files->identity(currentStorageKey(key));
    }

    // Saves a document in the background under the current key; never verified.
    template <JsonEncodable T> void write(T value, const QString& key)
    {
        m_files->write(std::move(value), currentStorageKey(key));
    }
    void write(EncodeOperation encode, const QString& key)
    {
        m_files->write(std::move(encode), currentStorageKey(key));
    }
    void writeJSONObject(QVariantList object, const QString& key)
    {
        m_files->writeJSONObject(std::move(object), currentStorageKey(key));
    }
    // The waiting write of the current key written without the coalescing delay (see
    // BackgroundFileStore::writeSoon).
    void writeSoon(const QString& key) { m_files->writeSoon(currentStorageKey(key)); }
    // A document the window shows changed at once, kept through a kill (see
    // BackgroundFileStore::writeRecorded).
    void writeRecorded(QJsonObject document, const QString& key)
    {
        m_files->writeRecorded(std::move(document), currentStorageKey(key));
    }

    // For a feature store that could not decode the bytes data() gave it: keeps them beside
    // the current key's file as "<file>.corrupt-<UTC time>". The copy's path, or nothing
    // when it could not be written (then the store should not save over the document). A new
    // copy (not the same bytes again) is told to the problem reporter: read only in part (not
    // at all when `nothingRead`), or unreadable when no copy could be kept, with `cause` when
    // the store knows what it could not read.
    std::optional<QString> keepUnreadableAside(
        const QString& key, const QByteArray& bytes, bool nothingRead = false, const QString& cause = {});
    // keepUnreadableAside() in two steps, for bytes a worker read and decoded: the copy made there
    // (of tens of megabytes, written and synced, which the GUI thread does not wait for), under
    // the storage key the bytes were read from; then, on the problem reporter's thread, what it
    // found told as keepUnreadableAside() tells it.
    struct KeptAside {
        // The storage key of the document the bytes were read as.
        QString storageKey;
        std::optional<QString> path;
        // The same bytes were kept earlier: nothing new to tell.
        bool earlier = false;
    };
    static KeptAside keepAside(BackgroundFileStore& files, const QString& storageKey, const QByteArray& bytes);
    std::optional<QString> tellKeptAside(
        const QString& key, const KeptAside& kept, bool nothingRead = false, const QString& cause = {});

private:
    std::shared_ptr<UserDefaults> m_defaults;
    std::shared_ptr<BackgroundFileStore> m_files;
    ScopedDefaultsDataStore m_legacy;
    ProblemReporter m_reportProblem;
};

} // namespace venkal
