#pragma once

#include "app/actions/content_action_records.h"
#include "app/storage/issue_once_records.h"
#include "app/storage/json_decoding.h"
#include "app/storage/locked_file_records.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace venkal {

enum class ContentActionEffectBeginResultKind {
    terminal, // a record with an outcome exists: do not write
    issued, // recorded now: the caller may write exactly once
    alreadyIssued, // issued before without an outcome (running, crashed, lost): do not write
    unavailable, // the ledger cannot vouch for the write: do not write
};

struct ContentActionEffectBeginResult {
    ContentActionEffectBeginResultKind kind = ContentActionEffectBeginResultKind::unavailable;
    std::optional<ContentActionEffectTerminal> terminal; // terminal only

    bool operator==(const ContentActionEffectBeginResult&) const = default;
};

enum class ContentActionEffectLookupKind { terminal, missing, issued, unavailable };

struct ContentActionEffectLookup {
    ContentActionEffectLookupKind kind = ContentActionEffectLookupKind::unavailable;
    std::optional<ContentActionEffectTerminal> terminal; // terminal only

    bool operator==(const ContentActionEffectLookup&) const = default;
};

// What the flows need of the ledger; the file ledger is the one implementation, an interface so
// that a flow's tests can put a scripted one in its place.
class ContentActionEffectLedger {
public:
    virtual ~ContentActionEffectLedger() = default;
    virtual ContentActionEffectBeginResult begin(const ContentActionEffectKey& key, const ContentActionEffectMetadata& metadata) = 0;
    virtual ContentActionEffectLookup lookup(const ContentActionEffectKey& key) = 0;
    // True only when an issued record received its outcome and was stored.
    virtual bool markTerminal(ContentActionEffectTerminal outcome, const std::optional<QString>& originalErrorCode,
        const ContentActionEffectKey& key) = 0;
    // The scope's issued records, now unknown, oldest start first; empty on failure.
    virtual QList<ContentActionEffectSnapshot> reconcileInterrupted(const std::optional<QString>& accountScope, const QString& errorCode) = 0;
    // The scope's unknown outcomes, oldest start first; empty on failure.
    virtual QList<ContentActionEffectSnapshot> pendingUnknown(const std::optional<QString>& accountScope) = 0;
    virtual bool resolveUnknown(const QUuid& runID, const std::optional<QString>& accountScope, bool wasCreated) = 0;
    // True when a record for the key exists afterwards, inserted now or there before.
    virtual bool importLegacyUnknown(const ContentActionEffectKey& key, const ContentActionEffectMetadata& metadata,
        const QString& originalErrorCode) = 0;
};

// The plain JSON ledger "content-action-effect-ledger-v1.json" that lets one reviewed
// content-action write reach a connected application at most once, across crashes, relaunches
// and a second running copy, over the durable file of every effect ledger (LockedFileRecords),
// with a journal beside it, so that a change costs the records it changed and not the ledger's size.
// Synchronous, on the GUI thread: the lock wait is bounded so the interface never hangs, and a
// time-out answers like any other failure for that call alone. A file that cannot be read is
// never written over, and every write stays refused until it reads again; one that does not
// decode (damaged, another schema version) is kept aside once and a new ledger started, which
// answers every write started before that as issued. Terminal records expire 31 days after
// their last change; an issued record never does, since it may stand for a write that happened
// and still owes the user its question.
class FileContentActionEffectLedger final : public ContentActionEffectLedger {
public:
    using State = IssuedEffectState;

    struct Record {
        ContentActionEffectKey key;
        ContentActionEffectMetadata metadata;
        State state = State::effectIssued;
        std::optional<ContentActionEffectTerminal> terminal;
        std::optional<QString> originalErrorCode;
        std::optional<QString> resolutionCode;
        // Seconds since 2001-01-01 UTC, with fraction.
        double createdAt = 0;
        double updatedAt = 0;

        bool operator==(const Record&) const = default;
    };
    using Records = QMap<QString, Record>;

    // Why the ledger could not be used; once per distinct cause.
    using UnavailableReport = std::function<void(const QString& cause, const QString& filePath)>;

    static constexpr double terminalRetentionSeconds = 2'678'400;
    static constexpr int defaultLockWaitMilliseconds = 100;
    static constexpr int errorCodeLimit = 120;

    // Application Support's "Venkal/content-action-effect-ledger-v1.json"; without it the user's
    // runtime folder; empty (the ledger is then unavailable) when neither exists: never the
    // shared temporary folder, where another user could stand in the file's place. Creates nothing.
    static QString defaultFilePath();

    explicit FileContentActionEffectLedger(QString filePath = defaultFilePath(), std::function<QDateTime()> now = {},
        UnavailableReport report = {}, int lockWaitMilliseconds = defaultLockWaitMilliseconds,
        DurableLedgerFile::KeptAsideReport keptAside = {});

    ContentActionEffectBeginResult begin(const ContentActionEffectKey& key, const ContentActionEffectMetadata& metadata) override;
    ContentActionEffectLookup lookup(const ContentActionEffectKey& key) override;
    bool markTerminal(ContentActionEffectTerminal outcome, const std::optional<QString>& originalErrorCode,
        const ContentActionEffectKey& key) override;
    QList<ContentActionEffectSnapshot> reconcileInterrupted(const std::optional<QString>& accountScope, const QString& errorCode) override;
    QList<ContentActionEffectSnapshot> pendingUnknown(const std::optional<QString>& accountScope) override;
    bool resolveUnknown(const QUuid& runID, const std::optional<QString>& accountScope, bool wasCreated) override;
    bool importLegacyUnknown(const ContentActionEffectKey& key, const ContentActionEffectMetadata& metadata,
        const QString& originalErrorCode) override;

    QString filePath() const { return m_store.filePath(); }
    QString lockFilePath() const { return m_store.lockFilePath(); }
    QString journalPath() const { return m_store.journalPath(); }

    // Absent for a blank code, else trimmed and cut to its first 120 user-perceived characters.
    static std::optional<QString> normalizedErrorCode(const std::optional<QString>& code);

    // The file's text for a store, and the store of a file's text; bad input is refused whole.
    static QByteArray encodeStore(const Records& records, std::optional<double> unknownBefore = std::nullopt);
    static JsonResult<Records> decodeStore(const QByteArray& text, std::optional<double>* unknownBefore = nullptr);
    // The whole ledger: the store's text and its journal's (empty when there is none).
    static JsonResult<Records> decodeLedger(const QByteArray& text, const QByteArray& journal);

private:
    LockedFileRecords<Record> m_store;
};

} // namespace venkal
