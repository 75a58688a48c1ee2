#pragma once

#include "app/assistants/history/expression_history_entry.h"
#include "app/storage/protected_storage_key.h"
#include "app/storage/scoped_file_data_store.h"

#include <QByteArray>
#include <QList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace venkal {

class BackgroundFileStore;
class UserDefaults;

// Reads and writes the account's history document (a JSON array of entries, newest first)
// through an account-scoped file store. The hub registers storage() with its scoped stores.
//
// GUI thread only, like the scoped store underneath.
class ExpressionHistoryStore {
public:
    static QString storageKey() { return QStringLiteral("venkal.expression-history.v1"); }
    static constexpr qsizetype maxEntries = 240;

    explicit ExpressionHistoryStore(
        std::shared_ptr<UserDefaults> defaults, std::shared_ptr<BackgroundFileStore> files = nullptr);

    ScopedFileDataStore& storage() { return m_storage; }
    const QString& key() const { return m_key; }

    // The stored entries, bounded; empty when none are stored. A document that does not
    // decode logs "Failed to decode expression history:" and the reason, is kept aside beside
    // the original (once: the same bytes are not copied again), and gives an empty list.
    // Entries that do not decode are left out of an otherwise sound list, which is kept aside
    // the same way. A document that cannot be read at all gives an empty list and is never
    // written over in this run (the storage's problem reporter says so). A document is read
    // and decoded once: while the same file stands under the same key, loading it again gives
    // the entries read before.
    QList<ExpressionHistoryEntry> load();

    // Newest first (a stable sort, so entries of the same moment keep their given order),
    // at most maxEntries.
    static QList<ExpressionHistoryEntry> boundedEntries(QList<ExpressionHistoryEntry> entries);
    // The entries with `entry` put first, bounded as boundedEntries() bounds them. Every
    // dictation makes a new History beside the one the pages and a waiting save still hold:
    // made one entry larger each time, it was a block no freed one could take, found at the
    // heap's top, and the heap grew by steps that never came back. The list's capacity is
    // rounded up to historyCapacityStep entries (its copies keep it), so successive Histories
    // are blocks of one size that take each other's place.
    static QList<ExpressionHistoryEntry> withNewEntry(
        const ExpressionHistoryEntry& entry, const QList<ExpressionHistoryEntry>& entries);
    static constexpr qsizetype historyCapacityStep = 16;
    // The document of the entries, the bytes QJsonDocument writes for their array, compact, made
    // entry by entry into one buffer of `reserved` bytes: made whole (every entry's object in an
    // array, then the text grown by doubling) it passed through blocks of several times its size,
    // larger with every entry, which stayed with the file store's thread.
    static QByteArray encodedDocument(const QList<ExpressionHistoryEntry>& entries, qsizetype reserved);
    // The buffer for a document after one of `lastSize` bytes: an eighth more, rounded up to
    // documentBufferStep, so that the next documents fit the same buffer's size.
    static qsizetype documentBufferSize(qsizetype lastSize);
    static constexpr qsizetype documentBufferStep = 64 * 1024;

    // Schedules the bounded entries under the current scoped key; they are encoded and written
    // on the file store's thread as soon as it is free (no coalescing delay). Nothing is written when the document holds these entries already (as
    // read, or as last saved). Refused while the document under that key cannot be read, or
    // could not be kept aside.
    void save(const QList<ExpressionHistoryEntry>& entries);
    // Writes a waiting save of the current key now, on the file store's thread, then calls
    // `done` there with whether the document under that key holds the last saved entries on
    // disk; false at once when saves are refused in this run. Never blocks the caller.
    void afterWriting(std::function<void(bool written)> done);
    // The same, waited for. Blocks the caller.
    bool writeNow();

private:
    // The learning cards a stop left in the change record put into the entries read under
    // m_known's key, and written.
    void applyRecordedChanges(QList<ExpressionHistoryEntry>& entries);

    // What the document under a storage key holds, as far as this store knows: the entries
    // it read there or last saved, and the file it read them from (none after a save, whose
    // file is written later on the file store's thread).
    struct KnownDocument {
        QString storageKey;
        QList<ExpressionHistoryEntry> entries;
        std::optional<OwnedFiles::FileIdentity> file;
        // The entries are what the document holds (not a repaired or shortened reading of it).
        bool holdsEntries = false;
    };

    ScopedFileDataStore m_storage;
    const QString m_key = storageKey();
    ProtectedStorageKey m_protected;
    KnownDocument m_known;
    // The size of the document last read or encoded, read by the next encoding on the file
    // store's thread.
    std::shared_ptr<std::atomic<qsizetype>> m_documentSize = std::make_shared<std::atomic<qsizetype>>(0);
};

} // namespace venkal
