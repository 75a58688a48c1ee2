#pragma once

#include "platform/system/process/after_first_window.h"
#include "platform/system/files/change_record.h"
#include "platform/system/files/user_defaults.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QVariantMap>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace venkal {

// A defaults domain kept as one JSON document, `<domain>.json`, in a folder of its own.
//
// Reads and writes work on the copy in memory. A write marks the document dirty and a
// worker thread writes it atomically a short while later, so that a burst of writes costs
// one file write; `writeSoon()` has the worker write without that delay, `synchronize()`
// writes at once on the caller's thread. What `writeSoon()` is asked for (a change the window
// shows done) is first kept in the document's change record, `<domain>.json.changes`, so a kill
// before the write loses none of it: the next start applies it. A document that
// cannot be decoded is never lost: its bytes are kept beside it, everything that was
// readable is kept, and the domain goes on in memory when the folder cannot be written. A
// document that cannot be read at all is left as it is and never written over in that run;
// a link or other non-regular file in its place is moved aside as it stands, never followed.
class JsonUserDefaults final : public UserDefaults {
public:
    // The document envelope's format number; a document with a larger one came from a
    // newer version and is kept aside rather than misread.
    static constexpr int formatVersion = 1;

    JsonUserDefaults(
        QString domain, QString folder, std::chrono::milliseconds flushDelay = std::chrono::milliseconds(300));
    ~JsonUserDefaults() override;

    JsonUserDefaults(const JsonUserDefaults&) = delete;
    JsonUserDefaults& operator=(const JsonUserDefaults&) = delete;

    QVariant object(const QString& key) const override;
    void set(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;
    QStringList keys() const override;
    void synchronize() override;
    void writeSoon() override;
    void beginChange() override;
    void endChange() override;
    void setProblemObserver(ProblemObserver observer) override;

    QString domain() const { return m_domain; }
    // The member texts the last write kept for the next one to reuse, in bytes (for tests).
    qsizetype keptMemberTextBytes() const;
    QString filePath() const { return m_filePath; }

    // A domain name made safe as a file name: anything but letters, digits, ".", "_" and
    // "-" becomes "_", and a name of dots only is refused (empty result).
    static QString fileNameForDomain(const QString& domain);

    // The value in the form the document stores and reads back (whole numbers as qint64,
    // string lists as lists, dates in UTC to the millisecond), or nothing when the type
    // cannot be kept in a defaults document.
    static std::optional<QVariant> normalized(const QVariant& value);

private:
    void load();
    // The change record a stop left applied to the values read; under neither lock (the constructor).
    void applyRecord();
    // The values changed since the last snapshot, appended to the change record; under m_lock.
    void recordUnrecordedLocked();
    // `reason` for the log; `toldReason`, when given, for the problem observer.
    void setAside(const QByteArray& bytes, const QString& reason, const QString& toldReason = {});
    void tell(StorageProblem problem);
    void flush();
    // The document of these values, naming the mark of the last record line they hold (none
    // when empty); under m_fileLock.
    QByteArray encodeDocument(const QVariantMap& values, const QString& recordHeld);
    void runWorker();
    void markDirtyLocked();

    const QString m_domain;
    const QString m_folder;
    const QString m_filePath;
    const std::chrono::milliseconds m_flushDelay;

    // Guards the values and the flush bookkeeping.
    mutable std::mutex m_lock;
    QVariantMap m_values;
    bool m_dirty = false;
    // Keys set or removed since the last snapshot or record line.
    QSet<QString> m_unrecorded;
    // The unrecorded keys of the snapshot being written: not on the disk until its write ends,
    // so a change asked to be written soon meanwhile records them too.
    QSet<QString> m_inFlight;
    ChangeRecord m_record;
    // The mark of the last record line the document read holds: a start applies only the later ones.
    QString m_recordHeldByDocument;
    bool m_flushScheduled = false;
    // Changes begun and not yet ended: no snapshot is taken while one is open.
    int m_openChanges = 0;
    // A write the open change held back, and a writeSoon() asked for inside it.
    bool m_flushHeld = false;
    bool m_writeSoonHeld = false;
    bool m_stopping = false;
    std::chrono::steady_clock::time_point m_flushDue;
    std::condition_variable m_wake;

    // Held for a whole file write so that writes reach the disk in the order their
    // snapshots were taken. Taken before m_lock, never after it.
    mutable std::mutex m_fileLock;
    bool m_lastWriteFailed = false;
    // How long after a failed write the writer tries again by itself (doubling while it fails),
    // so a passing failure does not leave the values unwritten until the next change or the
    // quit. Zero after a write that reached the disk. Under m_fileLock.
    std::chrono::milliseconds m_retryDelay { 0 };
    // Each value's member text as the last flush made it, with the value it encodes: a flush
    // encodes only the values changed since, whether or not the last one reached the disk.
    // Data values are not kept here: their base64 is a third larger than the value the domain
    // already holds, a second copy of every ledger for the program's whole run, and it is
    // written straight into each document again in about the time of copying it (some 80 us
    // for 130 KB). Under m_fileLock.
    struct WrittenMember {
        QVariant value;
        QByteArray text;
    };
    QHash<QString, WrittenMember> m_writtenMembers;
    // Set when a damaged document could not be kept aside: the file is then never
    // replaced, so its bytes survive for a later look.
    bool m_writeBlocked = false;

    // Taken alone, never with another lock of this object held by the observer's side.
    std::mutex m_problemLock;
    ProblemObserver m_problemObserver;
    QList<StorageProblem> m_untoldProblems;

    std::thread m_worker;
    AfterFirstWindow m_workerStart;
};

} // namespace venkal
