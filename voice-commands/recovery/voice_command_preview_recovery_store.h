#pragma once

#include "app/workflows/voice_command_preview_records.h"
#include "platform/system/tasks/result.h"
#include "voice-commands/recovery/voice_command_preview_recovery_error.h"
#include "voice-commands/recovery/voice_command_preview_recovery_key_provider.h"
#include "voice-commands/recovery/voice_command_preview_recovery_snapshot.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <variant>

namespace venkal {

// Why a store operation did not do what it was asked.
struct VoiceCommandPreviewRecoveryStoreError {
    enum class Kind {
        // Something newer (a later save, a deletion, a parking) overtook a write.
        cancelled,
        // The snapshot was refused, or the key could not be had.
        recovery,
        // A file could not be read, written or moved; `reason` says why in the system's words.
        fileSystem,
    };
    Kind kind = Kind::cancelled;
    VoiceCommandPreviewRecoveryError recovery;
    QString reason;

    static VoiceCommandPreviewRecoveryStoreError cancellation() { return { Kind::cancelled, {}, {} }; }
    static VoiceCommandPreviewRecoveryStoreError of(VoiceCommandPreviewRecoveryError error) { return { Kind::recovery, error, {} }; }
    static VoiceCommandPreviewRecoveryStoreError file(QString reason) { return { Kind::fileSystem, {}, std::move(reason) }; }

    bool operator==(const VoiceCommandPreviewRecoveryStoreError&) const = default;
};

// The session context restored with a snapshot. Absent lists read as empty; the exclusions and
// the scope mutations stay absent when they were.
struct VoiceCommandPreviewRecoveryContext {
    QString environment;
    std::optional<QUuid> agentID;
    std::optional<VoiceCommandPreviewFormattingContext> formattingContext;
    QList<VoiceCommandPreviewMutation> pendingMutations;
    std::optional<VoiceCommandConfirmPreviewRequest> submission;
    std::optional<VoiceCommandPreviewRequalification> requalification;
    std::optional<VoiceCommandPendingRequestCorrection> requestCorrection;
    std::optional<QSet<QString>> automaticallyExcludedOutcomeIDs;
    std::optional<QList<VoiceCommandPreviewMutation>> scopeMutations;
    QList<VoiceCommandPreviewOutcome> notCreatedOutcomes;
    QList<VoiceCommandPreviewAttentionItem> notCreatedAttentionItems;
    QList<VoiceCommandSourceInput> sourceInputs;
    QList<VoiceCommandPreviewOutcome> canonicalOutcomes;

    bool operator==(const VoiceCommandPreviewRecoveryContext&) const = default;
};

// A snapshot read back: the preview it held or the confirmed plan, with its session's start.
struct VoiceCommandRecoveredPreview {
    struct Preview {
        VoiceCommandPreviewPlan plan;
        VoiceCommandPreviewRecoveryContext context;
        QDateTime createdAt;
        bool operator==(const Preview&) const = default;
    };
    struct Confirmed {
        VoiceCommandConfirmedPlan plan;
        VoiceCommandPreviewRecoveryContext context;
        QDateTime createdAt;
        bool operator==(const Confirmed&) const = default;
    };
    std::variant<Preview, Confirmed> state;
    QDateTime createdAt;

    bool operator==(const VoiceCommandRecoveredPreview&) const = default;
};

// The items of a confirmed plan that have a headline, in the plan's order; none for a preview.
QList<VoiceCommandWaitingItem> waitingItems(const VoiceCommandConfirmedPlan& plan);
QList<VoiceCommandWaitingItem> waitingItems(const VoiceCommandRecoveredPreview& preview);

// A draft handed to the store: the base plan with the user's edits and the session's context.
struct VoiceCommandPreviewDraftSnapshot {
    VoiceCommandPreviewPlan basePlan;
    QList<VoiceCommandPreviewMutation> pendingMutations;
    QString accountScope;
    QString environment;
    std::optional<QUuid> agentID;
    std::optional<VoiceCommandPreviewFormattingContext> formattingContext;
    QDateTime createdAt;
    std::optional<QSet<QString>> automaticallyExcludedOutcomeIDs;
    std::optional<VoiceCommandPreviewRequalification> requalification;
    std::optional<VoiceCommandPendingRequestCorrection> requestCorrection;
};

// Who a snapshot belongs to, and when it is read.
struct VoiceCommandPreviewRecoveryScope {
    QString accountScope;
    // "test" in internal test mode, else "live".
    QString environment;
    QDateTime now;
};

// The encrypted snapshot of one flow's current preview, and a folder "pending" beside it of
// parked snapshots the user can resume. A snapshot is handed back only to the account and
// environment that wrote it, within 24 hours of its session's start and when it is consistent;
// anything else found is deleted, except that the bytes of one that no longer opens under the key
// or decodes are first kept beside it.
//
// A generation counter decides which writes may still land: a save without a generation, a
// reservation, a deletion, a parking and an activation move it, and a write made under an older
// value is cancelled, whether it is still queued or about to write. The counter and `delete`
// are synchronous and never wait on the secret store; everything that needs the key is a task.
// Sealing and every file operation run one at a time, in the order asked, on the worker
// "com.venkal.preview-confirmation-storage"; tasks resume on the thread that started them.
// The key is never cached: each read and write asks the secret store, a listing once.
class FileVoiceCommandPreviewRecoveryStore {
public:
    using PlainEnvelope = VoiceCommandPreviewRecoverySnapshot;
    using Error = VoiceCommandPreviewRecoveryStoreError;
    template <class T> using Outcome = Result<T, Error>;

    // One parked snapshot: its file name and its session's start.
    struct PendingEntry {
        QUuid id;
        QDateTime createdAt;
        // What it holds: the headline of each item it would create, in the plan's order.
        QStringList headlines;
        // The items it holds confirmed, which may have been written before it was parked.
        QList<VoiceCommandWaitingItem> waiting;
        bool operator==(const PendingEntry&) const = default;
    };

    // Snapshots older than this are discarded.
    static constexpr qint64 maximumAgeSeconds = 86400;

    // The voice commands' snapshot: the data root / "Venkal/VoiceCommandPreview/preview-v1.enc".
    static QString defaultSnapshotPath();

    FileVoiceCommandPreviewRecoveryStore(QString snapshotPath, std::shared_ptr<VoiceCommandPreviewRecoveryKeyProviding> keyProvider);
    ~FileVoiceCommandPreviewRecoveryStore();
    FileVoiceCommandPreviewRecoveryStore(const FileVoiceCommandPreviewRecoveryStore&) = delete;
    FileVoiceCommandPreviewRecoveryStore& operator=(const FileVoiceCommandPreviewRecoveryStore&) = delete;

    const QString& snapshotPath() const;
    QString pendingFolder() const;

    quint64 reserveStorageGeneration();
    quint64 currentStorageGeneration() const;

    // Removes the current snapshot (and cancels every write on its way); never fails.
    void deleteCurrent();
    // As `deleteCurrent`, but only while nothing was saved, activated, parked or removed since
    // `generation` was read: a snapshot that became current meanwhile belongs to someone else.
    void deleteCurrentIfUnchangedSince(quint64 generation);
    // Removes the parked snapshots; never fails, and cancels nothing.
    void deletePending();
    // Removes one parked snapshot, and nothing else; never fails (one already gone is no error).
    void deletePending(QUuid id);
    // The copies kept aside of snapshots found damaged since the last call (each named once),
    // for the owner to tell the user about.
    QStringList takeKeptAside();

    // The current snapshot, or none (an unusable one is deleted). Fails only when the file
    // cannot be read or the key cannot be had; the file then stays.
    QCoro::Task<Outcome<std::optional<VoiceCommandRecoveredPreview>>> load(VoiceCommandPreviewRecoveryScope scope);
    // The parked snapshots valid for the scope, newest first (ties by id); unusable ones are
    // deleted, links and foreign names left alone.
    QCoro::Task<Outcome<QList<PendingEntry>>> pendingEntries(VoiceCommandPreviewRecoveryScope scope);
    // One parked snapshot as it stands, or none when it is gone or unusable for the scope. Unlike
    // the listing it changes nothing: an unusable one is left to the listing to deal with.
    QCoro::Task<Outcome<std::optional<VoiceCommandRecoveredPreview>>> loadPending(QUuid id, VoiceCommandPreviewRecoveryScope scope);
    // Parks the current snapshot when it is valid for the scope.
    QCoro::Task<Outcome<Done>> suspendCurrent(VoiceCommandPreviewRecoveryScope scope);
    // Makes a listed parked snapshot current again; refused (invalidCiphertext) while a current
    // snapshot exists or for an id not listed.
    QCoro::Task<Outcome<Done>> activatePending(QUuid id, VoiceCommandPreviewRecoveryScope scope);

    // The shown preview (a save of its own generation).
    QCoro::Task<Outcome<Done>> savePreviewSnapshot(VoiceCommandPreviewPlan plan, QString accountScope, QString environment,
        std::optional<QUuid> agentID, QDateTime createdAt, std::optional<VoiceCommandPreviewFormattingContext> formattingContext,
        QList<VoiceCommandPreviewMutation> pendingMutations, std::optional<QSet<QString>> automaticallyExcludedOutcomeIDs);
    // A draft under a reserved generation.
    QCoro::Task<Outcome<Done>> savePreviewAsync(VoiceCommandPreviewDraftSnapshot draft, quint64 generation);
    // The confirm request before it is sent; without a generation a save of its own.
    QCoro::Task<Outcome<Done>> saveSubmissionSnapshot(VoiceCommandConfirmPreviewRequest submission,
        QList<VoiceCommandPreviewMutation> pendingMutations, std::optional<QList<VoiceCommandPreviewMutation>> scopeMutations,
        QString accountScope, QString environment, std::optional<QUuid> agentID,
        std::optional<VoiceCommandPreviewFormattingContext> formattingContext, QDateTime createdAt,
        std::optional<quint64> generation);
    // The confirmed plan and what the result view shows beside it.
    struct ConfirmedSnapshot {
        VoiceCommandConfirmedPlan plan;
        QList<VoiceCommandPreviewOutcome> notCreatedOutcomes;
        QList<VoiceCommandPreviewAttentionItem> notCreatedAttentionItems;
        QList<VoiceCommandSourceInput> sourceInputs;
        QList<VoiceCommandPreviewOutcome> canonicalOutcomes;
    };
    QCoro::Task<Outcome<Done>> saveConfirmedSnapshot(ConfirmedSnapshot confirmed, QString accountScope, QString environment,
        std::optional<QUuid> agentID, std::optional<VoiceCommandPreviewFormattingContext> formattingContext, QDateTime createdAt,
        std::optional<quint64> generation);

    // Writes one record: with a generation only while the counter still has it, else under a
    // new one. Refuses a record that breaks the snapshot invariants.
    QCoro::Task<Outcome<Done>> save(PlainEnvelope envelope, std::optional<quint64> expectedGeneration);

    // Runs `hook` on the worker before each write is checked and written, for tests that
    // force interleavings.
    void setBeforeWriteHookForTesting(std::function<void()> hook);

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace venkal
