#include "voice-commands/preview/voice_command_preview_store.h"

#include "voice-commands/backend/voice_command_preview_servicing.h"
#include "voice-commands/preview/voice_command_preview_reducer.h"

#include <QPointer>
#include <QSet>

#include <algorithm>

namespace venkal {

namespace {

using RequalifyFailure = VoiceCommandPreviewStore::RequestCorrectionFailure;


RequalifyFailure requalifyRefusal(VoiceCommandPreviewUIError error) { return RequalifyFailure { VoiceCommandPreviewBackendFailure { error } }; }

RequalifyFailure requalifyCancelled() { return RequalifyFailure { VoiceCommandPreviewBackendFailure { VoiceCommandPreviewBackendFailure::Cancelled {} } }; }

VoiceCommandPreviewMutation requalifiedRemoval(const QString& outcomeID)
{
    VoiceCommandPreviewMutation removal;
    removal.operation = VoiceCommandPreviewOperation::removeOutcome;
    removal.outcomeID = outcomeID;
    return removal;
}

bool isRequalifiedRemoval(const VoiceCommandPreviewMutation& mutation) { return mutation.operation == VoiceCommandPreviewOperation::removeOutcome; }

QList<VoiceCommandPreviewMutation> withoutRequalifiedRemovals(const QList<VoiceCommandPreviewMutation>& mutations)
{
    QList<VoiceCommandPreviewMutation> kept;
    for (const VoiceCommandPreviewMutation& mutation : mutations) {
        if (!isRequalifiedRemoval(mutation))
            kept.append(mutation);
    }
    return kept;
}

bool requalifiedNeedsIntent(const VoiceCommandPreviewOutcome& outcome) { return outcome.intentBasis == CastIntentBasis::needsIntent; }

} // namespace

void VoiceCommandPreviewStore::reconcileRequalifiedExclusions(
    const VoiceCommandPreviewPlan& answer, const std::optional<QString>& recoveredOutcomeID)
{
    const bool cast = answer.castContext.has_value();
    const auto lift = [this](const QSet<QString>& ids) {
        m_localMutations.removeIf([&](const VoiceCommandPreviewMutation& m) { return isRequalifiedRemoval(m) && ids.contains(m.outcomeID); });
        for (const QString& id : ids) {
            m_automaticallyExcludedOutcomeIDs.remove(id);
            m_connectionSelectionPendingOutcomeIDs.remove(id);
        }
    };
    if (cast) {
        QSet<QString> restorable;
        for (const VoiceCommandPreviewOutcome& outcome : VoiceCommandPreviewReducer::reduce(answer, withoutRequalifiedRemovals(m_localMutations)).outcomes) {
            if (m_automaticallyExcludedOutcomeIDs.contains(outcome.outcomeID) && VoiceCommandPreviewReducer::isCreatable(outcome)
                && !requalifiedNeedsIntent(outcome))
                restorable.insert(outcome.outcomeID);
        }
        lift(restorable);
    } else if (recoveredOutcomeID && m_automaticallyExcludedOutcomeIDs.contains(*recoveredOutcomeID)) {
        const QList<VoiceCommandPreviewOutcome> folded
            = VoiceCommandPreviewReducer::reduce(answer, withoutRequalifiedRemovals(m_localMutations)).outcomes;
        const auto found = std::find_if(folded.cbegin(), folded.cend(),
            [&](const VoiceCommandPreviewOutcome& outcome) { return outcome.outcomeID == *recoveredOutcomeID; });
        if (found != folded.cend()) {
            if (VoiceCommandPreviewReducer::isCreatable(*found))
                lift({ *recoveredOutcomeID });
            else
                m_connectionSelectionPendingOutcomeIDs.insert(*recoveredOutcomeID);
        }
    }
    // Whatever the new plan cannot create is removed again; the user's own removals were never
    // touched above.
    for (const VoiceCommandPreviewOutcome& outcome : VoiceCommandPreviewReducer::reduce(answer, m_localMutations).outcomes) {
        if (VoiceCommandPreviewReducer::isCreatable(outcome))
            continue;
        m_localMutations.append(requalifiedRemoval(outcome.outcomeID));
        if (!(cast && requalifiedNeedsIntent(outcome)))
            m_automaticallyExcludedOutcomeIDs.insert(outcome.outcomeID);
    }
}

QCoro::Task<VoiceCommandPreviewStore::RequalificationResult> VoiceCommandPreviewStore::requalify(
    VoiceCommandCapabilitySnapshot capabilitySnapshot, QList<VoiceCommandAppPreference> appPreferences,
    std::optional<QMap<QString, QString>> targetLabels, std::optional<VozudiRidiConnectionRecoveryRequest> recoveryRequest,
    CancellationToken task)
{
    if (!m_service)
        co_return Unexpected { requalifyRefusal(VoiceCommandPreviewUIError::recoveryFailed) };
    const QUuid generation = m_sessionGeneration;
    if (!m_serverPlan)
        co_return Unexpected { requalifyRefusal(VoiceCommandPreviewUIError::noPlan) };
    if (!canEdit())
        co_return Unexpected { requalifyRefusal(VoiceCommandPreviewUIError::mutationFailed) };
    if (m_isRequalifying)
        co_return Unexpected { requalifyRefusal(VoiceCommandPreviewUIError::recoveryFailed) };

    setIsRequalifying(true);
    QPointer<VoiceCommandPreviewStore> self(this);
    QCoro::Task<RequalificationResult> passes = requalifyPasses(std::move(capabilitySnapshot), std::move(appPreferences),
        std::move(targetLabels), std::move(recoveryRequest), generation, std::move(task));
    RequalificationResult result = co_await std::move(passes);
    if (self && self->m_sessionGeneration == generation)
        self->setIsRequalifying(false);
    co_return result;
}

QCoro::Task<VoiceCommandPreviewStore::RequalificationResult> VoiceCommandPreviewStore::retryRequalification(CancellationToken task)
{
    if (!canRetryRequalification() || !m_requalification)
        co_return Unexpected { requalifyRefusal(VoiceCommandPreviewUIError::recoveryFailed) };
    const VoiceCommandPreviewRequalification pending = *m_requalification;
    QCoro::Task<RequalificationResult> running
        = requalify(pending.capabilitySnapshot, pending.appPreferences, pending.targetLabels, std::nullopt, std::move(task));
    co_return co_await std::move(running);
}

QCoro::Task<VoiceCommandPreviewStore::RequalificationResult> VoiceCommandPreviewStore::requalifyPasses(
    VoiceCommandCapabilitySnapshot capabilitySnapshot, QList<VoiceCommandAppPreference> appPreferences,
    std::optional<QMap<QString, QString>> targetLabels, std::optional<VozudiRidiConnectionRecoveryRequest> recoveryRequest,
    QUuid generation, CancellationToken task)
{
    QPointer<VoiceCommandPreviewStore> self(this);
    const auto gone = [&] { return !self || self->m_sessionGeneration != generation; };
    const auto recoveryLapsed = [&] { return recoveryRequest && !self->isConnectionRecoveryCurrent(*recoveryRequest); };
    // The failure rules of a pass, the first that applies winning; `secondSave` leaves the
    // error as the failed save set it.
    const auto failed = [&](RequalifyFailure failure, bool secondSave) -> RequalificationResult {
        if (gone())
            return Unexpected { requalifyCancelled() };
        if (const auto* backend = std::get_if<VoiceCommandPreviewBackendFailure>(&failure.failure)) {
            if (invalidateIfAuthenticationFailure(*backend))
                return Unexpected { std::move(failure) };
        }
        if (recoveryLapsed())
            return Unexpected { requalifyCancelled() };
        if (!secondSave && !m_hasDraftPersistenceFailure)
            setError(VoiceCommandPreviewUIError::connectionRecoveryFailed);
        return Unexpected { std::move(failure) };
    };

    // A pending record of an earlier attempt is finished first; the second pass then qualifies
    // the new plan against the arguments, so no call runs more than two.
    for (int pass = 0; pass < 2; ++pass) {
        VoiceCommandPreviewRequalification record;
        if (m_requalification) {
            record = *m_requalification;
        } else {
            if (!m_serverPlan)
                co_return failed(requalifyRefusal(VoiceCommandPreviewUIError::noPlan), false);
            record = { *m_serverPlan, QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(), capabilitySnapshot,
                appPreferences, targetLabels };
        }
        setRequalification(record);

        if (!m_receivedRequalification) {
            auto savingRecord = saveAfterEdit();
            DraftPersistenceResult saved = co_await std::move(savingRecord);
            if (!self)
                co_return Unexpected { requalifyCancelled() };
            if (!saved)
                co_return failed(RequalifyFailure { saved.error() }, false);
        }

        auto tokening = currentIDTokenOrInvalidate(generation);
        IDTokenResult token = co_await std::move(tokening);
        if (gone())
            co_return Unexpected { requalifyCancelled() };
        if (!token)
            co_return failed(RequalifyFailure { token.error() }, false);
        if (task.isCancelled() || recoveryLapsed())
            co_return failed(requalifyCancelled(), false);

        VoiceCommandPreviewPlan answer;
        if (m_receivedRequalification) {
            answer = *m_receivedRequalification;
        } else {
            const std::shared_ptr<VoiceCommandPreviewServicing> service = m_service;
            auto sending = service->requalifyPreview(
                record.basePlan, record.capabilitySnapshot, record.appPreferences, record.clientMutationID, *token, task);
            VoiceCommandPreviewServicing::Answer<VoiceCommandPreviewPlan> sent = co_await std::move(sending);
            if (gone())
                co_return Unexpected { requalifyCancelled() };
            if (!sent)
                co_return failed(RequalifyFailure { sent.error() }, false);
            answer = std::move(sent).value();
        }
        if (task.isCancelled())
            co_return failed(requalifyCancelled(), false);
        if (answer.planID != record.basePlan.planID || answer.version <= record.basePlan.version)
            co_return failed(requalifyRefusal(VoiceCommandPreviewUIError::recoveryFailed), false);
        if (recoveryLapsed())
            co_return Unexpected { requalifyCancelled() };

        m_receivedRequalification = answer;
        reconcileRequalifiedExclusions(answer,
            recoveryRequest ? std::optional<QString>(recoveryRequest->outcome.toString()) : std::nullopt);
        m_serverPlan = answer;
        renderPlan();
        if (record.targetLabels)
            m_targetLabels = record.targetLabels;
        m_error.reset();
        emit changed();

        auto savingAnswer = saveAfterEdit();
        DraftPersistenceResult saved = co_await std::move(savingAnswer);
        if (!self)
            co_return Unexpected { requalifyCancelled() };
        if (!saved)
            co_return failed(RequalifyFailure { saved.error() }, true);
        if (gone())
            co_return Unexpected { requalifyCancelled() };

        if (record.capabilitySnapshot == capabilitySnapshot && record.appPreferences == appPreferences) {
            if (targetLabels) {
                m_targetLabels = targetLabels;
                emit changed();
            }
            co_return Done {};
        }
    }
    co_return Done {};
}

} // namespace venkal
