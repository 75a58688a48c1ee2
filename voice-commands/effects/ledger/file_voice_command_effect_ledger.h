#pragma once

#include "app/storage/issue_once_records.h"
#include "app/storage/json_decoding.h"
#include "app/storage/locked_file_records.h"
#include "app/storage/raw_value_enum.h"
#include "voice-commands/effects/ledger/voice_command_effect_terminal.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace venkal {

// One voice-workflow write into a connected application. The account scope, the connector
// instance and the target container appear only as SHA-256 digests.
struct VoiceCommandEffectKey {
    QString accountScopeDigest;
    QString environment;
    QString backendRunID;
    QString outcomeID; // as given, untrimmed
    QString effectID;
    QString connectorInstanceDigest;
    QString targetContainerDigest;
    QString qualificationRevision;

    // No key when a required input is absent or blank after trimming.
    static std::optional<VoiceCommandEffectKey> make(const std::optional<QString>& accountScope, const QString& environment,
        const std::optional<QString>& backendRunID, const QString& outcomeID, const std::optional<QString>& effectID,
        const QString& connectorInstanceID, const QString& targetContainerID, const QString& qualificationRevision);

    // The record's name in the file: the fields joined with ":" (no escaping, so two keys can
    // share one; the ledger compares the stored key as well).
    QString storageKey() const;

    bool operator==(const VoiceCommandEffectKey&) const = default;
};

size_t qHash(const VoiceCommandEffectKey& key, size_t seed = 0);

struct VoiceCommandEffectBeginResult {
    enum class Kind {
        terminal, // issued before and ended with `terminal`: do not write
        issued, // recorded now: the caller may write exactly once
        alreadyIssued, // issued before without an outcome (running, crashed, lost): do not write
        unavailable, // the ledger cannot vouch for the write: do not write
    };
    Kind kind = Kind::unavailable;
    std::optional<VoiceCommandEffectTerminal> terminal;

    bool operator==(const VoiceCommandEffectBeginResult&) const = default;
};

// Thrown by the workflow dispatcher to stop a step; the ledger itself never throws.
enum class VoiceCommandEffectLedgerError { invalidScope, duplicateOrReplay, unavailable };

class VoiceCommandEffectLedger {
public:
    virtual ~VoiceCommandEffectLedger() = default;
    // `requestedAt`: when the write was asked for (its run's start); a ledger started again in
    // place of a damaged one answers every write asked for before that, or at an unknown time,
    // as issued.
    virtual VoiceCommandEffectBeginResult begin(const VoiceCommandEffectKey& key, const QDateTime& requestedAt = {}) = 0;
    // True only when an issued record was made terminal and stored.
    virtual bool markTerminal(VoiceCommandEffectTerminal outcome, const VoiceCommandEffectKey& key) = 0;
};

// The plain JSON ledger "voice-command-effect-ledger-v2.json" that lets each voice-workflow
// write be issued at most once, across crashes, relaunches and a second running copy, over the
// durable file of every effect ledger (LockedFileRecords). Synchronous (it runs inside the
// connector executor's write gate); the lock wait is bounded so the GUI thread never hangs, and
// a time-out answers unavailable for that call alone. A file that does not decode is kept aside
// once and a new ledger started; any other failure stops the ledger for the rest of the
// process, and a file it could not read is never overwritten.
class FileVoiceCommandEffectLedger : public VoiceCommandEffectLedger {
public:
    using State = IssuedEffectState;

    // Why the ledger could not be used; once per distinct cause.
    using UnavailableReport = std::function<void(const QString& cause, const QString& filePath)>;

    // Terminal records expire after 31 days. An issued record never does: it may stand for a
    // write that happened, and a clock set forward must not let it be issued again.
    static constexpr double terminalRetentionSeconds = 2'678'400;
    static constexpr int defaultLockWaitMilliseconds = 100;

    struct Record {
        VoiceCommandEffectKey key;
        State state = State::effectIssued;
        std::optional<VoiceCommandEffectTerminal> terminal;
        // Seconds since 2001-01-01 UTC, with fraction.
        double createdAt = 0;
        double updatedAt = 0;

        bool operator==(const Record&) const = default;
    };
    using Records = QMap<QString, Record>;

    // Application Support's "Venkal/voice-command-effect-ledger-v2.json"; without it the user's
    // runtime folder; empty (the ledger is then unavailable) when neither exists: never the
    // shared temporary folder. Creates nothing.
    static QString defaultFilePath();

    explicit FileVoiceCommandEffectLedger(QString filePath = defaultFilePath(), std::function<QDateTime()> now = {},
        UnavailableReport report = {}, int lockWaitMilliseconds = defaultLockWaitMilliseconds,
        DurableLedgerFile::KeptAsideReport keptAside = {});

    VoiceCommandEffectBeginResult begin(const VoiceCommandEffectKey& key, const QDateTime& requestedAt = {}) override;
    bool markTerminal(VoiceCommandEffectTerminal outcome, const VoiceCommandEffectKey& key) override;

    bool isAvailable() const { return m_store.isAvailable(); }
    QString filePath() const { return m_store.filePath(); }
    QString lockFilePath() const { return m_store.lockFilePath(); }

    // The file's text for a store, and the store of a file's text; bad input is refused whole.
    static QByteArray encodeStore(const Records& records, std::optional<double> unknownBefore = std::nullopt);
    static JsonResult<Records> decodeStore(const QByteArray& text, std::optional<double>* unknownBefore = nullptr);

private:
    LockedFileRecords<Record> m_store;
};

} // namespace venkal
