#pragma once

#include "platform/system/files/owned_files.h"
#include "platform/system/tasks/result.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace venkal {

class BoundedFileLock;

// The one way an effect ledger keeps its file: the store (and, where the ledger has one, a
// journal beside it, ".journal") under an exclusive lock on a third file beside it (".lock",
// 0600, never inherited by a child), taken once per operation within the operation's wait. The
// ledger decodes and encodes its own format on top, and tells this file when what it read does
// not decode.
//
// A store or journal that cannot be read (permissions, I/O) or that is not a regular file is
// never read through, followed or replaced: the operation fails and the ledger answers
// unavailable. A lock held by another process past the wait is a failure of that operation
// alone (`lockBusy`), never damage.
//
// A ledger whose store reads and does not decode, or whose journal holds a record in its middle
// that does not (a record cut short at the journal's end, as a crash leaves it, is no record and
// is not damage), is damaged: `keepAside` keeps the bytes of both files beside them once
// ("<file>.corrupt-<UTC time>", the same bytes never copied twice), and the ledger starts a new
// store in its place that knows nothing before that moment (`unknownBefore`): every effect
// requested before it is answered as unknown and never issued again. Once the new store is
// written, `reportKeptAside` tells the owner of each copy once.
class DurableLedgerFile {
public:
    enum class Journal { none, beside };

    struct Failure {
        QString cause; // the file's state, never a record
        bool lockBusy = false; // another process held the lock past the wait: the files are intact
    };

    // A damaged ledger kept aside and started again.
    struct KeptAside {
        QString filePath; // the ledger's file
        QString cause; // why it did not decode
        QStringList asidePaths; // the copies: the store's first, then the journal's
        QDateTime unknownBefore; // the new ledger knows nothing requested before this
    };
    using KeptAsideReport = std::function<void(const KeptAside&)>;

    static QString lockBusyCause();
    static QString noFolderCause();

    explicit DurableLedgerFile(QString filePath, Journal journal = Journal::none, KeptAsideReport keptAside = {});
    ~DurableLedgerFile();
    DurableLedgerFile(const DurableLedgerFile&) = delete;
    DurableLedgerFile& operator=(const DurableLedgerFile&) = delete;

    const QString& filePath() const { return m_filePath; }
    QString lockFilePath() const { return m_filePath + QStringLiteral(".lock"); }
    // Empty for a ledger without a journal.
    QString journalPath() const;

    // The folder made the owner's alone and the lock taken within the wait; the lock is held
    // until the answer is destroyed.
    Result<std::unique_ptr<BoundedFileLock>, Failure> lock(int waitMilliseconds) const;

    // The store or the journal read whole, never through a link: absent or regular, anything
    // else a failure.
    Result<OwnedFiles::Document, Failure> readStore() const;
    Result<OwnedFiles::Document, Failure> readJournal() const;

    // The store's new bytes, written beside it and renamed over it.
    Result<Done, Failure> writeStore(const QByteArray& bytes) const;

    // The store kept open while a ledger knows it, so that no other file can take its identity
    // (its inode) and pass for it; not held when the file at the path is no longer `identity`.
    class HeldStore {
    public:
        HeldStore() = default;
        HeldStore(HeldStore&& other) noexcept;
        HeldStore& operator=(HeldStore&& other) noexcept;
        HeldStore(const HeldStore&) = delete;
        HeldStore& operator=(const HeldStore&) = delete;
        ~HeldStore();
        bool isHeld() const { return m_fd >= 0; }

    private:
        friend class DurableLedgerFile;
        explicit HeldStore(int fd)
            : m_fd(fd)
        {
        }
        int m_fd = -1;
    };
    HeldStore holdStore(const OwnedFiles::FileIdentity& identity) const;

    // The journal's records: one a line. What follows the last line end is a record a crash
    // cut short, never damage; `wholeEnd` is where it starts.
    struct JournalRecords {
        QList<QByteArray> records;
        qint64 wholeEnd = 0;
    };
    static JournalRecords journalRecords(const QByteArray& bytes);
    // The journal's bytes from `from` to `to`; none when they cannot be read.
    std::optional<QByteArray> readJournal(qint64 from, qint64 to) const;
    // Writes one record at `at` (what a crash tore after it cut off first), flushed before the
    // answer.
    Result<Done, Failure> appendJournalRecord(qint64 at, const QByteArray& record) const;
    // Empties the journal (a missing one stays missing).
    Result<Done, Failure> cutJournal() const;

    // The two steps that put a journal record on the disk, in their order: the write at its
    // place, then the sync of the file's data, so that a record (an effect's begin) is durable
    // before its append answers and the effect goes out. Both answer whether they succeeded.
    // A test puts calls of its own in to see the order; the answer is the calls replaced,
    // which it puts back. Not for concurrent use with appends.
    struct JournalDiskCalls {
        std::function<bool(int fd, qint64 at, const QByteArray& bytes)> write;
        std::function<bool(int fd)> syncData;
    };
    static JournalDiskCalls standardJournalDiskCalls();
    static JournalDiskCalls replaceJournalDiskCalls(JournalDiskCalls calls);

    // The ledger read `store` and `journal` (as the operation read them; a missing one is left
    // out) and they did not decode: their bytes are kept aside once. The answer is the moment
    // from which the new ledger knows its records: the damaged files' last change (nothing asked
    // for later can be in them), or `now` when that is earlier; nothing when a copy could not be
    // kept (then the files must stay as they are).
    Result<QDateTime, Failure> keepAside(const QString& cause, const OwnedFiles::Document& store,
        const OwnedFiles::Document& journal, const QDateTime& now);
    // The new ledger is written: the copies kept since are told, each once.
    void reportKeptAside();

    // Whether an effect requested at `requestedAt` may be in the damaged ledger that a ledger
    // started again at `unknownBefore` replaced (an unknown time may be anything).
    static bool predates(const std::optional<QDateTime>& unknownBefore, const QDateTime& requestedAt);

private:
    QString m_filePath;
    Journal m_journal;
    KeptAsideReport m_keptAsideReport;
    std::optional<KeptAside> m_pending;
    QSet<QString> m_told;
};

} // namespace venkal
