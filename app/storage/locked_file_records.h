#pragma once

#include "app/storage/json_decoding.h"
#include "app/storage/ordered_json_writer.h"
#include "app/storage/journaled_ledger_store.h"
#include "platform/system/files/durable_ledger_file.h"
#include "platform/system/time/reference_date.h"

#include <QByteArray>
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

// A plain JSON effect ledger of named records over the journaled store of every effect ledger:
// {"schemaVersion": 1, "unknownBefore": <seconds since 2001>, "records": {name: record}}, the
// floor present only once the ledger was started again in place of a damaged file. Every
// operation is one cycle under the file's lock: bring the ledger up to date, expire, change,
// write when changed. A file that does not decode is kept aside once and a new ledger is
// started, which knows nothing requested before its start (`predates`); one that cannot be read
// is never written over. The ledger's own record coding and rules sit on top.
//
// Without a journal a change writes the store whole, atomically. With one (".journal" beside
// it), a change appends one line, {"base": <digest of the store it extends>, "records": {name:
// record}} with the records it changed (null for one taken off, an expired one among them). A
// store written without a journal is read as one with an empty journal.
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

    // The plain JSON forms of the store and of a journal line.
    struct Codec {
        using Floor = double;
        using Content = JournaledLedgerContent<Record, Floor>;
        using Changes = JournaledLedgerChanges<Record>;

        EncodeRecord encode = nullptr;
        DecodeRecord decode = nullptr;

        Result<Content, QString> openStore(const QByteArray& bytes) const
        {
            Content content;
            auto decoded = decodeStore(bytes, decode, &content.unknownBefore);
            if (!decoded)
                return Unexpected { QStringLiteral("the file cannot be decoded: ") + decoded.error().description() };
            content.records = std::move(decoded).value();
            return content;
        }
        std::optional<QByteArray> sealStore(const Content& content) const
        {
            return encodeStore(content.records, encode, content.unknownBefore);
        }
        std::optional<QJsonObject> openRecord(const QByteArray& line) const
        {
            JsonResult<QJsonObject> object = json::readObjectDocument(line);
            return object ? std::optional(std::move(object).value()) : std::nullopt;
        }
        std::optional<Changes> decodeChanges(const QJsonObject& line) const
        {
            JsonResult<QJsonObject> members = json::readRequired(line, QStringLiteral("records"), QString(), json::readObject);
            if (!members)
                return std::nullopt;
            Changes changes;
            for (auto entry = members->constBegin(); entry != members->constEnd(); ++entry) {
                if (entry.value().isNull()) {
                    changes.removed.append(entry.key());
                    continue;
                }
                JsonResult<Record> record = decode(entry.value(), json::joinPath(QStringLiteral("records"), entry.key()));
                if (!record)
                    return std::nullopt;
                changes.changed.insert(entry.key(), std::move(record).value());
            }
            return changes;
        }
        // A name taken off is written as null.
        std::optional<QByteArray> sealRecord(const QByteArray& base, const Changes& changes) const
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
        Floor floorAt(const QDateTime& moment) const { return referenceDateSeconds(moment); }
        QString journalDamage() const { return QStringLiteral("the journal cannot be decoded"); }
        QString sealFailure() const { return QStringLiteral("the ledger cannot be encoded"); }
    };
    using Store = JournaledLedgerStore<Codec>;

    static constexpr qint64 journalFloorBytes = Store::journalFloorBytes;

    LockedFileRecords(QString filePath, Rules rules, std::function<QDateTime()> now, UnavailableReport report,
        DurableLedgerFile::KeptAsideReport keptAside, int lockWaitMilliseconds)
        : m_store(std::move(filePath), rules.journal, std::move(keptAside))
        , m_rules(rules)
        , m_codec { rules.encode, rules.decode }
        , m_now(now ? std::move(now) : std::function<QDateTime()>([] { return QDateTime::currentDateTimeUtc(); }))
        , m_report(std::move(report))
        , m_lockWaitMilliseconds(lockWaitMilliseconds)
    {
    }

    const QString& filePath() const { return m_store.file().filePath(); }
    QString lockFilePath() const { return m_store.file().lockFilePath(); }
    QString journalPath() const { return m_store.file().journalPath(); }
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
        if (Store::replay(Codec { nullptr, decode }, journal, 0, Store::digest(text), records).failed)
            return Unexpected { json::dataCorrupted(QStringLiteral("journal"), QStringLiteral("a record does not decode")) };
        return records;
    }

    // One cycle: the body gets the records and the cycle's clock (seconds since 2001); no
    // answer on any failure, which is reported once per cause.
    template <class Body> auto withLockedStore(Body body) -> std::optional<decltype(body(std::declval<Records&>(), 0.0))>
    {
        std::optional<decltype(body(std::declval<Records&>(), 0.0))> answer;
        if (!m_available)
            return answer;
        const QDateTime clock = m_now();
        const double now = referenceDateSeconds(clock);
        const auto failure = m_store.cycle(m_codec, m_lockWaitMilliseconds, clock,
            [&](const typename Codec::Content& content, const typename Store::Cycle&) -> typename Codec::Changes {
                m_unknownBefore = content.unknownBefore;
                const Records& loaded = content.records;
                // Shared with what was loaded, and copied only when a record expires or the body changes one.
                Records kept = loaded;
                const double cutOff = now - m_rules.retentionSeconds;
                const auto expired = [this, cutOff](const Record& record) { return m_rules.settled(record) && record.updatedAt < cutOff; };
                if (std::any_of(kept.cbegin(), kept.cend(), expired))
                    kept.removeIf([&expired](typename Records::iterator entry) { return expired(entry.value()); });
                Records changed = kept;
                answer.emplace(body(changed, now));
                // Expiry alone is never written; a change also takes off what expired since.
                if (changed.isSharedWith(kept))
                    return {};
                typename Codec::Changes made = difference(kept, changed);
                if (made.isEmpty() || kept.isSharedWith(loaded))
                    return made;
                return difference(loaded, changed);
            });
        if (failure) {
            answer.reset();
            fail(*failure);
        }
        return answer;
    }

private:
    // What one ledger changed against another: records added or changed, and names taken off;
    // both maps walked once, in their key order.
    static typename Codec::Changes difference(const Records& before, const Records& after)
    {
        typename Codec::Changes found;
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

    void fail(const DurableLedgerFile::Failure& failure)
    {
        // Another copy holding the lock past the bound costs this call only; the file is intact.
        if (!failure.lockBusy && m_rules.stopsOnFailure)
            m_available = false;
        if (!m_reportedCauses.contains(failure.cause)) {
            m_reportedCauses.insert(failure.cause);
            if (m_report)
                m_report(failure.cause, filePath());
        }
    }

    Store m_store;
    Rules m_rules;
    Codec m_codec;
    std::function<QDateTime()> m_now;
    UnavailableReport m_report;
    int m_lockWaitMilliseconds;
    bool m_available = true;
    std::optional<double> m_unknownBefore;
    QSet<QString> m_reportedCauses;
};

} // namespace venkal
