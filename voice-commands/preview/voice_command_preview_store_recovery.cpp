#include "voice-commands/preview/voice_command_preview_store.h"

#include "voice-commands/backend/voice_command_preview_servicing.h"
#include "voice-commands/models/confirmation/voice_command_continuous_clock.h"
#include "voice-commands/preview/voice_command_preview_reducer.h"

#include <QPointer>

namespace venkal {

namespace {

// An earlier sign-in failure stays what the user reads.
void publishRecoveryFailure(std::optional<VoiceCommandPreviewUIError>& error)
{
    if (error != VoiceCommandPreviewUIError::authorizationFailed)
        error = VoiceCommandPreviewUIError::recoveryFailed;
}

} // namespace

QCoro::Task<std::optional<VoiceCommandPreviewStore::RecoveredState>> VoiceCommandPreviewStore::recover(QString accountScope,
    QString environment, std::optional<VoiceCommandPreviewFormattingContext> legacyPreviewFormattingContext, QDateTime now,
    CancellationToken task)
{
    const QPointer<VoiceCommandPreviewStore> self(this);
    m_activityRunID.reset();
    m_sessionGeneration = QUuid::createUuid();
    const QUuid generation = m_sessionGeneration;
    const auto isCurrent = [&] { return self && self->m_sessionGeneration == generation; };
    // Draft saves prepared for the former session are skipped by the store from here on.
    if (m_recoveryStore)
        m_recoveryStore->reserveStorageGeneration();
    m_isRetryingDraftPersistence = false;
    m_hasDraftPersistenceFailure = false;
    m_receivedConfirmation.reset();
    m_requalification.reset();
    m_receivedRequalification.reset();
    m_automaticallyExcludedOutcomeIDs.clear();
    m_connectionSelectionPendingOutcomeIDs.clear();
    m_targetLabels.reset();
    m_connectionRecoveryRequest.reset();
    m_recordKeyringStatus.reset();

    std::optional<VoiceCommandRecoveredPreview> found;
    if (m_recoveryStore) {
        const std::shared_ptr<FileVoiceCommandPreviewRecoveryStore> recoveryStore = m_recoveryStore;
        auto loading = recoveryStore->load({ accountScope, environment, now });
        auto loaded = co_await std::move(loading);
        if (!isCurrent())
            co_return std::nullopt;
        if (!loaded) {
            m_plan.reset();
            m_sessionCreatedAt.reset();
            publishRecoveryFailure(m_error);
            emit changed();
            co_return std::nullopt;
        }
        found = std::move(loaded).value();
    }
    if (!found) {
        m_plan.reset();
        m_sessionCreatedAt.reset();
        emit changed();
        co_return std::nullopt;
    }

    m_accountScope = accountScope;
    m_environment = environment;
    m_submission.reset();
    m_confirmState = ConfirmState::idle;
    m_isConfirming = false;
    m_confirmationStage.reset();
    m_isRequalifying = false;

    if (auto* draft = std::get_if<VoiceCommandRecoveredPreview::Preview>(&found->state)) {
        const VoiceCommandPreviewRecoveryContext& context = draft->context;
        m_activityRunID = draft->plan.runID;
        setConfirmState(ConfirmState::idle);
        m_serverPlan = draft->plan;
        m_localMutations = context.scopeMutations ? *context.scopeMutations : context.pendingMutations;
        // An automatic exclusion counts only while its removal is still among the edits.
        m_automaticallyExcludedOutcomeIDs.clear();
        for (const QString& outcomeID : context.automaticallyExcludedOutcomeIDs.value_or(QSet<QString> {})) {
            const bool removed = std::any_of(m_localMutations.cbegin(), m_localMutations.cend(), [&](const VoiceCommandPreviewMutation& mutation) {
                return mutation.operation == VoiceCommandPreviewOperation::removeOutcome && mutation.outcomeID == outcomeID;
            });
            if (removed)
                m_automaticallyExcludedOutcomeIDs.insert(outcomeID);
        }
        m_connectionSelectionPendingOutcomeIDs.clear();
        m_submission = context.submission;
        m_requalification = context.requalification;
        m_requestCorrection = context.requestCorrection;
        // The confirmation was sent before the restart and its answer never arrived: the next
        // confirmation asks the backend with the same client mutation id.
        if (m_submission)
            setConfirmState(ConfirmState::unknown);
        m_plan = VoiceCommandPreviewReducer::reduce(*m_serverPlan, m_localMutations);
        m_agentID = context.agentID;
        m_formattingContext = context.formattingContext ? context.formattingContext : legacyPreviewFormattingContext;
        m_sessionCreatedAt = draft->createdAt;
        m_error.reset();
        m_failedMutationKeys.clear();
        emit changed();
        co_return RecoveredState { VoiceCommandRecoveredPreview::Preview { *m_plan, context, draft->createdAt } };
    }

    const auto confirmed = std::get<VoiceCommandRecoveredPreview::Confirmed>(found->state);
    emit changed();
    // Trusted only once the backend holds it valid again and its receipt still binds.
    auto fetching = currentIDTokenOrInvalidate(generation);
    const IDTokenResult token = co_await std::move(fetching);
    std::optional<Result<std::optional<VoiceCommandConfirmedPlan>, VoiceCommandPreviewBackendFailure>> validation;
    if (token && isCurrent() && m_service) {
        const std::shared_ptr<VoiceCommandPreviewServicing> service = m_service;
        auto validating = service->validateConfirmation(confirmed.plan, *token, task);
        validation = co_await std::move(validating);
    }
    const bool failed = !token || !validation || !*validation;
    if (failed && isCurrent() && !task.isCancelled()) {
        // Lack of network or token is no verdict on the plan: it stays for a later attempt.
        m_plan.reset();
        m_sessionCreatedAt.reset();
        publishRecoveryFailure(m_error);
        emit changed();
        co_return std::nullopt;
    }
    if (!isCurrent() || task.isCancelled())
        co_return std::nullopt;

    const std::optional<VoiceCommandConfirmedPlan>& validated = **validation;
    const bool accepted = validated && *validated == confirmed.plan && validated->confirmationReceipt
        && !validated->confirmationReceipt->bindingFailure(*validated, accountScope, environment, std::nullopt, voiceCommandContinuousNow());
    if (!accepted) {
        if (m_recoveryStore)
            m_recoveryStore->deleteCurrent();
        co_return std::nullopt;
    }
    const VoiceCommandPreviewRecoveryContext& context = confirmed.context;
    m_plan.reset();
    m_serverPlan.reset();
    m_localMutations.clear();
    m_automaticallyExcludedOutcomeIDs.clear();
    m_connectionSelectionPendingOutcomeIDs.clear();
    m_agentID = context.agentID;
    m_formattingContext = context.formattingContext;
    m_canonicalOutcomes = context.canonicalOutcomes;
    m_notCreatedOutcomes = context.notCreatedOutcomes;
    m_notCreatedAttentionItems = context.notCreatedAttentionItems;
    m_retainedSourceInputs = context.sourceInputs;
    m_sessionCreatedAt = confirmed.createdAt;
    m_error.reset();
    m_failedMutationKeys.clear();
    emit changed();
    co_return RecoveredState { VoiceCommandRecoveredPreview::Confirmed { *validated, context, confirmed.createdAt } };
}

} // namespace venkal
