#include "voice-commands/preview/voice_command_preview_store.h"

#include "voice-commands/preview/voice_command_preview_reducer.h"
#include "voice-commands/recovery/voice_command_preview_recovery_store.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <array>

namespace venkal {

namespace {

using Store = VoiceCommandPreviewStore;

constexpr std::array<const char*, 6> stageNames { "savingSubmission", "authentication", "serverConfirmation", "checkingStatus",
    "receiptValidation", "savingConfirmation" };

// Saves the session's first draft; a failure that still concerns this session is its error.
QCoro::Task<void> saveLoadedSession(QPointer<Store> store, std::shared_ptr<FileVoiceCommandPreviewRecoveryStore> recoveryStore,
    VoiceCommandPreviewPlan plan, QString accountScope, QString environment, std::optional<QUuid> agentID,
    std::optional<VoiceCommandPreviewFormattingContext> formattingContext, QDateTime createdAt,
    QList<VoiceCommandPreviewMutation> mutations, QSet<QString> excluded, QUuid generation)
{
    auto saving = recoveryStore->savePreviewSnapshot(std::move(plan), std::move(accountScope), std::move(environment), agentID, createdAt,
        std::move(formattingContext), std::move(mutations), std::move(excluded));
    const auto saved = co_await saving;
    // A save overtaken by a newer one concerns a session that has moved on.
    if (saved || saved.error().kind == VoiceCommandPreviewRecoveryStoreError::Kind::cancelled)
        co_return;
    if (store && store->sessionGeneration() == generation)
        store->setRecordSaveFailure(saved.error());
}

} // namespace

QString VoiceCommandPreviewStore::stageName(ConfirmationStage stage)
{
    return QString::fromLatin1(stageNames.at(static_cast<std::size_t>(stage)));
}

std::optional<VoiceCommandPreviewStore::ConfirmationStage> VoiceCommandPreviewStore::stageNamed(const QString& name)
{
    for (std::size_t index = 0; index < stageNames.size(); ++index) {
        if (name == QLatin1String(stageNames[index]))
            return static_cast<ConfirmationStage>(index);
    }
    return std::nullopt;
}

VoiceCommandPreviewStore::VoiceCommandPreviewStore(
    std::shared_ptr<FileVoiceCommandPreviewRecoveryStore> recoveryStore, ActivityObserver onActivity, QObject* parent)
    : QObject(parent)
    , m_recoveryStore(std::move(recoveryStore))
    , m_onActivity(std::move(onActivity))
    , m_sessionGeneration(QUuid::createUuid())
    , m_draftPersistenceRevision(QUuid::createUuid())
{
}

VoiceCommandPreviewStore::~VoiceCommandPreviewStore() = default;

void VoiceCommandPreviewStore::load(const VoiceCommandPreviewPlan& plan, const QString& accountScope, const QString& environment,
    std::optional<QUuid> agentID, std::optional<VoiceCommandPreviewFormattingContext> formattingContext, const QDateTime& createdAt)
{
    m_activityRunID = plan.runID;
    dropPendingWork();
    m_canonicalOutcomes.clear();
    m_notCreatedOutcomes.clear();
    m_notCreatedAttentionItems.clear();
    m_retainedSourceInputs.clear();
    m_serverPlan = plan;

    // What cannot be created is left out at once; a cast's outcome that still needs an intent
    // is left out too, but as the user's to give, not as an automatic exclusion.
    const bool cast = plan.castContext.has_value();
    m_localMutations.clear();
    m_automaticallyExcludedOutcomeIDs.clear();
    for (const VoiceCommandPreviewOutcome& outcome : VoiceCommandPreviewReducer::reduce(plan, {}).outcomes) {
        const bool needsIntent = cast && outcome.intentBasis == CastIntentBasis::needsIntent;
        if (VoiceCommandPreviewReducer::isCreatable(outcome) && !needsIntent)
            continue;
        VoiceCommandPreviewMutation removal;
        removal.operation = VoiceCommandPreviewOperation::removeOutcome;
        removal.outcomeID = outcome.outcomeID;
        m_localMutations.append(removal);
        if (!needsIntent)
            m_automaticallyExcludedOutcomeIDs.insert(outcome.outcomeID);
    }
    m_connectionSelectionPendingOutcomeIDs.clear();
    m_submission.reset();
    m_plan = VoiceCommandPreviewReducer::reduce(plan, m_localMutations);
    m_pendingMutation.reset();
    setConfirmState(ConfirmState::idle);
    m_isConfirming = false;
    m_confirmationStage.reset();
    m_isRequalifying = false;
    m_sessionCreatedAt = createdAt;
    m_accountScope = accountScope;
    m_environment = environment;
    m_agentID = agentID;
    m_formattingContext = formattingContext;
    m_error.reset();
    m_recordKeyringStatus.reset();
    m_failedMutationKeys.clear();
    emit changed();

    if (m_recoveryStore) {
        saveLoadedSession(this, m_recoveryStore, plan, accountScope, environment, agentID, formattingContext, createdAt, m_localMutations,
            m_automaticallyExcludedOutcomeIDs, m_sessionGeneration);
    }
}

void VoiceCommandPreviewStore::cancel()
{
    if (m_activityRunID && m_onActivity)
        m_onActivity(*m_activityRunID, { Activity::Kind::cancelled, ConfirmState::idle });
    m_activityRunID.reset();
    dropPendingWork();
    if (m_recoveryStore)
        m_recoveryStore->deleteCurrent();
    resetSessionState();
    emit changed();
}

void VoiceCommandPreviewStore::dropPendingWork()
{
    m_requestCorrection.reset();
    m_receivedRequestCorrection.reset();
    m_isCorrectingRequest = false;
    m_sessionGeneration = QUuid::createUuid();
    m_isRetryingDraftPersistence = false;
    m_keyringWordWhileSaving = false;
    m_hasDraftPersistenceFailure = false;
    m_receivedConfirmation.reset();
    m_requalification.reset();
    m_receivedRequalification.reset();
    m_targetLabels.reset();
    m_connectionRecoveryRequest.reset();
}

void VoiceCommandPreviewStore::resetSessionState()
{
    m_canonicalOutcomes.clear();
    m_notCreatedOutcomes.clear();
    m_notCreatedAttentionItems.clear();
    m_retainedSourceInputs.clear();
    m_plan.reset();
    m_serverPlan.reset();
    m_localMutations.clear();
    m_automaticallyExcludedOutcomeIDs.clear();
    m_connectionSelectionPendingOutcomeIDs.clear();
    m_submission.reset();
    m_pendingMutation.reset();
    m_isConfirming = false;
    m_confirmationStage.reset();
    m_confirmState = ConfirmState::idle;
    m_isRequalifying = false;
    m_sessionCreatedAt.reset();
    m_accountScope.reset();
    m_environment.reset();
    m_agentID.reset();
    m_formattingContext.reset();
    m_failedMutationKeys.clear();
    m_error.reset();
    m_recordKeyringStatus.reset();
}

void VoiceCommandPreviewStore::invalidatePendingPreview()
{
    if (m_plan) {
        cancel();
        return;
    }
    m_requestCorrection.reset();
    m_receivedRequestCorrection.reset();
    m_isCorrectingRequest = false;
    m_sessionGeneration = QUuid::createUuid();
    emit changed();
}

QList<VoiceCommandPreviewOutcome> VoiceCommandPreviewStore::scopeOutcomes() const
{
    if (!m_serverPlan)
        return {};
    // Unchanged inputs compare equal at once: their lists still share the copies' data.
    if (m_scopeReduction && m_scopeReduction->mutations == m_localMutations && m_scopeReduction->plan == *m_serverPlan)
        return m_scopeReduction->outcomes;
    QList<VoiceCommandPreviewMutation> kept;
    for (const VoiceCommandPreviewMutation& mutation : m_localMutations) {
        if (mutation.operation != VoiceCommandPreviewOperation::removeOutcome)
            kept.append(mutation);
    }
    m_scopeReduction = ScopeReduction { *m_serverPlan, m_localMutations, VoiceCommandPreviewReducer::reduce(*m_serverPlan, kept).outcomes };
    return m_scopeReduction->outcomes;
}

bool VoiceCommandPreviewStore::hasMutationError(const QString& outcomeID) const
{
    return std::any_of(m_failedMutationKeys.cbegin(), m_failedMutationKeys.cend(),
        [&](const MutationFailureKey& key) { return key.outcomeID == outcomeID; });
}

bool VoiceCommandPreviewStore::isCast() const
{
    return m_serverPlan && m_serverPlan->castContext.has_value();
}

bool VoiceCommandPreviewStore::canEdit() const
{
    return !m_isCorrectingRequest && !m_requestCorrection && m_plan && !m_isConfirming && !m_submission
        && m_confirmState != ConfirmState::stale;
}

bool VoiceCommandPreviewStore::canConfirm() const
{
    const bool blockingError = m_error == VoiceCommandPreviewUIError::authorizationFailed || m_error == VoiceCommandPreviewUIError::recoveryFailed
        || m_error == VoiceCommandPreviewUIError::draftPersistenceFailed;
    return m_plan && m_plan->confirmationAllowed && !m_requestCorrection && !m_isCorrectingRequest && !m_isConfirming && !m_isRequalifying
        && !m_requalification && !m_isRetryingDraftPersistence && !m_hasDraftPersistenceFailure
        && (m_confirmState == ConfirmState::idle || m_confirmState == ConfirmState::failed) && !blockingError;
}

bool VoiceCommandPreviewStore::canUseCopyAsPrimaryAction() const
{
    const QList<VoiceCommandSourceInput>& inputs = m_serverPlan ? m_serverPlan->sourceInputs : m_retainedSourceInputs;
    const QList<VoiceCommandPreviewAttentionItem>& attention = m_serverPlan ? m_serverPlan->attentionItems : m_notCreatedAttentionItems;
    const bool somethingToCopy = !inputs.isEmpty() || !scopeOutcomes().isEmpty()
        || std::any_of(attention.cbegin(), attention.cend(), [](const VoiceCommandPreviewAttentionItem& item) { return !item.sourceText().isEmpty(); });
    if (!somethingToCopy || !m_plan)
        return false;
    if (std::any_of(m_plan->outcomes.cbegin(), m_plan->outcomes.cend(),
            [](const VoiceCommandPreviewOutcome& outcome) { return VoiceCommandPreviewReducer::isCreatable(outcome); }))
        return false;
    return canEdit() && !m_isRequalifying && !m_isRetryingDraftPersistence && !m_requalification && !m_hasDraftPersistenceFailure
        && (m_confirmState == ConfirmState::idle || m_confirmState == ConfirmState::failed);
}

bool VoiceCommandPreviewStore::canRetryRequalification() const
{
    return canEdit() && m_requalification && !m_isRequalifying && !m_isRetryingDraftPersistence;
}

bool VoiceCommandPreviewStore::canReconcile() const
{
    return m_submission && m_confirmState == ConfirmState::unknown && !m_isConfirming && !m_isRequalifying;
}

bool VoiceCommandPreviewStore::canResumePersistence() const
{
    return m_receivedConfirmation && m_confirmState == ConfirmState::persistenceFailed && !m_isConfirming && !m_isRequalifying;
}

bool VoiceCommandPreviewStore::canRetryDraftPersistence() const
{
    return canEdit() && !m_isRequalifying && !m_isRetryingDraftPersistence && m_hasDraftPersistenceFailure;
}

void VoiceCommandPreviewStore::setConfirmState(ConfirmState state)
{
    m_confirmState = state;
    emit changed();
    if (m_activityRunID && m_onActivity)
        m_onActivity(*m_activityRunID, { Activity::Kind::confirmation, state });
}

void VoiceCommandPreviewStore::setConfirmationStage(std::optional<ConfirmationStage> stage)
{
    m_confirmationStage = stage;
    emit changed();
}

void VoiceCommandPreviewStore::setIsConfirming(bool confirming)
{
    m_isConfirming = confirming;
    emit changed();
}

void VoiceCommandPreviewStore::setIsRequalifying(bool requalifying)
{
    m_isRequalifying = requalifying;
    emit changed();
}

void VoiceCommandPreviewStore::setIsCorrectingRequest(bool correcting)
{
    m_isCorrectingRequest = correcting;
    emit changed();
}

void VoiceCommandPreviewStore::setIsRetryingDraftPersistence(bool retrying)
{
    m_isRetryingDraftPersistence = retrying;
    emit changed();
}

void VoiceCommandPreviewStore::setHasDraftPersistenceFailure(bool failed)
{
    m_hasDraftPersistenceFailure = failed;
    emit changed();
}

void VoiceCommandPreviewStore::setError(std::optional<VoiceCommandPreviewUIError> error)
{
    m_error = error;
    m_recordKeyringStatus.reset();
    emit changed();
}

void VoiceCommandPreviewStore::setRecordSaveFailure(const VoiceCommandPreviewRecoveryStoreError& failure)
{
    setSaveFailure(VoiceCommandPreviewUIError::recoveryFailed, failure);
}

void VoiceCommandPreviewStore::setDraftSaveFailure(const VoiceCommandPreviewRecoveryStoreError& failure)
{
    m_hasDraftPersistenceFailure = true;
    setSaveFailure(VoiceCommandPreviewUIError::draftPersistenceFailed, failure);
}

void VoiceCommandPreviewStore::setSaveFailure(VoiceCommandPreviewUIError error, const VoiceCommandPreviewRecoveryStoreError& failure)
{
    m_error = error;
    m_recordKeyringStatus.reset();
    if (failure.kind == VoiceCommandPreviewRecoveryStoreError::Kind::recovery
        && failure.recovery.errorCase == VoiceCommandPreviewRecoveryError::Case::keychain)
        m_recordKeyringStatus = failure.recovery.status;
    emit changed();
}

void VoiceCommandPreviewStore::setRequalification(std::optional<VoiceCommandPreviewRequalification> requalification)
{
    m_requalification = std::move(requalification);
    emit changed();
}

void VoiceCommandPreviewStore::setRequestCorrection(std::optional<VoiceCommandPendingRequestCorrection> correction)
{
    m_requestCorrection = std::move(correction);
    emit changed();
}

void VoiceCommandPreviewStore::setSubmission(std::optional<VoiceCommandConfirmPreviewRequest> submission)
{
    m_submission = std::move(submission);
}

void VoiceCommandPreviewStore::setReceivedConfirmation(std::optional<VoiceCommandConfirmedPlan> confirmation)
{
    m_receivedConfirmation = std::move(confirmation);
}

void VoiceCommandPreviewStore::setReceivedRequalification(std::optional<VoiceCommandPreviewPlan> plan)
{
    m_receivedRequalification = std::move(plan);
}

void VoiceCommandPreviewStore::setReceivedRequestCorrection(std::optional<VoiceCommandPreviewPlan> plan)
{
    m_receivedRequestCorrection = std::move(plan);
}

Result<VoiceCommandPreviewStore::DraftPersistenceWork, VoiceCommandPreviewStore::DraftPersistenceFailure>
VoiceCommandPreviewStore::prepareDraftPersistence()
{
    if (!m_serverPlan || !m_accountScope || !m_environment || !m_recoveryStore)
        return Unexpected { DraftPersistenceFailure { DraftPersistenceFailure::Kind::session, VoiceCommandPreviewUIError::recoveryFailed, {} } };
    m_draftPersistenceRevision = QUuid::createUuid();
    VoiceCommandPreviewDraftSnapshot snapshot { *m_serverPlan, m_localMutations, *m_accountScope, *m_environment, m_agentID,
        m_formattingContext, m_sessionCreatedAt.value_or(QDateTime::currentDateTimeUtc()), m_automaticallyExcludedOutcomeIDs,
        m_receivedRequalification ? std::nullopt : m_requalification, m_receivedRequestCorrection ? std::nullopt : m_requestCorrection };
    return DraftPersistenceWork { std::move(snapshot), m_sessionGeneration, m_draftPersistenceRevision, m_recoveryStore->reserveStorageGeneration() };
}

QCoro::Task<VoiceCommandPreviewStore::DraftPersistenceResult> VoiceCommandPreviewStore::persistDraft(DraftPersistenceWork work)
{
    const DraftPersistenceResult cancelled = Unexpected { DraftPersistenceFailure {} };
    const QPointer<VoiceCommandPreviewStore> self(this);
    const auto isCurrent = [&] { return self && self->m_sessionGeneration == work.session && self->m_draftPersistenceRevision == work.revision; };
    if (!isCurrent())
        co_return cancelled;
    const std::shared_ptr<FileVoiceCommandPreviewRecoveryStore> recoveryStore = m_recoveryStore;
    auto saving = recoveryStore->savePreviewAsync(work.snapshot, work.generation);
    const auto saved = co_await saving;
    if (!isCurrent())
        co_return cancelled;
    if (!saved) {
        self->setDraftSaveFailure(saved.error());
        co_return Unexpected { DraftPersistenceFailure { DraftPersistenceFailure::Kind::storage, VoiceCommandPreviewUIError::draftPersistenceFailed, saved.error() } };
    }
    self->m_hasDraftPersistenceFailure = false;
    // The requalified or corrected plan is now the stored draft's base: what waited for it is done.
    if (!work.snapshot.requalification && self->m_receivedRequalification == work.snapshot.basePlan) {
        self->m_requalification.reset();
        self->m_receivedRequalification.reset();
    }
    if (!work.snapshot.requestCorrection && self->m_receivedRequestCorrection == work.snapshot.basePlan) {
        self->m_requestCorrection.reset();
        self->m_receivedRequestCorrection.reset();
    }
    // The draft holds the whole session: once it is sealed, a first save the keyring refused
    // no longer stands in the way either.
    const bool keyringRefusedTheRecord = self->m_error == VoiceCommandPreviewUIError::recoveryFailed && self->m_recordKeyringStatus;
    if (self->m_error == VoiceCommandPreviewUIError::draftPersistenceFailed || keyringRefusedTheRecord) {
        self->m_error.reset();
        self->m_recordKeyringStatus.reset();
    }
    emit self->changed();
    co_return Done {};
}

QCoro::Task<VoiceCommandPreviewStore::DraftPersistenceResult> VoiceCommandPreviewStore::retryDraftPersistence()
{
    if (!canRetryDraftPersistence())
        co_return Unexpected { DraftPersistenceFailure { DraftPersistenceFailure::Kind::session, VoiceCommandPreviewUIError::mutationFailed, {} } };
    auto saving = saveDraftAgain();
    co_return co_await saving;
}

void VoiceCommandPreviewStore::keyringMayBeBack()
{
    if (!recordKeyringStatus() || !canEdit() || m_isRequalifying)
        return;
    // A word that comes while a save is out may be the one that would let it through (the
    // service back, its keyring opened only after): heard again once that save is over.
    if (m_isRetryingDraftPersistence) {
        m_keyringWordWhileSaving = true;
        return;
    }
    QCoro::connect(saveDraftAgain(), this, [](const DraftPersistenceResult&) { });
}

QCoro::Task<VoiceCommandPreviewStore::DraftPersistenceResult> VoiceCommandPreviewStore::saveDraftAgain()
{
    const QPointer<VoiceCommandPreviewStore> self(this);
    const QUuid session = m_sessionGeneration;
    setIsRetryingDraftPersistence(true);
    DraftPersistenceResult result = Done {};
    auto work = prepareDraftPersistence();
    if (!work) {
        result = Unexpected { work.error() };
    } else {
        auto saving = persistDraft(std::move(work).value());
        result = co_await saving;
    }
    if (self && self->m_sessionGeneration == session) {
        self->setIsRetryingDraftPersistence(false);
        if (std::exchange(self->m_keyringWordWhileSaving, false) && !result)
            QMetaObject::invokeMethod(self.data(), &VoiceCommandPreviewStore::keyringMayBeBack, Qt::QueuedConnection);
    }
    co_return result;
}

QCoro::Task<VoiceCommandPreviewStore::DraftPersistenceResult> VoiceCommandPreviewStore::prepareForSuspension()
{
    if (m_isConfirming || m_isRequalifying || m_isCorrectingRequest)
        co_return Unexpected { DraftPersistenceFailure { DraftPersistenceFailure::Kind::session, VoiceCommandPreviewUIError::recoveryFailed, {} } };
    if (!m_plan || m_submission)
        co_return Done {};
    auto work = prepareDraftPersistence();
    if (!work)
        co_return Unexpected { work.error() };
    auto saving = persistDraft(std::move(work).value());
    co_return co_await saving;
}

void VoiceCommandPreviewStore::addMutationFailure(const MutationFailureKey& key)
{
    if (!m_failedMutationKeys.contains(key))
        m_failedMutationKeys.append(key);
}

} // namespace venkal

#include "moc_voice_command_preview_store.cpp"
