#include "voice-commands/preview/voice_command_preview_store.h"

#include "voice-commands/backend/voice_command_preview_servicing.h"
#include "voice-commands/preview/voice_command_preview_reducer.h"

#include <QPointer>
#include <QSet>

namespace venkal {

namespace {


using CorrectionFailure = VoiceCommandPreviewStore::RequestCorrectionFailure;

const QString executionCondition = QStringLiteral("execution_condition");
const QString executionDependency = QStringLiteral("execution_dependency");

CorrectionFailure correctionRefusal(VoiceCommandPreviewUIError error)
{
    return CorrectionFailure { VoiceCommandPreviewBackendFailure { error } };
}

CorrectionFailure correctionCancelled()
{
    return CorrectionFailure { VoiceCommandPreviewBackendFailure { VoiceCommandPreviewBackendFailure::Cancelled {} } };
}

bool isLinkedOutcome(const VoiceCommandPreviewOutcome& outcome)
{
    return std::any_of(outcome.sourceRefs.cbegin(), outcome.sourceRefs.cend(), [](const VoiceCommandSourceReference& reference) {
        return reference.role == executionCondition || reference.role == executionDependency;
    });
}

bool isLocalRemoval(const VoiceCommandPreviewMutation& mutation)
{
    return mutation.operation == VoiceCommandPreviewOperation::removeOutcome
        || mutation.operation == VoiceCommandPreviewOperation::removeAttention;
}

QList<VoiceCommandPreviewMutation> mutationsByRemoval(const QList<VoiceCommandPreviewMutation>& mutations, bool removals)
{
    QList<VoiceCommandPreviewMutation> kept;
    for (const VoiceCommandPreviewMutation& mutation : mutations) {
        if (isLocalRemoval(mutation) == removals)
            kept.append(mutation);
    }
    return kept;
}

// Runs a correction flow and resets the running flag when it ends, while its session is current.
QCoro::Task<VoiceCommandPreviewStore::RequestCorrectionResult> whileCorrecting(
    QPointer<VoiceCommandPreviewStore> store, QUuid generation, QCoro::Task<VoiceCommandPreviewStore::RequestCorrectionResult> flow)
{
    VoiceCommandPreviewStore::RequestCorrectionResult result = co_await std::move(flow);
    if (store && store->sessionGeneration() == generation)
        store->setIsCorrectingRequest(false);
    co_return result;
}

} // namespace

bool VoiceCommandPreviewStore::RequestCorrectionFailure::isCancelled() const
{
    if (const auto* backend = std::get_if<VoiceCommandPreviewBackendFailure>(&failure))
        return backend->isCancelled();
    return std::get<DraftPersistenceFailure>(failure).kind == DraftPersistenceFailure::Kind::cancelled;
}

std::optional<VoiceCommandPreviewUIError> VoiceCommandPreviewStore::RequestCorrectionFailure::sessionError() const
{
    if (const auto* backend = std::get_if<VoiceCommandPreviewBackendFailure>(&failure)) {
        if (const auto* error = backend->as<VoiceCommandPreviewUIError>())
            return *error;
        return std::nullopt;
    }
    const auto& draft = std::get<DraftPersistenceFailure>(failure);
    if (draft.kind == DraftPersistenceFailure::Kind::cancelled)
        return std::nullopt;
    return draft.kind == DraftPersistenceFailure::Kind::session ? draft.sessionError : VoiceCommandPreviewUIError::draftPersistenceFailed;
}

void VoiceCommandPreviewStore::setService(std::shared_ptr<VoiceCommandPreviewServicing> service)
{
    m_service = std::move(service);
}

void VoiceCommandPreviewStore::setCorrectionContextProvider(CorrectionContextProvider provider)
{
    m_correctionContextProvider = std::move(provider);
}

void VoiceCommandPreviewStore::setLocalAppDisplayName(LocalAppDisplayName provider)
{
    m_localAppDisplayName = std::move(provider);
}

std::optional<QString> VoiceCommandPreviewStore::localAppDisplayName(const std::optional<QString>& connectorInstanceID) const
{
    if (!connectorInstanceID || !m_localAppDisplayName)
        return std::nullopt;
    return m_localAppDisplayName(connectorInstanceID);
}

bool VoiceCommandPreviewStore::canCorrectRequests() const
{
    return canEdit() && m_formattingContext && m_formattingContext->sourceContext;
}

bool VoiceCommandPreviewStore::canRetryRequestCorrection() const
{
    return m_requestCorrection && !m_isCorrectingRequest && !m_isConfirming && m_confirmState != ConfirmState::stale;
}

Result<VoiceCommandRequestCorrectionScope, VoiceCommandPreviewUIError> VoiceCommandPreviewStore::requestCorrectionScope(
    const std::optional<QString>& outcomeID, const std::optional<QString>& attentionID) const
{
    if (!canEdit())
        return Unexpected { VoiceCommandPreviewUIError::mutationFailed };
    const QList<VoiceCommandPreviewOutcome> scope = scopeOutcomes();
    QList<VoiceCommandPreviewOutcome> linked;
    for (const VoiceCommandPreviewOutcome& outcome : scope) {
        if (isLinkedOutcome(outcome))
            linked.append(outcome);
    }
    // Outcomes that depend on each other are corrected together.
    QList<VoiceCommandPreviewOutcome> covered;
    const bool correctsLinked = outcomeID
        && std::any_of(linked.cbegin(), linked.cend(), [&](const VoiceCommandPreviewOutcome& outcome) { return outcome.outcomeID == *outcomeID; });
    if (correctsLinked) {
        covered = linked;
    } else if (outcomeID) {
        for (const VoiceCommandPreviewOutcome& outcome : scope) {
            if (outcome.outcomeID == *outcomeID)
                covered.append(outcome);
        }
    }
    QList<VoiceCommandPreviewAttentionItem> coveredAttention;
    if (attentionID) {
        for (const VoiceCommandPreviewAttentionItem& item : globalAttentionItems()) {
            if (item.attentionID == *attentionID)
                coveredAttention.append(item);
        }
    }
    if (covered.isEmpty() && coveredAttention.isEmpty())
        return Unexpected { VoiceCommandPreviewUIError::mutationFailed };

    QStringList quotes;
    const auto take = [&](const QList<VoiceCommandSourceReference>& references) {
        for (const VoiceCommandSourceReference& reference : references) {
            if (!quotes.contains(reference.quote))
                quotes.append(reference.quote);
        }
    };
    for (const VoiceCommandPreviewOutcome& outcome : covered)
        take(outcome.sourceRefs);
    for (const VoiceCommandPreviewAttentionItem& item : coveredAttention)
        take(item.sourceRefs.value_or(QList<VoiceCommandSourceReference> {}));
    if (!m_serverPlan)
        return Unexpected { VoiceCommandPreviewUIError::noPlan };

    VoiceCommandRequestCorrectionScope made;
    made.id = QUuid::createUuid();
    made.sessionID = m_sessionGeneration;
    made.basePlan = *m_serverPlan;
    made.mutations = m_localMutations;
    for (const VoiceCommandPreviewOutcome& outcome : covered)
        made.outcomeIDs.append(outcome.outcomeID);
    for (const VoiceCommandPreviewAttentionItem& item : coveredAttention)
        made.attentionIDs.append(item.attentionID);
    made.text = quotes.join(QLatin1Char('\n'));
    return made;
}

void VoiceCommandPreviewStore::markStaleOnConflict(const RequestCorrectionFailure& failure)
{
    const auto* backend = std::get_if<VoiceCommandPreviewBackendFailure>(&failure.failure);
    if (backend && backend->hasServerStatus(409))
        setConfirmState(ConfirmState::stale);
}

QCoro::Task<VoiceCommandPreviewStore::RequestCorrectionResult> VoiceCommandPreviewStore::correctRequest(
    VoiceCommandRequestCorrectionScope scope, QString text, CancellationToken task)
{
    const QPointer<VoiceCommandPreviewStore> self(this);
    const QUuid generation = m_sessionGeneration;
    auto correcting = prepareAndAcceptRequestCorrection(std::move(scope), std::move(text), task);
    RequestCorrectionResult result = co_await std::move(correcting);
    // An authentication failure has ended the session already, so only a conflict is left.
    if (!result && self && self->m_sessionGeneration == generation)
        self->markStaleOnConflict(result.error());
    co_return result;
}

QCoro::Task<VoiceCommandPreviewStore::RequestCorrectionResult> VoiceCommandPreviewStore::prepareAndAcceptRequestCorrection(
    VoiceCommandRequestCorrectionScope scope, QString text, CancellationToken task)
{
    const bool applies = scope.sessionID == m_sessionGeneration && m_serverPlan && scope.basePlan == *m_serverPlan
        && scope.mutations == m_localMutations && canEdit() && !m_requalification && !m_isRequalifying
        && !text.trimmed().isEmpty() && m_formattingContext && m_formattingContext->sourceContext;
    if (!applies)
        co_return Unexpected { correctionRefusal(VoiceCommandPreviewUIError::mutationFailed) };
    if (!m_service || !m_correctionContextProvider)
        co_return Unexpected { correctionRefusal(VoiceCommandPreviewUIError::recoveryFailed) };

    const QUuid generation = m_sessionGeneration;
    setIsCorrectingRequest(true);
    auto flow = prepareThenAccept(std::move(scope), std::move(text), generation, task);
    auto correcting = whileCorrecting(this, generation, std::move(flow));
    co_return co_await std::move(correcting);
}

QCoro::Task<VoiceCommandPreviewStore::RequestCorrectionResult> VoiceCommandPreviewStore::prepareThenAccept(
    VoiceCommandRequestCorrectionScope scope, QString text, QUuid generation, CancellationToken task)
{
    const QPointer<VoiceCommandPreviewStore> self(this);
    const std::shared_ptr<VoiceCommandPreviewServicing> service = m_service;
    const auto isCurrent = [&] { return self && self->m_sessionGeneration == generation && !task.isCancelled(); };

    auto readingContext = m_correctionContextProvider();
    auto context = co_await std::move(readingContext);
    if (!isCurrent())
        co_return Unexpected { correctionCancelled() };
    if (!context)
        co_return Unexpected { CorrectionFailure { context.error() } };
    auto fetching = self->currentIDTokenOrInvalidate(generation);
    auto token = co_await std::move(fetching);
    if (!token)
        co_return Unexpected { CorrectionFailure { token.error() } };
    if (!isCurrent())
        co_return Unexpected { correctionCancelled() };

    VoiceCommandPrepareRequestCorrection request;
    request.basePlan = *self->m_serverPlan;
    request.mutations = mutationsByRemoval(self->m_localMutations, false);
    request.outcomeIDs = scope.outcomeIDs;
    request.attentionIDs = scope.attentionIDs;
    request.text = text;
    request.clientMutationID = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    request.capabilitySnapshot = context->capabilitySnapshot;
    request.appPreferences = context->appPreferences;
    request.interfaceLanguage = self->m_formattingContext->interfaceLanguage;
    request.sourceContext = *self->m_formattingContext->sourceContext;
    auto preparing = service->prepareRequestCorrection(std::move(request), *token, task);
    auto prepared = co_await std::move(preparing);
    if (!isCurrent())
        co_return Unexpected { correctionCancelled() };
    if (!prepared) {
        self->invalidateIfAuthenticationFailure(prepared.error());
        co_return Unexpected { CorrectionFailure { prepared.error() } };
    }

    const VoiceCommandPreviewPlan& base = *self->m_serverPlan;
    if (prepared->candidate.planID != base.planID || prepared->candidate.runID != base.runID
        || prepared->candidate.version != base.version + 1)
        co_return Unexpected { correctionRefusal(VoiceCommandPreviewUIError::recoveryFailed) };
    self->setRequestCorrection(VoiceCommandPendingRequestCorrection { base, *prepared, mutationsByRemoval(self->m_localMutations, true) });

    auto work = self->prepareDraftPersistence();
    if (!work)
        co_return Unexpected { CorrectionFailure { work.error() } };
    auto saving = self->persistDraft(std::move(work).value());
    auto saved = co_await std::move(saving);
    if (!saved)
        co_return Unexpected { CorrectionFailure { saved.error() } };
    if (!isCurrent())
        co_return Unexpected { correctionCancelled() };
    auto accepting = self->acceptPendingRequestCorrection(generation, task);
    co_return co_await std::move(accepting);
}

QCoro::Task<VoiceCommandPreviewStore::RequestCorrectionResult> VoiceCommandPreviewStore::acceptPendingRequestCorrection(QUuid generation, CancellationToken task)
{
    if (!m_requestCorrection)
        co_return Unexpected { correctionRefusal(VoiceCommandPreviewUIError::mutationFailed) };
    const QPointer<VoiceCommandPreviewStore> self(this);
    const auto isCurrent = [&] { return self && self->m_sessionGeneration == generation && !task.isCancelled(); };
    auto fetching = currentIDTokenOrInvalidate(generation);
    auto token = co_await std::move(fetching);
    if (!token)
        co_return Unexpected { CorrectionFailure { token.error() } };
    if (!isCurrent() || !self->m_requestCorrection)
        co_return Unexpected { correctionCancelled() };

    const VoiceCommandPendingRequestCorrection pending = *self->m_requestCorrection;
    VoiceCommandPreviewPlan accepted;
    if (self->m_receivedRequestCorrection) {
        accepted = *self->m_receivedRequestCorrection;
    } else {
        if (!self->m_service)
            co_return Unexpected { correctionRefusal(VoiceCommandPreviewUIError::recoveryFailed) };
        const std::shared_ptr<VoiceCommandPreviewServicing> service = self->m_service;
        auto sending = service->acceptRequestCorrection(pending, *token, task);
        auto answer = co_await std::move(sending);
        if (!isCurrent())
            co_return Unexpected { correctionCancelled() };
        if (!answer) {
            self->invalidateIfAuthenticationFailure(answer.error());
            co_return Unexpected { CorrectionFailure { answer.error() } };
        }
        accepted = std::move(*answer);
    }
    if (!(accepted == pending.prepared.candidate))
        co_return Unexpected { correctionRefusal(VoiceCommandPreviewUIError::recoveryFailed) };

    self->setReceivedRequestCorrection(accepted);
    self->m_serverPlan = accepted;
    self->m_localMutations = pending.retainedMutations;
    self->renderPlan();
    emit self->changed();
    auto work = self->prepareDraftPersistence();
    if (!work)
        co_return Unexpected { CorrectionFailure { work.error() } };
    auto saving = self->persistDraft(std::move(work).value());
    auto saved = co_await std::move(saving);
    if (!saved)
        co_return Unexpected { CorrectionFailure { saved.error() } };
    if (self)
        self->setError(std::nullopt);
    co_return Done {};
}

QCoro::Task<VoiceCommandPreviewStore::RequestCorrectionResult> VoiceCommandPreviewStore::retryRequestCorrection(CancellationToken task)
{
    if (!canRetryRequestCorrection())
        co_return Unexpected { correctionRefusal(VoiceCommandPreviewUIError::mutationFailed) };
    const QUuid generation = m_sessionGeneration;
    setIsCorrectingRequest(true);
    auto flow = saveThenAccept(generation, task);
    auto correcting = whileCorrecting(this, generation, std::move(flow));
    co_return co_await std::move(correcting);
}

QCoro::Task<VoiceCommandPreviewStore::RequestCorrectionResult> VoiceCommandPreviewStore::saveThenAccept(QUuid generation, CancellationToken task)
{
    const QPointer<VoiceCommandPreviewStore> self(this);
    // An accepted plan whose draft was not saved yet: this save is what completes it.
    const bool acceptedBeforeSave = m_receivedRequestCorrection.has_value();

    auto work = prepareDraftPersistence();
    if (!work)
        co_return Unexpected { CorrectionFailure { work.error() } };
    auto saving = persistDraft(std::move(work).value());
    auto saved = co_await std::move(saving);
    if (!saved)
        co_return Unexpected { CorrectionFailure { saved.error() } };
    if (!self || self->m_sessionGeneration != generation || task.isCancelled())
        co_return Unexpected { correctionCancelled() };
    if (acceptedBeforeSave && !self->m_requestCorrection) {
        self->setError(std::nullopt);
        co_return Done {};
    }
    auto accepting = self->acceptPendingRequestCorrection(generation, task);
    RequestCorrectionResult result = co_await std::move(accepting);
    if (!result && self && self->m_sessionGeneration == generation)
        self->markStaleOnConflict(result.error());
    co_return result;
}

} // namespace venkal
