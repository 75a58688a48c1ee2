#include "voice-commands/preview/voice_command_preview_store.h"

#include "app/home/home_savings_observation.h"
#include "voice-commands/backend/voice_command_preview_servicing.h"
#include "voice-commands/models/confirmation/voice_command_continuous_clock.h"
#include "voice-commands/preview/voice_command_preview_reducer.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>

namespace venkal {

Q_LOGGING_CATEGORY(lcVozudiRidiConfirmation, "com.venkal.VozudiRidiConfirmation")

namespace {

using ConfirmFailure = VoiceCommandPreviewStore::ConfirmationFailure;
using ConfirmStage = VoiceCommandPreviewStore::ConfirmationStage;
using ConfirmStateValue = VoiceCommandPreviewStore::ConfirmState;

ConfirmFailure confirmationRefusal(VoiceCommandPreviewUIError error)
{
    return ConfirmFailure { VoiceCommandPreviewBackendFailure { error } };
}

ConfirmFailure confirmationCancelled()
{
    return ConfirmFailure { VoiceCommandPreviewBackendFailure { VoiceCommandPreviewBackendFailure::Cancelled {} } };
}

ConfirmFailure confirmationBackendFailure(VoiceCommandPreviewBackendFailure failure)
{
    return ConfirmFailure { std::move(failure) };
}

// The task's end, the session's, or the transfer cancelled under it.
bool isConfirmationCancellation(const VoiceCommandPreviewBackendFailure& failure)
{
    if (failure.isCancelled())
        return true;
    const auto* transport = failure.as<BackendTransportError>();
    return transport && transport->kind == BackendTransportError::Kind::cancelled;
}

const VoiceCommandPreviewBackendFailure* confirmationBackendOf(const ConfirmFailure& failure)
{
    return std::get_if<VoiceCommandPreviewBackendFailure>(&failure.failure);
}

HomeSavingsObservation::PreparedWorkflow confirmedSavings(const VoiceCommandConfirmedPlan& confirmed,
    const QList<VoiceCommandPreviewOutcome>& shown, std::optional<double> observedSeconds)
{
    VoiceCommandConfirmedPlanSummary plan { confirmed.runID, {} };
    for (const VoiceCommandConfirmedOutcome& outcome : confirmed.outcomes)
        plan.outcomes.append({ outcome.outcomeID, outcome.kind, outcome.connectorID });
    QList<VoiceCommandPreviewOutcomeSummary> outcomes;
    for (const VoiceCommandPreviewOutcome& outcome : shown)
        outcomes.append({ outcome.outcomeID, outcome.canonicalFields });
    return HomeSavingsObservation::prepareWorkflow(plan, outcomes, observedSeconds);
}

// The same item as the row the user confirmed: its kind, and the app it goes to.
bool isShownAs(const VoiceCommandPreviewOutcome& shown, const VoiceCommandConfirmedOutcome& confirmed)
{
    return shown.kind == confirmed.kind && shown.selectedApp && shown.selectedApp->profileID == confirmed.profileID
        && shown.selectedApp->connectorID == confirmed.connectorID
        && shown.selectedApp->connectorInstanceID == confirmed.connectorInstanceID;
}

// Why a confirmed plan holds something the user did not confirm, as the log names it, or null.
// The user confirmed the rows the panel showed (`shown`, what they kept): an outcome they removed
// ("outcomeLeftOut"), one never shown, shown as another item or named twice ("outcomeNotShown")
// would be written unseen.
const char* unconfirmedOutcome(const QList<VoiceCommandConfirmedOutcome>& confirmed,
    const QList<VoiceCommandPreviewOutcome>& shown, const QList<VoiceCommandPreviewOutcome>& leftOut)
{
    QSet<QString> named;
    for (const VoiceCommandConfirmedOutcome& outcome : confirmed) {
        const auto sameID = [&](const VoiceCommandPreviewOutcome& row) { return row.outcomeID == outcome.outcomeID; };
        if (std::any_of(leftOut.cbegin(), leftOut.cend(), sameID))
            return "outcomeLeftOut";
        const auto row = std::find_if(shown.cbegin(), shown.cend(), sameID);
        if (row == shown.cend() || named.contains(outcome.outcomeID) || !isShownAs(*row, outcome))
            return "outcomeNotShown";
        named.insert(outcome.outcomeID);
    }
    return nullptr;
}

} // namespace

// What one call keeps while it runs.
struct VoiceCommandPreviewStore::ConfirmationRun {
    QPointer<VoiceCommandPreviewStore> self;
    CancellationToken task;
    QUuid generation;
    ConfirmStateValue previous = ConfirmStateValue::idle;
    quint64 storageGeneration = 0;
    VoiceCommandConfirmPreviewRequest request;
    QString accountScope;
    QString environment;
    bool responseReceived = false;
    bool maybeSent = false;
    ConfirmStage stage = ConfirmStage::savingSubmission;
    QElapsedTimer stageClock;

    bool isCurrent() const { return self && self->m_sessionGeneration == generation; }
    // The session check: the session replaced or the task cancelled ends the attempt.
    bool mustStop() const { return !isCurrent() || task.isCancelled(); }
    qint64 elapsedMilliseconds() const { return stageClock.elapsed(); }

    void advance(ConfirmStage next, bool succeeded)
    {
        qCInfo(lcVozudiRidiConfirmation, "confirmation stage=%s status=%s elapsed_ms=%lld",
            qPrintable(VoiceCommandPreviewStore::stageName(stage)), succeeded ? "success" : "failure",
            static_cast<long long>(elapsedMilliseconds()));
        stage = next;
        self->setConfirmationStage(next);
        stageClock.start();
    }
};

const QLoggingCategory& VoiceCommandPreviewStore::confirmationLogger()
{
    return lcVozudiRidiConfirmation();
}

bool VoiceCommandPreviewStore::ConfirmationFailure::isCancelled() const
{
    if (const auto* backend = std::get_if<VoiceCommandPreviewBackendFailure>(&failure))
        return isConfirmationCancellation(*backend);
    return std::get<VoiceCommandPreviewRecoveryStoreError>(failure).kind == VoiceCommandPreviewRecoveryStoreError::Kind::cancelled;
}

std::optional<VoiceCommandPreviewUIError> VoiceCommandPreviewStore::ConfirmationFailure::sessionError() const
{
    if (const auto* backend = std::get_if<VoiceCommandPreviewBackendFailure>(&failure)) {
        if (const auto* error = backend->as<VoiceCommandPreviewUIError>())
            return *error;
    }
    return std::nullopt;
}

QCoro::Task<VoiceCommandPreviewStore::ConfirmationResult> VoiceCommandPreviewStore::confirm(CancellationToken task)
{
    if (task.isCancelled())
        co_return Unexpected { confirmationCancelled() };
    ConfirmationRun run;
    run.self = this;
    run.task = task;
    run.generation = m_sessionGeneration;
    if (!m_serverPlan)
        co_return Unexpected { confirmationRefusal(VoiceCommandPreviewUIError::noPlan) };
    if (!canConfirm() && !canReconcile() && !canResumePersistence())
        co_return Unexpected { confirmationRefusal(VoiceCommandPreviewUIError::confirmationFailed) };
    if (!m_accountScope || !m_environment)
        co_return Unexpected { confirmationRefusal(VoiceCommandPreviewUIError::recoveryFailed) };
    run.accountScope = *m_accountScope;
    run.environment = *m_environment;

    run.previous = m_confirmState;
    // Draft saves prepared before this point are superseded, and their queued writes can no
    // longer land over the submission.
    m_draftPersistenceRevision = QUuid::createUuid();
    if (m_recoveryStore) {
        m_recoveryStore->reserveStorageGeneration();
        run.storageGeneration = m_recoveryStore->currentStorageGeneration();
    }
    // A reconciliation or a resumption sends the kept request, with its client mutation id.
    if (m_submission) {
        run.request = *m_submission;
    } else {
        run.request.basePlan = *m_serverPlan;
        run.request.baseVersion = m_serverPlan->version;
        run.request.clientMutationID = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
        run.request.mutations = VoiceCommandPreviewReducer::confirmationMutations(m_localMutations);
    }
    m_canonicalOutcomes = scopeOutcomes();
    m_notCreatedOutcomes = excludedOutcomes();
    m_notCreatedAttentionItems = excludedAttentionItems();
    m_retainedSourceInputs = m_serverPlan->sourceInputs;
    m_submission = run.request;
    m_isConfirming = true;
    setConfirmState(ConfirmStateValue::submitting);
    m_error.reset();
    run.responseReceived = m_receivedConfirmation.has_value();
    run.maybeSent = run.previous == ConfirmStateValue::unknown;
    run.stage = m_receivedConfirmation ? ConfirmStage::authentication : ConfirmStage::savingSubmission;
    setConfirmationStage(run.stage);
    run.stageClock.start();

    // Let what the panel shows for the start reach the screen before the first write.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    auto attempt = runConfirmation(run);
    ConfirmationResult result = co_await std::move(attempt);
    if (!result) {
        auto failing = failConfirmation(run, std::move(result).error());
        result = co_await std::move(failing);
    }
    // The exit step: only the session that started the call hears of its end.
    if (run.isCurrent()) {
        m_isConfirming = false;
        m_confirmationStage.reset();
        emit changed();
    }
    co_return result;
}

QCoro::Task<VoiceCommandPreviewStore::ConfirmationResult> VoiceCommandPreviewStore::runConfirmation(ConfirmationRun& run)
{
    if (run.mustStop())
        co_return Unexpected { confirmationCancelled() };
    const std::shared_ptr<FileVoiceCommandPreviewRecoveryStore> recoveryStore = m_recoveryStore;
    const std::shared_ptr<VoiceCommandPreviewServicing> service = m_service;

    if (!m_receivedConfirmation) {
        if (!recoveryStore)
            co_return Unexpected { confirmationRefusal(VoiceCommandPreviewUIError::recoveryFailed) };
        auto saving = recoveryStore->saveSubmissionSnapshot(run.request, run.request.mutations, m_localMutations, run.accountScope,
            run.environment, m_agentID, m_formattingContext, m_sessionCreatedAt.value_or(QDateTime::currentDateTimeUtc()),
            run.storageGeneration);
        const auto saved = co_await std::move(saving);
        if (!saved)
            co_return Unexpected { ConfirmFailure { saved.error() } };
        if (run.mustStop())
            co_return Unexpected { confirmationCancelled() };
        run.advance(ConfirmStage::authentication, true);
    }

    auto fetching = currentIDTokenOrInvalidate(run.generation);
    const IDTokenResult token = co_await std::move(fetching);
    if (!token)
        co_return Unexpected { confirmationBackendFailure(token.error()) };
    if (!run.isCurrent())
        co_return Unexpected { confirmationCancelled() };

    // A received confirmation is only saved again: the token proves the account is still
    // signed in, and nothing is sent.
    if (!m_receivedConfirmation) {
        if (run.task.isCancelled())
            co_return Unexpected { confirmationCancelled() };
        if (!service)
            co_return Unexpected { confirmationRefusal(VoiceCommandPreviewUIError::confirmationFailed) };
        const QString planID = run.request.basePlan.planID;
        if (run.previous == ConfirmStateValue::unknown) {
            // Only a failure of the question stops the attempt: the request sent again with the
            // same client mutation id gets the first answer back when it was taken.
            run.advance(ConfirmStage::checkingStatus, true);
            auto asking = service->confirmationStatus(planID, run.request.clientMutationID, *token, run.task);
            const auto status = co_await std::move(asking);
            if (!status)
                co_return Unexpected { confirmationBackendFailure(status.error()) };
            if (run.mustStop())
                co_return Unexpected { confirmationCancelled() };
        }
        run.advance(ConfirmStage::serverConfirmation, true);
        run.maybeSent = true;
        auto sending = service->confirm(run.request, *token, run.task);
        auto reply = co_await std::move(sending);
        if (!reply) {
            if (run.mustStop())
                co_return Unexpected { confirmationCancelled() };
            const VoiceCommandPreviewBackendFailure failure = reply.error();
            if (isConfirmationCancellation(failure))
                co_return Unexpected { confirmationCancelled() };
            if (failure.as<VoiceCommandConfirmationResponseError>()) {
                run.responseReceived = true;
                run.advance(ConfirmStage::receiptValidation, false);
                qCCritical(lcVozudiRidiConfirmation, "confirmation receipt_failure=invalidPayload");
                co_return Unexpected { confirmationBackendFailure(failure) };
            }
            if (invalidateIfAuthenticationFailure(failure) || failure.hasServerStatus(409))
                co_return Unexpected { confirmationBackendFailure(failure) };
            // The request may have been taken and only its answer lost: ask before deciding.
            run.advance(ConfirmStage::checkingStatus, false);
            auto asking = service->confirmationStatus(planID, run.request.clientMutationID, *token, run.task);
            const auto status = co_await std::move(asking);
            if (!status)
                co_return Unexpected { confirmationBackendFailure(status.error()) };
            if (run.mustStop())
                co_return Unexpected { confirmationCancelled() };
            if (!*status) {
                run.maybeSent = false;
                co_return Unexpected { confirmationBackendFailure(failure) };
            }
            run.advance(ConfirmStage::serverConfirmation, true);
            auto resending = service->confirm(run.request, *token, run.task);
            reply = co_await std::move(resending);
            if (!reply)
                co_return Unexpected { confirmationBackendFailure(reply.error()) };
        }

        if (run.mustStop())
            co_return Unexpected { confirmationCancelled() };
        run.responseReceived = true;
        run.advance(ConfirmStage::receiptValidation, true);
        const VoiceCommandConfirmedPlan& plan = *reply;
        const std::optional<QString> expectedPolicy
            = run.request.basePlan.castContext ? std::optional(run.request.basePlan.castContext->policy) : std::nullopt;
        if (plan.policyScope != expectedPolicy || !plan.confirmationReceipt) {
            qCCritical(lcVozudiRidiConfirmation, "confirmation receipt_failure=missing");
            co_return Unexpected { confirmationRefusal(VoiceCommandPreviewUIError::confirmationFailed) };
        }
        if (const auto binding = plan.confirmationReceipt->bindingFailure(
                plan, run.accountScope, run.environment, std::nullopt, voiceCommandContinuousNow())) {
            qCCritical(lcVozudiRidiConfirmation, "confirmation receipt_failure=%s", rawValue(*binding).toUtf8().constData());
            co_return Unexpected { confirmationRefusal(VoiceCommandPreviewUIError::confirmationFailed) };
        }
        // The receipt only proves the backend signed this plan, not that the user saw it.
        if (const char* mismatch = unconfirmedOutcome(
                plan.outcomes, m_plan ? m_plan->outcomes : QList<VoiceCommandPreviewOutcome> {}, m_notCreatedOutcomes)) {
            qCCritical(lcVozudiRidiConfirmation, "confirmation receipt_failure=%s", mismatch);
            co_return Unexpected { confirmationRefusal(VoiceCommandPreviewUIError::confirmationFailed) };
        }
        m_receivedConfirmation = plan;
        run.maybeSent = true;
    }

    // Accepting: on the resumption path this is the only receipt check, so a confirmation whose
    // receipt expired while it waited is discarded.
    if (run.task.isCancelled())
        co_return Unexpected { confirmationCancelled() };
    if (!m_receivedConfirmation)
        co_return Unexpected { confirmationRefusal(VoiceCommandPreviewUIError::confirmationFailed) };
    if (!m_receivedConfirmation->confirmationReceipt
        || m_receivedConfirmation->confirmationReceipt->bindingFailure(
            *m_receivedConfirmation, run.accountScope, run.environment, std::nullopt, voiceCommandContinuousNow())) {
        m_receivedConfirmation.reset();
        co_return Unexpected { confirmationRefusal(VoiceCommandPreviewUIError::confirmationFailed) };
    }
    run.advance(ConfirmStage::savingConfirmation, true);
    const VoiceCommandConfirmedPlan confirmed = *m_receivedConfirmation;
    if (m_formattingContext) {
        m_formattingContext->preparedSavings = confirmedSavings(
            confirmed, m_plan ? m_plan->outcomes : QList<VoiceCommandPreviewOutcome> {}, m_formattingContext->savingsPreparationSeconds);
    }

    if (!recoveryStore)
        co_return Unexpected { confirmationRefusal(VoiceCommandPreviewUIError::recoveryFailed) };
    FileVoiceCommandPreviewRecoveryStore::ConfirmedSnapshot snapshot { confirmed, m_notCreatedOutcomes, m_notCreatedAttentionItems,
        m_retainedSourceInputs, m_canonicalOutcomes };
    auto saving = recoveryStore->saveConfirmedSnapshot(std::move(snapshot), run.accountScope, run.environment, m_agentID,
        m_formattingContext, m_sessionCreatedAt.value_or(QDateTime::currentDateTimeUtc()), run.storageGeneration);
    const auto saved = co_await std::move(saving);
    if (!saved)
        co_return Unexpected { ConfirmFailure { saved.error() } };
    if (run.mustStop())
        co_return Unexpected { confirmationCancelled() };

    qCInfo(lcVozudiRidiConfirmation, "confirmation stage=savingConfirmation status=success elapsed_ms=%lld",
        static_cast<long long>(run.elapsedMilliseconds()));
    m_plan.reset();
    m_serverPlan.reset();
    m_localMutations.clear();
    m_automaticallyExcludedOutcomeIDs.clear();
    m_connectionSelectionPendingOutcomeIDs.clear();
    m_submission.reset();
    m_receivedConfirmation.reset();
    setConfirmState(ConfirmStateValue::confirmed);
    co_return confirmed;
}

QCoro::Task<VoiceCommandPreviewStore::ConfirmationResult> VoiceCommandPreviewStore::failConfirmation(
    ConfirmationRun& run, ConfirmationFailure failure)
{
    const VoiceCommandPreviewBackendFailure* backend = confirmationBackendOf(failure);
    if (backend && backend->as<VoiceCommandConfirmationResponseError>())
        run.responseReceived = true;
    // Written even for a session that is gone: the line is what tells a lost attempt apart.
    qCCritical(lcVozudiRidiConfirmation, "confirmation stage=%s status=failure elapsed_ms=%lld response_received=%s",
        qPrintable(stageName(run.stage)), static_cast<long long>(run.elapsedMilliseconds()),
        run.responseReceived ? "true" : "false");
    if (!run.isCurrent())
        co_return Unexpected { std::move(failure) };
    // The invalidation has ended the session and published its own outcome.
    if (backend && invalidateIfAuthenticationFailure(*backend))
        co_return Unexpected { std::move(failure) };

    ConfirmStateValue state = ConfirmStateValue::failed;
    if (backend && backend->hasServerStatus(409))
        state = ConfirmStateValue::stale;
    else if (backend && backend->as<VoiceCommandConfirmationResponseError>())
        state = ConfirmStateValue::invalidReceipt;
    else if (m_receivedConfirmation)
        state = ConfirmStateValue::persistenceFailed;
    else if (run.responseReceived)
        state = ConfirmStateValue::invalidReceipt;
    else if (run.maybeSent)
        state = ConfirmStateValue::unknown;
    setConfirmState(state);
    setError(failure.sessionError() == VoiceCommandPreviewUIError::recoveryFailed ? VoiceCommandPreviewUIError::recoveryFailed
                                                                                  : VoiceCommandPreviewUIError::confirmationFailed);
    // Nothing can have reached the server: the submission goes and the draft is written again.
    if (!run.maybeSent && !run.responseReceived) {
        m_submission.reset();
        auto work = prepareDraftPersistence();
        if (work) {
            auto saving = persistDraft(std::move(work).value());
            co_await std::move(saving);
        }
    }
    co_return Unexpected { std::move(failure) };
}

} // namespace venkal
