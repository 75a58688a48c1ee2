#pragma once

#include "platform/system/files/change_record.h"
#include "platform/system/files/owned_files.h"
#include "platform/system/tasks/result.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariantList>

#include <chrono>
#include <concepts>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace venkal {

class UserDefaults;

// Produces the bytes of a document when the store gets round to writing it, or the reason
// it could not. Runs on the store's queue, never on the caller's thread.
using EncodeOperation = std::function<Result<QByteArray, QString>()>;

namespace detail {

// Compact JSON of a value; a bare scalar is written as JSON text on its own ("true", "3").
Result<QByteArray, QString> encodeJsonValue(const QJsonValue& value);

template <class T>
concept EncodesItself = requires(const T& value)
{
    {
        value.encodeJson()
        } -> std::convertible_to<Result<QByteArray, QString>>;
};

template <class T>
concept ConvertsToJson = requires(const T& value)
{
    {
        value.toJson()
        } -> std::convertible_to<QJsonValue>;
};

} // namespace detail

// A value the store can turn into a document: a JSON value itself, a record with
// `toJson()`, or a record that writes its own bytes with `encodeJson()` (for documents
// whose key order matters).
template <class T>
concept JsonEncodable
    = detail::EncodesItself<T> || detail::ConvertsToJson<T> || std::convertible_to<const T&, QJsonValue>;

// The application's larger documents, one JSON file per storage key in one folder.
//
// A write hands its value over and returns at once; the store encodes and writes it on its
// own serial worker thread a fixed delay after the first write that is waiting, so a burst
// of writes costs one pass that writes each key once, with its latest value. Reads and
// verified writes are synchronous and always see every earlier write of their key.
//
// Every document is opened through OwnedFiles: never through a symbolic link. A key whose
// document exists but cannot be read is held: it is never written for the rest of the run.
// The folder (and the bundle folder above a "Store" folder) is the owner's alone (0700).
class BackgroundFileStore {
public:
    using Clock = std::chrono::steady_clock;
    // Asks for `fire` to be called once, `delay` from now, from any thread. The store's
    // default asks its own queue; tests pass a timer they fire themselves.
    using TimerRequest = std::function<void(Clock::duration delay, std::function<void()> fire)>;

    static constexpr std::chrono::milliseconds standardCoalescingDelay { 300 };
    static QString standardQueueLabel() { return QStringLiteral("com.venkal.background-file-store"); }

    // Touches no file on the caller's thread: the folder is made by the first write. The
    // queue's first task tightens an existing folder to 0700 and removes the temporary files
    // that a writer killed mid-write left there.
    BackgroundFileStore(
        QString directory, Clock::duration coalescingDelay, QString queueLabel, TimerRequest timer = {});
    // Writes still waiting are dropped: only flushAll() writes them. Stops the queue before
    // anything else goes, so no task of this store runs afterwards, whoever still holds a
    // timer's fire function.
    ~BackgroundFileStore();
    BackgroundFileStore(const BackgroundFileStore&) = delete;
    BackgroundFileStore& operator=(const BackgroundFileStore&) = delete;

    // The store of the standard defaults, over defaultDirectory() of the application.
    static std::shared_ptr<BackgroundFileStore> shared();
    // "Store" inside the bundle identifier's folder ("Venkal" without one) inside the user's
    // data folder (the temporary folder when there is none).
    static QString defaultDirectory(const std::optional<QString>& bundleIdentifier);
    // shared() for the standard defaults object itself; for any other defaults object one
    // store of its own over a fresh temporary folder, the same one for as long as that
    // object lives.
    static std::shared_ptr<BackgroundFileStore> store(const std::shared_ptr<UserDefaults>& defaults);

    const QString& directory() const { return m_directory; }
    Clock::duration coalescingDelay() const { return m_coalescingDelay; }
    const QString& queueLabel() const { return m_queueLabel; }

    // Schedules a document. The value is captured now and encoded at flush time.
    template <JsonEncodable T> void write(T value, const QString& key)
    {
        write(EncodeOperation([captured = std::move(value)]() -> Result<QByteArray, QString> {
            if constexpr (detail::EncodesItself<T>)
                return captured.encodeJson();
            else if constexpr (detail::ConvertsToJson<T>)
                return detail::encodeJsonValue(QJsonValue(captured.toJson()));
            else
                return detail::encodeJsonValue(QJsonValue(captured));
        }),
            key);
    }
    void write(EncodeOperation encode, const QString& key);
    // Schedules an array of string-keyed dictionaries, checked for JSON validity at flush
    // time: an array holding anything else is not written.
    void writeJSONObject(QVariantList object, const QString& key);

    // Writes at once, cancelling a waiting write of the key, and reads the file back.
    // True only when the file now holds exactly these bytes. Blocks the caller.
    bool writeVerified(const QByteArray& bytes, const QString& key);
    struct ReadResult {
        // The document, when a regular file that could be read stands under the key.
        std::optional<QByteArray> bytes;
        // With the bytes read from a file: that file (none for a waiting write's bytes).
        std::optional<OwnedFiles::FileIdentity> identity;
        // A document stands under the key and cannot be read: the key is held.
        bool held = false;
        // What the read found in the document's place; given once per unreadable document
        // in a run and at every move aside. The store has logged it already.
        std::optional<StorageProblem> problem;
        // With the bytes read from a file: the mark of the last change-record line that file
        // holds (empty when it names none), for replayRecord().
        QString recordHeld;
    };
    // The key's latest document. A waiting write of the key is encoded and answers the read
    // (without an identity: no file holds it yet); it stays waiting and is written once the
    // program's first window is up (at once in a program that holds nothing back). Otherwise
    // the key's file: a link or other non-regular entry in its place is moved aside and the key
    // reads as missing; an unreadable document holds the key. Blocks the caller.
    ReadResult read(const QString& key);
    // read(), with the bytes of the key's file copied out on the caller's thread, not on the
    // store's queue: a document of tens of megabytes read on a worker would hold every call the
    // GUI thread makes meanwhile. The queue answers first (a waiting write, written or not) and
    // last (the change record, the file still the one read, else read() again there). Never on
    // the queue's own thread. Blocks the caller.
    ReadResult readOffQueue(const QString& key);
    // For tests: called on the caller's thread of readOffQueue() before it copies the file.
    // Process-wide; tests put it back.
    static void setBeforeOffQueueReadForTesting(std::function<void()> beforeRead);
    // read()'s bytes: nothing when the file is missing or unreadable. Blocks the caller.
    std::optional<QByteArray> data(const QString& key) { return read(key).bytes; }
    // Whether the key is held (see read()). Blocks the caller.
    bool isHeld(const QString& key);
    // The regular file under the key, after writing a waiting write of that key, without
    // reading it: whether it is still the file a read gave. Blocks the caller.
    std::optional<OwnedFiles::FileIdentity> identity(const QString& key);
    // Writes everything waiting. Blocks the caller.
    void flushAll();
    // Writes a waiting write of the key now, on the store's queue, then calls `done` there
    // with whether the key's latest document is on disk (false when the key is held, its last
    // write failed or the store is stopping). Never blocks the caller; `done` must return
    // quickly and never call the store.
    void afterWriting(const QString& key, std::function<void(bool written)> done);
    // The same, waited for: whether the key's latest document is on disk once a waiting write
    // of it is written. Blocks the caller.
    bool writeNow(const QString& key);
    // Writes a waiting write of the key as soon as the store's queue is free, without the
    // coalescing delay: a document a person changed by one action, whose window shows the
    // change done already, must not wait where a kill would lose it. Saves that come while
    // it is written still make one write. Never blocks the caller.
    void writeSoon(const QString& key);
    // write() and writeSoon() of a document the window shows changed at once, which a kill
    // before the write is done must not lose. The top-level members changed since the key's
    // last such document (all of them the first time in a run) are first appended, on the
    // caller's thread, to the key's change record beside its file: one short line, left to the
    // page cache (a kill does not lose it; the document's own write syncs). read() applies the
    // lines the document does not hold yet; a write of the key drops the lines it holds; a
    // damaged line loses only itself. A record that cannot be written leaves the plain write.
    void writeRecorded(QJsonObject document, const QString& key);
    // The document as read, that the key's first recorded change of the run is counted
    // against (else that change records every member).
    void recordAgainst(QJsonObject document, const QString& key);
    // write() and writeSoon() of a document that is not an object of members (History's list
    // of entries), whose change the caller describes in the line's own terms (`set` and `unset`
    // members it names itself); the line is kept and dropped as writeRecorded() keeps its own.
    // read() never applies such a record, also when no document stands under the key yet: the
    // caller replays it (replayRecord()).
    void writeRecordedChange(EncodeOperation encode, const QString& key, const QJsonObject& set, const QJsonArray& unset);
    // For such a document, once read: the change record a stop left beside it, handed to
    // `apply` line by line, which read() does not apply itself. The lines are then held until the
    // key's next write drops them; discardRecord() when the document held them all already.
    // `heldThrough` is the read's recordHeld: a write of the key names the last line its
    // document holds, and a kill before it dropped them leaves lines that are kept, not handed
    // over (every line is, for a document that names none). Nothing in a run that recorded
    // changes of the key itself. Blocks the caller.
    ChangeRecord::Applied replayRecord(
        const QString& key, const ChangeRecord::LineApplier& apply, const QString& heldThrough = {});
    void discardRecord(const QString& key);

    // Told on the store's queue, with the storage key, when a write of a key fails (once,
    // until a write of that key succeeds again); the store has logged it already. The
    // observer must return quickly and never call the store. Once this returns, no call of
    // an earlier observer is running.
    using WriteProblemObserver = std::function<void(const QString& key, const StorageProblem& problem)>;
    void setWriteProblemObserver(WriteProblemObserver observer);

    // Keeps bytes beside the key's file in a new file named after it with `suffix` and `stamp`
    // (and "-2", "-3"... when that name is taken), never replacing an existing file, unless a
    // file named after it with `suffix` and anything after it holds exactly these bytes already:
    // then that one (`alreadyKept`, when given, says which). The path, or nothing when no copy
    // could be written. Off the store's queue: a damaged document of tens of megabytes written
    // and synced aside there held every call the GUI thread made meanwhile; the key's own file
    // is never touched, and the copies of one store are kept one at a time, so the same bytes
    // kept from two threads at once make one copy. Blocks the caller.
    std::optional<QString> keepAsideCopy(const QByteArray& bytes, const QString& key, const QString& suffix,
        const QString& stamp, bool* alreadyKept = nullptr);

    // The file of a storage key inside directory().
    QString fileURL(const QString& key) const;
    // The change record of a storage key (see writeRecorded()), beside its file.
    QString recordURL(const QString& key) const;
    // The key with every character other than Unicode letters, marks and digits, ".", "_"
    // and "-" replaced by "_", and ".json" appended.
    static QString fileName(const QString& key);

private:
    class SerialQueue;

    void schedule(const QString& key, EncodeOperation encode);
    void requestDelayedFlush();
    void delayedFlush();
    void tidyFolder();
    void flushPending(const std::optional<QString>& key);
    // On the queue: read() of the key from `document`, the key's file as read (none: read now).
    ReadResult readOnQueue(const QString& key, std::optional<OwnedFiles::Document> document = std::nullopt);
    // On the queue: a waiting write of the key written, and whether its latest document is on disk.
    bool writePendingOf(const QString& key);
    // On the queue: a waiting write of the key encoded and left waiting, its flush asked for
    // once the first window is up; nothing when none waits, the key is held or it fails to encode.
    std::optional<QByteArray> encodeWaitingWrite(const QString& key);
    // `recordHeld`: the mark of the last change-record line the bytes hold, named by the file.
    Result<Done, QString> writeFile(const QByteArray& bytes, const QString& key, const QString& recordHeld = {});
    // On the queue, after the key's document was written holding the record's lines up to `held`.
    void dropRecordedLines(const QString& key, quint64 held);
    // On the queue, in read(): the document with the key's record applied, when it holds
    // changes the document does not; the patched document then waits to be written.
    // The lines up to the one of the document's mark, `heldThrough`, are in it already.
    std::optional<QByteArray> applyRecord(
        const QString& key, const std::optional<QByteArray>& document, const QString& heldThrough = {});

    // A key's change record, with the document its next line is counted against (none before
    // the first of the run).
    struct RecordState {
        ChangeRecord record;
        std::optional<QJsonObject> base;
    };
    // Under m_lock.
    RecordState& recordOfLocked(const QString& key);

    const QString m_directory;
    const Clock::duration m_coalescingDelay;
    const QString m_queueLabel;
    const TimerRequest m_timer;

    std::mutex m_lock; // pending, heldLines, records and flushScheduled only
    QHash<QString, EncodeOperation> m_pending;
    // Per waiting write: the last record line its document holds, and that line's mark.
    struct HeldLines {
        quint64 line = 0;
        QString mark;
    };
    QHash<QString, HeldLines> m_heldLines;
    QHash<QString, RecordState> m_records;
    bool m_flushScheduled = false;

    QSet<QString> m_heldKeys; // on the queue only
    QSet<QString> m_failingKeys; // on the queue only: their last write failed

    std::mutex m_observerLock;
    std::mutex m_asideLock;
    WriteProblemObserver m_writeProblemObserver;

    std::shared_ptr<SerialQueue> m_queue;
};

} // namespace venkal
