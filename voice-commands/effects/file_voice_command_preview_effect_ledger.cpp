#include "voice-commands/effects/file_voice_command_preview_effect_ledger.h"

#include "app/storage/journaled_ledger_store.h"
#include "app/storage/ordered_json_writer.h"
#include "platform/system/files/app_folders.h"
#include "platform/system/tasks/labelled_serial_worker.h"
#include "voice-commands/recovery/voice_command_preview_cipher_envelope.h"
#include "voice-commands/recovery/voice_command_preview_recovery_key_provider.h"
#include "voice-commands/recovery/voice_command_preview_sealed_file_work.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>


namespace venkal {

namespace {


bool isBlankLedgerText(const QString& text)
{
    return text.trimmed().isEmpty();
}

// {key: receipt, ...} in key order, written directly.
void appendReceiptsJson(QByteArray& out, const FileVoiceCommandPreviewEffectLedger::Receipts& receipts)
{
    out.append('{');
    for (auto entry = receipts.constBegin(); entry != receipts.constEnd(); ++entry) {
        if (entry != receipts.constBegin())
            out.append(',');
        appendJsonString(out, entry.key());
        out.append(':');
        entry->appendJson(out);
    }
    out.append('}');
}

// The "receipts" member of a store or a journal record; a receipt filed under another key is
// refused.
JsonResult<FileVoiceCommandPreviewEffectLedger::Receipts> decodeReceiptsMember(const QJsonObject& object)
{
    VENKAL_JSON_TRY(map, json::readRequired(object, QStringLiteral("receipts"), QString(), json::readObject));
    FileVoiceCommandPreviewEffectLedger::Receipts receipts;
    for (auto entry = map.constBegin(); entry != map.constEnd(); ++entry) {
        // Decoded without a coding path: building one for every field of 500 receipts is much of
        // a transaction's cost. Only a receipt that fails is decoded again to say where.
        JsonResult<VoiceCommandEffectReceipt> receipt = VoiceCommandEffectReceipt::decode(entry.value(), QString());
        const QString path = receipt && receipt->effectKey == entry.key()
            ? QString()
            : json::joinPath(QStringLiteral("receipts"), entry.key());
        if (!receipt)
            return Unexpected { VoiceCommandEffectReceipt::decode(entry.value(), path).error() };
        if (receipt->effectKey != entry.key())
            return Unexpected { json::dataCorrupted(path, QStringLiteral("a receipt filed under another key")) };
        receipts.insert(entry.key(), std::move(receipt).value());
    }
    return receipts;
}

} // namespace

struct VoiceCommandPreviewLedgerWait::Budget {
    std::mutex mutex;
    std::optional<qint64> leftMilliseconds;
};

VoiceCommandPreviewLedgerWait VoiceCommandPreviewLedgerWait::forOneOperation()
{
    VoiceCommandPreviewLedgerWait wait;
    wait.m_budget = std::make_shared<Budget>();
    return wait;
}

int VoiceCommandPreviewLedgerWait::allowance(int boundMilliseconds) const
{
    if (!m_budget)
        return boundMilliseconds;
    const std::lock_guard<std::mutex> locked(m_budget->mutex);
    if (!m_budget->leftMilliseconds)
        m_budget->leftMilliseconds = boundMilliseconds;
    return int(std::clamp<qint64>(*m_budget->leftMilliseconds, 0, boundMilliseconds));
}

void VoiceCommandPreviewLedgerWait::spend(qint64 milliseconds) const
{
    if (!m_budget)
        return;
    const std::lock_guard<std::mutex> locked(m_budget->mutex);
    if (m_budget->leftMilliseconds)
        *m_budget->leftMilliseconds -= milliseconds;
}

namespace {

// One journal record's plaintext: {"base": <the snapshot's digest>, "receipts": {key: receipt}}.
QByteArray encodeJournalRecord(const QByteArray& base, const FileVoiceCommandPreviewEffectLedger::Receipts& receipts)
{
    QByteArray out;
    out.reserve(64 + receipts.size() * 320);
    out.append("{\"base\":\"").append(base).append("\",\"receipts\":");
    appendReceiptsJson(out, receipts);
    out.append('}');
    return out;
}

// A receipt or confirmation timestamp (ISO 8601, a fraction of any length) as an instant; an
// invalid one for text that is none.
QDateTime timestampInstant(const QString& text)
{
    if (text.isEmpty())
        return {};
    QDateTime instant = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (instant.isValid())
        return instant;
    // A backend's instant may carry microseconds: cut to the milliseconds Qt reads.
    static const QRegularExpression fraction(QStringLiteral("(\\.\\d{3})\\d+"));
    QString cut = text;
    cut.replace(fraction, QStringLiteral("\\1"));
    return QDateTime::fromString(cut, Qt::ISODateWithMs);
}

// The sealed forms over the journaled store of every effect ledger: the snapshot (the file) and
// each journal record are sealed like the recovery snapshots under the ledger's key, and a record
// only ever adds or replaces receipts. No unsealed store is accepted: whoever can write the file
// must not be able to plant receipts without the key.
struct SealedReceiptsCodec {
    using Floor = QString;
    using Content = JournaledLedgerContent<VoiceCommandEffectReceipt, Floor>;
    using Changes = JournaledLedgerChanges<VoiceCommandEffectReceipt>;

    QByteArray key;

    Result<Content, QString> openStore(const QByteArray& file) const
    {
        const QString damage = QStringLiteral("the file is not a sealed ledger under this key");
        const std::optional<QByteArray> plaintext = VoiceCommandPreviewCipherEnvelope::open(file, key);
        if (!plaintext)
            return Unexpected { damage };
        Content content;
        auto decoded = FileVoiceCommandPreviewEffectLedger::decodeStore(*plaintext, &content.unknownBefore);
        if (!decoded)
            return Unexpected { damage };
        content.records = std::move(decoded).value();
        return content;
    }
    std::optional<QByteArray> sealStore(const Content& content) const
    {
        return VoiceCommandPreviewCipherEnvelope::seal(
            FileVoiceCommandPreviewEffectLedger::encodeStore(content.records, content.unknownBefore), key);
    }
    std::optional<QJsonObject> openRecord(const QByteArray& record) const
    {
        const std::optional<QByteArray> plaintext = VoiceCommandPreviewCipherEnvelope::open(record, key);
        if (!plaintext)
            return std::nullopt;
        JsonResult<QJsonObject> object = json::readObjectDocument(*plaintext);
        return object ? std::optional(std::move(object).value()) : std::nullopt;
    }
    std::optional<Changes> decodeChanges(const QJsonObject& record) const
    {
        auto changed = decodeReceiptsMember(record);
        if (!changed)
            return std::nullopt;
        return Changes { std::move(changed).value(), {} };
    }
    std::optional<QByteArray> sealRecord(const QByteArray& base, const Changes& changes) const
    {
        return VoiceCommandPreviewCipherEnvelope::seal(encodeJournalRecord(base, changes.changed), key);
    }
    // To the millisecond: an effect confirmed within the same second may be either side.
    Floor floorAt(const QDateTime& moment) const { return moment.toUTC().toString(Qt::ISODateWithMs); }
    QString journalDamage() const { return QStringLiteral("the journal is not sealed under this key"); }
    QString sealFailure() const { return QStringLiteral("the ledger cannot be sealed"); }
};

using SealedReceiptsStore = JournaledLedgerStore<SealedReceiptsCodec>;

} // namespace

// What a transaction needs, shared with the worker's jobs; the worker itself is not in it, so
// that it is never let go on its own thread. The decoded store stays in the journaled store
// between transactions, and only what another copy appended since is read.
struct FileVoiceCommandPreviewEffectLedger::Core {
    // Set before the first transaction, read by the transactions alone.
    std::unique_ptr<SealedReceiptsStore> store;
    std::function<QDateTime()> now;
    int lockWaitMilliseconds = defaultLockWaitMilliseconds;
    std::atomic<bool> available { true };
    // Touched by transactions only, which run one at a time.
    bool didReconcileStartup = false;
    // Transactions that waited for a lock held elsewhere and gave up.
    std::atomic<int> lockWaitsGivenUp { 0 };
    // Damaged ledgers kept aside by transactions, to be told on the owner's thread.
    QList<DurableLedgerFile::KeptAside> keptAside;

    const QString& filePath() const { return store->file().filePath(); }

    TransactionOutcome run(
        const QByteArray& key, const std::function<void(Transaction&)>& body, const VoiceCommandPreviewLedgerWait& wait)
    {
        const int allowance = wait.allowance(lockWaitMilliseconds);
        bool spent = false;
        const auto spend = [&] {
            if (!std::exchange(spent, true))
                wait.spend(store->lastLockWaitMilliseconds());
        };
        const auto failure = store->cycle(SealedReceiptsCodec { key }, allowance, now(),
            [&](const SealedReceiptsCodec::Content& content, const SealedReceiptsStore::Cycle& cycle) -> SealedReceiptsCodec::Changes {
                spend();
                // A ledger started again knows nothing that could be interrupted, nor does none.
                if (cycle.startedAgain || !cycle.foundStore)
                    didReconcileStartup = true;
                Transaction transaction(content.records, content.unknownBefore);
                if (!didReconcileStartup) {
                    didReconcileStartup = true;
                    // A crash between issue and completion: the write may or may not have happened.
                    const QString stamp = voiceCommandEffectTimestamp(now());
                    for (VoiceCommandEffectReceipt receipt : content.records) {
                        if (receipt.state != VoiceCommandEffectState::dispatching)
                            continue;
                        receipt.state = VoiceCommandEffectState::outcomeUnknown;
                        receipt.adapterFact = VoiceCommandAdapterFactCode::outcomeUnknown;
                        receipt.providerObjectReference.reset();
                        receipt.evidenceKind = QStringLiteral("recovered_interrupted_dispatch");
                        receipt.retryAllowed = false;
                        receipt.updatedAt = stamp;
                        transaction.put(std::move(receipt));
                    }
                }
                body(transaction);
                return { transaction.changes(), {} };
            });
        spend();
        if (!failure)
            return { TransactionEnd::done, {} };
        if (failure->lockBusy) {
            if (allowance > 0)
                ++lockWaitsGivenUp;
            return { TransactionEnd::lockBusy, failure->cause };
        }
        return { TransactionEnd::failed, failure->cause };
    }
};

struct FileVoiceCommandPreviewEffectLedger::State {
    std::shared_ptr<Core> core = std::make_shared<Core>();
    std::shared_ptr<VoiceCommandPreviewRecoveryKeyProviding> keys;
    UnavailableReport report;
    DurableLedgerFile::KeptAsideReport keptAside;
    QSet<QString> reportedCauses;
    SealedFileKeyTurn keyTurn;
    LabelledSerialWorker worker { QStringLiteral("com.venkal.preview-effect-ledger") };

    // On the owner's thread.
    void reportUnavailable(const QString& cause)
    {
        if (reportedCauses.contains(cause))
            return;
        reportedCauses.insert(cause);
        if (report)
            report(cause, core->filePath());
    }
    void tellKeptAside(const QList<DurableLedgerFile::KeptAside>& kept) const
    {
        for (const DurableLedgerFile::KeptAside& copy : kept) {
            if (keptAside)
                keptAside(copy);
        }
    }
};

QString FileVoiceCommandPreviewEffectLedger::defaultFilePath()
{
    return AppFolders::ledgerFilePath(QStringLiteral("Venkal/voice-command-preview-v1-effect-ledger.json"));
}

QString FileVoiceCommandPreviewEffectLedger::defaultCastFilePath()
{
    return AppFolders::ledgerFilePath(QStringLiteral("Venkal/ContentCast/effects-v1.enc"));
}

FileVoiceCommandPreviewEffectLedger::FileVoiceCommandPreviewEffectLedger(QString filePath,
    std::shared_ptr<VoiceCommandPreviewRecoveryKeyProviding> keyProvider, std::function<QDateTime()> now, UnavailableReport report,
    int lockWaitMilliseconds, DurableLedgerFile::KeptAsideReport keptAside)
    : m_state(std::make_shared<State>())
{
    Core* core = m_state->core.get();
    m_state->core->store = std::make_unique<SealedReceiptsStore>(std::move(filePath), DurableLedgerFile::Journal::beside,
        [core](const DurableLedgerFile::KeptAside& kept) { core->keptAside.append(kept); });
    m_state->keptAside = std::move(keptAside);
    m_state->keys = std::move(keyProvider);
    m_state->core->now = now ? std::move(now) : std::function<QDateTime()>([] { return QDateTime::currentDateTimeUtc(); });
    m_state->report = std::move(report);
    m_state->core->lockWaitMilliseconds = lockWaitMilliseconds;
}

FileVoiceCommandPreviewEffectLedger::~FileVoiceCommandPreviewEffectLedger()
{
    // A job in flight is sealing and writing the file: it ends before its owner does, as the
    // program may end right after and take the cipher's state from under it.
    m_state->worker.awaitSubmittedJobs();
}

bool FileVoiceCommandPreviewEffectLedger::isAvailable() const
{
    return m_state->core->available;
}

const QString& FileVoiceCommandPreviewEffectLedger::filePath() const
{
    return m_state->core->filePath();
}

QString FileVoiceCommandPreviewEffectLedger::lockFilePath() const
{
    return m_state->core->store->file().lockFilePath();
}

QByteArray FileVoiceCommandPreviewEffectLedger::encodeStore(const Receipts& receipts, const std::optional<QString>& unknownBefore)
{
    // {"schemaVersion":1,"receipts":{<key>:<receipt>,...}} in key order, written directly.
    QByteArray out;
    out.reserve(96 + receipts.size() * 320);
    out.append("{\"schemaVersion\":1,");
    if (unknownBefore) {
        out.append("\"unknownBefore\":");
        appendJsonString(out, *unknownBefore);
        out.append(',');
    }
    out.append("\"receipts\":");
    appendReceiptsJson(out, receipts);
    out.append('}');
    return out;
}

JsonResult<FileVoiceCommandPreviewEffectLedger::Receipts> FileVoiceCommandPreviewEffectLedger::decodeStore(
    const QByteArray& plaintext, std::optional<QString>* unknownBefore)
{
    VENKAL_JSON_TRY(object, json::readObjectDocument(plaintext));
    VENKAL_JSON_TRY(version, json::readRequired(object, QStringLiteral("schemaVersion"), QString(), json::readInt64));
    if (version != 1)
        return Unexpected { json::dataCorrupted(QStringLiteral("schemaVersion"), QStringLiteral("unsupported schema version")) };
    VENKAL_JSON_TRY(floor, json::readOptional(object, QStringLiteral("unknownBefore"), QString(), json::readString));
    if (floor && !timestampInstant(*floor).isValid())
        return Unexpected { json::dataCorrupted(QStringLiteral("unknownBefore"), QStringLiteral("not a timestamp")) };
    VENKAL_JSON_TRY(receipts, decodeReceiptsMember(object));
    if (unknownBefore)
        *unknownBefore = floor;
    return receipts;
}

std::optional<FileVoiceCommandPreviewEffectLedger::Receipts> FileVoiceCommandPreviewEffectLedger::openFile(const QByteArray& file, const QByteArray& key)
{
    auto opened = SealedReceiptsCodec { key }.openStore(file);
    return opened ? std::optional(std::move(opened->records)) : std::nullopt;
}

std::optional<FileVoiceCommandPreviewEffectLedger::Receipts> FileVoiceCommandPreviewEffectLedger::openStore(
    const QByteArray& file, const QByteArray& journal, const QByteArray& key)
{
    auto opened = SealedReceiptsStore::openWhole(SealedReceiptsCodec { key }, file, journal);
    return opened ? std::optional(std::move(opened->records)) : std::nullopt;
}

const VoiceCommandEffectReceipt* FileVoiceCommandPreviewEffectLedger::Transaction::find(const QString& effectKey) const
{
    if (const auto changed = m_changes.constFind(effectKey); changed != m_changes.constEnd())
        return &*changed;
    const auto stored = m_stored.constFind(effectKey);
    return stored == m_stored.constEnd() ? nullptr : &*stored;
}

bool FileVoiceCommandPreviewEffectLedger::Transaction::predates(const QString& requestedAt) const
{
    return DurableLedgerFile::predates(
        m_unknownBefore ? std::optional(timestampInstant(*m_unknownBefore)) : std::nullopt, timestampInstant(requestedAt));
}

void FileVoiceCommandPreviewEffectLedger::Transaction::put(VoiceCommandEffectReceipt receipt)
{
    if (const VoiceCommandEffectReceipt* current = find(receipt.effectKey); current && *current == receipt)
        return;
    const QString key = receipt.effectKey;
    m_changes.insert(key, std::move(receipt));
}

FileVoiceCommandPreviewEffectLedger::StoreCounts FileVoiceCommandPreviewEffectLedger::storeCounts() const
{
    return m_state->core->store->counts();
}

FileVoiceCommandPreviewEffectLedger::TransactionOutcome FileVoiceCommandPreviewEffectLedger::transactForTesting(
    const QByteArray& key, const std::function<void(Transaction&)>& body, VoiceCommandPreviewLedgerWait wait)
{
    TransactionOutcome outcome = m_state->core->run(key, body, wait);
    m_state->tellKeptAside(std::exchange(m_state->core->keptAside, {}));
    return outcome;
}

int FileVoiceCommandPreviewEffectLedger::lockWaitsGivenUp() const
{
    return m_state->core->lockWaitsGivenUp;
}

template <class T>
QCoro::Task<std::optional<T>> FileVoiceCommandPreviewEffectLedger::transact(
    std::function<T(Transaction&, const QString& now)> body, VoiceCommandPreviewLedgerWait wait)
{
    const std::shared_ptr<State> state = m_state;
    if (!state->core->available)
        co_return std::nullopt;
    co_await state->keyTurn.acquire();
    auto loading = state->keys->loadOrCreateKey();
    const auto key = co_await std::move(loading);
    state->keyTurn.release();
    if (!state->core->available)
        co_return std::nullopt;
    if (!key) {
        state->core->available = false;
        state->reportUnavailable(QStringLiteral("the ledger's key cannot be had from the secret store"));
        co_return std::nullopt;
    }
    struct Finished {
        TransactionOutcome outcome;
        std::optional<T> answer;
        QList<DurableLedgerFile::KeptAside> keptAside;
    };
    const QByteArray bytes = *key;
    auto working = onSealedFileWorker<Finished>(
        state->worker,
        [core = state->core, bytes, body = std::move(body), wait = std::move(wait)]() -> Finished {
            // A transaction queued behind the one that stopped the ledger does nothing.
            if (!core->available)
                return { { TransactionEnd::failed, {} }, std::nullopt, {} };
            std::optional<T> answer;
            const QString now = voiceCommandEffectTimestamp(core->now());
            TransactionOutcome outcome = core->run(
                bytes, [&](Transaction& store) { answer = body(store, now); }, wait);
            if (outcome.end == TransactionEnd::failed)
                core->available = false;
            if (outcome.end != TransactionEnd::done)
                answer.reset();
            return { std::move(outcome), std::move(answer), std::exchange(core->keptAside, {}) };
        },
        Finished { { TransactionEnd::failed, {} }, std::nullopt, {} });
    Finished done = co_await std::move(working);
    state->tellKeptAside(done.keptAside);
    if (done.outcome.end != TransactionEnd::done && !done.outcome.cause.isEmpty())
        state->reportUnavailable(done.outcome.cause);
    co_return std::move(done.answer);
}

QCoro::Task<std::optional<VoiceCommandEffectReceipt>> FileVoiceCommandPreviewEffectLedger::prepare(
    QString effectKey, QString outcomeID, VoiceCommandPreviewLedgerWait wait, QString requestedAt)
{
    if (isBlankLedgerText(effectKey) || isBlankLedgerText(outcomeID))
        co_return std::nullopt;
    auto working = transact<VoiceCommandEffectReceipt>(
        [effectKey, outcomeID, requestedAt](Transaction& store, const QString& now) {
            if (const VoiceCommandEffectReceipt* found = store.find(effectKey))
                return *found;
            // The damaged ledger this one replaced may have issued it: unknown, never again.
            if (store.predates(requestedAt)) {
                VoiceCommandEffectReceipt unknown { effectKey, outcomeID, VoiceCommandEffectState::outcomeUnknown,
                    VoiceCommandAdapterFactCode::outcomeUnknown, std::nullopt, QStringLiteral("recovered_damaged_ledger"), 1,
                    false, now };
                store.put(unknown);
                return unknown;
            }
            VoiceCommandEffectReceipt made { effectKey, outcomeID, VoiceCommandEffectState::prepared,
                VoiceCommandAdapterFactCode::notIssued, std::nullopt, QStringLiteral("not_issued"), 1, false, now };
            store.put(made);
            return made;
        },
        wait);
    co_return co_await std::move(working);
}

QCoro::Task<VoiceCommandPreviewEffectBeginResult> FileVoiceCommandPreviewEffectLedger::begin(
    QString effectKey, bool allowFailedRetry, VoiceCommandPreviewLedgerWait wait)
{
    using Result = VoiceCommandPreviewEffectBeginResult;
    if (isBlankLedgerText(effectKey))
        co_return Result::unavailable();
    auto working = transact<Result>(
        [effectKey, allowFailedRetry](Transaction& store, const QString& now) {
            const VoiceCommandEffectReceipt* found = store.find(effectKey);
            if (!found)
                return Result::unavailable();
            VoiceCommandEffectReceipt issued = *found;
            if (issued.state == VoiceCommandEffectState::prepared) {
                issued.state = VoiceCommandEffectState::dispatching;
                issued.updatedAt = now;
                store.put(issued);
                return Result::issued(issued.attempt);
            }
            if (issued.state == VoiceCommandEffectState::failedBeforeWrite && allowFailedRetry) {
                issued.state = VoiceCommandEffectState::dispatching;
                issued.attempt += 1;
                issued.retryAllowed = false;
                issued.adapterFact = VoiceCommandAdapterFactCode::notIssued;
                issued.evidenceKind = QStringLiteral("not_issued");
                // The refusal was this attempt's; the next one answers for itself.
                issued.failureReason.reset();
                issued.updatedAt = now;
                store.put(issued);
                return Result::issued(issued.attempt);
            }
            return Result::existing(issued);
        },
        wait);
    const std::optional<Result> answer = co_await std::move(working);
    co_return answer.value_or(Result::unavailable());
}

QCoro::Task<bool> FileVoiceCommandPreviewEffectLedger::complete(
    VoiceCommandEffectReceipt receipt, VoiceCommandPreviewLedgerWait wait)
{
    if (isBlankLedgerText(receipt.effectKey) || isBlankLedgerText(receipt.outcomeID))
        co_return false;
    auto working = transact<bool>(
        [receipt](Transaction& store, const QString&) {
            const VoiceCommandEffectReceipt* found = store.find(receipt.effectKey);
            if (!found || found->outcomeID != receipt.outcomeID || found->attempt != receipt.attempt)
                return false;
            // A prepared receipt may only be cancelled: anything else would let `begin` issue an
            // effect whose write was already reported.
            const bool dispatching = found->state == VoiceCommandEffectState::dispatching;
            const bool cancelling = found->state == VoiceCommandEffectState::prepared
                && receipt.state == VoiceCommandEffectState::cancelled;
            if (!dispatching && !cancelling)
                return false;
            if (dispatching && receipt.state == VoiceCommandEffectState::prepared)
                return false;
            store.put(receipt);
            return true;
        },
        wait);
    const std::optional<bool> answer = co_await std::move(working);
    co_return answer.value_or(false);
}

bool VoiceCommandPreviewEffectLedger::isPersonAnswer(const VoiceCommandEffectReceipt& stored, const VoiceCommandEffectReceipt& receipt)
{
    if (stored.state != VoiceCommandEffectState::outcomeUnknown || receipt.effectKey != stored.effectKey
        || receipt.outcomeID != stored.outcomeID || receipt.attempt != stored.attempt
        || receipt.providerObjectReference != stored.providerObjectReference)
        return false;
    // Created is final; not created is a write that may go once more, as one refused before it.
    if (receipt.evidenceKind == personAnsweredCreated)
        return receipt.state == VoiceCommandEffectState::created && !receipt.retryAllowed;
    if (receipt.evidenceKind == personAnsweredNotCreated)
        return receipt.state == VoiceCommandEffectState::failedBeforeWrite && receipt.retryAllowed;
    return false;
}

QCoro::Task<bool> FileVoiceCommandPreviewEffectLedger::reconcile(
    VoiceCommandEffectReceipt receipt, VoiceCommandPreviewLedgerWait wait)
{
    if (isBlankLedgerText(receipt.effectKey) || isBlankLedgerText(receipt.outcomeID))
        co_return false;
    auto working = transact<bool>(
        [receipt](Transaction& store, const QString&) {
            const VoiceCommandEffectReceipt* found = store.find(receipt.effectKey);
            if (!found || found->outcomeID != receipt.outcomeID || found->attempt != receipt.attempt
                || found->state != VoiceCommandEffectState::outcomeUnknown)
                return false;
            if (isPersonAnswer(*found, receipt)) {
                store.put(receipt);
                return true;
            }
            // The object the write named, or, for one cut off before it named any, the object a
            // search found: only as created, with its reference.
            const bool named = found->providerObjectReference && receipt.providerObjectReference == found->providerObjectReference;
            const bool foundBySearch = !found->providerObjectReference && receipt.state == VoiceCommandEffectState::created
                && receipt.providerObjectReference && !receipt.providerObjectReference->trimmed().isEmpty();
            if (!named && !foundBySearch)
                return false;
            if (receipt.state != VoiceCommandEffectState::created
                && receipt.state != VoiceCommandEffectState::outcomeUnknown)
                return false;
            store.put(receipt);
            return true;
        },
        wait);
    const std::optional<bool> answer = co_await std::move(working);
    co_return answer.value_or(false);
}

QCoro::Task<std::optional<VoiceCommandEffectReceipt>> FileVoiceCommandPreviewEffectLedger::receipt(
    QString effectKey, VoiceCommandPreviewLedgerWait wait)
{
    auto working = transact<std::optional<VoiceCommandEffectReceipt>>(
        [effectKey](Transaction& store, const QString&) {
            const VoiceCommandEffectReceipt* found = store.find(effectKey);
            return found ? std::optional(*found) : std::nullopt;
        },
        wait);
    const auto answer = co_await std::move(working);
    co_return answer ? *answer : std::nullopt;
}

QCoro::Task<FileVoiceCommandPreviewEffectLedger::Receipts> FileVoiceCommandPreviewEffectLedger::receipts(
    QStringList effectKeys, VoiceCommandPreviewLedgerWait wait)
{
    auto working = transact<Receipts>(
        [effectKeys](Transaction& store, const QString&) {
            Receipts found;
            for (const QString& key : effectKeys) {
                if (const VoiceCommandEffectReceipt* stored = store.find(key))
                    found.insert(key, *stored);
            }
            return found;
        },
        wait);
    const auto answer = co_await std::move(working);
    co_return answer.value_or(Receipts {});
}

QCoro::Task<FileVoiceCommandPreviewEffectLedger::Receipts> FileVoiceCommandPreviewEffectLedger::cancelPrepared(
    QList<Pending> outcomes, QString evidence, VoiceCommandPreviewLedgerWait wait, bool keepBehindUnknown)
{
    auto working = transact<Receipts>(
        [outcomes, evidence, keepBehindUnknown](Transaction& store, const QString& now) {
            Receipts found;
            const bool held = keepBehindUnknown && std::any_of(outcomes.cbegin(), outcomes.cend(), [&](const Pending& outcome) {
                const VoiceCommandEffectReceipt* stored = store.find(outcome.effectKey);
                return stored && stored->state == VoiceCommandEffectState::outcomeUnknown;
            });
            for (const Pending& outcome : outcomes) {
                if (held) {
                    if (const VoiceCommandEffectReceipt* stored = store.find(outcome.effectKey))
                        found.insert(outcome.effectKey, *stored);
                    continue;
                }
                if (isBlankLedgerText(outcome.effectKey) || isBlankLedgerText(outcome.outcomeID))
                    continue;
                if (!store.find(outcome.effectKey)) {
                    store.put(VoiceCommandEffectReceipt { outcome.effectKey, outcome.outcomeID,
                        VoiceCommandEffectState::prepared, VoiceCommandAdapterFactCode::notIssued, std::nullopt,
                        QStringLiteral("not_issued"), 1, false, now });
                }
                const VoiceCommandEffectReceipt stored = *store.find(outcome.effectKey);
                if (stored.state == VoiceCommandEffectState::prepared) {
                    store.put(VoiceCommandEffectReceipt { stored.effectKey, stored.outcomeID,
                        VoiceCommandEffectState::cancelled, VoiceCommandAdapterFactCode::notIssued, std::nullopt,
                        evidence, stored.attempt, false, now });
                }
                found.insert(outcome.effectKey, *store.find(outcome.effectKey));
            }
            return found;
        },
        wait);
    const auto answer = co_await std::move(working);
    co_return answer.value_or(Receipts {});
}

} // namespace venkal
