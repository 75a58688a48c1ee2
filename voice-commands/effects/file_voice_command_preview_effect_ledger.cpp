#include "voice-commands/effects/file_voice_command_preview_effect_ledger.h"

#include "app/storage/ordered_json_writer.h"
#include "platform/system/app_folders.h"
#include "platform/system/bounded_file_lock.h"
#include "platform/system/labelled_serial_worker.h"
#include "platform/system/owned_files.h"
#include "voice-commands/recovery/voice_command_preview_cipher_envelope.h"
#include "voice-commands/recovery/voice_command_preview_recovery_key_provider.h"
#include "voice-commands/recovery/voice_command_preview_sealed_file_work.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>

namespace venkal {

namespace {


const QString previewLedgerLockBusy = QStringLiteral("the lock is held by another process");

bool isBlankLedgerText(const QString& text)
{
    return text.trimmed().isEmpty();
}

QString previewLedgerPathUnder(const QString& relative)
{
    QString folder = AppFolders::applicationSupport();
    if (folder.isEmpty()) {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (runtime.isEmpty() || !QFileInfo(runtime).isDir())
            return {};
        folder = runtime;
    }
    return QDir(folder).filePath(relative);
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

// What a transaction needs, shared with the worker's jobs; the worker itself is not in it, so
// that it is never let go on its own thread.
struct FileVoiceCommandPreviewEffectLedger::Core {
    QString filePath;
    std::function<QDateTime()> now;
    int lockWaitMilliseconds = defaultLockWaitMilliseconds;
    std::atomic<bool> available { true };
    // Touched by transactions only, which run one at a time.
    bool didReconcileStartup = false;
    // Transactions that waited for a lock held elsewhere and gave up.
    std::atomic<int> lockWaitsGivenUp { 0 };

    QString lockFilePath() const { return filePath + QStringLiteral(".lock"); }

    TransactionOutcome run(
        const QByteArray& key, const std::function<void(Receipts&)>& body, const VoiceCommandPreviewLedgerWait& wait)
    {
        const auto fail = [](const QString& cause) { return TransactionOutcome { TransactionEnd::failed, cause }; };
        if (filePath.isEmpty())
            return fail(QStringLiteral("no folder for the ledger (no Application Support and no runtime folder)"));
        if (auto made = OwnedFiles::makePrivateFolder(QFileInfo(filePath).absolutePath()); !made)
            return fail(QStringLiteral("the folder cannot be created: ") + made.error());
        BoundedFileLock lock;
        const int allowance = wait.allowance(lockWaitMilliseconds);
        QElapsedTimer waiting;
        waiting.start();
        const QString failure = lock.acquire(lockFilePath(), allowance);
        wait.spend(waiting.elapsed());
        if (!failure.isEmpty()) {
            if (failure == previewLedgerLockBusy) {
                if (allowance > 0)
                    ++lockWaitsGivenUp;
                return { TransactionEnd::lockBusy, failure };
            }
            return fail(failure);
        }

        Receipts loaded;
        const OwnedFiles::Document document = OwnedFiles::read(filePath);
        switch (document.state) {
        case OwnedFiles::DocumentState::absent:
            didReconcileStartup = true;
            break;
        case OwnedFiles::DocumentState::regular: {
            // No unsealed store is accepted: whoever can write the file must not be able to
            // plant receipts without the key.
            auto opened = openFile(document.bytes, key);
            if (!opened)
                return fail(QStringLiteral("the file is not a sealed ledger under this key"));
            loaded = std::move(*opened);
            break;
        }
        case OwnedFiles::DocumentState::notRegular:
        case OwnedFiles::DocumentState::unreadable:
            return fail(QStringLiteral("the file cannot be read: ") + document.reason());
        }

        Receipts changed = loaded;
        if (!didReconcileStartup) {
            didReconcileStartup = true;
            // A crash between issue and completion: the write may or may not have happened.
            const QString stamp = voiceCommandEffectTimestamp(now());
            for (VoiceCommandEffectReceipt& receipt : changed) {
                if (receipt.state != VoiceCommandEffectState::dispatching)
                    continue;
                receipt.state = VoiceCommandEffectState::outcomeUnknown;
                receipt.adapterFact = VoiceCommandAdapterFactCode::outcomeUnknown;
                receipt.providerObjectReference.reset();
                receipt.evidenceKind = QStringLiteral("recovered_interrupted_dispatch");
                receipt.retryAllowed = false;
                receipt.updatedAt = stamp;
            }
        }
        body(changed);
        if (changed == loaded)
            return { TransactionEnd::done, {} };
        const std::optional<QByteArray> sealed = VoiceCommandPreviewCipherEnvelope::seal(encodeStore(changed), key);
        if (!sealed)
            return fail(QStringLiteral("the ledger cannot be sealed"));
        if (auto written = OwnedFiles::replaceAtomically(filePath, *sealed); !written)
            return fail(QStringLiteral("the file cannot be written: ") + written.error());
        return { TransactionEnd::done, {} };
    }
};

struct FileVoiceCommandPreviewEffectLedger::State {
    std::shared_ptr<Core> core = std::make_shared<Core>();
    std::shared_ptr<VoiceCommandPreviewRecoveryKeyProviding> keys;
    UnavailableReport report;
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
            report(cause, core->filePath);
    }
};

QString FileVoiceCommandPreviewEffectLedger::defaultFilePath()
{
    return previewLedgerPathUnder(QStringLiteral("Venkal/voice-command-preview-v1-effect-ledger.json"));
}

QString FileVoiceCommandPreviewEffectLedger::defaultCastFilePath()
{
    return previewLedgerPathUnder(QStringLiteral("Venkal/ContentCast/effects-v1.enc"));
}

FileVoiceCommandPreviewEffectLedger::FileVoiceCommandPreviewEffectLedger(QString filePath,
    std::shared_ptr<VoiceCommandPreviewRecoveryKeyProviding> keyProvider, std::function<QDateTime()> now, UnavailableReport report,
    int lockWaitMilliseconds)
    : m_state(std::make_shared<State>())
{
    m_state->core->filePath = std::move(filePath);
    m_state->keys = std::move(keyProvider);
    m_state->core->now = now ? std::move(now) : std::function<QDateTime()>([] { return QDateTime::currentDateTimeUtc(); });
    m_state->report = std::move(report);
    m_state->core->lockWaitMilliseconds = lockWaitMilliseconds;
}

FileVoiceCommandPreviewEffectLedger::~FileVoiceCommandPreviewEffectLedger() = default;

bool FileVoiceCommandPreviewEffectLedger::isAvailable() const
{
    return m_state->core->available;
}

const QString& FileVoiceCommandPreviewEffectLedger::filePath() const
{
    return m_state->core->filePath;
}

QString FileVoiceCommandPreviewEffectLedger::lockFilePath() const
{
    return m_state->core->lockFilePath();
}

QByteArray FileVoiceCommandPreviewEffectLedger::encodeStore(const Receipts& receipts)
{
    // {"schemaVersion":1,"receipts":{<key>:<receipt>,...}} in key order, written directly.
    QByteArray out;
    out.reserve(64 + receipts.size() * 320);
    out.append("{\"schemaVersion\":1,\"receipts\":{");
    for (auto entry = receipts.constBegin(); entry != receipts.constEnd(); ++entry) {
        if (entry != receipts.constBegin())
            out.append(',');
        appendJsonString(out, entry.key());
        out.append(':');
        entry->appendJson(out);
    }
    out.append("}}");
    return out;
}

JsonResult<FileVoiceCommandPreviewEffectLedger::Receipts> FileVoiceCommandPreviewEffectLedger::decodeStore(const QByteArray& plaintext)
{
    VENKAL_JSON_TRY(object, json::readObjectDocument(plaintext));
    VENKAL_JSON_TRY(version, json::readRequired(object, QStringLiteral("schemaVersion"), QString(), json::readInt64));
    if (version != 1)
        return Unexpected { json::dataCorrupted(QStringLiteral("schemaVersion"), QStringLiteral("unsupported schema version")) };
    VENKAL_JSON_TRY(map, json::readRequired(object, QStringLiteral("receipts"), QString(), json::readObject));
    Receipts receipts;
    for (auto entry = map.constBegin(); entry != map.constEnd(); ++entry) {
        // Decoded without a coding path: building one for every field of 500 receipts is much of
        // a transaction's cost. Only a receipt that fails is decoded again to say where.
        JsonResult<VoiceCommandEffectReceipt> receipt = VoiceCommandEffectReceipt::decode(entry.value(), QString());
        const QString path = receipt && receipt->effectKey == entry.key() ? QString() : json::joinPath(QStringLiteral("receipts"), entry.key());
        if (!receipt)
            return Unexpected { VoiceCommandEffectReceipt::decode(entry.value(), path).error() };
        if (receipt->effectKey != entry.key())
            return Unexpected { json::dataCorrupted(path, QStringLiteral("a receipt filed under another key")) };
        receipts.insert(entry.key(), std::move(receipt).value());
    }
    return receipts;
}

std::optional<FileVoiceCommandPreviewEffectLedger::Receipts> FileVoiceCommandPreviewEffectLedger::openFile(const QByteArray& file, const QByteArray& key)
{
    const std::optional<QByteArray> plaintext = VoiceCommandPreviewCipherEnvelope::open(file, key);
    if (!plaintext)
        return std::nullopt;
    auto decoded = decodeStore(*plaintext);
    if (!decoded)
        return std::nullopt;
    return std::move(decoded).value();
}

FileVoiceCommandPreviewEffectLedger::TransactionOutcome FileVoiceCommandPreviewEffectLedger::transactForTesting(
    const QByteArray& key, const std::function<void(Receipts&)>& body, VoiceCommandPreviewLedgerWait wait)
{
    return m_state->core->run(key, body, wait);
}

int FileVoiceCommandPreviewEffectLedger::lockWaitsGivenUp() const
{
    return m_state->core->lockWaitsGivenUp;
}

template <class T>
QCoro::Task<std::optional<T>> FileVoiceCommandPreviewEffectLedger::transact(
    std::function<T(Receipts&, const QString& now)> body, VoiceCommandPreviewLedgerWait wait)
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
    };
    const QByteArray bytes = *key;
    auto working = onSealedFileWorker<Finished>(
        state->worker,
        [core = state->core, bytes, body = std::move(body), wait = std::move(wait)]() -> Finished {
            // A transaction queued behind the one that stopped the ledger does nothing.
            if (!core->available)
                return { { TransactionEnd::failed, {} }, std::nullopt };
            std::optional<T> answer;
            const QString now = voiceCommandEffectTimestamp(core->now());
            TransactionOutcome outcome = core->run(
                bytes, [&](Receipts& receipts) { answer = body(receipts, now); }, wait);
            if (outcome.end == TransactionEnd::failed)
                core->available = false;
            if (outcome.end != TransactionEnd::done)
                answer.reset();
            return { std::move(outcome), std::move(answer) };
        },
        Finished { { TransactionEnd::failed, {} }, std::nullopt });
    Finished done = co_await std::move(working);
    if (done.outcome.end != TransactionEnd::done && !done.outcome.cause.isEmpty())
        state->reportUnavailable(done.outcome.cause);
    co_return std::move(done.answer);
}

QCoro::Task<std::optional<VoiceCommandEffectReceipt>> FileVoiceCommandPreviewEffectLedger::prepare(
    QString effectKey, QString outcomeID, VoiceCommandPreviewLedgerWait wait)
{
    if (isBlankLedgerText(effectKey) || isBlankLedgerText(outcomeID))
        co_return std::nullopt;
    auto working = transact<VoiceCommandEffectReceipt>(
        [effectKey, outcomeID](Receipts& receipts, const QString& now) {
            if (const auto found = receipts.constFind(effectKey); found != receipts.constEnd())
                return *found;
            VoiceCommandEffectReceipt made { effectKey, outcomeID, VoiceCommandEffectState::prepared,
                VoiceCommandAdapterFactCode::notIssued, std::nullopt, QStringLiteral("not_issued"), 1, false, now };
            receipts.insert(effectKey, made);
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
        [effectKey, allowFailedRetry](Receipts& receipts, const QString& now) {
            const auto found = receipts.find(effectKey);
            if (found == receipts.end())
                return Result::unavailable();
            if (found->state == VoiceCommandEffectState::prepared) {
                found->state = VoiceCommandEffectState::dispatching;
                found->updatedAt = now;
                return Result::issued(found->attempt);
            }
            if (found->state == VoiceCommandEffectState::failedBeforeWrite && allowFailedRetry) {
                found->state = VoiceCommandEffectState::dispatching;
                found->attempt += 1;
                found->retryAllowed = false;
                found->adapterFact = VoiceCommandAdapterFactCode::notIssued;
                found->evidenceKind = QStringLiteral("not_issued");
                found->updatedAt = now;
                return Result::issued(found->attempt);
            }
            return Result::existing(*found);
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
        [receipt](Receipts& receipts, const QString&) {
            const auto found = receipts.find(receipt.effectKey);
            if (found == receipts.end() || found->outcomeID != receipt.outcomeID || found->attempt != receipt.attempt)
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
            *found = receipt;
            return true;
        },
        wait);
    const std::optional<bool> answer = co_await std::move(working);
    co_return answer.value_or(false);
}

QCoro::Task<bool> FileVoiceCommandPreviewEffectLedger::reconcile(
    VoiceCommandEffectReceipt receipt, VoiceCommandPreviewLedgerWait wait)
{
    if (isBlankLedgerText(receipt.effectKey) || isBlankLedgerText(receipt.outcomeID))
        co_return false;
    auto working = transact<bool>(
        [receipt](Receipts& receipts, const QString&) {
            const auto found = receipts.find(receipt.effectKey);
            if (found == receipts.end() || found->outcomeID != receipt.outcomeID || found->attempt != receipt.attempt
                || found->state != VoiceCommandEffectState::outcomeUnknown || !found->providerObjectReference
                || receipt.providerObjectReference != found->providerObjectReference)
                return false;
            if (receipt.state != VoiceCommandEffectState::created
                && receipt.state != VoiceCommandEffectState::outcomeUnknown)
                return false;
            *found = receipt;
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
        [effectKey](Receipts& receipts, const QString&) {
            const auto found = receipts.constFind(effectKey);
            return found == receipts.constEnd() ? std::nullopt : std::optional(*found);
        },
        wait);
    const auto answer = co_await std::move(working);
    co_return answer ? *answer : std::nullopt;
}

QCoro::Task<FileVoiceCommandPreviewEffectLedger::Receipts> FileVoiceCommandPreviewEffectLedger::receipts(
    QStringList effectKeys, VoiceCommandPreviewLedgerWait wait)
{
    auto working = transact<Receipts>(
        [effectKeys](Receipts& receipts, const QString&) {
            Receipts found;
            for (const QString& key : effectKeys) {
                if (const auto stored = receipts.constFind(key); stored != receipts.constEnd())
                    found.insert(key, *stored);
            }
            return found;
        },
        wait);
    const auto answer = co_await std::move(working);
    co_return answer.value_or(Receipts {});
}

QCoro::Task<FileVoiceCommandPreviewEffectLedger::Receipts> FileVoiceCommandPreviewEffectLedger::cancelPrepared(
    QList<Pending> outcomes, QString evidence, VoiceCommandPreviewLedgerWait wait)
{
    auto working = transact<Receipts>(
        [outcomes, evidence](Receipts& receipts, const QString& now) {
            Receipts found;
            for (const Pending& outcome : outcomes) {
                if (isBlankLedgerText(outcome.effectKey) || isBlankLedgerText(outcome.outcomeID))
                    continue;
                auto stored = receipts.find(outcome.effectKey);
                if (stored == receipts.end()) {
                    stored = receipts.insert(outcome.effectKey,
                        VoiceCommandEffectReceipt { outcome.effectKey, outcome.outcomeID,
                            VoiceCommandEffectState::prepared, VoiceCommandAdapterFactCode::notIssued, std::nullopt,
                            QStringLiteral("not_issued"), 1, false, now });
                }
                if (stored->state == VoiceCommandEffectState::prepared) {
                    *stored = VoiceCommandEffectReceipt { stored->effectKey, stored->outcomeID,
                        VoiceCommandEffectState::cancelled, VoiceCommandAdapterFactCode::notIssued, std::nullopt,
                        evidence, stored->attempt, false, now };
                }
                found.insert(outcome.effectKey, *stored);
            }
            return found;
        },
        wait);
    const auto answer = co_await std::move(working);
    co_return answer.value_or(Receipts {});
}

} // namespace venkal
