#pragma once

#include "platform/system/tasks/cancellation_token.h"
#include "voice-commands/models/confirmation/voice_command_confirmed_plan.h"
#include "voice-commands/models/confirmation/voice_command_preview_mutation.h"
#include "voice-commands/models/confirmation/voice_command_request_correction.h"
#include "voice-commands/models/preview/voice_command_preview_plan.h"
#include "app/workflows/voice_command_preview_records.h"
#include "voice-commands/preview/voice_command_preview_backend_failure.h"
#include "voice-commands/preview/voice_command_preview_ui_error.h"
#include "voice-commands/recovery/voice_command_preview_recovery_store.h"

#include <QDateTime>
#include <QHash>
#include <QLoggingCategory>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace venkal {

class VoiceCommandPreviewServicing;

// One voice-command preview session on the GUI thread: the plan the backend sent, the user's
// local mutations, the rendered plan the panel shows, and what the session's operations must
// remember. Every change of what the panel shows emits `changed`.
//
// The session generation is renewed by `load`, `cancel` and `invalidatePendingPreview` without
// a plan; every asynchronous operation records it when it starts and applies its result only
// while it is unchanged.
//
// This holds a session's start, end and derived views. The edits, draft persistence,
// requalification, correction, connection recovery and confirmation are operations of their
// own that set the state read here through the setters below.
class VoiceCommandPreviewStore final : public QObject {
    Q_OBJECT

public:
    enum class ConfirmState { idle, submitting, unknown, persistenceFailed, invalidReceipt, stale, failed, confirmed };
    enum class ConfirmationStage { savingSubmission, authentication, serverConfirmation, checkingStatus, receiptValidation, savingConfirmation };

    // What the activity observer hears, under the run's id.
    struct Activity {
        enum class Kind { confirmation, cancelled };
        Kind kind = Kind::confirmation;
        ConfirmState state = ConfirmState::idle;
        bool operator==(const Activity&) const = default;
    };
    using ActivityObserver = std::function<void(const QString& runID, const Activity& activity)>;

    // A failed local change: the outcome, the operation and the field.
    struct MutationFailureKey {
        QString outcomeID;
        QString operation;
        std::optional<QString> fieldName;
        bool operator==(const MutationFailureKey&) const = default;
    };

    // One prepared draft save: the draft, the session and revision it was prepared in, and the
    // storage generation it reserved.
    struct DraftPersistenceWork {
        VoiceCommandPreviewDraftSnapshot snapshot;
        QUuid session;
        QUuid revision;
        quint64 generation = 0;
    };

    // Why a draft was not saved: overtaken (a newer draft, or the session ended), refused by the
    // session, or failed in the snapshot store.
    struct DraftPersistenceFailure {
        enum class Kind { cancelled, session, storage };
        Kind kind = Kind::cancelled;
        VoiceCommandPreviewUIError sessionError = VoiceCommandPreviewUIError::recoveryFailed;
        VoiceCommandPreviewRecoveryStoreError storageError;
        bool operator==(const DraftPersistenceFailure&) const = default;
    };
    using DraftPersistenceResult = Result<Done, DraftPersistenceFailure>;

    // "savingSubmission" ... "savingConfirmation".
    static QString stageName(ConfirmationStage stage);
    static std::optional<ConfirmationStage> stageNamed(const QString& name);

    // `recoveryStore` may be absent: then nothing of the session is kept.
    explicit VoiceCommandPreviewStore(std::shared_ptr<FileVoiceCommandPreviewRecoveryStore> recoveryStore,
        ActivityObserver onActivity = {}, QObject* parent = nullptr);
    ~VoiceCommandPreviewStore() override;

    // Starts a session: outcomes that cannot be created (and a cast's outcomes that still need an
    // intent) are removed at once, and the session is saved as its draft; a failed save leaves
    // the session usable with `recoveryFailed`.
    void load(const VoiceCommandPreviewPlan& plan, const QString& accountScope, const QString& environment,
        std::optional<QUuid> agentID, std::optional<VoiceCommandPreviewFormattingContext> formattingContext, const QDateTime& createdAt);
    // Ends the session and deletes its snapshot; cannot fail.
    void cancel();
    // With a plan, as `cancel`; without one, drops the pending correction and renews the
    // generation so that a preview still being prepared is dropped when it arrives.
    void invalidatePendingPreview();

    // The draft of the session as it stands now, with a new revision (every earlier work is stale
    // from here) and a reserved storage generation. Prepared synchronously right after the change
    // it records; refused (recoveryFailed) without a server plan, account or environment.
    Result<DraftPersistenceWork, DraftPersistenceFailure> prepareDraftPersistence();
    // Saves one work. Only the newest work of the session may set or clear the failure flag and
    // `draftPersistenceFailed`, or finish a pending requalification or correction; an older
    // one ends cancelled and changes nothing.
    QCoro::Task<DraftPersistenceResult> persistDraft(DraftPersistenceWork work);
    // Prepares and saves again after a failure; refused (mutationFailed) unless
    // `canRetryDraftPersistence`.
    QCoro::Task<DraftPersistenceResult> retryDraftPersistence();
    // The keyring may have come back (its service on the bus again, or a keyring unlocked): a
    // session whose record or draft it refused to seal is saved again as it stands, edits
    // included, and once sealed it can be confirmed. Nothing for any other session.
    void keyringMayBeBack();
    // Saves the draft before the preview is parked: nothing without a plan or with a submission
    // on its way; refused (recoveryFailed) while confirming, requalifying or correcting.
    QCoro::Task<DraftPersistenceResult> prepareForSuspension();

    // The user's edits (voice_command_preview_store_edits.cpp). Each is recorded as one local
    // mutation and shown at once; the asynchronous ones then save the draft and answer its
    // failure, `acceptFieldEdit` saves it in the background. A staged edit is never taken back.
    enum class RemovalDisposition { userExcluded };
    Result<Done, VoiceCommandPreviewUIError> acceptFieldEdit(const QString& outcomeID, const QString& field, const VoiceCommandFieldValue& value);
    QCoro::Task<DraftPersistenceResult> commitDate(QString outcomeID, QString day);
    QCoro::Task<DraftPersistenceResult> selectApp(QString outcomeID, VoiceCommandAppCandidate candidate);
    QCoro::Task<DraftPersistenceResult> selectTarget(QString outcomeID, VoiceCommandAppCandidate candidate, QString targetToken);
    QCoro::Task<DraftPersistenceResult> removeOutcome(RemovalDisposition disposition, QString outcomeID);
    QCoro::Task<DraftPersistenceResult> removeAttention(RemovalDisposition disposition, QString attentionID);
    QCoro::Task<DraftPersistenceResult> restoreOutcome(QString outcomeID);
    QCoro::Task<DraftPersistenceResult> restoreAttention(QString attentionID);
    QCoro::Task<DraftPersistenceResult> selectReadyOnly();

    bool canSelectReadyOnly() const;
    // The excluded outcomes with the user's other edits, in scope order.
    QList<VoiceCommandPreviewOutcome> excludedOutcomes() const;
    QList<VoiceCommandPreviewAttentionItem> excludedAttentionItems() const;
    // The attention items of the plan not shown with an outcome of their own.
    QList<VoiceCommandPreviewAttentionItem> globalAttentionItems() const;
    // Outcomes in scope that are not ready, excluded ones included, and the global items.
    qsizetype displayAttentionCount() const;

    // The authentication guard of the session's backend operations
    // (voice_command_preview_store_authentication.cpp). An operation captures the session
    // generation, takes its token here, and hands a failure of its backend call to
    // `invalidateIfAuthenticationFailure` first while its generation is still current.
    using IDTokenResult = Result<QString, VoiceCommandPreviewBackendFailure>;
    using IDTokenProvider = std::function<QCoro::Task<IDTokenResult>()>;
    void setIDTokenProvider(IDTokenProvider provider);
    // The token for the session `generation`; cancelled once that session is gone, and a
    // failure of the provider that is an authentication failure ends the session first.
    QCoro::Task<IDTokenResult> currentIDTokenOrInvalidate(QUuid generation);
    // True, with the session ended, for an authentication failure; false and nothing changed
    // for anything else.
    bool invalidateIfAuthenticationFailure(const VoiceCommandPreviewBackendFailure& failure);
    // Wipes the session and its snapshot and publishes `authorizationFailed`; never fails.
    void invalidateAuthentication();

    // Request correction (voice_command_preview_store_correction.cpp): the user rewrites the
    // words behind an outcome or an attention item; the backend prepares a candidate plan, which
    // is saved as the pending correction, then accepts it, and the candidate replaces the server
    // plan (the local removals stay, the other edits go). A correction stopped in between stays
    // pending and is finished by `retryRequestCorrection` without preparing again.
    struct CorrectionContext {
        VoiceCommandCapabilitySnapshot capabilitySnapshot;
        QList<VoiceCommandAppPreference> appPreferences;
    };
    using CorrectionContextProvider = std::function<QCoro::Task<Result<CorrectionContext, VoiceCommandPreviewBackendFailure>>()>;
    // A correction's failure: the session's refusal (a `VoiceCommandPreviewUIError`), the
    // backend's or the sign-in's, a cancellation (the session moved on), or the draft save's.
    struct RequestCorrectionFailure {
        std::variant<VoiceCommandPreviewBackendFailure, DraftPersistenceFailure> failure;
        bool isCancelled() const;
        std::optional<VoiceCommandPreviewUIError> sessionError() const;
    };
    using RequestCorrectionResult = Result<Done, RequestCorrectionFailure>;
    void setService(std::shared_ptr<VoiceCommandPreviewServicing> service);
    // The user's own name of a saved connection, by its instance id; none when nobody set one
    // (the cards then name the app alone, or number two connections of one app).
    using LocalAppDisplayName = std::function<std::optional<QString>(const std::optional<QString>& connectorInstanceID)>;
    void setLocalAppDisplayName(LocalAppDisplayName provider);
    std::optional<QString> localAppDisplayName(const std::optional<QString>& connectorInstanceID) const;
    void setCorrectionContextProvider(CorrectionContextProvider provider);
    bool canCorrectRequests() const;
    Result<VoiceCommandRequestCorrectionScope, VoiceCommandPreviewUIError> requestCorrectionScope(
        const std::optional<QString>& outcomeID, const std::optional<QString>& attentionID) const;
    // A conflict (409) marks the preview stale; an authentication failure ends the session.
    QCoro::Task<RequestCorrectionResult> correctRequest(
        VoiceCommandRequestCorrectionScope scope, QString text, CancellationToken task = {});
    bool canRetryRequestCorrection() const;
    // Saves the draft again and asks the backend to accept the pending candidate. When that
    // save already completes a correction the backend accepted, the retry has succeeded.
    QCoro::Task<RequestCorrectionResult> retryRequestCorrection(CancellationToken task = {});

    // Staged confirmation (voice_command_preview_store_confirmation.cpp): the request is saved
    // in the snapshot before it is sent, the reply's receipt is checked against the backend's
    // clock, and the confirmed plan replaces the request in the snapshot. Every re-send and
    // status query of one submission carries the same client mutation id, also after a restart.
    // A failure publishes the confirmation state from which the next call reconciles an unknown
    // answer, resumes a failed save, or starts again; a session that changed meanwhile is left
    // as it is.
    struct ConfirmationFailure {
        std::variant<VoiceCommandPreviewBackendFailure, VoiceCommandPreviewRecoveryStoreError> failure;
        bool isCancelled() const;
        std::optional<VoiceCommandPreviewUIError> sessionError() const;
    };
    using ConfirmationResult = Result<VoiceCommandConfirmedPlan, ConfirmationFailure>;
    QCoro::Task<ConfirmationResult> confirm(CancellationToken task = {});
    // "com.venkal.VozudiRidiConfirmation": every stage change, the failure and the receipt checks.
    static const QLoggingCategory& confirmationLogger();

    // Session recovery (voice_command_preview_store_recovery.cpp): the snapshot of the account
    // and environment becomes the session again. A draft comes back without a backend call; a
    // confirmed plan only after the backend validated it and its receipt still binds. A
    // confirmed plan is deleted only when the backend or its receipt refuses it, never for a
    // network or token failure. Never fails: what went wrong is published in `error`.
    using RecoveredState = std::variant<VoiceCommandRecoveredPreview::Preview, VoiceCommandRecoveredPreview::Confirmed>;
    QCoro::Task<std::optional<RecoveredState>> recover(QString accountScope, QString environment,
        std::optional<VoiceCommandPreviewFormattingContext> legacyPreviewFormattingContext, QDateTime now, CancellationToken task = {});

    // Requalification (voice_command_preview_store_requalification.cpp): the server plan checked
    // again against new capabilities and preferences. The pending record is saved with the
    // draft before anything is sent, and every attempt carries its one client mutation id; the
    // answer is kept until a draft carrying it is saved. The user's edits and own removals stay;
    // outcomes the store had removed itself come back only when a cast makes them creatable or
    // the recovery request names them. A failure shares the correction's failure shape.
    using RequalificationResult = Result<Done, RequestCorrectionFailure>;
    QCoro::Task<RequalificationResult> requalify(VoiceCommandCapabilitySnapshot capabilitySnapshot,
        QList<VoiceCommandAppPreference> appPreferences, std::optional<QMap<QString, QString>> targetLabels,
        std::optional<VozudiRidiConnectionRecoveryRequest> recoveryRequest = std::nullopt, CancellationToken task = {});
    // Runs the pending record again; refused (recoveryFailed) unless `canRetryRequalification`.
    QCoro::Task<RequalificationResult> retryRequalification(CancellationToken task = {});

    // Connection recovery (voice_command_preview_store_connection_recovery.cpp): the hand-off of
    // one blocked outcome to the connect view or the settings window. The request pins this
    // session, its account and environment, the plan and the outcome; whoever applies a result
    // later asks `isConnectionRecoveryCurrent` first, never only whether a request is published.
    // At most one is published; a new one replaces it; refused (recoveryFailed) while the
    // preview cannot be edited or the outcome names no recovery action.
    Result<VozudiRidiConnectionRecoveryRequest, VoiceCommandPreviewUIError> beginConnectionRecovery(const QString& outcomeID);
    // Clears the published request when it is this one (by request id alone).
    void cancelConnectionRecovery(const VozudiRidiConnectionRecoveryRequest& request);
    bool isConnectionRecoveryCurrent(const VozudiRidiConnectionRecoveryRequest& request) const;
    const std::optional<VozudiRidiConnectionRecoveryRequest>& connectionRecoveryRequest() const
    {
        return m_connectionRecoveryRequest;
    }
    // The parts of a request as this store writes them.
    static QUuid connectionRecoveryRequestID(const VozudiRidiConnectionRecoveryRequest& request);
    static QList<VoiceCommandConnectionRecoveryOption> connectionRecoveryOptions(const VozudiRidiConnectionRecoveryRequest& request);

    // The server plan with every local mutation but the removals: removed outcomes stay listed.
    // Reduced once per change of the plan or the mutations; the views ask for it often.
    QList<VoiceCommandPreviewOutcome> scopeOutcomes() const;
    bool hasMutationError(const QString& outcomeID) const;
    bool isCast() const;

    bool canEdit() const;
    bool canConfirm() const;
    bool canUseCopyAsPrimaryAction() const;
    bool canRetryRequalification() const;
    bool canReconcile() const;
    bool canResumePersistence() const;
    bool canRetryDraftPersistence() const;

    const std::optional<VoiceCommandPreviewPlan>& plan() const { return m_plan; }
    const std::optional<VoiceCommandPreviewPlan>& serverPlan() const { return m_serverPlan; }
    const QList<VoiceCommandPreviewMutation>& localMutations() const { return m_localMutations; }
    const QSet<QString>& automaticallyExcludedOutcomeIDs() const { return m_automaticallyExcludedOutcomeIDs; }
    const QList<VoiceCommandPreviewOutcome>& canonicalOutcomes() const { return m_canonicalOutcomes; }
    const QList<VoiceCommandPreviewOutcome>& notCreatedOutcomes() const { return m_notCreatedOutcomes; }
    const QList<VoiceCommandPreviewAttentionItem>& notCreatedAttentionItems() const { return m_notCreatedAttentionItems; }
    const QList<VoiceCommandSourceInput>& retainedSourceInputs() const { return m_retainedSourceInputs; }
    std::optional<VoiceCommandPreviewUIError> error() const { return m_error; }
    // The keyring's status when the session's record (its first save or a draft saved after an
    // edit) could not be sealed for want of its key, while that failure is `error`: a panel can
    // then say what stands in the way.
    std::optional<qint32> recordKeyringStatus() const
    {
        return m_error == VoiceCommandPreviewUIError::recoveryFailed || m_error == VoiceCommandPreviewUIError::draftPersistenceFailed
            ? m_recordKeyringStatus
            : std::nullopt;
    }
    ConfirmState confirmState() const { return m_confirmState; }
    std::optional<ConfirmationStage> confirmationStage() const { return m_confirmationStage; }
    bool isConfirming() const { return m_isConfirming; }
    bool isRequalifying() const { return m_isRequalifying; }
    bool isCorrectingRequest() const { return m_isCorrectingRequest; }
    bool isRetryingDraftPersistence() const { return m_isRetryingDraftPersistence; }
    bool hasDraftPersistenceFailure() const { return m_hasDraftPersistenceFailure; }
    const std::optional<VoiceCommandPreviewRequalification>& requalification() const { return m_requalification; }
    const std::optional<VoiceCommandPendingRequestCorrection>& requestCorrection() const { return m_requestCorrection; }
    const std::optional<VoiceCommandConfirmPreviewRequest>& submission() const { return m_submission; }
    const std::optional<VoiceCommandConfirmedPlan>& receivedConfirmation() const { return m_receivedConfirmation; }
    const std::optional<QMap<QString, QString>>& targetLabels() const { return m_targetLabels; }
    const std::optional<QString>& activityRunID() const { return m_activityRunID; }
    const std::optional<QDateTime>& sessionCreatedAt() const { return m_sessionCreatedAt; }
    const std::optional<QString>& accountScope() const { return m_accountScope; }
    const std::optional<QString>& environment() const { return m_environment; }
    const std::optional<QUuid>& agentID() const { return m_agentID; }
    const std::optional<VoiceCommandPreviewFormattingContext>& formattingContext() const { return m_formattingContext; }
    QUuid sessionGeneration() const { return m_sessionGeneration; }
    QUuid draftPersistenceRevision() const { return m_draftPersistenceRevision; }

    // For the session's other operations. Setting the confirmation state reports it to the
    // activity observer while a run is loaded.
    void setConfirmState(ConfirmState state);
    void setConfirmationStage(std::optional<ConfirmationStage> stage);
    void setIsConfirming(bool confirming);
    void setIsRequalifying(bool requalifying);
    void setIsCorrectingRequest(bool correcting);
    void setIsRetryingDraftPersistence(bool retrying);
    void setHasDraftPersistenceFailure(bool failed);
    void setError(std::optional<VoiceCommandPreviewUIError> error);
    // The session's record was not written: `recoveryFailed`, with the keyring's status when the
    // key that seals it could not be had.
    void setRecordSaveFailure(const VoiceCommandPreviewRecoveryStoreError& failure);
    // The draft saved after an edit was not written: flagged, `draftPersistenceFailed`, with the
    // keyring's status as above.
    void setDraftSaveFailure(const VoiceCommandPreviewRecoveryStoreError& failure);
    void setRequalification(std::optional<VoiceCommandPreviewRequalification> requalification);
    void setRequestCorrection(std::optional<VoiceCommandPendingRequestCorrection> correction);
    void setSubmission(std::optional<VoiceCommandConfirmPreviewRequest> submission);
    void setReceivedConfirmation(std::optional<VoiceCommandConfirmedPlan> confirmation);
    void addMutationFailure(const MutationFailureKey& key);
    void setReceivedRequalification(std::optional<VoiceCommandPreviewPlan> plan);
    void setReceivedRequestCorrection(std::optional<VoiceCommandPreviewPlan> plan);
    const std::optional<VoiceCommandPreviewPlan>& receivedRequalification() const { return m_receivedRequalification; }
    const std::optional<VoiceCommandPreviewPlan>& receivedRequestCorrection() const { return m_receivedRequestCorrection; }

signals:
    void changed();

private:
    void resetSessionState();
    // A save that did not reach the file: `error`, with the keyring's status when the key that
    // seals the record could not be had.
    void setSaveFailure(VoiceCommandPreviewUIError error, const VoiceCommandPreviewRecoveryStoreError& failure);
    // What every session start and end drops first: the pending correction, the generation
    // (renewed), the draft flags and what requalification and confirmation received.
    void dropPendingWork();
    // Prepares and saves the draft as it stands, the retry flag up meanwhile.
    QCoro::Task<DraftPersistenceResult> saveDraftAgain();
    QCoro::Task<DraftPersistenceResult> stageAndSave(VoiceCommandPreviewMutation mutation);
    Result<VoiceCommandPreviewMutation, VoiceCommandPreviewUIError> stageLocalMutation(VoiceCommandPreviewMutation mutation);
    void renderPlan();
    QCoro::Task<RequalificationResult> requalifyPasses(VoiceCommandCapabilitySnapshot capabilitySnapshot,
        QList<VoiceCommandAppPreference> appPreferences, std::optional<QMap<QString, QString>> targetLabels,
        std::optional<VozudiRidiConnectionRecoveryRequest> recoveryRequest, QUuid generation, CancellationToken task);
    void reconcileRequalifiedExclusions(const VoiceCommandPreviewPlan& answer, const std::optional<QString>& recoveredOutcomeID);
    // Prepares the draft of the change just made and saves it.
    QCoro::Task<DraftPersistenceResult> saveAfterEdit();
    Result<Done, VoiceCommandPreviewUIError> refuse(VoiceCommandPreviewUIError published, VoiceCommandPreviewUIError thrown);
    QCoro::Task<RequestCorrectionResult> prepareAndAcceptRequestCorrection(
        VoiceCommandRequestCorrectionScope scope, QString text, CancellationToken task);
    QCoro::Task<RequestCorrectionResult> prepareThenAccept(
        VoiceCommandRequestCorrectionScope scope, QString text, QUuid generation, CancellationToken task);
    QCoro::Task<RequestCorrectionResult> saveThenAccept(QUuid generation, CancellationToken task);
    QCoro::Task<RequestCorrectionResult> acceptPendingRequestCorrection(QUuid generation, CancellationToken task);
    // After a failed correction step of the current session: a conflict makes the preview stale.
    void markStaleOnConflict(const RequestCorrectionFailure& failure);
    struct ConfirmationRun;
    QCoro::Task<ConfirmationResult> runConfirmation(ConfirmationRun& run);
    QCoro::Task<ConfirmationResult> failConfirmation(ConfirmationRun& run, ConfirmationFailure failure);

    std::shared_ptr<FileVoiceCommandPreviewRecoveryStore> m_recoveryStore;
    ActivityObserver m_onActivity;
    IDTokenProvider m_idTokenProvider;
    std::shared_ptr<VoiceCommandPreviewServicing> m_service;
    CorrectionContextProvider m_correctionContextProvider;
    LocalAppDisplayName m_localAppDisplayName;

    std::optional<VoiceCommandPreviewPlan> m_plan;
    QList<VoiceCommandPreviewOutcome> m_canonicalOutcomes;
    QList<VoiceCommandPreviewOutcome> m_notCreatedOutcomes;
    QList<VoiceCommandPreviewAttentionItem> m_notCreatedAttentionItems;
    std::optional<VoiceCommandPreviewPatch> m_pendingMutation;
    std::optional<VoiceCommandPreviewUIError> m_error;
    std::optional<qint32> m_recordKeyringStatus;
    std::optional<ConfirmationStage> m_confirmationStage;
    bool m_isConfirming = false;
    bool m_isRequalifying = false;
    ConfirmState m_confirmState = ConfirmState::idle;
    std::optional<QString> m_activityRunID;
    std::optional<QMap<QString, QString>> m_targetLabels;
    bool m_isRetryingDraftPersistence = false;
    bool m_keyringWordWhileSaving = false;
    bool m_hasDraftPersistenceFailure = false;
    std::optional<VoiceCommandPreviewRequalification> m_requalification;
    bool m_isCorrectingRequest = false;
    std::optional<VoiceCommandPendingRequestCorrection> m_requestCorrection;
    std::optional<VoiceCommandPreviewPlan> m_receivedRequestCorrection;
    std::optional<QDateTime> m_sessionCreatedAt;
    std::optional<VoiceCommandPreviewPlan> m_serverPlan;
    QList<VoiceCommandPreviewMutation> m_localMutations;
    QSet<QString> m_automaticallyExcludedOutcomeIDs;
    QSet<QString> m_connectionSelectionPendingOutcomeIDs;
    std::optional<VoiceCommandConfirmPreviewRequest> m_submission;
    std::optional<VoiceCommandConfirmedPlan> m_receivedConfirmation;
    std::optional<VoiceCommandPreviewPlan> m_receivedRequalification;
    std::optional<QString> m_accountScope;
    std::optional<QString> m_environment;
    std::optional<QUuid> m_agentID;
    std::optional<VoiceCommandPreviewFormattingContext> m_formattingContext;
    QList<MutationFailureKey> m_failedMutationKeys;
    QUuid m_sessionGeneration;
    QUuid m_draftPersistenceRevision;
    QList<VoiceCommandSourceInput> m_retainedSourceInputs;
    std::optional<VozudiRidiConnectionRecoveryRequest> m_connectionRecoveryRequest;
    // The last scope reduced and what it was reduced from. The copies share the store's data, so
    // any change to the plan or the mutations detaches them and no longer compares shared.
    struct ScopeReduction {
        VoiceCommandPreviewPlan plan;
        QList<VoiceCommandPreviewMutation> mutations;
        QList<VoiceCommandPreviewOutcome> outcomes;
    };
    mutable std::optional<ScopeReduction> m_scopeReduction;
};

} // namespace venkal
