#pragma once

#include "app/storage/journaled_ledger_store.h"
#include "app/storage/json_decoding.h"
#include "platform/system/files/durable_ledger_file.h"
#include "voice-commands/models/effects/voice_command_effect_receipt.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace venkal {

class VoiceCommandPreviewRecoveryKeyProviding;

// What `begin` answers: the caller may write now (with this attempt), the effect is past
// preparation (its stored receipt, unchanged), or the ledger cannot vouch for a write.
struct VoiceCommandPreviewEffectBeginResult {
    struct Issued {
        qint64 attempt = 1;
        bool operator==(const Issued&) const = default;
    };
    struct Existing {
        VoiceCommandEffectReceipt receipt;
        bool operator==(const Existing&) const = default;
    };
    struct Unavailable {
        bool operator==(const Unavailable&) const = default;
    };
    std::variant<Issued, Existing, Unavailable> answer = Unavailable {};

    static VoiceCommandPreviewEffectBeginResult issued(qint64 attempt) { return { Issued { attempt } }; }
    static VoiceCommandPreviewEffectBeginResult existing(VoiceCommandEffectReceipt receipt) { return { Existing { std::move(receipt) } }; }
    static VoiceCommandPreviewEffectBeginResult unavailable() { return { Unavailable {} }; }
    bool operator==(const VoiceCommandPreviewEffectBeginResult&) const = default;
};

// How long the ledger calls of one operation (an execution, a retry) may wait, together, for a
// ledger held by another process: the first call that meets the held lock may wait the ledger's
// whole bound, every later call of the operation only what is left of it, so that a copy holding
// the lock costs the operation one wait and not one per call. Copies share one budget; a default
// one is none (each call may wait the whole bound).
class VoiceCommandPreviewLedgerWait {
public:
    VoiceCommandPreviewLedgerWait() = default;
    // A budget of its own, for the calls of one operation.
    static VoiceCommandPreviewLedgerWait forOneOperation();
    // What a call may wait, in milliseconds: `boundMilliseconds`, or less when part of the budget
    // was spent (the first call sets it to the bound).
    int allowance(int boundMilliseconds) const;
    // Takes what a call waited off the budget.
    void spend(qint64 milliseconds) const;

private:
    struct Budget;
    std::shared_ptr<Budget> m_budget;
};

// The crash-safe record of the effects of confirmed plans: a receipt is `prepared` on disk
// before anything is written, `dispatching` right before the write, and completed with what
// the write established. Once an effect has left `prepared` it is never issued again, except a
// `failedBeforeWrite` one whose retry the caller asks for. Every operation is one transaction;
// a refusal is an answer, not a failure.
class VoiceCommandPreviewEffectLedger {
public:
    virtual ~VoiceCommandPreviewEffectLedger() = default;
    // The stored receipt, or a new `prepared` one; none for a blank key or outcome, or when
    // the ledger is unavailable. `requestedAt` is when the plan was confirmed (the receipt
    // timestamp's form): a ledger started again in place of a damaged one answers an effect
    // confirmed before that, or at an unknown time, with an `outcomeUnknown` receipt, so that
    // it is never issued again.
    // Each call may share the lock wait of its operation (`wait`).
    virtual QCoro::Task<std::optional<VoiceCommandEffectReceipt>> prepare(
        QString effectKey, QString outcomeID, VoiceCommandPreviewLedgerWait wait = {}, QString requestedAt = {})
        = 0;
    virtual QCoro::Task<VoiceCommandPreviewEffectBeginResult> begin(
        QString effectKey, bool allowFailedRetry, VoiceCommandPreviewLedgerWait wait = {})
        = 0;
    // Stores the final receipt of an issued effect (or cancels a prepared one).
    virtual QCoro::Task<bool> complete(VoiceCommandEffectReceipt receipt, VoiceCommandPreviewLedgerWait wait = {}) = 0;
    // Stores the settlement of an unknown outcome: the read-back of the object it named, or,
    // when it named none, the object found for it (as created, with that object's reference);
    // or the person's own answer about it (the evidence below, same attempt): created, never
    // written again, or not created, its write allowed once more.
    virtual QCoro::Task<bool> reconcile(VoiceCommandEffectReceipt receipt, VoiceCommandPreviewLedgerWait wait = {}) = 0;

    // The evidence of an unknown outcome the person settled themselves.
    static inline const QString personAnsweredCreated = QStringLiteral("person_answered_created");
    static inline const QString personAnsweredNotCreated = QStringLiteral("person_answered_not_created");
    // Whether `receipt` is the person's answer about the unknown outcome `stored`.
    static bool isPersonAnswer(const VoiceCommandEffectReceipt& stored, const VoiceCommandEffectReceipt& receipt);
    virtual QCoro::Task<std::optional<VoiceCommandEffectReceipt>> receipt(
        QString effectKey, VoiceCommandPreviewLedgerWait wait = {})
        = 0;
    // The stored receipts of many keys in one transaction (keys without one are left out).
    virtual QCoro::Task<QMap<QString, VoiceCommandEffectReceipt>> receipts(
        QStringList effectKeys, VoiceCommandPreviewLedgerWait wait = {})
        = 0;
    // Every `prepared` receipt of the keys becomes `cancelled` (fact `notIssued`, the given
    // evidence, its attempt kept), in one transaction; keys without a receipt are prepared
    // first with their outcome. With `keepBehindUnknown`, nothing is cancelled while one of the
    // keys' receipts is `outcomeUnknown`: what waits behind it goes on once it is settled.
    // Answers the stored receipts afterwards.
    struct Pending {
        QString effectKey;
        QString outcomeID;
    };
    virtual QCoro::Task<QMap<QString, VoiceCommandEffectReceipt>> cancelPrepared(
        QList<Pending> outcomes, QString evidence, VoiceCommandPreviewLedgerWait wait = {}, bool keepBehindUnknown = false)
        = 0;
};

// One ledger file sealed like the recovery snapshots (the same envelope and key source) over
// the journaled store of every effect ledger (`JournaledLedgerStore`): a journal beside it
// (".journal") and an exclusive lock file (".lock", 0600). Each operation asks the key source for the key, then runs its
// transaction on the ledger's worker: take the lock (bounded), bring the store known in memory
// up to date, and append what changed to the journal as one sealed record, flushed before the
// answer (sealing the whole store into the file again once the journal outgrew it). The first
// load that finds a file turns every `dispatching` receipt, left by a crash between issue and
// completion, into `outcomeUnknown`.
//
// A file that is not a sealed store of schema 1 under this key, or a journal record before its
// end that does not open under it, is damage: both files are kept aside once and a new ledger
// is started, which answers every effect confirmed before the damaged files' last change as
// `outcomeUnknown` (never issued again); `keptAside` is told once, on the owner's thread.
// A lock held by someone else past the bound (what is left of it, for a call that shares the
// wait of its operation) answers "unavailable" for that call only and writes nothing. Anything
// else that fails (the folder, the key, a file that cannot be read, the write) stops the
// instance for the rest of the process; a file it could not read is never overwritten. Each
// distinct cause is reported once.
class FileVoiceCommandPreviewEffectLedger final : public VoiceCommandPreviewEffectLedger {
public:
    using UnavailableReport = std::function<void(const QString& cause, const QString& filePath)>;

    static constexpr int defaultLockWaitMilliseconds = 2000;

    // Application Support's "Venkal/voice-command-preview-v1-effect-ledger.json"; without it
    // the user's runtime folder; empty (unavailable) when neither exists. Creates nothing.
    static QString defaultFilePath();
    // The cast ledger: Application Support's "Venkal/ContentCast/effects-v1.enc", likewise.
    static QString defaultCastFilePath();

    // Touches no file and no key.
    FileVoiceCommandPreviewEffectLedger(QString filePath, std::shared_ptr<VoiceCommandPreviewRecoveryKeyProviding> keyProvider,
        std::function<QDateTime()> now = {}, UnavailableReport report = {}, int lockWaitMilliseconds = defaultLockWaitMilliseconds,
        DurableLedgerFile::KeptAsideReport keptAside = {});
    ~FileVoiceCommandPreviewEffectLedger() override;
    FileVoiceCommandPreviewEffectLedger(const FileVoiceCommandPreviewEffectLedger&) = delete;
    FileVoiceCommandPreviewEffectLedger& operator=(const FileVoiceCommandPreviewEffectLedger&) = delete;

    QCoro::Task<std::optional<VoiceCommandEffectReceipt>> prepare(
        QString effectKey, QString outcomeID, VoiceCommandPreviewLedgerWait wait = {}, QString requestedAt = {}) override;
    QCoro::Task<VoiceCommandPreviewEffectBeginResult> begin(
        QString effectKey, bool allowFailedRetry, VoiceCommandPreviewLedgerWait wait = {}) override;
    QCoro::Task<bool> complete(VoiceCommandEffectReceipt receipt, VoiceCommandPreviewLedgerWait wait = {}) override;
    QCoro::Task<bool> reconcile(VoiceCommandEffectReceipt receipt, VoiceCommandPreviewLedgerWait wait = {}) override;
    QCoro::Task<std::optional<VoiceCommandEffectReceipt>> receipt(
        QString effectKey, VoiceCommandPreviewLedgerWait wait = {}) override;
    QCoro::Task<QMap<QString, VoiceCommandEffectReceipt>> receipts(
        QStringList effectKeys, VoiceCommandPreviewLedgerWait wait = {}) override;
    QCoro::Task<QMap<QString, VoiceCommandEffectReceipt>> cancelPrepared(QList<Pending> outcomes, QString evidence,
        VoiceCommandPreviewLedgerWait wait = {}, bool keepBehindUnknown = false) override;

    bool isAvailable() const;
    const QString& filePath() const;
    QString lockFilePath() const;

    using Receipts = QMap<QString, VoiceCommandEffectReceipt>;
    // The plaintext of the file: {"schemaVersion": 1, "unknownBefore": <timestamp>, "receipts":
    // {key: receipt}}, the floor only in a ledger started again in place of a damaged one; bad
    // input (another schema, an unknown state, a receipt filed under another key) is refused whole.
    static QByteArray encodeStore(const Receipts& receipts, const std::optional<QString>& unknownBefore = std::nullopt);
    static JsonResult<Receipts> decodeStore(const QByteArray& plaintext, std::optional<QString>* unknownBefore = nullptr);
    // The whole file's content under `key`, and its receipts; none for anything that is not a
    // sealed store of schema 1 under that key.
    static std::optional<Receipts> openFile(const QByteArray& file, const QByteArray& key);

    // The receipts one transaction sees, and what it changes: read freely, changed only through
    // `put`, so that a transaction costs what it changes and not the size of the store.
    class Transaction {
    public:
        explicit Transaction(const Receipts& stored, std::optional<QString> unknownBefore = std::nullopt)
            : m_stored(stored)
            , m_unknownBefore(std::move(unknownBefore))
        {
        }
        // The receipt of the key as this transaction left it; none when there is none.
        const VoiceCommandEffectReceipt* find(const QString& effectKey) const;
        // Whether an effect confirmed then (a receipt timestamp) may lie in a damaged ledger
        // this one replaced.
        bool predates(const QString& requestedAt) const;
        // Stores the receipt under its effect key; one equal to the stored one changes nothing.
        void put(VoiceCommandEffectReceipt receipt);
        const Receipts& changes() const { return m_changes; }

    private:
        const Receipts& m_stored;
        std::optional<QString> m_unknownBefore;
        Receipts m_changes;
    };

    // The whole store under `key`: the sealed snapshot's receipts with what the journal beside
    // it recorded since; none when either does not open under the key.
    static std::optional<Receipts> openStore(const QByteArray& file, const QByteArray& journal, const QByteArray& key);

    // What this instance read and wrote of its files, for the tests and the benchmark: the store
    // read or written whole (the snapshot, with the journal on a read), the journal records
    // appended, and the bytes read and written (snapshot and journal).
    using StoreCounts = JournaledLedgerCounts;
    // Read once the transactions asked for have answered.
    StoreCounts storeCounts() const;

    // What one transaction did, for the worker and the benchmark: the answer is the body's.
    enum class TransactionEnd { done, lockBusy, failed };
    struct TransactionOutcome {
        TransactionEnd end = TransactionEnd::failed;
        QString cause;
    };
    // Runs one transaction with the key already at hand, on the calling thread.
    TransactionOutcome transactForTesting(
        const QByteArray& key, const std::function<void(Transaction&)>& body, VoiceCommandPreviewLedgerWait wait = {});

    // How many transactions gave up waiting for a lock held by another process after being
    // allowed a wait (one allowed none tried once and does not count).
    int lockWaitsGivenUp() const;

    struct Core;
    struct State;

private:
    template <class T>
    QCoro::Task<std::optional<T>> transact(
        std::function<T(Transaction&, const QString& now)> body, VoiceCommandPreviewLedgerWait wait);

    std::shared_ptr<State> m_state;
};

} // namespace venkal
