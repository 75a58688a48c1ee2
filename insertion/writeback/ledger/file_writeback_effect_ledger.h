#pragma once

#include "insertion/writeback/ledger/writeback_effect_ledger.h"
#include "platform/system/files/durable_ledger_file.h"
#include "platform/system/files/owned_files.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QThreadPool>

#include <functional>
#include <mutex>
#include <optional>

namespace venkal {

// The stored form of a terminal outcome: one member named after the case. Four cases are only
// ever read (written by earlier versions of the file).
struct PersistedDeliveryOutcome {
    enum class Kind {
        insertedStrong,
        insertedSoft,
        writeUnverified,
        copiedBeforeWrite,
        copiedAfterUnconfirmedWrite,
        manualCopyReady,
        outcomeUnknown,
        copyFailedBeforeWrite,
        copyFailedAfterWrite,
        canceledIgnored,
    };

    Kind kind = Kind::outcomeUnknown;
    // copiedBeforeWrite ("_0") and manualCopyReady ("reason").
    std::optional<DeliveryTargetRejection> rejection;
    // manualCopyReady only.
    bool writeIssued = false;

    static PersistedDeliveryOutcome from(const DeliveryOutcome& outcome);
    DeliveryOutcome deliveryOutcome() const;

    QJsonObject toJson() const;
    static WritebackDecoded<PersistedDeliveryOutcome> fromJson(const QJsonValue& value);

    bool operator==(const PersistedDeliveryOutcome&) const = default;
};

template <> struct WritebackRawValues<PersistedDeliveryOutcome::Kind> {
    static constexpr std::array<const char*, 10> names { "insertedStrong", "insertedSoft", "writeUnverified",
        "copiedBeforeWrite", "copiedAfterUnconfirmedWrite", "manualCopyReady", "outcomeUnknown", "copyFailedBeforeWrite",
        "copyFailedAfterWrite", "canceledIgnored" };
};

// The ledger file "writeback-effect-ledger-v1.json", over the durable file of every effect
// ledger: every operation is one cycle under its lock: load, prune, change, persist when changed.
// A file that cannot be read (permissions, I/O) is never replaced: the operation answers
// unavailable and the file stays as it is. A file that reads and does not decode is kept
// aside once ("<file>.corrupt-<UTC time>", the same bytes never twice) and a new ledger is
// started in its place; what the damaged one held is unknown, so the new one answers every
// delivery requested before its start as started (never written again). When a copy was
// kept aside and the new ledger is written, `KeptAsideReport` says so. Used from the thread
// that made it, whose lock wait is bounded, so it never hangs; only the start record that
// beginEffectDurably asks for is written on the ledger's own worker, one cycle at a time with
// the caller's (what the worker finds unavailable is reported on the ledger's thread, at its
// next operation: a refused start is always followed by its terminal record).
class FileWritebackEffectLedger : public WritebackEffectLedger {
public:
    struct Record {
        WritebackEffectKey key;
        bool terminal = false;
        std::optional<PersistedDeliveryOutcome> terminalOutcome;
        // Seconds since 2001-01-01 UTC.
        double createdAt = 0;
        double updatedAt = 0;
        // WritebackEffectFacts::keptRecord, until claimed; absent in files of earlier versions.
        std::optional<QJsonObject> keptRecord;

        bool operator==(const Record&) const = default;
    };
    using Records = QMap<QString, Record>;

    // Why the ledger could not be used; one report per distinct cause.
    using UnavailableReport = std::function<void(const QString& cause, const QString& filePath)>;
    // A damaged ledger was kept aside and a new one started.
    using KeptAsideReport = DurableLedgerFile::KeptAsideReport;

    static constexpr double terminalRetentionSeconds = 86'400;
    static constexpr int lockWaitMilliseconds = 100;

    // The Application Support folder's "Venkal/writeback-effect-ledger-v1.json"; without one,
    // the user's runtime folder; empty when neither exists (the ledger is then unavailable:
    // never the shared temporary folder).
    static QString defaultFilePath();

    explicit FileWritebackEffectLedger(QString filePath = defaultFilePath(),
        std::function<QDateTime()> now = {}, UnavailableReport report = {}, KeptAsideReport keptAside = {});

    WritebackEffectLedgerLookup lookup(const WritebackEffectKey& key, const WritebackEffectFacts& facts = {}) override;
    WritebackEffectStartResult beginEffect(const WritebackEffectKey& key, const WritebackEffectFacts& facts = {}) override;
    bool markTerminal(const DeliveryOutcome& outcome, const WritebackEffectKey& key) override;
    // The start record's cycle (its write and sync) on the ledger's worker; the future finishes
    // once the record is on disk, or once it is known it is not.
    QFuture<WritebackEffectStartResult> beginEffectDurably(const WritebackEffectKey& key, const WritebackEffectFacts& facts = {}) override;

    // The start-up reconciliation: an attempt of an earlier run whose effect started and
    // whose run ended before it recorded an outcome (a crash, a kill) can never finish. Each
    // such record (started before `runStartedAt`) is given the outcome the coordinator reads
    // it as anyway, `outcomeUnknown`, so that it replays the same and then expires like any
    // finished attempt. Answers how many were settled; each is logged by its key alone.
    int settleEffectsOfEarlierRuns(const QDateTime& runStartedAt);

    // An effect whose kept record its caller has not claimed: the caller's bookkeeping after
    // it may never have happened.
    struct UnclaimedEffect {
        WritebackEffectKey key;
        // None while started without an outcome (its run may have ended after the effect).
        std::optional<DeliveryOutcome> outcome;
        QJsonObject keptRecord;
        double createdAt = 0;
    };
    // The unclaimed effects begun before `before`, oldest first; a canceled one (nothing was
    // written) is never given. Nothing when the ledger is unavailable (its lock held past the
    // wait, the file unreadable): not the same as a ledger without such effects.
    std::optional<QList<UnclaimedEffect>> readUnclaimedEffects(const QDateTime& before);
    // The caller's bookkeeping of the session is done: the kept record of each of its effects
    // is dropped. False when that could not be stored.
    bool claimEffects(const QUuid& sessionID);
    // Whether the file holds an unclaimed kept record of the session's effects, the one thing
    // that brings its bookkeeping back at a later start. None when the file cannot be read.
    std::optional<bool> keepsRecordOf(const QUuid& sessionID);

    QString filePath() const { return m_file.filePath(); }
    QString lockFilePath() const { return m_file.lockFilePath(); }
    // The store as the last successful cycle left it.
    const Records& records() const { return m_records; }

    // Seconds since 2001-01-01 UTC before which the ledger knows nothing (it was started again
    // then, in place of a damaged file); none for a ledger that never lost its records.
    std::optional<double> unknownBefore() const { return m_unknownBefore; }

    // The file's text for a store, and the store of a file's text; bad input is refused whole.
    // The store's "unknownBefore" is optional (files without it are whole ledgers).
    static QByteArray encodeStore(const Records& records, std::optional<double> unknownBefore = std::nullopt);
    static WritebackDecoded<Records> decodeStore(const QByteArray& text, std::optional<double>* unknownBefore = nullptr);

private:
    // Runs one locked cycle; the body changes the records; no result on any failure.
    template <class Body> auto withLockedStore(Body body) -> std::optional<decltype(body(std::declval<Records&>(), 0.0))>;
    // Told at once on the ledger's own thread; from the worker kept for that thread.
    void reportUnavailable(const QString& cause);
    void deliverWorkerReports();
    // A delivery this ledger cannot know about: requested before it was started again.
    bool predatesRecords(const WritebackEffectFacts& facts) const;

    DurableLedgerFile m_file;
    std::function<QDateTime()> m_now;
    UnavailableReport m_report;
    Records m_records;
    std::optional<double> m_unknownBefore;
    // The file as this ledger last read or wrote it. While the file under the lock still
    // shows the same, `m_records` is what it holds, and the cycle skips reading and decoding it.
    std::optional<OwnedFiles::FileIdentity> m_knownFile;
    QSet<QString> m_reportedCauses;
    QThread* const m_home = QThread::currentThread();
    // One cycle at a time, whichever thread runs it.
    std::mutex m_cycle;
    std::mutex m_workerReportsLock;
    QStringList m_workerReports;
    // Last: destroyed first, it waits for a start record still being written.
    QThreadPool m_worker;
};

} // namespace venkal
