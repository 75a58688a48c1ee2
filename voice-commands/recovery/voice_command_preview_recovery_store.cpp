#include "voice-commands/recovery/voice_command_preview_recovery_store.h"

#include "platform/system/files/app_folders.h"
#include "platform/system/tasks/labelled_serial_worker.h"
#include "platform/system/files/owned_files.h"
#include "voice-commands/recovery/voice_command_preview_cipher_envelope.h"
#include "voice-commands/recovery/voice_command_preview_sealed_file_work.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStringList>

#include <algorithm>
#include <coroutine>
#include <deque>
#include <mutex>
#include <utility>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace venkal {

namespace {

Q_LOGGING_CATEGORY(lcPreviewRecovery, "venkal.voice-commands.recovery")

using RecoveryStore = FileVoiceCommandPreviewRecoveryStore;
using Error = VoiceCommandPreviewRecoveryStoreError;
using KeyResult = VoiceCommandPreviewRecoveryKeyProviding::KeyResult;

const QString parkedExtension = QStringLiteral(".enc");

// The files' side of the store, shared with the worker's jobs so that a job still queued when
// the store goes finds live memory.
struct Files {
    QString snapshotPath;
    QString pendingFolder;
    std::mutex lock;
    quint64 generation = 0;
    std::function<void()> beforeWrite;
    // The copies of damaged snapshots kept aside and not yet taken by the owner.
    QStringList keptAside;

    // Under `lock`.
    void removeCurrent()
    {
        ++generation;
        ::unlink(QFile::encodeName(snapshotPath).constData());
    }
};

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool isRegularFile(const QString& path)
{
    struct ::stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

bool entryExists(const QString& path)
{
    struct ::stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// The one name this store gives a parked snapshot, so that an id always finds its own file.
QString parkedPath(const Files& files, const QUuid& id)
{
    return files.pendingFolder + u'/' + id.toString(QUuid::WithoutBraces).toUpper() + parkedExtension;
}

// Renames without replacing what stands at the target.
std::optional<QString> moveFile(const QString& from, const QString& to)
{
    if (entryExists(to))
        return QStringLiteral("The destination exists.");
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return systemReason(errno);
    return std::nullopt;
}

VoiceCommandPreviewRecoveryContext contextOf(const VoiceCommandPreviewRecoverySnapshot& snapshot)
{
    return { snapshot.environment, snapshot.agentID, snapshot.formattingContext, snapshot.pendingMutations.value_or(QList<VoiceCommandPreviewMutation> {}),
        snapshot.submission, snapshot.requalification, snapshot.requestCorrection, snapshot.automaticallyExcludedOutcomeIDs,
        snapshot.scopeMutations, snapshot.notCreatedOutcomes.value_or(QList<VoiceCommandPreviewOutcome> {}),
        snapshot.notCreatedAttentionItems.value_or(QList<VoiceCommandPreviewAttentionItem> {}),
        snapshot.sourceInputs.value_or(QList<VoiceCommandSourceInput> {}), snapshot.canonicalOutcomes.value_or(QList<VoiceCommandPreviewOutcome> {}) };
}

// What a sealed file holds for the scope, or none when it is unusable for it; `damaged` says
// whether it is so because it does not open under the key or does not decode (rather than
// belonging to another account, being too old or inconsistent).
// What a parked snapshot holds, to name it where it is offered: each item's headline.
QStringList parkedHeadlines(const VoiceCommandRecoveredPreview& preview)
{
    QStringList headlines;
    if (const auto* shown = std::get_if<VoiceCommandRecoveredPreview::Preview>(&preview.state)) {
        for (const VoiceCommandPreviewOutcome& outcome : shown->plan.outcomes)
            if (const std::optional<QString> headline = outcome.headline())
                headlines.append(*headline);
    } else if (const auto* confirmed = std::get_if<VoiceCommandRecoveredPreview::Confirmed>(&preview.state)) {
        for (const VoiceCommandConfirmedOutcome& outcome : confirmed->plan.outcomes)
            if (const std::optional<QString> headline = VoiceCommandPreviewOutcome::headline({}, outcome.projectedFields))
                headlines.append(*headline);
    }
    return headlines;
}

std::optional<VoiceCommandRecoveredPreview> recovered(
    const QByteArray& file, const QByteArray& key, const VoiceCommandPreviewRecoveryScope& scope, bool* damaged = nullptr)
{
    if (damaged)
        *damaged = false;
    const auto broken = [damaged] {
        if (damaged)
            *damaged = true;
        return std::nullopt;
    };
    const auto plaintext = VoiceCommandPreviewCipherEnvelope::open(file, key);
    if (!plaintext)
        return broken();
    const auto snapshot = VoiceCommandPreviewRecoverySnapshot::decode(*plaintext);
    if (!snapshot)
        return broken();
    if (!snapshot->createdAt.isValid() || !scope.now.isValid())
        return std::nullopt;
    const qint64 ageMilliseconds = snapshot->createdAt.msecsTo(scope.now);
    if (ageMilliseconds < 0 || ageMilliseconds > RecoveryStore::maximumAgeSeconds * 1000)
        return std::nullopt;
    if (snapshot->accountScopeDigest != VoiceCommandPreviewRecoverySnapshot::scopeDigest(scope.accountScope)
        || snapshot->environment != scope.environment || !snapshot->satisfiesInvariants())
        return std::nullopt;
    const VoiceCommandPreviewRecoveryContext context = contextOf(*snapshot);
    if (snapshot->previewPlan)
        return VoiceCommandRecoveredPreview { VoiceCommandRecoveredPreview::Preview { *snapshot->previewPlan, context, snapshot->createdAt }, snapshot->createdAt };
    return VoiceCommandRecoveredPreview { VoiceCommandRecoveredPreview::Confirmed { *snapshot->confirmedPlan, context, snapshot->createdAt }, snapshot->createdAt };
}

// The part every kind of snapshot has: who wrote it, where, and when its session began.
VoiceCommandPreviewRecoverySnapshot envelopeFor(const QDateTime& createdAt, const QString& accountScope, const QString& environment,
    const std::optional<QUuid>& agentID, const std::optional<VoiceCommandPreviewFormattingContext>& formattingContext)
{
    VoiceCommandPreviewRecoverySnapshot envelope;
    envelope.createdAt = createdAt;
    envelope.accountScopeDigest = VoiceCommandPreviewRecoverySnapshot::scopeDigest(accountScope);
    envelope.environment = environment;
    envelope.agentID = agentID;
    envelope.formattingContext = formattingContext;
    return envelope;
}

// A document read under the lock, with the counter then.
struct ReadFile {
    std::optional<Error> failure;
    std::optional<OwnedFiles::Document> document;
};

ReadFile readDocument(Files& files, const QString& path)
{
    std::lock_guard guard(files.lock);
    OwnedFiles::Document document = OwnedFiles::read(path);
    switch (document.state) {
    case OwnedFiles::DocumentState::absent:
        return {};
    case OwnedFiles::DocumentState::regular:
        return { std::nullopt, std::move(document) };
    case OwnedFiles::DocumentState::notRegular:
    case OwnedFiles::DocumentState::unreadable:
        break;
    }
    return { Error::file(document.reason()), std::nullopt };
}

// Removes the file read as `identity`, and only that one: a newer snapshot written meanwhile stays.
void removeIfUnchanged(Files& files, const QString& path, const OwnedFiles::FileIdentity& identity, bool current)
{
    std::lock_guard guard(files.lock);
    if (OwnedFiles::identify(path) != identity)
        return;
    if (current)
        files.removeCurrent();
    else
        ::unlink(QFile::encodeName(path).constData());
}

// A snapshot that cannot be opened any more is the user's unfinished work all the same: its bytes
// are kept beside it once ("<name>.corrupt-<time>"), and only then does it go, so that it is never
// listed or read again; one whose copy cannot be written stays where it is, unlisted.
void removeUnusable(Files& files, const QString& path, const OwnedFiles::Document& document, bool current, bool damaged,
    const QDateTime& now)
{
    if (damaged) {
        const QString stamp = now.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
        const std::optional<QString> kept = OwnedFiles::keepCopyAside(path, QStringLiteral(".corrupt-"), stamp, document.bytes);
        if (!kept) {
            qCWarning(lcPreviewRecovery).noquote() << "damaged snapshot" << QFileInfo(path).fileName()
                                                   << "could not be kept aside; it stays in place";
            return;
        }
        qCWarning(lcPreviewRecovery).noquote() << "damaged snapshot" << QFileInfo(path).fileName() << "kept aside as"
                                               << QFileInfo(*kept).fileName();
        std::lock_guard guard(files.lock);
        files.keptAside.append(*kept);
    }
    removeIfUnchanged(files, path, document.identity, current);
}

} // namespace

struct FileVoiceCommandPreviewRecoveryStore::State {
    std::shared_ptr<Files> files;
    std::shared_ptr<VoiceCommandPreviewRecoveryKeyProviding> keys;
    LabelledSerialWorker worker { QStringLiteral("com.venkal.preview-confirmation-storage") };
    SealedFileKeyTurn keyTurn;

    QCoro::Task<KeyResult> key()
    {
        co_await keyTurn.acquire();
        auto request = keys->loadOrCreateKey();
        KeyResult result = co_await request;
        keyTurn.release();
        co_return result;
    }
};

QList<VoiceCommandWaitingItem> waitingItems(const VoiceCommandConfirmedPlan& plan)
{
    QList<VoiceCommandWaitingItem> items;
    for (const VoiceCommandConfirmedOutcome& outcome : plan.outcomes)
        if (const std::optional<QString> headline = VoiceCommandPreviewOutcome::headline({}, outcome.projectedFields))
            items.append({ *headline, outcome.connectorKind });
    return items;
}

QList<VoiceCommandWaitingItem> waitingItems(const VoiceCommandRecoveredPreview& preview)
{
    if (const auto* confirmed = std::get_if<VoiceCommandRecoveredPreview::Confirmed>(&preview.state))
        return waitingItems(confirmed->plan);
    return {};
}

QString FileVoiceCommandPreviewRecoveryStore::defaultSnapshotPath()
{
    return AppFolders::applicationSupport() + QStringLiteral("/Venkal/VoiceCommandPreview/preview-v1.enc");
}

FileVoiceCommandPreviewRecoveryStore::FileVoiceCommandPreviewRecoveryStore(
    QString snapshotPath, std::shared_ptr<VoiceCommandPreviewRecoveryKeyProviding> keyProvider)
    : m_state(std::make_shared<State>())
{
    m_state->files = std::make_shared<Files>();
    m_state->files->pendingFolder = QFileInfo(snapshotPath).absolutePath() + QStringLiteral("/pending");
    m_state->files->snapshotPath = std::move(snapshotPath);
    m_state->keys = std::move(keyProvider);
}

FileVoiceCommandPreviewRecoveryStore::~FileVoiceCommandPreviewRecoveryStore()
{
    // A job in flight is sealing and writing the file: it ends before its owner does, as the
    // program may end right after and take the cipher's state from under it.
    m_state->worker.awaitSubmittedJobs();
}

const QString& FileVoiceCommandPreviewRecoveryStore::snapshotPath() const
{
    return m_state->files->snapshotPath;
}

QString FileVoiceCommandPreviewRecoveryStore::pendingFolder() const
{
    return m_state->files->pendingFolder;
}

quint64 FileVoiceCommandPreviewRecoveryStore::reserveStorageGeneration()
{
    std::lock_guard guard(m_state->files->lock);
    return ++m_state->files->generation;
}

quint64 FileVoiceCommandPreviewRecoveryStore::currentStorageGeneration() const
{
    std::lock_guard guard(m_state->files->lock);
    return m_state->files->generation;
}

void FileVoiceCommandPreviewRecoveryStore::deleteCurrent()
{
    std::lock_guard guard(m_state->files->lock);
    m_state->files->removeCurrent();
}

void FileVoiceCommandPreviewRecoveryStore::deleteCurrentIfUnchangedSince(quint64 generation)
{
    std::lock_guard guard(m_state->files->lock);
    if (m_state->files->generation == generation)
        m_state->files->removeCurrent();
}

void FileVoiceCommandPreviewRecoveryStore::deletePending()
{
    std::lock_guard guard(m_state->files->lock);
    QDir(m_state->files->pendingFolder).removeRecursively();
}

void FileVoiceCommandPreviewRecoveryStore::deletePending(QUuid id)
{
    std::lock_guard guard(m_state->files->lock);
    ::unlink(QFile::encodeName(parkedPath(*m_state->files, id)).constData());
}

QStringList FileVoiceCommandPreviewRecoveryStore::takeKeptAside()
{
    std::lock_guard guard(m_state->files->lock);
    return std::exchange(m_state->files->keptAside, {});
}

void FileVoiceCommandPreviewRecoveryStore::setBeforeWriteHookForTesting(std::function<void()> hook)
{
    std::lock_guard guard(m_state->files->lock);
    m_state->files->beforeWrite = std::move(hook);
}

QCoro::Task<RecoveryStore::Outcome<Done>> FileVoiceCommandPreviewRecoveryStore::save(PlainEnvelope envelope, std::optional<quint64> expectedGeneration)
{
    const std::shared_ptr<State> state = m_state;
    const std::shared_ptr<Files> files = state->files;
    quint64 generation = 0;
    {
        std::lock_guard guard(files->lock);
        generation = expectedGeneration ? *expectedGeneration : ++files->generation;
        if (files->generation != generation)
            co_return Unexpected { Error::cancellation() };
    }
    // All three invariants: a record the reader would delete at the next start is never written.
    if (!envelope.satisfiesInvariants())
        co_return Unexpected { Error::of(VoiceCommandPreviewRecoveryError::invalidCiphertext()) };
    auto keying = state->key();
    const KeyResult key = co_await keying;
    if (!key)
        co_return Unexpected { Error::of(key.error()) };
    std::function<Outcome<Done>()> write = [files, envelope = std::move(envelope), keyBytes = key.value(), generation]() -> Outcome<Done> {
        const auto plaintext = envelope.encode();
        if (!plaintext)
            return Unexpected { Error::of(VoiceCommandPreviewRecoveryError::invalidCiphertext()) };
        const auto sealed = VoiceCommandPreviewCipherEnvelope::seal(*plaintext, keyBytes);
        if (!sealed)
            return Unexpected { Error::of(VoiceCommandPreviewRecoveryError::invalidCiphertext()) };
        std::function<void()> hook;
        {
            std::lock_guard guard(files->lock);
            hook = files->beforeWrite;
        }
        if (hook)
            hook();
        std::lock_guard guard(files->lock);
        if (files->generation != generation)
            return Unexpected { Error::cancellation() };
        const auto folder = OwnedFiles::makePrivateFolder(QFileInfo(files->snapshotPath).absolutePath());
        if (!folder)
            return Unexpected { Error::file(folder.error()) };
        const auto written = OwnedFiles::replaceAtomically(files->snapshotPath, *sealed);
        if (!written)
            return Unexpected { Error::file(written.error()) };
        return Done {};
    };
    auto working = onSealedFileWorker<Outcome<Done>>(state->worker, std::move(write), Unexpected { Error::cancellation() });
    co_return co_await working;
}

namespace {

using Loaded = RecoveryStore::Outcome<std::optional<VoiceCommandRecoveredPreview>>;

// The snapshot `read` finds on the worker, opened under the key; `unusable`, when given, is handed
// on the worker what opened as nothing for the scope, and whether it was damaged.
QCoro::Task<Loaded> readSealed(std::shared_ptr<RecoveryStore::State> state, std::function<ReadFile()> read,
    VoiceCommandPreviewRecoveryScope scope, std::function<void(const OwnedFiles::Document&, bool damaged)> unusable)
{
    auto readTask = onSealedFileWorker<ReadFile>(state->worker, std::move(read), ReadFile {});
    const ReadFile found = co_await readTask;
    if (found.failure)
        co_return Unexpected { *found.failure };
    if (!found.document)
        co_return std::optional<VoiceCommandRecoveredPreview> {};
    auto keying = state->key();
    const KeyResult key = co_await keying;
    if (!key)
        co_return Unexpected { Error::of(key.error()) };
    std::function<Loaded()> open = [document = *found.document, keyBytes = key.value(), scope, unusable]() -> Loaded {
        bool damaged = false;
        auto preview = recovered(document.bytes, keyBytes, scope, &damaged);
        if (!preview && unusable)
            unusable(document, damaged);
        return preview;
    };
    auto working = onSealedFileWorker<Loaded>(state->worker, std::move(open), std::optional<VoiceCommandRecoveredPreview> {});
    co_return co_await working;
}

} // namespace

QCoro::Task<Loaded> FileVoiceCommandPreviewRecoveryStore::load(VoiceCommandPreviewRecoveryScope scope)
{
    const std::shared_ptr<Files> files = m_state->files;
    auto reading = readSealed(m_state, [files] { return readDocument(*files, files->snapshotPath); }, scope,
        [files, now = scope.now](const OwnedFiles::Document& document, bool damaged) {
            removeUnusable(*files, files->snapshotPath, document, true, damaged, now);
        });
    co_return co_await reading;
}

QCoro::Task<Loaded> FileVoiceCommandPreviewRecoveryStore::loadPending(QUuid id, VoiceCommandPreviewRecoveryScope scope)
{
    const std::shared_ptr<Files> files = m_state->files;
    // A link or anything else that is not a plain file is never read as a snapshot.
    auto reading = readSealed(m_state, [files, id]() -> ReadFile {
        const QString path = parkedPath(*files, id);
        if (!isRegularFile(path))
            return {};
        return readDocument(*files, path);
    }, scope, {});
    co_return co_await reading;
}

QCoro::Task<RecoveryStore::Outcome<QList<RecoveryStore::PendingEntry>>> FileVoiceCommandPreviewRecoveryStore::pendingEntries(VoiceCommandPreviewRecoveryScope scope)
{
    using Listed = Outcome<QList<PendingEntry>>;
    struct Candidates {
        std::optional<Error> failure;
        QList<QUuid> ids;
    };
    const std::shared_ptr<State> state = m_state;
    const std::shared_ptr<Files> files = state->files;
    auto candidatesTask = onSealedFileWorker<Candidates>(state->worker, [files]() -> Candidates {
        std::lock_guard guard(files->lock);
        QDir folder(files->pendingFolder);
        if (!folder.exists())
            return {};
        Candidates found;
        for (const QString& name : folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted)) {
            if (!name.endsWith(parkedExtension))
                continue;
            const QString stem = name.chopped(parkedExtension.size());
            const QUuid id = QUuid::fromString(stem);
            // Only the names this store gives: an upper-case UUID, no braces.
            if (id.isNull() || stem != id.toString(QUuid::WithoutBraces).toUpper())
                continue;
            // A link, a folder or anything else that is not a plain file stays as it is.
            if (!isRegularFile(folder.filePath(name)))
                continue;
            found.ids.append(id);
        }
        return found;
    }, Candidates {});
    const Candidates candidates = co_await candidatesTask;
    if (candidates.failure)
        co_return Unexpected { *candidates.failure };
    if (candidates.ids.isEmpty())
        co_return QList<PendingEntry> {};
    // One key for the whole listing.
    auto keying = state->key();
    const KeyResult key = co_await keying;
    if (!key)
        co_return Unexpected { Error::of(key.error()) };
    std::function<Listed()> list = [files, ids = candidates.ids, keyBytes = key.value(), scope]() -> Listed {
        QList<PendingEntry> entries;
        for (const QUuid& id : ids) {
            const QString path = parkedPath(*files, id);
            const ReadFile read = readDocument(*files, path);
            if (read.failure)
                return Unexpected { *read.failure };
            if (!read.document)
                continue;
            bool damaged = false;
            const auto preview = recovered(read.document->bytes, keyBytes, scope, &damaged);
            if (!preview) {
                removeUnusable(*files, path, *read.document, false, damaged, scope.now);
                continue;
            }
            entries.append({ id, preview->createdAt, parkedHeadlines(*preview), waitingItems(*preview) });
        }
        std::sort(entries.begin(), entries.end(), [](const PendingEntry& left, const PendingEntry& right) {
            if (left.createdAt != right.createdAt)
                return left.createdAt > right.createdAt;
            return left.id.toString(QUuid::WithoutBraces).toUpper() < right.id.toString(QUuid::WithoutBraces).toUpper();
        });
        return entries;
    };
    auto working = onSealedFileWorker<Listed>(state->worker, std::move(list), QList<PendingEntry> {});
    co_return co_await working;
}

QCoro::Task<RecoveryStore::Outcome<Done>> FileVoiceCommandPreviewRecoveryStore::suspendCurrent(VoiceCommandPreviewRecoveryScope scope)
{
    const std::shared_ptr<State> state = m_state;
    const std::shared_ptr<Files> files = state->files;
    quint64 generation = 0;
    {
        std::lock_guard guard(files->lock);
        generation = ++files->generation;
    }
    auto loading = load(scope);
    const auto loaded = co_await loading;
    if (!loaded)
        co_return Unexpected { loaded.error() };
    if (!loaded->has_value())
        co_return Done {};
    std::function<Outcome<Done>()> park = [files, generation]() -> Outcome<Done> {
        std::lock_guard guard(files->lock);
        // A save that landed after the check is newer than what was checked: it stays current.
        if (files->generation != generation)
            return Unexpected { Error::cancellation() };
        const auto folder = OwnedFiles::makePrivateFolder(files->pendingFolder);
        if (!folder)
            return Unexpected { Error::file(folder.error()) };
        const QString target = files->pendingFolder + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + parkedExtension;
        if (const auto failure = moveFile(files->snapshotPath, target))
            return Unexpected { Error::file(*failure) };
        return Done {};
    };
    auto working = onSealedFileWorker<Outcome<Done>>(state->worker, std::move(park), Unexpected { Error::cancellation() });
    co_return co_await working;
}

QCoro::Task<RecoveryStore::Outcome<Done>> FileVoiceCommandPreviewRecoveryStore::activatePending(QUuid id, VoiceCommandPreviewRecoveryScope scope)
{
    const std::shared_ptr<State> state = m_state;
    const std::shared_ptr<Files> files = state->files;
    const Outcome<Done> refused = Unexpected { Error::of(VoiceCommandPreviewRecoveryError::invalidCiphertext()) };
    auto hasCurrentTask = onSealedFileWorker<bool>(state->worker, [files] {
        std::lock_guard guard(files->lock);
        return entryExists(files->snapshotPath);
    }, true);
    const bool hasCurrent = co_await hasCurrentTask;
    if (hasCurrent)
        co_return refused;
    auto listing = pendingEntries(scope);
    const auto entries = co_await listing;
    if (!entries)
        co_return Unexpected { entries.error() };
    if (std::none_of(entries->cbegin(), entries->cend(), [&](const PendingEntry& entry) { return entry.id == id; }))
        co_return refused;
    std::function<Outcome<Done>()> activate = [files, id, refused]() -> Outcome<Done> {
        std::lock_guard guard(files->lock);
        if (entryExists(files->snapshotPath))
            return refused;
        ++files->generation;
        const QString parked = parkedPath(*files, id);
        if (const auto failure = moveFile(parked, files->snapshotPath))
            return Unexpected { Error::file(*failure) };
        return Done {};
    };
    auto working = onSealedFileWorker<Outcome<Done>>(state->worker, std::move(activate), refused);
    co_return co_await working;
}

QCoro::Task<RecoveryStore::Outcome<Done>> FileVoiceCommandPreviewRecoveryStore::savePreviewSnapshot(VoiceCommandPreviewPlan plan, QString accountScope,
    QString environment, std::optional<QUuid> agentID, QDateTime createdAt, std::optional<VoiceCommandPreviewFormattingContext> formattingContext,
    QList<VoiceCommandPreviewMutation> pendingMutations, std::optional<QSet<QString>> automaticallyExcludedOutcomeIDs)
{
    PlainEnvelope envelope = envelopeFor(createdAt, accountScope, environment, agentID, formattingContext);
    envelope.pendingMutations = pendingMutations;
    envelope.previewPlan = plan;
    envelope.automaticallyExcludedOutcomeIDs = automaticallyExcludedOutcomeIDs;
    auto saving = save(std::move(envelope), std::nullopt);
    co_return co_await saving;
}

QCoro::Task<RecoveryStore::Outcome<Done>> FileVoiceCommandPreviewRecoveryStore::savePreviewAsync(VoiceCommandPreviewDraftSnapshot draft, quint64 generation)
{
    PlainEnvelope envelope = envelopeFor(draft.createdAt, draft.accountScope, draft.environment, draft.agentID, draft.formattingContext);
    envelope.pendingMutations = draft.pendingMutations;
    envelope.previewPlan = draft.basePlan;
    envelope.requalification = draft.requalification;
    envelope.requestCorrection = draft.requestCorrection;
    envelope.automaticallyExcludedOutcomeIDs = draft.automaticallyExcludedOutcomeIDs;
    auto saving = save(std::move(envelope), generation);
    co_return co_await saving;
}

QCoro::Task<RecoveryStore::Outcome<Done>> FileVoiceCommandPreviewRecoveryStore::saveSubmissionSnapshot(VoiceCommandConfirmPreviewRequest submission,
    QList<VoiceCommandPreviewMutation> pendingMutations, std::optional<QList<VoiceCommandPreviewMutation>> scopeMutations, QString accountScope,
    QString environment, std::optional<QUuid> agentID, std::optional<VoiceCommandPreviewFormattingContext> formattingContext, QDateTime createdAt,
    std::optional<quint64> generation)
{
    PlainEnvelope envelope = envelopeFor(createdAt, accountScope, environment, agentID, formattingContext);
    envelope.pendingMutations = pendingMutations;
    envelope.previewPlan = submission.basePlan;
    envelope.submission = std::move(submission);
    envelope.scopeMutations = scopeMutations;
    auto saving = save(std::move(envelope), generation);
    co_return co_await saving;
}

QCoro::Task<RecoveryStore::Outcome<Done>> FileVoiceCommandPreviewRecoveryStore::saveConfirmedSnapshot(ConfirmedSnapshot confirmed, QString accountScope,
    QString environment, std::optional<QUuid> agentID, std::optional<VoiceCommandPreviewFormattingContext> formattingContext, QDateTime createdAt,
    std::optional<quint64> generation)
{
    PlainEnvelope envelope = envelopeFor(createdAt, accountScope, environment, agentID, formattingContext);
    envelope.confirmedPlan = std::move(confirmed.plan);
    envelope.notCreatedOutcomes = std::move(confirmed.notCreatedOutcomes);
    envelope.notCreatedAttentionItems = std::move(confirmed.notCreatedAttentionItems);
    envelope.sourceInputs = std::move(confirmed.sourceInputs);
    envelope.canonicalOutcomes = std::move(confirmed.canonicalOutcomes);
    auto saving = save(std::move(envelope), generation);
    co_return co_await saving;
}

} // namespace venkal
