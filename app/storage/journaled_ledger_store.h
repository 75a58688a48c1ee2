#pragma once

#include "platform/system/files/bounded_file_lock.h"
#include "platform/system/files/durable_ledger_file.h"
#include "platform/system/files/owned_files.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace venkal {

// What a ledger's store holds: its records by name, and the floor of a ledger started again in
// place of a damaged one (in the ledger's own form).
template <class Record, class Floor> struct JournaledLedgerContent {
    QMap<QString, Record> records;
    std::optional<Floor> unknownBefore;
};

// What one operation changed: records added or changed, and names taken off.
template <class Record> struct JournaledLedgerChanges {
    QMap<QString, Record> changed;
    QStringList removed;
    bool isEmpty() const { return changed.isEmpty() && removed.isEmpty(); }
};

// What one ledger read and wrote of its files: the store read or written whole (the store, with
// the journal on a read), the journal records appended, and the bytes read and written.
struct JournaledLedgerCounts {
    int wholeReads = 0;
    int wholeWrites = 0;
    int records = 0;
    qint64 bytesRead = 0;
    qint64 bytesWritten = 0;
};

// The one journal, catch-up and fold of every effect ledger, over its durable file. The store
// (written whole, atomically) and, where the ledger has one, its journal beside it: one record
// a line, each what one operation changed, naming the store it extends by the SHA-256 digest
// of the store's bytes ("base"), flushed before the operation answers, so that a change costs
// what it changed and not the size of the ledger. Once the journal outgrows the store (and a
// floor of 64 KiB) the whole ledger is written into the store again and the journal cut; lines
// naming another store (left by a crash between the two) are already in it and are skipped, and
// a last line without its line end is one a crash cut short: no record. A whole line that does
// not open or decode is damage, as a store that does not.
//
// The decoded ledger stays in memory between operations: the store is recognised by its
// identity, held open meanwhile so that no other file can take it, and only what another copy
// appended to the journal since is read. A new store, or a journal cut or not following on, is
// read whole again.
//
// The ledger's codec gives its formats, and what damage is called:
//     using Floor; using Content = JournaledLedgerContent<Record, Floor>;
//     using Changes = JournaledLedgerChanges<Record>;
//     Result<Content, QString cause> openStore(const QByteArray&) const;
//     std::optional<QByteArray> sealStore(const Content&) const;
//     std::optional<QJsonObject> openRecord(const QByteArray& line) const;
//     std::optional<Changes> decodeChanges(const QJsonObject& record) const;
//     std::optional<QByteArray> sealRecord(const QByteArray& base, const Changes&) const;
//     Floor floorAt(const QDateTime&) const;
//     QString journalDamage() const; QString sealFailure() const;
// The ledger's own rules (what an operation may change, expiry, when to stop) sit on top.
template <class Codec> class JournaledLedgerStore {
public:
    using Content = typename Codec::Content;
    using Changes = typename Codec::Changes;
    using Records = decltype(Content::records);

    // What the operation's body is told besides the content.
    struct Cycle {
        bool foundStore = false; // a store was read (not absent), possibly damaged
        bool startedAgain = false; // it was damaged: kept aside and started afresh
    };

    using Counts = JournaledLedgerCounts;

    // The journal is written into the store again once it is larger than the store and this.
    static constexpr qint64 journalFloorBytes = 64 * 1024;

    JournaledLedgerStore(QString filePath, DurableLedgerFile::Journal journal, DurableLedgerFile::KeptAsideReport keptAside)
        : m_file(std::move(filePath), journal, std::move(keptAside))
        , m_journaled(journal == DurableLedgerFile::Journal::beside)
    {
    }

    const DurableLedgerFile& file() const { return m_file; }
    const Counts& counts() const { return m_counts; }
    // How long the last operation waited for the lock.
    qint64 lastLockWaitMilliseconds() const { return m_lastLockWait; }

    // One operation under the file's lock, within `waitMilliseconds`: the ledger brought up to
    // date, `body(const Content&, const Cycle&)` answering what it changes, and that written;
    // the failure, if any (the ledger in memory is then forgotten, but for a busy lock).
    template <class Body>
    std::optional<DurableLedgerFile::Failure> cycle(const Codec& codec, int waitMilliseconds, const QDateTime& now, Body&& body)
    {
        QElapsedTimer waiting;
        waiting.start();
        auto lock = m_file.lock(waitMilliseconds);
        m_lastLockWait = waiting.elapsed();
        if (!lock) {
            if (!lock.error().lockBusy)
                m_known.reset();
            return lock.error();
        }
        const auto fail = [this](DurableLedgerFile::Failure failure) {
            m_known.reset();
            return std::optional(std::move(failure));
        };
        Load load = refresh(codec);
        if (load.failure)
            return fail(*load.failure);
        Cycle cycle { load.foundStore, !load.damage.isEmpty() };
        if (cycle.startedAgain) {
            // Left as it is, a damaged ledger would refuse every later change for good: its files
            // are kept aside and a new ledger starts, which knows nothing before that moment.
            // Nothing of it is read: a record that decoded may have been changed after by one
            // that does not.
            auto kept = m_file.keepAside(load.damage, load.store, load.journal, now);
            if (!kept)
                return fail(kept.error());
            m_known = std::make_unique<Known>();
            m_known->content.unknownBefore = codec.floorAt(*kept);
        }
        const Changes changes = body(std::as_const(m_known->content), std::as_const(cycle));
        if (changes.isEmpty() && !cycle.startedAgain)
            return std::nullopt;
        for (const QString& name : changes.removed)
            m_known->content.records.remove(name);
        for (auto entry = changes.changed.constBegin(); entry != changes.changed.constEnd(); ++entry)
            m_known->content.records.insert(entry.key(), entry.value());
        const qint64 storeSize = m_known->store ? m_known->store->size : 0;
        const bool whole = !m_journaled || !m_known->store || m_known->journalEnd > std::max(journalFloorBytes, storeSize);
        if (auto failure = whole ? writeWhole(codec) : appendRecord(codec, changes))
            return fail(*failure);
        if (cycle.startedAgain)
            m_file.reportKeptAside();
        return std::nullopt;
    }

    static QByteArray digest(const QByteArray& store)
    {
        return QCryptographicHash::hash(store, QCryptographicHash::Sha256).toHex();
    }

    struct Replay {
        qint64 end = 0; // past the last whole record
        bool failed = false; // a whole record that does not open or decode
        bool stale = false; // a record that extends another store
    };

    // Applies the journal's whole records (`bytes`, read from `offset` on) that extend the store
    // `base` to `records`.
    static Replay replay(const Codec& codec, const QByteArray& bytes, qint64 offset, const QByteArray& base, Records& records)
    {
        Replay replay { offset };
        for (const QByteArray& line : DurableLedgerFile::journalRecords(bytes).records) {
            const std::optional<QJsonObject> object = codec.openRecord(line);
            const QJsonValue lineBase = object ? object->value(QStringLiteral("base")) : QJsonValue();
            if (!lineBase.isString()) {
                replay.failed = true;
                return replay;
            }
            if (lineBase.toString().toLatin1() != base) {
                replay.stale = true;
            } else {
                std::optional<Changes> changes = codec.decodeChanges(*object);
                if (!changes) {
                    replay.failed = true;
                    return replay;
                }
                for (const QString& name : changes->removed)
                    records.remove(name);
                for (auto entry = changes->changed.constBegin(); entry != changes->changed.constEnd(); ++entry)
                    records.insert(entry.key(), entry.value());
            }
            replay.end += line.size() + 1;
        }
        return replay;
    }

    // The whole ledger of a store's bytes and the journal beside it (empty when there is none):
    // the store's damage, or the journal's.
    static Result<Content, QString> openWhole(const Codec& codec, const QByteArray& store, const QByteArray& journal)
    {
        auto opened = codec.openStore(store);
        if (!opened)
            return opened;
        if (replay(codec, journal, 0, digest(store), opened->records).failed)
            return Unexpected { codec.journalDamage() };
        return opened;
    }

private:
    // The ledger as this instance last read or wrote it.
    struct Known {
        Content content;
        std::optional<OwnedFiles::FileIdentity> store; // none: no store yet
        DurableLedgerFile::HeldStore held;
        QByteArray base; // the store's digest, which the journal's records name
        qint64 journalEnd = 0;
    };

    // What a load found: a failure, damage (with the files as read), or the ledger in `m_known`.
    struct Load {
        std::optional<DurableLedgerFile::Failure> failure;
        bool foundStore = false;
        QString damage;
        OwnedFiles::Document store;
        OwnedFiles::Document journal;
    };

    void hold(Known& known, const std::optional<OwnedFiles::FileIdentity>& identity) const
    {
        known.held = identity ? m_file.holdStore(*identity) : DurableLedgerFile::HeldStore();
        if (known.held.isHeld()) {
            known.store = identity;
            return;
        }
        // Not held: the next operation reads the store whole again.
        known.store.reset();
        known.base.clear();
    }

    Load loadWhole(const Codec& codec)
    {
        m_known.reset();
        auto read = m_file.readStore();
        if (!read)
            return { read.error() };
        Load load { std::nullopt, false, {}, std::move(read).value(), {} };
        auto known = std::make_unique<Known>();
        if (load.store.state != OwnedFiles::DocumentState::regular) {
            // Records beside no store extend none: the next change starts the store afresh.
            m_known = std::move(known);
            return load;
        }
        load.foundStore = true;
        ++m_counts.wholeReads;
        m_counts.bytesRead += load.store.bytes.size();
        if (m_journaled) {
            auto journal = m_file.readJournal();
            if (!journal)
                return { journal.error() };
            load.journal = std::move(journal).value();
            m_counts.bytesRead += load.journal.bytes.size();
        }
        auto opened = codec.openStore(load.store.bytes);
        if (!opened) {
            load.damage = opened.error();
            return load;
        }
        known->content = std::move(opened).value();
        known->base = digest(load.store.bytes);
        const Replay replayed = replay(codec, load.journal.bytes, 0, known->base, known->content.records);
        if (replayed.failed) {
            load.damage = codec.journalDamage();
            return load;
        }
        known->journalEnd = replayed.end;
        hold(*known, load.store.identity);
        m_known = std::move(known);
        return load;
    }

    // The known ledger brought up to date: what another copy appended is read, anything else (a
    // new store, a journal cut or torn under it) reads the store whole.
    Load refresh(const Codec& codec)
    {
        if (!m_known || !m_known->store || OwnedFiles::identify(m_file.filePath()) != m_known->store)
            return loadWhole(codec);
        Load found { std::nullopt, true, {}, {}, {} };
        if (!m_journaled)
            return found;
        const std::optional<OwnedFiles::FileIdentity> journal = OwnedFiles::identify(m_file.journalPath());
        const qint64 size = journal ? journal->size : 0;
        if (size == m_known->journalEnd)
            return found;
        if (size < m_known->journalEnd)
            return loadWhole(codec);
        const std::optional<QByteArray> tail = m_file.readJournal(m_known->journalEnd, size);
        if (!tail)
            return loadWhole(codec);
        m_counts.bytesRead += tail->size();
        // In place; on failure the ledger is read whole, which forgets what this replay did.
        const Replay replayed = replay(codec, *tail, m_known->journalEnd, m_known->base, m_known->content.records);
        if (replayed.failed || replayed.stale)
            return loadWhole(codec);
        m_known->journalEnd = replayed.end;
        return found;
    }

    std::optional<DurableLedgerFile::Failure> writeWhole(const Codec& codec)
    {
        std::optional<QByteArray> sealed = codec.sealStore(m_known->content);
        if (!sealed)
            return DurableLedgerFile::Failure { codec.sealFailure() };
        if (auto written = m_file.writeStore(*sealed); !written)
            return written.error();
        ++m_counts.wholeWrites;
        m_counts.bytesWritten += sealed->size();
        m_known->held = {};
        m_known->journalEnd = 0;
        m_known->base = digest(*sealed);
        hold(*m_known, OwnedFiles::identify(m_file.filePath()));
        if (m_journaled) {
            // Records left behind name the store before and are skipped: the cut need not be flushed.
            if (auto cut = m_file.cutJournal(); !cut)
                return cut.error();
        }
        return std::nullopt;
    }

    // One record of the changes, flushed before the operation answers; a record a crash tore at
    // the end is cut off first.
    std::optional<DurableLedgerFile::Failure> appendRecord(const Codec& codec, const Changes& changes)
    {
        const std::optional<QByteArray> sealed = codec.sealRecord(m_known->base, changes);
        if (!sealed)
            return DurableLedgerFile::Failure { codec.sealFailure() };
        if (auto appended = m_file.appendJournalRecord(m_known->journalEnd, *sealed); !appended)
            return appended.error();
        ++m_counts.records;
        m_counts.bytesWritten += sealed->size() + 1;
        m_known->journalEnd += sealed->size() + 1;
        return std::nullopt;
    }

    DurableLedgerFile m_file;
    bool m_journaled;
    std::unique_ptr<Known> m_known;
    Counts m_counts;
    qint64 m_lastLockWait = 0;
};

} // namespace venkal
