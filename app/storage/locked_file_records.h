#pragma once

#include "app/storage/json_decoding.h"
#include "app/storage/ordered_json_writer.h"
#include "platform/system/bounded_file_lock.h"
#include "platform/system/durable_ledger_file.h"
#include "platform/system/reference_date.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>

namespace venkal {

// A plain JSON effect ledger of named records over its durable file:
// {"schemaVersion": 1, "unknownBefore": <seconds since 2001>, "records": {name: record}}, the
// floor present only once the ledger was started again in place of a damaged file. Every
// operation is one cycle under the file's lock: load (the same bytes are not decoded again),
// expire, change, write when changed. A file that does not decode is kept aside once and a new
// ledger is started, which knows nothing requested before its start (`predates`); one that
// cannot be read is never written over. The ledger's own record coding and rules sit on top.
//
// Without a journal a change writes the store whole, atomically. With one (".journal" beside
// it), a change appends one line, {"base": <digest of the store it extends>, "records": {name:
// record}} with the records it changed (null for one taken off, an expired one among them),
// flushed before the answer, so that a change costs what it changed and not the size of the
// ledger; once the journal outgrows the store (and a floor of 64 KiB), the whole ledger is written
// into the store again and the journal cut. Lines naming another store (left by a crash between the two) are already in it
// and are skipped, and a last line without its line end is one a crash cut short: no record. A
// whole line that does not decode is damage, as a store that does not decode. A store written
// without a journal is read as one with an empty journal.
template <class Record> class LockedFileRecords {
public:
    using Records = QMap<QString, Record>;
    using UnavailableReport = std::function<void(const QString& cause, const QString& filePath)>;
    using EncodeRecord = OrderedJsonObject (*)(const Record&);
    using DecodeRecord = JsonResult<Record> (*)(const QJsonValue&, const QString& path);

    struct Rules {
        EncodeRecord encode = nullptr;
        DecodeRecord decode = nullptr;
        // A record that may expire: one whose effect has its outcome. An issued one never does.
        bool (*settled)(const Record&) = nullptr;
        double retentionSeconds = 0;
        // A failure other than a busy lock stops the ledger for the rest of the process.
        bool stopsOnFailure = false;
        DurableLedgerFile::Journal journal = DurableLedgerFile::Journal::none;
    };

    // The journal is written into the store again once it is larger than the store and this.
    static constexpr qint64 journalFloorBytes = 64 * 1024;

    LockedFileRecords(QString filePath, Rules rules, std::function<QDateTime()> now, UnavailableReport report,
        DurableLedgerFile::KeptAsideReport keptAside, int lockWaitMilliseconds)
        : m_file(std::move(filePath), rules.journal, std::move(keptAside))
        , m_rules(rules)
        , m_now(now ? std::move(now) : std::function<QDateTime()>([] { return QDateTime::currentDateTimeUtc(); }))
        , m_report(std::move(report))
        , m_lockWaitMilliseconds(lockWaitMilliseconds)
    {
    }

    const QString& filePath() const { return m_file.filePath(); }
    QString lockFilePath() const { return m_file.lockFilePath(); }
    QString journalPath() const { return m_file.journalPath(); }
    bool isAvailable() const { return m_available; }
    // The floor of the store the current (or last) cycle saw.
    std::optional<double> unknownBefore() const { return m_unknownBefore; }
    // Whether an effect requested then may lie in a damaged ledger this one replaced.
    bool predates(const QDateTime& requestedAt) const
    {
        return DurableLedgerFile::predates(
            m_unknownBefore ? dateFromReferenceSeconds(*m_unknownBefore) : std::nullopt, requestedAt);
    }

    static QByteArray encodeStore(const Records& records, EncodeRecord encode, std::optional<double> unknownBefore = std::nullopt)
    {
        OrderedJsonObject members;
        for (auto entry = records.constBegin(); entry != records.constEnd(); ++entry)
            members.insert(entry.key(), encode(entry.value()));
        OrderedJsonObject store;
        store.insert(QStringLiteral("schemaVersion"), 1);
        if (unknownBefore)
            store.insert(QStringLiteral("unknownBefore"), *unknownBefore);
        store.insert(QStringLiteral("records"), std::move(members));
        return store.toJson();
    }

    static JsonResult<Records> decodeStore(const QByteArray& text, DecodeRecord decode, std::optional<double>* unknownBefore = nullptr)
    {
        VENKAL_JSON_TRY(object, json::readObjectDocument(text));
        VENKAL_JSON_TRY(version, json::readRequired(object, QStringLiteral("schemaVersion"), QString(), json::readInt64));
        if (version != 1)
            return Unexpected { json::dataCorrupted(QStringLiteral("schemaVersion"), QStringLiteral("unsupported schema version")) };
        VENKAL_JSON_TRY(floor, json::readOptional(object, QStringLiteral("unknownBefore"), QString(), json::readDouble));
        if (floor && !std::isfinite(*floor))
            return Unexpected { json::dataCorrupted(QStringLiteral("unknownBefore"), QStringLiteral("not a finite number")) };
        VENKAL_JSON_TRY(members, json::readRequired(object, QStringLiteral("records"), QString(), json::readObject));
        Records records;
        for (auto entry = members.constBegin(); entry != members.constEnd(); ++entry) {
            VENKAL_JSON_TRY(record, decode(entry.value(), json::joinPath(QStringLiteral("records"), entry.key())));
            records.insert(entry.key(), std::move(record));
        }
        if (unknownBefore)
            *unknownBefore = floor;
        return records;
    }

    // The whole ledger of a store and the journal beside it (empty when there is none).
    static JsonResult<Records> decodeStore(
        const QByteArray& text, const QByteArray& journal, DecodeRecord decode, std::optional<double>* unknownBefore = nullptr)
    {
        VENKAL_JSON_TRY(records, decodeStore(text, decode, unknownBefore));
        if (replayJournal(journal, 0, storeBase(text), decode, records).failed)
            return Unexpected { json::dataCorrupted(QStringLiteral("journal"), QStringLiteral("a record does not decode")) };
        return records;
    }

    // One cycle: the body gets the records and the cycle's clock (seconds since 2001); no
    // answer on any failure, which is reported once per cause.
    template <class Body> auto withLockedStore(Body body) -> std::optional<decltype(body(std::declval<Records&>(), 0.0))>
    {
        if (!m_available)
            return std::nullopt;
        auto lock = m_file.lock(m_lockWaitMilliseconds);
        if (!lock)
            return fail(lock.error());
        auto read = m_file.readStore();
        if (!read)
            return fail(read.error());
        const OwnedFiles::Document& document = *read;
        const bool journaled = m_rules.journal == DurableLedgerFile::Journal::beside;
        Records loaded;
        std::optional<double> loadedFloor;
        std::optional<double> floor;
        bool damaged = false;
        const QDateTime clock = m_now();
        if (document.state != OwnedFiles::DocumentState::regular) {
            // Lines beside no store extend none: the next change starts the store afresh.
            m_known.reset();
        } else if (m_known && m_known->bytes == document.bytes && (!journaled || catchUp(*m_known))) {
            loaded = m_known->records;
            loadedFloor = m_known->unknownBefore;
        } else {
            m_known.reset();
            OwnedFiles::Document journal;
            if (journaled) {
                auto readJournal = m_file.readJournal();
                if (!readJournal)
                    return fail(readJournal.error());
                journal = std::move(readJournal).value();
            }
            auto decoded = decodeStore(document.bytes, m_rules.decode, &loadedFloor);
            QString cause;
            if (!decoded) {
                cause = QStringLiteral("the file cannot be decoded: ") + decoded.error().description();
            } else {
                Known known { document.bytes, std::move(decoded).value(), loadedFloor, journaled ? storeBase(document.bytes) : QByteArray(), 0 };
                const JournalReplay replay = replayJournal(journal.bytes, 0, known.base, m_rules.decode, known.records);
                if (replay.failed)
                    cause = QStringLiteral("the journal cannot be decoded");
                known.journalEnd = replay.end;
                if (!replay.failed) {
                    loaded = known.records;
                    m_known = std::move(known);
                }
            }
            if (!cause.isEmpty()) {
                // Left as it is, a damaged file would refuse every later write for good.
                auto kept = m_file.keepAside(cause, document, journal, clock);
                if (!kept)
                    return fail(kept.error());
                damaged = true;
                loadedFloor.reset();
                floor = referenceDateSeconds(*kept);
            }
        }
        if (!damaged)
            floor = loadedFloor;
        const double now = referenceDateSeconds(clock);
        // Shared with what was loaded, and copied only when a record expires or the body changes one.
        Records kept = loaded;
        const double cutOff = now - m_rules.retentionSeconds;
        const auto expired = [this, cutOff](const Record& record) { return m_rules.settled(record) && record.updatedAt < cutOff; };
        if (std::any_of(kept.cbegin(), kept.cend(), expired))
            kept.removeIf([&expired](typename Records::iterator entry) { return expired(entry.value()); });
        Records changed = kept;
        m_unknownBefore = floor;
        auto result = body(changed, now);
        // Expiry alone is never written.
        const Difference made = changed.isSharedWith(kept) ? Difference {} : difference(kept, changed);
        if (!damaged && made.isEmpty())
            return result;
        if (journaled && !damaged && m_known
            && m_known->journalEnd <= std::max<qint64>(journalFloorBytes, m_known->bytes.size())) {
            // The line also takes off what expired since the ledger was written.
            const QByteArray line = encodeJournalRecord(
                m_known->base, kept.isSharedWith(loaded) ? made : difference(loaded, changed), m_rules.encode);
            if (auto written = m_file.appendJournalRecord(m_known->journalEnd, line); !written) {
                m_known.reset();
                return fail(written.error());
            }
            m_known->records = std::move(changed);
            m_known->journalEnd += line.size() + 1;
            return result;
        }
        m_known.reset();
        QByteArray text = encodeStore(changed, m_rules.encode, floor);
        if (auto written = m_file.writeStore(text); !written)
            return fail(written.error());
        if (journaled) {
            // Lines left behind name the store before and are skipped: the cut need not be flushed.
            if (auto cut = m_file.cutJournal(); !cut)
                return fail(cut.error());
        }
        QByteArray base = journaled ? storeBase(text) : QByteArray();
        m_known = Known { std::move(text), std::move(changed), floor, std::move(base), 0 };
        if (damaged)
            m_file.reportKeptAside();
        return result;
    }

private:
    struct Known {
        QByteArray bytes; // the store's
        Records records; // with the journal's lines up to `journalEnd`
        std::optional<double> unknownBefore;
        QByteArray base; // the store's digest, which the journal's lines name
        qint64 journalEnd = 0;
    };

    struct JournalReplay {
        qint64 end = 0; // past the last whole line
        bool failed = false; // a whole line that does not decode
        bool stale = false; // a line that extends another store
    };

    static QByteArray storeBase(const QByteArray& store)
    {
        return QCryptographicHash::hash(store, QCryptographicHash::Sha256).toHex();
    }

    // What one ledger changed against another: records added or changed, and names taken off.
    struct Difference {
        Records changed;
        QStringList removed;
        bool isEmpty() const { return changed.isEmpty() && removed.isEmpty(); }
    };

    // Both maps walked once, in their key order.
    static Difference difference(const Records& before, const Records& after)
    {
        Difference found;
        auto old = before.cbegin();
        for (auto entry = after.cbegin(); entry != after.cend(); ++entry) {
            for (; old != before.cend() && old.key() < entry.key(); ++old)
                found.removed.append(old.key());
            if (old != before.cend() && old.key() == entry.key()) {
                if (old.value() != entry.value())
                    found.changed.insert(found.changed.cend(), entry.key(), entry.value());
                ++old;
            } else {
                found.changed.insert(found.changed.cend(), entry.key(), entry.value());
            }
        }
        for (; old != before.cend(); ++old)
            found.removed.append(old.key());
        return found;
    }

    // A name taken off is written as null.
    static QByteArray encodeJournalRecord(const QByteArray& base, const Difference& changes, EncodeRecord encode)
    {
        OrderedJsonObject members;
        for (const QString& name : changes.removed)
            members.insert(name, QJsonValue(QJsonValue::Null));
        for (auto entry = changes.changed.constBegin(); entry != changes.changed.constEnd(); ++entry)
            members.insert(entry.key(), encode(entry.value()));
        OrderedJsonObject line;
        line.insert(QStringLiteral("base"), QString::fromLatin1(base));
        line.insert(QStringLiteral("records"), std::move(members));
        return line.toJson();
    }

    // Applies the journal's whole lines (`bytes`, read from `offset` on) that extend the store
    // `base` to `records`.
    static JournalReplay replayJournal(const QByteArray& bytes, qint64 offset, const QByteArray& base, DecodeRecord decode, Records& records)
    {
        JournalReplay replay { offset };
        for (const QByteArray& line : DurableLedgerFile::journalRecords(bytes).records) {
            JsonResult<QJsonObject> object = json::readObjectDocument(line);
            JsonResult<QString> lineBase = object ? json::readRequired(*object, QStringLiteral("base"), QString(), json::readString)
                                                  : JsonResult<QString> { Unexpected { object.error() } };
            if (!lineBase) {
                replay.failed = true;
                return replay;
            }
            if (lineBase->toLatin1() != base) {
                replay.stale = true;
            } else {
                JsonResult<QJsonObject> members = json::readRequired(*object, QStringLiteral("records"), QString(), json::readObject);
                if (!members) {
                    replay.failed = true;
                    return replay;
                }
                for (auto entry = members->constBegin(); entry != members->constEnd(); ++entry) {
                    if (entry.value().isNull()) {
                        records.remove(entry.key());
                        continue;
                    }
                    JsonResult<Record> record = decode(entry.value(), json::joinPath(QStringLiteral("records"), entry.key()));
                    if (!record) {
                        replay.failed = true;
                        return replay;
                    }
                    records.insert(entry.key(), std::move(record).value());
                }
            }
            replay.end += line.size() + 1;
        }
        return replay;
    }

    // The known ledger brought up to date with what another copy appended since; false when
    // the store must be read whole again (the journal was cut or does not follow on).
    bool catchUp(Known& known) const
    {
        const std::optional<OwnedFiles::FileIdentity> journal = OwnedFiles::identify(m_file.journalPath());
        const qint64 size = journal ? journal->size : 0;
        if (size == known.journalEnd)
            return true;
        if (size < known.journalEnd)
            return false;
        const std::optional<QByteArray> tail = m_file.readJournal(known.journalEnd, size);
        if (!tail)
            return false;
        // In place (the known records are not shared between cycles); on false the caller
        // forgets them and reads the store whole.
        const JournalReplay replay = replayJournal(*tail, known.journalEnd, known.base, m_rules.decode, known.records);
        if (replay.failed || replay.stale)
            return false;
        known.journalEnd = replay.end;
        return true;
    }

    std::nullopt_t fail(const DurableLedgerFile::Failure& failure)
    {
        // Another copy holding the lock past the bound costs this call only; the file is intact.
        if (!failure.lockBusy && m_rules.stopsOnFailure)
            m_available = false;
        if (!m_reportedCauses.contains(failure.cause)) {
            m_reportedCauses.insert(failure.cause);
            if (m_report)
                m_report(failure.cause, m_file.filePath());
        }
        return std::nullopt;
    }

    DurableLedgerFile m_file;
    Rules m_rules;
    std::function<QDateTime()> m_now;
    UnavailableReport m_report;
    int m_lockWaitMilliseconds;
    bool m_available = true;
    std::optional<double> m_unknownBefore;
    std::optional<Known> m_known;
    QSet<QString> m_reportedCauses;
};

} // namespace venkal
