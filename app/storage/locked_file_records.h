#pragma once

#include "app/storage/json_decoding.h"
#include "app/storage/ordered_json_writer.h"
#include "platform/system/bounded_file_lock.h"
#include "platform/system/durable_ledger_file.h"
#include "platform/system/reference_date.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QString>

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
// expire, change, write atomically when changed. A file that does not decode is kept aside once
// and a new ledger is started, which knows nothing requested before its start (`predates`); one
// that cannot be read is never written over. The ledger's own record coding and rules sit on top.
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
    };

    LockedFileRecords(QString filePath, Rules rules, std::function<QDateTime()> now, UnavailableReport report,
        DurableLedgerFile::KeptAsideReport keptAside, int lockWaitMilliseconds)
        : m_file(std::move(filePath), DurableLedgerFile::Journal::none, std::move(keptAside))
        , m_rules(rules)
        , m_now(now ? std::move(now) : std::function<QDateTime()>([] { return QDateTime::currentDateTimeUtc(); }))
        , m_report(std::move(report))
        , m_lockWaitMilliseconds(lockWaitMilliseconds)
    {
    }

    const QString& filePath() const { return m_file.filePath(); }
    QString lockFilePath() const { return m_file.lockFilePath(); }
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
        Records loaded;
        std::optional<double> loadedFloor;
        std::optional<double> floor;
        bool damaged = false;
        const QDateTime clock = m_now();
        if (document.state != OwnedFiles::DocumentState::regular) {
            m_known.reset();
        } else if (m_known && m_known->bytes == document.bytes) {
            loaded = m_known->records;
            loadedFloor = m_known->unknownBefore;
        } else {
            m_known.reset();
            auto decoded = decodeStore(document.bytes, m_rules.decode, &loadedFloor);
            if (decoded) {
                loaded = std::move(decoded).value();
                m_known = Known { document.bytes, loaded, loadedFloor };
            } else {
                // Left as it is, a damaged file would refuse every later write for good.
                const QString cause = QStringLiteral("the file cannot be decoded: ") + decoded.error().description();
                auto kept = m_file.keepAside(cause, document, {}, clock);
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
        Records kept = std::move(loaded);
        const double cutOff = now - m_rules.retentionSeconds;
        const auto expired = [this, cutOff](const Record& record) { return m_rules.settled(record) && record.updatedAt < cutOff; };
        if (std::any_of(kept.cbegin(), kept.cend(), expired))
            kept.removeIf([&expired](typename Records::iterator entry) { return expired(entry.value()); });
        Records changed = kept;
        m_unknownBefore = floor;
        auto result = body(changed, now);
        if (damaged || changed != kept) {
            m_known.reset();
            QByteArray text = encodeStore(changed, m_rules.encode, floor);
            if (auto written = m_file.writeStore(text); !written)
                return fail(written.error());
            m_known = Known { std::move(text), std::move(changed), floor };
        }
        if (damaged)
            m_file.reportKeptAside();
        return result;
    }

private:
    struct Known {
        QByteArray bytes;
        Records records;
        std::optional<double> unknownBefore;
    };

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
