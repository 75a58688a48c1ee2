#include "voice-commands/effects/voice_command_execution_coordinator.h"

#include "voice-commands/targets/voice_command_app_preference_store.h"
#include "voice-commands/targets/voice_command_preview_target_preference_recording.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace venkal {

namespace {

using ExecutionState = VoiceCommandEffectState;
using ExecutionFact = VoiceCommandAdapterFactCode;

bool isUnresolvedEffect(ExecutionState state)
{
    return state == ExecutionState::outcomeUnknown || state == ExecutionState::dispatching;
}

QStringList effectKeysOf(const VoiceCommandConfirmedPlan& plan)
{
    QStringList keys;
    for (const VoiceCommandConfirmedOutcome& outcome : plan.outcomes)
        keys.append(outcome.effectKey);
    return keys;
}

std::optional<VoiceCommandConfirmedOutcome> outcomeOf(const VoiceCommandConfirmedPlan& plan, const QString& outcomeID)
{
    const auto found = std::find_if(plan.outcomes.cbegin(), plan.outcomes.cend(),
        [&](const VoiceCommandConfirmedOutcome& outcome) { return outcome.outcomeID == outcomeID; });
    return found == plan.outcomes.cend() ? std::nullopt : std::optional(*found);
}

} // namespace

std::shared_ptr<VoiceCommandExecutionCoordinator> VoiceCommandExecutionCoordinator::make(std::shared_ptr<VoiceCommandEffectAdapting> adapter,
    std::shared_ptr<VoiceCommandPreviewEffectLedger> ledger, std::shared_ptr<VoiceCommandAppPreferenceStore> preferences,
    std::shared_ptr<VoiceCommandPreviewTargetPreferenceRecording> targetPreferences, ReadBackOffered readBackOffered, std::function<QDateTime()> now)
{
    std::shared_ptr<VoiceCommandExecutionCoordinator> made(new VoiceCommandExecutionCoordinator());
    made->m_adapter = std::move(adapter);
    made->m_ledger = std::move(ledger);
    made->m_preferences = std::move(preferences);
    made->m_targetPreferences = std::move(targetPreferences);
    made->m_readBackOffered = std::move(readBackOffered);
    made->m_now = now ? std::move(now) : std::function<QDateTime()>([] { return QDateTime::currentDateTimeUtc(); });
    return made;
}

QString VoiceCommandExecutionCoordinator::stamp() const
{
    return voiceCommandEffectTimestamp(m_now());
}

VoiceCommandEffectResult VoiceCommandExecutionCoordinator::result(
    const VoiceCommandConfirmedPlan& plan, const QList<VoiceCommandEffectReceipt>& receipts)
{
    return { VoiceCommandEffectResult::currentContract, plan.runID, plan.planID, plan.previewVersion,
        voiceCommandAggregateEffectState(receipts), receipts };
}

VoiceCommandEffectReceipt VoiceCommandExecutionCoordinator::unavailableReceipt(const QString& effectKey, const QString& outcomeID) const
{
    return { effectKey, outcomeID, ExecutionState::outcomeUnknown, ExecutionFact::outcomeUnknown, std::nullopt,
        ledgerUnavailableEvidence, 1, false, stamp() };
}

VoiceCommandEffectReceipt VoiceCommandExecutionCoordinator::unrecordedReceipt(const QString& effectKey, const QString& outcomeID) const
{
    return { effectKey, outcomeID, ExecutionState::failedBeforeWrite, ExecutionFact::notIssued, std::nullopt,
        ledgerUnavailableEvidence, 1, true, stamp() };
}

VoiceCommandEffectResult VoiceCommandExecutionCoordinator::wholeResult(
    const VoiceCommandConfirmedPlan& plan, const QList<VoiceCommandEffectReceipt>& receipts)
{
    QList<QPair<QString, QString>> keys;
    for (const VoiceCommandConfirmedOutcome& outcome : plan.outcomes)
        keys.append({ outcome.effectKey, outcome.outcomeID });
    QList<VoiceCommandEffectReceipt> ordered
        = voiceCommandPlaceholderEffectResult(plan.runID, plan.planID, plan.previewVersion, keys).receipts;
    for (VoiceCommandEffectReceipt& receipt : ordered) {
        const auto found = std::find_if(receipts.cbegin(), receipts.cend(),
            [&](const VoiceCommandEffectReceipt& held) { return held.effectKey == receipt.effectKey; });
        if (found != receipts.cend())
            receipt = *found;
    }
    return result(plan, ordered);
}

VoiceCommandEffectReceipt VoiceCommandExecutionCoordinator::receiptFor(const VoiceCommandEffectAdapting::Answer& answer,
    const VoiceCommandConfirmedOutcome& outcome, qint64 attempt, const std::optional<QString>& policyScope) const
{
    VoiceCommandEffectReceipt receipt { outcome.effectKey, outcome.outcomeID, ExecutionState::outcomeUnknown, ExecutionFact::outcomeUnknown,
        std::nullopt, QString(), attempt, false, stamp() };
    const auto set = [&](ExecutionState state, ExecutionFact fact, const char* evidence) {
        receipt.state = state;
        receipt.adapterFact = fact;
        receipt.evidenceKind = QLatin1String(evidence);
    };
    // A write that may have happened without an explicit failure: a voice command counts it
    // as accepted, a cast keeps it unknown.
    const auto unknown = [&] {
        if (policyScope == castPolicyScope)
            set(ExecutionState::outcomeUnknown, ExecutionFact::outcomeUnknown, "outcome_unknown");
        else
            set(ExecutionState::accepted, ExecutionFact::outcomeUnknown, "issued_without_explicit_failure");
    };
    using Kind = VoiceCommandAdapterFact::Kind;
    using Error = VoiceCommandEffectAdapterError::Case;
    if (!answer) {
        switch (answer.error().errorCase) {
        case Error::failedBeforeWrite:
            set(ExecutionState::failedBeforeWrite, ExecutionFact::rejected, "pre_write_rejection");
            break;
        case Error::failedAfterWrite:
            set(ExecutionState::failed, ExecutionFact::rejected, "explicit_provider_failure");
            break;
        case Error::outcomeUnknown:
            unknown();
            break;
        }
        // Kept with a refusal only: a write that may have happened has nothing to say why.
        if (receipt.state == ExecutionState::failedBeforeWrite || receipt.state == ExecutionState::failed)
            receipt.failureReason = answer.error().reason;
    } else {
        switch (answer->kind) {
        case Kind::verified:
            set(ExecutionState::created, ExecutionFact::verified, "provider_object_verified");
            receipt.providerObjectReference = answer->providerObjectReference;
            receipt.providerTitle = answer->providerTitle;
            break;
        case Kind::outcomeUnknownWithReference:
            unknown();
            receipt.adapterFact = ExecutionFact::outcomeUnknown;
            receipt.providerObjectReference = answer->providerObjectReference;
            break;
        case Kind::outcomeUnknown:
            unknown();
            break;
        case Kind::notIssued:
            set(ExecutionState::failedBeforeWrite, ExecutionFact::notIssued, "pre_write_rejection");
            break;
        case Kind::rejectedBeforeWrite:
            set(ExecutionState::failedBeforeWrite, ExecutionFact::rejected, "pre_write_rejection");
            break;
        case Kind::explicitProviderFailure:
            set(ExecutionState::failed, ExecutionFact::rejected, "explicit_provider_failure");
            break;
        case Kind::cancelledDuringDispatch:
            set(ExecutionState::cancelled, ExecutionFact::outcomeUnknown, "cancelled_during_dispatch");
            break;
        case Kind::accepted:
            set(ExecutionState::accepted, ExecutionFact::accepted, "provider_accepted");
            break;
        }
    }
    receipt.retryAllowed = receipt.state == ExecutionState::failedBeforeWrite;
    return receipt;
}

bool VoiceCommandExecutionCoordinator::holdsBackRetry(const VoiceCommandEffectReceipt& receipt, const VoiceCommandConfirmedPlan& plan) const
{
    if (receipt.state == ExecutionState::dispatching)
        return true;
    if (receipt.state != ExecutionState::outcomeUnknown || !receipt.providerObjectReference)
        return false;
    const auto found = std::find_if(plan.outcomes.cbegin(), plan.outcomes.cend(),
        [&](const VoiceCommandConfirmedOutcome& outcome) { return outcome.effectKey == receipt.effectKey; });
    return found != plan.outcomes.cend() && m_readBackOffered && m_readBackOffered(*found) != VoiceCommandReadBack::none;
}

void VoiceCommandExecutionCoordinator::recordVerifiedPreference(
    const VoiceCommandConfirmedOutcome& outcome, const QString& accountScope, const QString& environment)
{
    if (!outcome.targetToken || !outcome.connectorInstanceID)
        return;
    if (m_preferences) {
        m_preferences->recordVerifiedCreated({ accountScope, environment, outcome.kind, VoiceCommandPreferenceContext::default_ },
            outcome.profileID, outcome.connectorID, *outcome.connectorInstanceID, outcome.capabilityRevision, *outcome.targetToken, m_now());
    }
    if (m_targetPreferences) {
        m_targetPreferences->recordPreviewVerifiedCreated(
            { accountScope, environment, outcome.kind, outcome.connectorID, outcome.capabilityRevision }, *outcome.targetToken, m_now());
    }
}

QCoro::Task<VoiceCommandEffectReceipt> VoiceCommandExecutionCoordinator::issue(VoiceCommandConfirmedOutcome outcome,
    QString confirmedAt, std::optional<QString> policyScope, bool allowFailedRetry, QString accountScope,
    QString environment, std::function<QCoro::Task<>(VoiceCommandEffectReceipt)> onStarted, CancellationToken task,
    VoiceCommandPreviewLedgerWait wait)
{
    const auto self = shared_from_this();
    auto beginning = m_ledger->begin(outcome.effectKey, allowFailedRetry, wait);
    const VoiceCommandPreviewEffectBeginResult begun = co_await std::move(beginning);
    if (const auto* existing = std::get_if<VoiceCommandPreviewEffectBeginResult::Existing>(&begun.answer))
        co_return existing->receipt;
    const auto* issued = std::get_if<VoiceCommandPreviewEffectBeginResult::Issued>(&begun.answer);
    // Refused before the adapter was asked: nothing was sent, so nothing is in doubt.
    if (!issued)
        co_return unrecordedReceipt(outcome.effectKey, outcome.outcomeID);
    const qint64 attempt = issued->attempt;

    // The report that the write starts; the write goes ahead without it.
    auto reading = m_ledger->receipt(outcome.effectKey, wait);
    const std::optional<VoiceCommandEffectReceipt> started = co_await std::move(reading);
    if (started && onStarted) {
        auto reporting = onStarted(*started);
        co_await std::move(reporting);
    }

    auto creating = m_adapter->create(outcome, confirmedAt, task);
    const VoiceCommandEffectAdapting::Answer answer = co_await std::move(creating);
    const VoiceCommandEffectReceipt receipt = receiptFor(answer, outcome, attempt, policyScope);
    auto completing = m_ledger->complete(receipt, wait);
    if (!co_await std::move(completing))
        co_return unavailableReceipt(outcome.effectKey, outcome.outcomeID);
    if (receipt.state == ExecutionState::created)
        recordVerifiedPreference(outcome, accountScope, environment);
    co_return receipt;
}

QCoro::Task<> VoiceCommandExecutionCoordinator::reportSnapshot(
    VoiceCommandConfirmedPlan plan, Progress onProgress, VoiceCommandPreviewLedgerWait wait)
{
    if (!onProgress)
        co_return;
    const auto self = shared_from_this();
    // Named first: GCC 12 destroys a temporary made from an awaited result twice when it is an
    // argument of the enclosing call.
    auto snapshotting = snapshot(plan, wait);
    const VoiceCommandEffectResult progress = co_await std::move(snapshotting);
    onProgress(progress);
}

QCoro::Task<VoiceCommandEffectReceipt> VoiceCommandExecutionCoordinator::issueAgain(VoiceCommandConfirmedOutcome outcome,
    VoiceCommandConfirmedPlan plan, QString accountScope, QString environment, Progress onProgress, CancellationToken task,
    VoiceCommandPreviewLedgerWait wait)
{
    const auto self = shared_from_this();
    // The started report is a snapshot taken once the ledger holds the dispatch.
    auto issuing = issue(
        outcome, plan.confirmedAt, plan.policyScope, true, accountScope, environment,
        [&](VoiceCommandEffectReceipt) -> QCoro::Task<> {
            auto reporting = reportSnapshot(plan, onProgress, wait);
            co_await std::move(reporting);
        },
        task, wait);
    co_return co_await std::move(issuing);
}

QCoro::Task<std::optional<VoiceCommandExecutionCoordinator::HeldOutcome>> VoiceCommandExecutionCoordinator::heldOutcome(
    VoiceCommandConfirmedPlan plan, QString outcomeID, VoiceCommandPreviewLedgerWait wait)
{
    const auto self = shared_from_this();
    const std::optional<VoiceCommandConfirmedOutcome> planned = outcomeOf(plan, outcomeID);
    if (!planned)
        co_return std::nullopt;
    auto reading = m_ledger->receipt(planned->effectKey, wait);
    const std::optional<VoiceCommandEffectReceipt> stored = co_await std::move(reading);
    co_return HeldOutcome { *planned, stored };
}

QCoro::Task<VoiceCommandEffectResult> VoiceCommandExecutionCoordinator::execute(VoiceCommandConfirmedPlan plan, QString accountScope,
    QString environment, Progress onProgress, Evidence cancellationEvidence, Test isCancelled, CancellationToken task,
    std::optional<VoiceCommandPreviewLedgerWait> operationWait)
{
    const auto self = shared_from_this();
    if (!cancellationEvidence)
        cancellationEvidence = [] { return cancelledBeforeIssue; };
    const VoiceCommandPreviewLedgerWait wait = operationWait.value_or(VoiceCommandPreviewLedgerWait::forOneOperation());

    // Before anything is written, every outcome has a receipt on disk.
    for (const VoiceCommandConfirmedOutcome& outcome : plan.outcomes) {
        auto preparing = m_ledger->prepare(outcome.effectKey, outcome.outcomeID, wait, plan.confirmedAt);
        co_await std::move(preparing);
    }
    auto reading = m_ledger->receipts(effectKeysOf(plan), wait);
    const QMap<QString, VoiceCommandEffectReceipt> stored = co_await std::move(reading);
    QHash<QString, VoiceCommandEffectReceipt> receipts;
    for (const auto& [key, receipt] : stored.asKeyValueRange())
        receipts.insert(key, receipt);
    QSet<QString> started;
    // Every report holds every outcome, those the ledger has no receipt of as still waiting: a
    // result panel takes only results of the plan's whole shape.
    const auto current = [&] { return wholeResult(plan, receipts.values()); };
    const auto report = [&] {
        if (onProgress)
            onProgress(current());
    };
    report();

    bool hold = std::any_of(receipts.cbegin(), receipts.cend(), [](const VoiceCommandEffectReceipt& receipt) { return isUnresolvedEffect(receipt.state); });
    bool dispatchCancelled = false;
    for (const VoiceCommandConfirmedOutcome& outcome : plan.outcomes) {
        // Asked afresh before every outcome, until a write was cancelled: then every later
        // outcome takes this path without asking.
        if (dispatchCancelled || task.isCancelled() || (isCancelled && isCancelled())) {
            const QString evidence = cancellationEvidence();
            auto cancelling = m_ledger->cancelPrepared({ { outcome.effectKey, outcome.outcomeID } }, evidence, wait);
            const auto settled = co_await std::move(cancelling);
            if (const auto found = settled.constFind(outcome.effectKey); found != settled.constEnd()) {
                receipts.insert(outcome.effectKey, *found);
            } else {
                // Never issued, whatever the ledger could not record of its cancellation.
                VoiceCommandEffectReceipt cancelled = unrecordedReceipt(outcome.effectKey, outcome.outcomeID);
                cancelled.state = ExecutionState::cancelled;
                cancelled.retryAllowed = false;
                receipts.insert(outcome.effectKey, cancelled);
            }
            report();
            continue;
        }
        if (hold)
            continue;
        auto issuing = issue(
            outcome, plan.confirmedAt, plan.policyScope, false, accountScope, environment,
            [&](VoiceCommandEffectReceipt dispatching) -> QCoro::Task<> {
                started.insert(outcome.effectKey);
                receipts.insert(outcome.effectKey, dispatching);
                report();
                co_return;
            },
            task, wait);
        const VoiceCommandEffectReceipt receipt = co_await std::move(issuing);
        receipts.insert(outcome.effectKey, receipt);
        dispatchCancelled = receipt.state == ExecutionState::cancelled;
        report();
        hold = receipt.state == ExecutionState::outcomeUnknown
            || (receipt.state == ExecutionState::dispatching && !started.contains(outcome.effectKey));
    }
    co_return current();
}

QCoro::Task<VoiceCommandEffectReceipt> VoiceCommandExecutionCoordinator::retry(QString outcomeID, VoiceCommandConfirmedPlan plan,
    QString accountScope, QString environment, Progress onProgress, Test isCancelled, CancellationToken task)
{
    const auto self = shared_from_this();
    const auto wait = VoiceCommandPreviewLedgerWait::forOneOperation();
    VoiceCommandEffectReceipt answer;
    const auto found = std::find_if(plan.outcomes.cbegin(), plan.outcomes.cend(),
        [&](const VoiceCommandConfirmedOutcome& outcome) { return outcome.outcomeID == outcomeID; });
    if (found == plan.outcomes.cend()) {
        answer = unavailableReceipt(QStringLiteral("invalid"), outcomeID);
    } else {
        const VoiceCommandConfirmedOutcome outcome = *found;
        auto preparing = m_ledger->prepare(outcome.effectKey, outcome.outcomeID, wait, plan.confirmedAt);
        const std::optional<VoiceCommandEffectReceipt> existing = co_await std::move(preparing);
        if (!existing) {
            answer = unrecordedReceipt(outcome.effectKey, outcome.outcomeID);
        } else if (task.isCancelled() || (isCancelled && isCancelled())) {
            answer = *existing;
        } else {
            auto snapshotting = snapshot(plan, wait);
            const VoiceCommandEffectResult before = co_await std::move(snapshotting);
            // What the user retries waits only for an effect that can still be settled: one in
            // flight, or an unknown one a read-back may confirm. An unknown effect nothing can
            // settle (its dispatch lost in a crash, or no read-back for its app) stays unknown and
            // is never issued again, but must not keep the outcomes that never started from
            // being written.
            const bool unresolved = std::any_of(before.receipts.cbegin(), before.receipts.cend(),
                [&](const VoiceCommandEffectReceipt& receipt) { return holdsBackRetry(receipt, plan); });
            if (unresolved) {
                answer = *existing;
            } else {
                auto issuing = issueAgain(outcome, plan, accountScope, environment, onProgress, task, wait);
                answer = co_await std::move(issuing);
            }
        }
    }
    auto reporting = reportSnapshot(plan, onProgress, wait);
    co_await std::move(reporting);
    co_return answer;
}

QCoro::Task<VoiceCommandEffectResult> VoiceCommandExecutionCoordinator::snapshot(
    VoiceCommandConfirmedPlan plan, VoiceCommandPreviewLedgerWait wait)
{
    const auto self = shared_from_this();
    auto reading = m_ledger->receipts(effectKeysOf(plan), wait);
    const auto stored = co_await std::move(reading);
    QList<VoiceCommandEffectReceipt> ordered;
    for (const VoiceCommandConfirmedOutcome& outcome : plan.outcomes) {
        if (const auto found = stored.constFind(outcome.effectKey); found != stored.constEnd())
            ordered.append(*found);
    }
    co_return result(plan, ordered);
}

QCoro::Task<VoiceCommandEffectResult> VoiceCommandExecutionCoordinator::cancelPending(VoiceCommandConfirmedPlan plan)
{
    return cancelling(std::move(plan), false);
}

QCoro::Task<VoiceCommandEffectResult> VoiceCommandExecutionCoordinator::stop(VoiceCommandConfirmedPlan plan)
{
    return cancelling(std::move(plan), true);
}

QCoro::Task<VoiceCommandEffectResult> VoiceCommandExecutionCoordinator::cancelling(VoiceCommandConfirmedPlan plan, bool keepBehindUnknown)
{
    const auto self = shared_from_this();
    QList<VoiceCommandPreviewEffectLedger::Pending> pending;
    for (const VoiceCommandConfirmedOutcome& outcome : plan.outcomes)
        pending.append({ outcome.effectKey, outcome.outcomeID });
    // One transaction prepares what the execution never reached and cancels every prepared
    // receipt; an effect in flight is `dispatching` and is settled by its own run.
    auto cancelling = m_ledger->cancelPrepared(pending, cancelledBeforeIssue, {}, keepBehindUnknown);
    const auto stored = co_await std::move(cancelling);
    QList<VoiceCommandEffectReceipt> ordered;
    for (const VoiceCommandConfirmedOutcome& outcome : plan.outcomes) {
        if (const auto found = stored.constFind(outcome.effectKey); found != stored.constEnd())
            ordered.append(*found);
    }
    co_return result(plan, ordered);
}

bool VoiceCommandExecutionCoordinator::isHeldBehindUnknownOutcome(const VoiceCommandConfirmedPlan& plan, const VoiceCommandEffectResult& result)
{
    const auto any = [&](ExecutionState state) {
        return std::any_of(result.receipts.cbegin(), result.receipts.cend(), [state](const VoiceCommandEffectReceipt& receipt) {
            return receipt.state == state;
        });
    };
    const bool waiting = result.receipts.size() < plan.outcomes.size() || any(ExecutionState::prepared);
    return waiting && any(ExecutionState::outcomeUnknown);
}

QCoro::Task<VoiceCommandEffectReceipt> VoiceCommandExecutionCoordinator::reconcile(QString outcomeID, VoiceCommandConfirmedPlan plan,
    QString accountScope, QString environment, Progress onProgress, Evidence cancellationEvidence, Test isCurrent, Test isCancelled,
    CancellationToken task)
{
    const auto self = shared_from_this();
    const auto wait = VoiceCommandPreviewLedgerWait::forOneOperation();
    auto holding = heldOutcome(plan, outcomeID, wait);
    const std::optional<HeldOutcome> held = co_await std::move(holding);
    if (!held)
        co_return unavailableReceipt(QStringLiteral("invalid"), outcomeID);
    const VoiceCommandConfirmedOutcome outcome = held->outcome;
    const std::optional<VoiceCommandEffectReceipt> current = held->receipt;
    if (!current || current->state != ExecutionState::outcomeUnknown)
        co_return unavailableReceipt(QStringLiteral("invalid"), outcomeID);
    const VoiceCommandReadBack offered = m_readBackOffered ? m_readBackOffered(outcome) : VoiceCommandReadBack::none;
    // A write cut off before its record named no object: only an app that can look for the
    // object the write would have made can settle it.
    const std::optional<QString> named = current->providerObjectReference;
    if (!named && offered != VoiceCommandReadBack::byReferenceOrSearch)
        co_return unavailableReceipt(QStringLiteral("invalid"), outcomeID);
    if (offered == VoiceCommandReadBack::none)
        co_return *current;
    if (task.isCancelled() || (isCurrent && !isCurrent()))
        co_return *current;
    if (m_reconcilingEffectKeys.contains(outcome.effectKey))
        co_return *current;
    m_reconcilingEffectKeys.insert(outcome.effectKey);

    // Reads the latest receipt and lets the effect go: a read-back that settled nothing.
    const auto fallBack
        = [this, self, wait, key = outcome.effectKey, current = *current]() -> QCoro::Task<VoiceCommandEffectReceipt> {
        auto again = m_ledger->receipt(key, wait);
        const std::optional<VoiceCommandEffectReceipt> latest = co_await std::move(again);
        m_reconcilingEffectKeys.remove(key);
        co_return latest.value_or(current);
    };

    auto readingBack = named ? m_adapter->reconcile(outcome, *named, plan.confirmedAt, task) : m_adapter->find(outcome, plan.confirmedAt, task);
    const VoiceCommandEffectAdapting::Answer answer = co_await std::move(readingBack);
    const bool confirms = answer && answer->kind == VoiceCommandAdapterFact::Kind::verified
        && (named ? answer->providerObjectReference == *named : !answer->providerObjectReference.trimmed().isEmpty());
    if (!confirms || task.isCancelled() || (isCurrent && !isCurrent())) {
        auto falling = fallBack();
        co_return co_await std::move(falling);
    }
    VoiceCommandEffectReceipt reconciled { current->effectKey, current->outcomeID, ExecutionState::created, ExecutionFact::verified,
        answer->providerObjectReference, QStringLiteral("provider_object_reconciled"), current->attempt, false, stamp() };
    auto offering = m_ledger->reconcile(reconciled, wait);
    if (!co_await std::move(offering)) {
        auto falling = fallBack();
        co_return co_await std::move(falling);
    }
    recordVerifiedPreference(outcome, accountScope, environment);
    auto continuing = execute(plan, accountScope, environment, onProgress, cancellationEvidence, isCancelled, task);
    co_await std::move(continuing);
    m_reconcilingEffectKeys.remove(outcome.effectKey);
    co_return reconciled;
}

QCoro::Task<VoiceCommandEffectReceipt> VoiceCommandExecutionCoordinator::answer(QString outcomeID, bool created,
    VoiceCommandConfirmedPlan plan, QString accountScope, QString environment, Progress onProgress, Evidence cancellationEvidence,
    Test isCurrent, Test isCancelled, CancellationToken task)
{
    const auto self = shared_from_this();
    const auto wait = VoiceCommandPreviewLedgerWait::forOneOperation();
    auto holding = heldOutcome(plan, outcomeID, wait);
    const std::optional<HeldOutcome> held = co_await std::move(holding);
    if (!held)
        co_return unavailableReceipt(QStringLiteral("invalid"), outcomeID);
    const VoiceCommandConfirmedOutcome outcome = held->outcome;
    const std::optional<VoiceCommandEffectReceipt> current = held->receipt;
    if (!current)
        co_return unavailableReceipt(outcome.effectKey, outcomeID);
    if (current->state != ExecutionState::outcomeUnknown || m_reconcilingEffectKeys.contains(outcome.effectKey)
        || task.isCancelled() || (isCurrent && !isCurrent()))
        co_return *current;

    VoiceCommandEffectReceipt answered = *current;
    answered.state = created ? ExecutionState::created : ExecutionState::failedBeforeWrite;
    answered.evidenceKind = created ? VoiceCommandPreviewEffectLedger::personAnsweredCreated
                                    : VoiceCommandPreviewEffectLedger::personAnsweredNotCreated;
    answered.retryAllowed = !created;
    answered.updatedAt = stamp();
    m_reconcilingEffectKeys.insert(outcome.effectKey);
    auto recording = m_ledger->reconcile(answered, wait);
    const bool recorded = co_await std::move(recording);
    if (!recorded) {
        auto again = m_ledger->receipt(outcome.effectKey, wait);
        const std::optional<VoiceCommandEffectReceipt> latest = co_await std::move(again);
        m_reconcilingEffectKeys.remove(outcome.effectKey);
        co_return latest.value_or(*current);
    }
    auto reporting = reportSnapshot(plan, onProgress, wait);
    co_await std::move(reporting);
    VoiceCommandEffectReceipt settled = answered;
    const bool goesOn = !task.isCancelled() && !(isCurrent && !isCurrent()) && !(isCancelled && isCancelled());
    if (!created && goesOn) {
        // Its one more write, in its place before the outcomes it held back.
        auto issuing = issueAgain(outcome, plan, accountScope, environment, onProgress, task, wait);
        settled = co_await std::move(issuing);
    }
    m_reconcilingEffectKeys.remove(outcome.effectKey);
    if (goesOn) {
        auto continuing = execute(plan, accountScope, environment, onProgress, cancellationEvidence, isCancelled, task);
        co_await std::move(continuing);
    }
    co_return settled;
}

} // namespace venkal
