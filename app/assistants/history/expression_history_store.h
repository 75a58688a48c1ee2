#pragma once

#include "app/assistants/history/expression_history_entry.h"
#include "app/storage/protected_storage_key.h"
#include "app/storage/scoped_file_data_store.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QUuid>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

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

    // load(), with a large document decoded on a worker: a History at its bound is tens of
    // megabytes, a fifth of a second and more to decode, and the GUI thread does not wait for
    // it. `applied` gets the entries on the GUI thread; at once, before this returns, when the
    // document is small, absent, unreadable or read already. While a decode is under way
    // isLoading() holds; another call for the same document waits for the same decode (its
    // `applied` runs after the first's), a call for another key abandons it.
    void loadInBackground(std::function<void(const QList<ExpressionHistoryEntry>&)> applied);
    bool isLoading() const { return m_loading != nullptr; }
    // Runs `run` once the document under way is applied, after every `applied`; at once when
    // none is under way. A change made while the document is still decoding is made on it so,
    // and never on the empty History shown meanwhile.
    void afterLoading(std::function<void()> run);
    // The document under way decoded and applied now, waited for: the quit does not leave
    // the changes waiting for it unsaved.
    void finishLoading();
    // Documents up to this size are decoded in place: their decode is shorter than a frame,
    // and a worker's round trip would show an empty History for no gain.
    static constexpr qsizetype decodedInPlaceBytes = 1024 * 1024;
    // For tests: the size decoded in place, a call the worker makes before it decodes (a test
    // holds the decode there), and one it makes before it reads a file larger than that.
    // Process-wide; tests put them back.
    static void setDecodingForTesting(
        qsizetype inPlaceBytes, std::function<void()> beforeDecode, std::function<void()> beforeRead = {});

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

    // A learning card the change record holds for an entry the document lacks (the stop came
    // before the entry's own write, which its delivery's kept record puts back at the start)
    // put into `entry`, once; true when it changed.
    bool takeRecordedLearning(ExpressionHistoryEntry& entry);
    // Whether the change record holds a delete of that entry the document lacks (deleted before
    // its own write, which its delivery's kept record would put back), once.
    bool takeRecordedRemoval(const QUuid& id);

private:
    // The learning cards a stop left in the change record put into the entries read under
    // m_known's key, and written.
    // `heldThrough`: the mark of the last line the document read holds (its lines are skipped).
    void applyRecordedChanges(QList<ExpressionHistoryEntry>& entries, const QString& heldThrough);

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
    struct Decoded;
    struct Loading;

    // The document under the current key read; the entries in `out` and true when nothing is
    // left to decode (absent, unreadable or read already).
    bool readForLoad(QString& storageKey, ScopedFileDataStore::ReadResult& read, QList<ExpressionHistoryEntry>& out);
    // What a read under `storageKey` found: the entries in `out` and true when nothing is left to
    // decode (absent or unreadable).
    bool settleRead(const QString& storageKey, const ScopedFileDataStore::ReadResult& read, QList<ExpressionHistoryEntry>& out);
    static Decoded decode(const QByteArray& bytes);
    QList<ExpressionHistoryEntry> apply(const QString& storageKey, const ScopedFileDataStore::ReadResult& read, Decoded decoded);
    void applyLoading(std::shared_ptr<Loading> loading);
    void runAfterLoading();

    ScopedFileDataStore m_storage;
    const QString m_key = storageKey();
    ProtectedStorageKey m_protected;
    KnownDocument m_known;
    // The record's learning changes of entries the document lacked at the start, by id.
    QJsonObject m_learningOfAbsentEntries;
    // The record's deletes of entries the document lacked at the start.
    QSet<QUuid> m_removedAbsentEntries;
    // The size of the document last read or encoded, read by the next encoding on the file
    // store's thread.
    std::shared_ptr<std::atomic<qsizetype>> m_documentSize = std::make_shared<std::atomic<qsizetype>>(0);
    std::shared_ptr<Loading> m_loading;
    std::vector<std::function<void()>> m_afterLoading;
    // Lives as long as the store: a worker's answer finds it gone after the store is.
    std::shared_ptr<char> m_alive = std::make_shared<char>();
};

} // namespace venkal
