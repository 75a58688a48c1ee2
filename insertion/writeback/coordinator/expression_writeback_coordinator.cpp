#include "insertion/writeback/coordinator/expression_writeback_coordinator.h"

#include "insertion/writeback/outcome/write_attempt_gate.h"
#include "insertion/writeback/ledger/writeback_effect_ledger.h"
#include "platform/system/files/plain_stored_text.h"

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <coroutine>
#include <vector>

namespace venkal {

// One key's running attempt. Every deliver call for the key awaits it; a QCoro task allows a
// single awaiter, so the attempt keeps the waiting coroutines itself and resumes each with the
// one receipt.
struct ExpressionWritebackCoordinator::Attempt {
    std::shared_ptr<const DeliveryReceipt> receipt;
    std::vector<std::coroutine_handle<>> waiters;
    CancellationToken cancellation;

    void complete(std::shared_ptr<const DeliveryReceipt> result)
    {
        receipt = std::move(result);
        const auto resumable = std::move(waiters);
        waiters.clear();
        for (const auto handle : resumable)
            handle.resume();
    }

    struct Awaiter {
        std::shared_ptr<Attempt> attempt;
        bool await_ready() const noexcept { return attempt->receipt != nullptr; }
        void await_suspend(std::coroutine_handle<> handle) { attempt->waiters.push_back(handle); }
        DeliveryReceipt await_resume() const { return *attempt->receipt; }
    };
};

namespace {

constexpr quint64 coordinatorLeaseNanoseconds = 150'000'000;

// The lease bounds the time from the field's last check to the write, whoever read the field:
// a later read of it (the writer's, right before the effect, which found the target the lease
// names) starts it again there, still capped by the issue deadline. A stall of the program
// before that read then costs the write nothing, and a change of the field during the stall is
// what that read sees; what follows the read is bounded as before. An earlier read never
// shortens the lease.
void restartLeaseAt(ExpressionWritebackCommitLease& lease, quint64 readEndedAtUptimeNanoseconds, const ExpressionWritebackDeadline& window)
{
    if (readEndedAtUptimeNanoseconds <= lease.issuedAtUptimeNanoseconds)
        return;
    lease.issuedAtUptimeNanoseconds = readEndedAtUptimeNanoseconds;
    lease.expiresAtUptimeNanoseconds = std::min(saturatingUptimeSum(readEndedAtUptimeNanoseconds, coordinatorLeaseNanoseconds),
        window.deadlineUptimeNanosecondsFor(WritebackBudgetPhase::effectIssue));
}

} // namespace

DeliveryReceipt expressionWritebackCanceledReceipt(const ExpressionWritebackRequest& request)
{
    DeliveryReceipt receipt;
    receipt.requestKey = request.effectKey();
    receipt.sourceFlow = request.invocationContext;
    receipt.outcome = DeliveryOutcome::canceledIgnored();
    receipt.writeState = DeliveryWriteState::notIssued;
    receipt.writeCount = 0;
    receipt.confirmation = DeliveryConfirmation::none;
    receipt.clipboardDisposition = DeliveryClipboardDisposition::unchanged;
    receipt.stableReason = { DeliveryStableReason::Kind::canceled, {} };
    receipt.transportState = DeliveryTransportState::notStarted;
    receipt.observerActivation = WriteObserverActivationState::notRequested();
    return receipt;
}

std::shared_ptr<ExpressionWritebackCoordinator> ExpressionWritebackCoordinator::create(
    ExpressionWritebackCoordinatorDependencies dependencies, int terminalCapacity)
{
    return std::shared_ptr<ExpressionWritebackCoordinator>(
        new ExpressionWritebackCoordinator(std::move(dependencies), terminalCapacity));
}

ExpressionWritebackCoordinator::ExpressionWritebackCoordinator(
    ExpressionWritebackCoordinatorDependencies dependencies, int terminalCapacity)
    : m_dependencies(std::move(dependencies))
    , m_terminalCapacity(std::max(1, terminalCapacity))
{
    if (!m_dependencies.clock)
        m_dependencies.clock = std::make_shared<SystemExpressionWritebackClock>();
    if (!m_dependencies.resolver)
        m_dependencies.resolver = std::make_shared<DefaultDeliveryTargetResolverRole>();
}

int ExpressionWritebackCoordinator::tableSize() const
{
    std::lock_guard guard(m_stateLock);
    return int(m_deliveryStates.size());
}

bool ExpressionWritebackCoordinator::isTerminal(const WritebackEffectKey& key) const
{
    std::lock_guard guard(m_stateLock);
    const auto found = m_deliveryStates.constFind(key);
    return found != m_deliveryStates.constEnd() && found->terminal;
}

std::shared_ptr<const DeliveryReceipt> ExpressionWritebackCoordinator::terminalReceipt(const WritebackEffectKey& key) const
{
    std::lock_guard guard(m_stateLock);
    const auto found = m_deliveryStates.constFind(key);
    return found != m_deliveryStates.constEnd() ? found->terminal : nullptr;
}

QCoro::Task<DeliveryReceipt> ExpressionWritebackCoordinator::deliver(ExpressionWritebackRequest request)
{
    const WritebackEffectKey key = request.effectKey();
    std::shared_ptr<Attempt> attempt;
    std::shared_ptr<const DeliveryReceipt> terminal;
    bool started = false;
    {
        std::lock_guard guard(m_stateLock);
        const auto found = m_deliveryStates.constFind(key);
        if (found != m_deliveryStates.constEnd()) {
            attempt = found->inFlight;
            terminal = found->terminal;
        } else if (m_dependencies.lifecycle
            && m_dependencies.lifecycle->lifecycleStatus(key) == ExpressionWritebackLifecycleStatus::active) {
            bool room = true;
            while (m_deliveryStates.size() >= m_terminalCapacity) {
                // Evict the oldest terminal key nobody is still delivering.
                const auto evictable = std::find_if(m_terminalOrder.cbegin(), m_terminalOrder.cend(), [&](const auto& k) {
                    const auto state = m_deliveryStates.constFind(k);
                    return state != m_deliveryStates.constEnd() && state->terminal
                        && m_dependencies.lifecycle->lifecycleStatus(k) != ExpressionWritebackLifecycleStatus::active;
                });
                if (evictable == m_terminalOrder.cend()) {
                    room = false;
                    break;
                }
                m_deliveryStates.remove(*evictable);
                m_terminalOrder.erase(evictable);
            }
            if (room) {
                attempt = std::make_shared<Attempt>();
                m_deliveryStates.insert(key, DeliveryState { attempt, nullptr });
                started = true;
            }
        }
    }
    if (terminal)
        co_return *terminal;
    if (!attempt)
        co_return expressionWritebackCanceledReceipt(request);
    if (started) {
        // Starts at once and runs until its first suspension, outside the lock. The task is not
        // kept: the coroutine owns itself until it ends, and the attempt carries its result.
        QCoro::Task<void> runner = runAttempt(weak_from_this(), attempt, request);
        Q_UNUSED(runner);
    }
    Attempt::Awaiter awaiter { attempt };
    DeliveryReceipt receipt = co_await awaiter;
    co_return receipt;
}

QCoro::Task<void> ExpressionWritebackCoordinator::runAttempt(
    std::weak_ptr<ExpressionWritebackCoordinator> weak, std::shared_ptr<Attempt> attempt, ExpressionWritebackRequest request)
{
    const WritebackEffectKey key = request.effectKey();
    auto self = weak.lock();
    if (!self) {
        attempt->complete(std::make_shared<const DeliveryReceipt>(expressionWritebackCanceledReceipt(request)));
        co_return;
    }
    auto delivery = self->performDelivery(request, key, attempt->cancellation);
    DeliveryReceipt performed = co_await delivery;
    // Whatever the write began before its target was known and did not take ends with the attempt.
    if (self->m_dependencies.writer)
        self->m_dependencies.writer->discardPreparedWrite(request.sessionID);
    std::shared_ptr<const DeliveryReceipt> published;
    {
        std::lock_guard guard(self->m_stateLock);
        published = self->publishTerminalReceipt(std::move(performed), key);
    }
    self->finishCorrectionObservationAuthority(request, *published);
    attempt->complete(std::move(published));
}

void ExpressionWritebackCoordinator::cancel(const QUuid& sessionID, quint64 generation)
{
    const WritebackEffectKey key { sessionID, generation };
    if (m_dependencies.correctionObservationAuthorizationRegistry
        && m_dependencies.correctionObservationAuthorizationRegistry->revoke(key)
        && m_dependencies.correctionObservationWitnessPreparer)
        m_dependencies.correctionObservationWitnessPreparer->revokePassivePasteWitness(sessionID, generation);
    std::shared_ptr<Attempt> running;
    {
        std::lock_guard guard(m_stateLock);
        const auto found = m_deliveryStates.constFind(key);
        if (found != m_deliveryStates.constEnd() && found->inFlight && !found->terminal) {
            m_canceledRequests.insert(key);
            running = found->inFlight;
        }
    }
    if (running)
        running->cancellation.cancel();
}

void ExpressionWritebackCoordinator::prepareForDeliveries()
{
    if (m_dependencies.writer)
        m_dependencies.writer->prepareForWrites();
}

bool ExpressionWritebackCoordinator::isAdmitted(const WritebackEffectKey& key) const
{
    {
        std::lock_guard guard(m_stateLock);
        if (m_canceledRequests.contains(key))
            return false;
    }
    return m_dependencies.lifecycle
        && m_dependencies.lifecycle->lifecycleStatus(key) == ExpressionWritebackLifecycleStatus::active;
}

bool ExpressionWritebackCoordinator::authorizeEffectBoundary(const WritebackEffectKey& key)
{
    if (m_canceledRequests.contains(key) || m_effectBoundaryEnteredRequests.contains(key))
        return false;
    m_effectBoundaryEnteredRequests.insert(key);
    return true;
}

void ExpressionWritebackCoordinator::releaseEffectBoundaryAfterProvenZeroEffect(const WritebackEffectKey& key)
{
    std::lock_guard guard(m_stateLock);
    m_effectBoundaryEnteredRequests.remove(key);
}

std::shared_ptr<WriteAttemptGate> ExpressionWritebackCoordinator::makeGate(const WritebackEffectKey& key,
    const ExpressionWritebackDeadline& deadline, const std::shared_ptr<ExpressionWritebackCommitLease>& lease, const TargetToken& token)
{
    const std::weak_ptr<ExpressionWritebackCoordinator> weak = weak_from_this();
    auto preparation = [weak, key, deadline, lease, token]() -> bool {
        const auto self = weak.lock();
        return self && self->mayPrepareEffect(key, deadline, *lease, token);
    };
    auto issue = [weak, key, preparation]() -> bool {
        const auto self = weak.lock();
        if (!self || !preparation())
            return false;
        std::lock_guard guard(self->m_stateLock);
        return self->authorizeEffectBoundary(key);
    };
    auto provenZero = [weak, key] {
        if (const auto self = weak.lock())
            self->releaseEffectBoundaryAfterProvenZeroEffect(key);
    };
    auto performed = [effectPerformed = m_dependencies.effectPerformed, key](WriteStrategy strategy) {
        if (effectPerformed)
            effectPerformed(key, strategy);
    };
    const auto clock = m_dependencies.clock;
    auto gate = std::make_shared<WriteAttemptGate>(std::move(issue), std::move(preparation), std::move(provenZero),
        std::move(performed), [clock] { return clock->uptimeNanoseconds(); });
    gate->setFieldCheckedListener([lease, deadline](quint64 readEnded) { restartLeaseAt(*lease, readEnded, deadline); });
    return gate;
}

bool ExpressionWritebackCoordinator::mayPrepareEffect(const WritebackEffectKey& key, const ExpressionWritebackDeadline& deadline,
    const ExpressionWritebackCommitLease& lease, const TargetToken& token) const
{
    const quint64 now = m_dependencies.clock->uptimeNanoseconds();
    if (!isAdmitted(key))
        return false;
    // The switch is read at every call, so turning it on stops a write about to be issued.
    if (m_dependencies.emergencyStopIsActive && m_dependencies.emergencyStopIsActive())
        return false;
    return deadline.contains(now, WritebackBudgetPhase::effectIssue)
        && lease.permits(key, token, now, std::nullopt, false, std::nullopt, false);
}

QCoro::Task<DeliveryReceipt> ExpressionWritebackCoordinator::performDelivery(
    const ExpressionWritebackRequest& request, const WritebackEffectKey& key, CancellationToken cancellation)
{
    const auto& deps = m_dependencies;
    const auto uptime = [&] { return deps.clock->uptimeNanoseconds(); };
    const ExpressionWritebackDeadline window = request.deliveryDeadline.value_or(ExpressionWritebackDeadline::startingAt(uptime()));
    DeliveryTrace trace;
    trace.startedAt = deps.clock->now();
    trace.deadline = window;

    if (!deps.effectLedger)
        co_return rejectWith(DeliveryTargetRejection::effectLedgerUnavailable, "ledger_missing", key, request, trace);
    const WritebackEffectFacts facts { request.resultReadyAt, request.keptRecord };
    const auto lookup = deps.effectLedger->lookup(key, facts);
    switch (lookup.kind) {
    case WritebackEffectLedgerLookup::Kind::unavailable:
        co_return rejectWith(DeliveryTargetRejection::effectLedgerUnavailable, "ledger_lookup", key, request, trace);
    case WritebackEffectLedgerLookup::Kind::effectStarted:
        trace.unknownOutcomeOrigin = UnknownOutcomeOrigin::durableEffectStarted;
        co_return finish(DeliveryOutcome::outcomeUnknown(), key, request, trace,
            DeliveryTransportState::effectCommitProvenanceUnknown, std::nullopt, true);
    case WritebackEffectLedgerLookup::Kind::terminal: {
        // Replayed, never recorded again.
        trace.unknownOutcomeOrigin = UnknownOutcomeOrigin::durableReplayWithoutRuntimeProvenance;
        const auto [outcome, transport] = writebackReplayMapping(lookup.outcome);
        trace.observerActivation = WriteObserverActivationState::notRequested();
        co_return finish(outcome, key, request, trace, transport, std::nullopt, false);
    }
    case WritebackEffectLedgerLookup::Kind::absent:
        break;
    }

    if (!isAdmitted(key))
        co_return cancelFinish(key, request, trace);
    if (request.preflightRejection)
        co_return rejectWith(*request.preflightRejection, "preflight", key, request, trace);
    if (!window.contains(uptime(), WritebackBudgetPhase::targetAcquisition))
        co_return rejectWith(DeliveryTargetRejection::writebackDeadlineExceeded, "acquisition_deadline_at_start", key, request, trace);

    auto stabilization = resolveStableTarget(request, key, window, trace, cancellation);
    const StableTargetResult stable = co_await stabilization;
    trace.observationCount = stable.observationCount;
    trace.stabilizationDurationMilliseconds = stable.durationMilliseconds;
    trace.stabilizedAtUptimeNanoseconds = uptime();
    if (stable.kind == StableTargetKind::rejected)
        co_return rejectWith(stable.rejection, stable.check, key, request, trace);
    if (stable.kind == StableTargetKind::inactive)
        co_return cancelFinish(key, request, trace);
    const ResolvedDeliveryTarget target = *stable.target;
    trace.target = target;
    trace.learningCardTarget = target.learningCardDeliveryTarget(
        deps.learningCardEpochs ? deps.learningCardEpochs() : LearningCardDisplayEpochs {});

    if (request.requiresDestinationIntent
        && (!request.destinationIntent || !destinationIntentPermits(*request.destinationIntent, target, request)))
        co_return rejectWith(DeliveryTargetRejection::targetChangedBeforeCommit, "destination_intent", key, request, trace);

    const CapabilityDescriptor capability = deps.classifier ? deps.classifier->classify(target) : CapabilityDescriptor {};
    trace.capability = capability;
    if (!capability.isWritable())
        co_return rejectWith(DeliveryTargetRejection::capabilityUnqualified, "capability", key, request, trace);
    trace.strategy = capability.writeStrategy;
    // What the write can begin before the lease (the user's clipboard, read on its worker) runs
    // beside the check instead of inside the commit lease; not before the observation found a
    // writable target, since a secure field or a refused one must leave the clipboard untouched.
    if (deps.writer)
        deps.writer->prepareWrite(request, window);
    trace.classifiedAtUptimeNanoseconds = uptime();

    if (!window.contains(uptime(), WritebackBudgetPhase::effectIssue))
        co_return rejectWith(DeliveryTargetRejection::writebackDeadlineExceeded, "issue_deadline_before_validation", key, request, trace);
    if (!isAdmitted(key))
        co_return cancelFinish(key, request, trace);
    const auto emergencyStop = [&] { return deps.emergencyStopIsActive && deps.emergencyStopIsActive(); };
    if (emergencyStop())
        co_return rejectWith(DeliveryTargetRejection::emergencyStopActive, "emergency_stop_before_effect_record", key, request, trace);

    // The start record is asked for here, before the commit check and not between the lease and
    // the write, and made durable on the ledger's worker while this thread goes on with the
    // clipboard's read and the check: its sync waits on the disk (tens of milliseconds when
    // other work keeps it busy), and taken on this thread it lengthened the one turn of the
    // event loop that holds the whole delivery, which a heavy load stretched past the issue
    // deadline. What the record guards holds as before: nothing is written until the ledger has
    // answered that the record is on disk (the answer is awaited before the lease), so a crash
    // before then leaves neither a record nor a write, and one after it reads as an unknown
    // outcome at the next start, never as a write that did not happen or as a success; the
    // ledger's answer is taken before the check's, as when the record was written first; every
    // refusal and cancellation after it writes its terminal outcome over it (proven zero), so
    // the ledger never keeps a started effect that was not attempted; and the lease still bounds
    // the time from the last check of the field to the write.
    QFuture<WritebackEffectStartResult> recording = deps.effectLedger->beginEffectDurably(key, facts);
    const auto recordRefusal = [&](const WritebackEffectStartResult& begin) -> std::optional<DeliveryReceipt> {
        trace.effectRecordedAtUptimeNanoseconds = uptime();
        switch (begin.kind) {
        case WritebackEffectStartResult::Kind::unavailable:
            return rejectWith(DeliveryTargetRejection::effectLedgerUnavailable, "ledger_begin", key, request, trace);
        case WritebackEffectStartResult::Kind::alreadyStarted:
            trace.unknownOutcomeOrigin = UnknownOutcomeOrigin::durableEffectStarted;
            return finish(DeliveryOutcome::outcomeUnknown(), key, request, trace,
                DeliveryTransportState::effectCommitProvenanceUnknown, std::nullopt, false);
        case WritebackEffectStartResult::Kind::alreadyTerminal: {
            const auto [outcome, transport] = writebackReplayMapping(begin.outcome);
            if (outcome.kind == DeliveryOutcome::Kind::outcomeUnknown)
                trace.unknownOutcomeOrigin = UnknownOutcomeOrigin::durableReplayWithoutRuntimeProvenance;
            return finish(outcome, key, request, trace, transport, std::nullopt, false);
        }
        case WritebackEffectStartResult::Kind::started:
            break;
        }
        return std::nullopt;
    };
    // A paste's clipboard read still running (a busy desktop) is waited for here, before the
    // field's last check, not inside the commit lease: there a read past its room left only
    // typing (a long text typed for half a minute) or a refusal. The check after it looks at
    // the field afresh and the lease begins then. Bounded so that the check (as long as one
    // focus observation took) and a whole lease after it still fit before the issue deadline:
    // a wait past that would leave the write a refusal for want of time.
    if (deps.writer && capability.writeStrategy == WriteStrategy::nativePaste) {
        const quint64 issueEnd = window.deadlineUptimeNanosecondsFor(WritebackBudgetPhase::effectIssue);
        const quint64 checkCost = quint64(std::max<qint64>(0, stable.durationMilliseconds)) * 1'000'000ULL
            / quint64(std::max(1, stable.observationCount));
        const quint64 room = saturatingUptimeSum(coordinatorLeaseNanoseconds, checkCost);
        if (issueEnd > room) {
            auto reading = deps.writer->awaitPreparedWrite(request.sessionID, issueEnd - room);
            co_await reading;
        }
    }
    if (!window.contains(uptime(), WritebackBudgetPhase::effectIssue)) {
        if (auto refused = recordRefusal(co_await recording))
            co_return *refused;
        co_return rejectWith(DeliveryTargetRejection::writebackDeadlineExceeded, "issue_deadline_after_effect_record", key, request, trace);
    }
    if (!isAdmitted(key)) {
        if (auto refused = recordRefusal(co_await recording))
            co_return *refused;
        co_return cancelFinish(key, request, trace);
    }

    const auto commitCheck = [&] {
        CommitValidation checked = deps.focusObserver
            ? deps.focusObserver->revalidate(target.targetToken, capability.requiredCommitEvidence, request)
            : CommitValidation::rejectedWith(DeliveryTargetRejection::accessibilityUnavailable);
        trace.validatedAtUptimeNanoseconds = uptime();
        return checked;
    };
    const auto checkRefusal = [&](const CommitValidation& checked) -> std::optional<DeliveryReceipt> {
        if (checked.kind == CommitValidation::Kind::rejected)
            return rejectWith(checked.rejection, "commit_validation", key, request, trace);
        if (checked.kind == CommitValidation::Kind::lifecycleInactive)
            return cancelFinish(key, request, trace);
        return std::nullopt;
    };
    CommitValidation validation = commitCheck();
    // A record still being written when the check ended is waited for now, after the check: the
    // wait is the disk's remainder, not the whole sync.
    const bool recordOutlastedCheck = !recording.isFinished();
    if (auto refused = recordRefusal(co_await recording))
        co_return *refused;
    if (auto refused = checkRefusal(validation))
        co_return *refused;
    if (recordOutlastedCheck) {
        // The wait would otherwise be spent from the commit lease, which runs from the check's
        // read: the field is checked again after it (a check of the paste's receiver answers
        // from a read made under 50 ms before, so a short wait costs it nothing).
        if (!window.contains(uptime(), WritebackBudgetPhase::effectIssue))
            co_return rejectWith(DeliveryTargetRejection::writebackDeadlineExceeded, "issue_deadline_after_effect_record", key, request, trace);
        if (!isAdmitted(key))
            co_return cancelFinish(key, request, trace);
        validation = commitCheck();
        if (auto refused = checkRefusal(validation))
            co_return *refused;
    }
    const TargetToken token = validation.refreshedTargetToken.value_or(target.targetToken);

    ExpressionWritebackCommitLease lease;
    lease.requestKey = key;
    lease.targetToken = token;
    lease.protection = target.protection;
    lease.requiresDestinationContinuity = request.requiresDestinationIntent;
    lease.resultReadyInteractionRevision = request.resultReadyInteractionRevision;
    lease.resultReadyPhysicalInputSnapshot = request.resultReadyPhysicalInputSnapshot;
    // The lease runs from the read of the field that found the target: its 150 ms bound the
    // time from that check to the write, whoever made the read.
    const quint64 validatedAt = uptime();
    lease.issuedAtUptimeNanoseconds = std::min(validation.checkedAtUptimeNanoseconds.value_or(validatedAt), validatedAt);
    lease.expiresAtUptimeNanoseconds = std::min(saturatingUptimeSum(lease.issuedAtUptimeNanoseconds, coordinatorLeaseNanoseconds),
        window.deadlineUptimeNanosecondsFor(WritebackBudgetPhase::effectIssue));

    std::shared_ptr<CorrectionObservationAuthorizationToken> authorization;
    if (request.correctionObservationAuthorizedAtWriteStart && deps.correctionObservationAuthorizationRegistry)
        authorization = deps.correctionObservationAuthorizationRegistry->claim(key, request.sessionID);

    WritePlan plan;
    plan.requestID = request.sessionID;
    plan.sourceFlow = request.invocationContext;
    // Whatever road writes it, the text holds no control character: typed, each would be a key.
    plan.resultText = PlainStoredText::cleaned(request.resultText);
    plan.targetToken = token;
    plan.capability = capability;
    plan.strategy = *capability.writeStrategy;
    plan.operation = capability.capabilityClass == InputCapabilityClass::strongSpreadsheetCell
        ? TextInsertionOperation::replaceEmptySpreadsheetCell
        : TextInsertionOperation::insertAtCaretOrReplaceSelection;
    plan.selectionReplacementIntent = request.selectionReplacementIntent;
    plan.deliveryDeadline = window;
    plan.commitLease = lease;
    plan.correctionObservationAuthorizedAtWriteStart = authorization != nullptr;

    if (emergencyStop())
        co_return rejectWith(DeliveryTargetRejection::emergencyStopActive, "emergency_stop_before_write", key, request, trace, &lease);
    if (!window.contains(uptime(), WritebackBudgetPhase::effectIssue))
        co_return rejectWith(DeliveryTargetRejection::writebackDeadlineExceeded, "issue_deadline_before_write", key, request, trace, &lease);
    if (!lease.permits(key, token, uptime(), std::nullopt, false, std::nullopt, false))
        co_return rejectWith(DeliveryTargetRejection::targetChangedBeforeCommit, "lease_before_write", key, request, trace, &lease);

    const auto heldLease = std::make_shared<ExpressionWritebackCommitLease>(lease);
    const std::shared_ptr<WriteAttemptGate> gate = makeGate(key, window, heldLease, token);
    WriteExecutionReceipt execution;
    trace.writerStartedAtUptimeNanoseconds = uptime();
    if (deps.writer) {
        auto write = deps.writer->execute(plan, gate, authorization);
        execution = co_await write;
    } else {
        execution.writerResult = WriterResult::rejectedBeforeEffect(DeliveryTargetRejection::writerRejected);
        execution.effectCommitState = WriteEffectCommitState::notCommitted;
        execution.effectiveCapability = capability;
    }
    trace.writerEndedAtUptimeNanoseconds = uptime();
    // As the writer's last check of the field left it.
    lease = *heldLease;
    WriterResult writerResult = execution.writerResult;

    const auto gateIssued = [&] {
        const auto kind = gate->state().kind;
        return kind == WriteAttemptState::Kind::issued || kind == WriteAttemptState::Kind::terminal;
    };
    const bool everyWinnerPastes = !target.winningEvidence.isEmpty()
        && std::all_of(target.winningEvidence.cbegin(), target.winningEvidence.cend(),
            [](const TargetEvidence& e) { return e.acceptedWriteChannels.contains(WriteChannel::nativePaste); });
    if (trace.strategy == WriteStrategy::axSelectedText && execution.effectCommitState == WriteEffectCommitState::notCommitted
        && writerResult.kind == WriterResult::Kind::rejected && gate->state().kind == WriteAttemptState::Kind::notIssued
        && !gate->pendingExternalStrategy() && everyWinnerPastes && mayPrepareEffect(key, window, lease, token)) {
        trace.preEffectFallback = PreEffectFallback::selectedTextAXRejectedBeforeEffect;
        const CommitValidation again = deps.focusObserver
            ? deps.focusObserver->revalidate(token, capability.requiredCommitEvidence, request)
            : CommitValidation::rejectedWith(DeliveryTargetRejection::accessibilityUnavailable);
        if (again.kind == CommitValidation::Kind::valid && (!again.refreshedTargetToken || *again.refreshedTargetToken == token)) {
            WritePlan fallback = plan;
            fallback.capability = { InputCapabilityClass::pasteReadable, WriteStrategy::nativePaste,
                ConfirmationPolicy::strongExpectedDelta, capability.requiredCommitEvidence, {} };
            fallback.strategy = WriteStrategy::nativePaste;
            trace.capability = fallback.capability;
            trace.strategy = WriteStrategy::nativePaste;
            plan = fallback;
            if (deps.writer) {
                auto pasteWrite = deps.writer->execute(plan, gate, authorization);
                execution = co_await pasteWrite;
                lease = *heldLease;
            }
            writerResult = execution.writerResult;
            if (gateIssued())
                trace.preEffectFallback = PreEffectFallback::nativePasteFallbackIssued;
            else if (gate->pendingExternalStrategy())
                trace.preEffectFallback = PreEffectFallback::nativePasteFallbackPendingExternalEffect;
            else if (writerResult.kind == WriterResult::Kind::rejected || writerResult.kind == WriterResult::Kind::rejectedBeforeEffect)
                trace.preEffectFallback = PreEffectFallback::nativePasteFallbackRejectedBeforeEffect;
        } else if (again.kind == CommitValidation::Kind::valid) {
            trace.preEffectFallback = PreEffectFallback::nativePasteFallbackBlockedByRevalidation;
            writerResult = WriterResult::rejectedBeforeEffect(DeliveryTargetRejection::targetChangedBeforeCommit);
        } else if (again.kind == CommitValidation::Kind::rejected) {
            trace.preEffectFallback = PreEffectFallback::nativePasteFallbackBlockedByRevalidation;
            writerResult = WriterResult::rejectedBeforeEffect(again.rejection);
        } else {
            trace.preEffectFallback = PreEffectFallback::nativePasteFallbackBlockedByRevalidation;
            co_return cancelFinish(key, request, trace);
        }
    }

    // The gate, not the writer's report, says whether the effect was committed: a writer that
    // reports a refusal after the gate issued its effect must not turn it into a manual copy,
    // and a commitment the gate never saw cannot be proven.
    if (gateIssued())
        execution.effectCommitState = WriteEffectCommitState::committed;
    else if (gate->pendingExternalStrategy() || execution.effectCommitState == WriteEffectCommitState::committed)
        execution.effectCommitState = WriteEffectCommitState::provenanceUnknown;

    trace.writeCount = gateIssued() ? 1 : 0;
    trace.capability = execution.effectiveCapability;
    trace.observerActivation = execution.observerActivation;

    if (writerResult.kind == WriterResult::Kind::unknown || execution.effectCommitState == WriteEffectCommitState::provenanceUnknown
        || gate->pendingExternalStrategy()) {
        trace.unknownOutcomeOrigin = UnknownOutcomeOrigin::externalAdmissionMissingTerminal;
        gate->markTerminal();
        auto issued = finishIssued(DeliveryOutcome::outcomeUnknown(), key, request, plan, trace, execution);
        const DeliveryReceipt receipt = co_await issued;
        co_return receipt;
    }
    if (execution.effectCommitState == WriteEffectCommitState::committed) {
        if (execution.effectiveCapability != plan.capability)
            plan.capability = execution.effectiveCapability;
        ConfirmationEvidence evidence;
        if (deps.confirmationObserver) {
            auto confirming = deps.confirmationObserver->confirmation(plan, writerResult, gate);
            evidence = co_await confirming;
        } else {
            evidence.policy = plan.capability.confirmationPolicy;
            evidence.writeIssuedOnce = gateIssued();
            evidence.negativeSignals = { ConfirmationNegativeSignal::observerUnavailable };
            evidence.boundedAt = deps.clock->now();
        }
        trace.confirmation = evidence;
        DeliveryOutcome outcome = DeliveryOutcome::writeUnverified();
        if (isAdmitted(key)) {
            const bool inBudget = positiveEvidenceIsWithinBudget(evidence, *gate, window);
            outcome = evaluate(evidence, writerResult, plan.capability, inBudget).value_or(DeliveryOutcome::writeUnverified());
        }
        gate->markTerminal();
        auto issued = finishIssued(outcome, key, request, plan, trace, execution);
        const DeliveryReceipt receipt = co_await issued;
        co_return receipt;
    }
    const bool provenZero = gate->state().kind == WriteAttemptState::Kind::notIssued && !gate->pendingExternalStrategy()
        && (writerResult.kind == WriterResult::Kind::rejectedBeforeEffect || writerResult.kind == WriterResult::Kind::rejected);
    if (provenZero) {
        if (!isAdmitted(key))
            co_return cancelFinish(key, request, trace);
        if (emergencyStop())
            co_return rejectWith(DeliveryTargetRejection::emergencyStopActive, "emergency_stop_after_writer", key, request, trace, &lease);
        if (!window.contains(uptime(), WritebackBudgetPhase::effectIssue))
            co_return rejectWith(DeliveryTargetRejection::writebackDeadlineExceeded, "issue_deadline_after_writer", key, request, trace, &lease);
        if (!lease.permits(key, token, uptime(), std::nullopt, false, std::nullopt, false))
            co_return rejectWith(DeliveryTargetRejection::targetChangedBeforeCommit, "lease_after_writer", key, request, trace, &lease);
        const bool blockedFallback = trace.preEffectFallback == PreEffectFallback::nativePasteFallbackBlockedByRevalidation;
        co_return rejectWith(writerResult.kind == WriterResult::Kind::rejectedBeforeEffect ? writerResult.rejection
                                                                                          : DeliveryTargetRejection::writerRejected,
            blockedFallback ? "fallback_revalidation" : "writer", key, request, trace, &lease);
    }
    trace.unknownOutcomeOrigin = UnknownOutcomeOrigin::externalAdmissionMissingTerminal;
    gate->markTerminal();
    auto issued = finishIssued(DeliveryOutcome::outcomeUnknown(), key, request, plan, trace, execution);
    const DeliveryReceipt receipt = co_await issued;
    co_return receipt;
}

} // namespace venkal
