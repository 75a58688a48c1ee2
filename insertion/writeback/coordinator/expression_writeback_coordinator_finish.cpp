#include "insertion/writeback/coordinator/expression_writeback_coordinator.h"

#include "insertion/writeback/outcome/write_attempt_gate.h"
#include "insertion/writeback/ledger/writeback_effect_ledger.h"

#include <QLoggingCategory>

#include <cmath>

namespace venkal {

namespace {

Q_LOGGING_CATEGORY(lcWritebackCoordinator, "venkal.writeback.coordinator")

constexpr quint64 finishPositiveEvidenceNanoseconds = 260'000'000;

WriteEffectCommitState finishCommitStateOf(DeliveryTransportState transport)
{
    switch (transport) {
    case DeliveryTransportState::notStarted:
    case DeliveryTransportState::rejectedBeforeEffect:
        return WriteEffectCommitState::notCommitted;
    case DeliveryTransportState::effectCommitted:
    case DeliveryTransportState::effectProvenConsumed:
        return WriteEffectCommitState::committed;
    case DeliveryTransportState::effectCommitProvenanceUnknown:
        break;
    }
    return WriteEffectCommitState::provenanceUnknown;
}

// The receipt shape of each outcome: write state, count, confirmation, stable reason.
void finishApplyShape(DeliveryReceipt& receipt)
{
    using K = DeliveryOutcome::Kind;
    switch (receipt.outcome.kind) {
    case K::insertedStrong:
        receipt.writeState = DeliveryWriteState::confirmed;
        receipt.writeCount = 1;
        receipt.confirmation = DeliveryConfirmation::strong;
        receipt.stableReason = { DeliveryStableReason::Kind::confirmedStrong, {} };
        break;
    case K::insertedSoft:
        receipt.writeState = DeliveryWriteState::confirmed;
        receipt.writeCount = 1;
        receipt.confirmation = DeliveryConfirmation::qualified;
        receipt.stableReason = { DeliveryStableReason::Kind::confirmedQualified, {} };
        break;
    case K::writeUnverified:
        receipt.writeState = DeliveryWriteState::issued;
        receipt.writeCount = 1;
        receipt.confirmation = DeliveryConfirmation::unverified;
        receipt.stableReason = { DeliveryStableReason::Kind::writeUnconfirmed, {} };
        break;
    case K::outcomeUnknown:
        receipt.writeState = DeliveryWriteState::unknown;
        receipt.writeCount.reset();
        receipt.confirmation = DeliveryConfirmation::none;
        receipt.stableReason = { DeliveryStableReason::Kind::durableOutcomeUnknown, {} };
        break;
    case K::manualCopyReady:
        receipt.writeState = DeliveryWriteState::notIssued;
        receipt.writeCount = 0;
        receipt.confirmation = DeliveryConfirmation::none;
        receipt.stableReason = { DeliveryStableReason::Kind::targetRejected, receipt.outcome.reason };
        break;
    case K::canceledIgnored:
        receipt.writeState = DeliveryWriteState::notIssued;
        receipt.writeCount = 0;
        receipt.confirmation = DeliveryConfirmation::none;
        receipt.stableReason = { DeliveryStableReason::Kind::canceled, {} };
        break;
    }
}

// The ledger keeps no trace of which window read failed: both read as "no focus" on replay.
DeliveryOutcome finishRecordedForm(const DeliveryOutcome& outcome)
{
    if (outcome.kind == DeliveryOutcome::Kind::manualCopyReady
        && (outcome.reason == DeliveryTargetRejection::recordingTargetUnavailable
            || outcome.reason == DeliveryTargetRejection::windowReadUnavailable))
        return DeliveryOutcome::manualCopyReady(DeliveryTargetRejection::noExternalFocus);
    return outcome;
}

} // namespace

std::pair<DeliveryOutcome, DeliveryTransportState> writebackReplayMapping(const DeliveryOutcome& stored)
{
    switch (stored.kind) {
    case DeliveryOutcome::Kind::manualCopyReady:
        return { stored, DeliveryTransportState::rejectedBeforeEffect };
    case DeliveryOutcome::Kind::canceledIgnored:
        return { stored, DeliveryTransportState::notStarted };
    default:
        return { DeliveryOutcome::outcomeUnknown(), DeliveryTransportState::effectCommitProvenanceUnknown };
    }
}

qint64 ExpressionWritebackCoordinator::elapsedMilliseconds(const QDateTime& since, const QDateTime& now)
{
    // Microsecond-free dates: milliseconds are exact, so rounding is the identity unless the
    // dates carry fractions; negative spans are 0.
    const qint64 span = since.msecsTo(now);
    return span < 0 ? 0 : span;
}

bool ExpressionWritebackCoordinator::positiveEvidenceIsWithinBudget(
    const ConfirmationEvidence& evidence, const WriteAttemptGate& gate, const ExpressionWritebackDeadline& deadline)
{
    if (!evidence.positiveEvidenceObservedAtUptimeNanoseconds)
        return false;
    const quint64 at = *evidence.positiveEvidenceObservedAtUptimeNanoseconds;
    if (!deadline.contains(at, WritebackBudgetPhase::confirmation))
        return false;
    const auto issuedAt = gate.issuedAtUptimeNanoseconds();
    if (!issuedAt || at < *issuedAt)
        return false;
    return at - *issuedAt <= finishPositiveEvidenceNanoseconds;
}

std::optional<DeliveryOutcome> ExpressionWritebackCoordinator::evaluate(const ConfirmationEvidence& confirmation,
    const WriterResult& writerResult, const CapabilityDescriptor& capability, bool positiveEvidenceWithinBudget)
{
    if (writerResult.kind != WriterResult::Kind::accepted || !confirmation.sameTargetAtConfirmation
        || !confirmation.writeIssuedOnce || !confirmation.negativeSignals.isEmpty())
        return std::nullopt;
    switch (capability.confirmationPolicy) {
    case ConfirmationPolicy::strongExpectedDelta:
        if (confirmation.expectedDeltaObserved == true && positiveEvidenceWithinBudget)
            return DeliveryOutcome::insertedStrong();
        return std::nullopt;
    case ConfirmationPolicy::qualifiedSoft: {
        const bool weakClass = capability.capabilityClass == InputCapabilityClass::interactionBoundWeakText
            || capability.capabilityClass == InputCapabilityClass::targetBoundNativePasteText;
        const auto& qualification = capability.weakQualification;
        if (weakClass && qualification.qualificationID && qualification.isEnabled
            && confirmation.qualificationID == qualification.qualificationID && positiveEvidenceWithinBudget
            && confirmation.targetScopedMutationObserved)
            return DeliveryOutcome::insertedSoft(*qualification.qualificationID);
        return std::nullopt;
    }
    case ConfirmationPolicy::none:
        break;
    }
    return std::nullopt;
}

DeliveryReceipt ExpressionWritebackCoordinator::shapeReceipt(DeliveryOutcome outcome, DeliveryTransportState transportState,
    const ExpressionWritebackRequest& request, const DeliveryTrace& trace) const
{
    DeliveryReceipt receipt;
    receipt.requestKey = request.effectKey();
    receipt.sourceFlow = request.invocationContext;
    std::optional<QString> destination;
    if (outcome.isInserted() && trace.target && trace.target->targetToken.processIdentity.bundleIdentifier) {
        const QString trimmed = trace.target->targetToken.processIdentity.bundleIdentifier->trimmed();
        if (!trimmed.isEmpty())
            destination = trimmed;
    }
    if (trace.confirmation) {
        receipt.confirmationNegativeSignals = trace.confirmation->negativeSignals;
        receipt.partialWrite = trace.confirmation->partialWrite;
    }
    if (outcome.isInserted() && (!destination || !receipt.confirmationNegativeSignals.isEmpty()))
        outcome = DeliveryOutcome::writeUnverified();
    const auto [truth, transport] = DeliveryReceipt::canonicalTruth(outcome, transportState);
    receipt.outcome = truth;
    receipt.transportState = transport;
    receipt.destinationAppIdentifier = truth.isInserted() ? destination : std::nullopt;
    finishApplyShape(receipt);
    const quint64 now = m_dependencies.clock->uptimeNanoseconds();
    receipt.durationMilliseconds = now > trace.deadline.startedAtUptimeNanoseconds
        ? qint64((now - trace.deadline.startedAtUptimeNanoseconds) / 1'000'000)
        : 0;
    return receipt;
}

void ExpressionWritebackCoordinator::attachDiagnostics(
    DeliveryReceipt& receipt, const DeliveryTrace& trace, WriteEffectCommitState commitState) const
{
    receipt.diagnosticContext = buildWritebackDiagnosticContext(receipt, trace, commitState, m_dependencies.clock->now(),
        m_dependencies.clock->uptimeNanoseconds(), m_profileText);
}

bool ExpressionWritebackCoordinator::recordTerminal(const DeliveryOutcome& outcome, const WritebackEffectKey& key)
{
    return m_dependencies.effectLedger && m_dependencies.effectLedger->markTerminal(finishRecordedForm(outcome), key);
}

DeliveryReceipt ExpressionWritebackCoordinator::finish(const DeliveryOutcome& outcome, const WritebackEffectKey& key,
    const ExpressionWritebackRequest& request, DeliveryTrace& trace, DeliveryTransportState transportState,
    std::optional<DeliveryTargetRejection> rejection, bool persistTerminal)
{
    Q_UNUSED(rejection);
    DeliveryReceipt receipt = shapeReceipt(outcome, transportState, request, trace);
    receipt.observerActivation = trace.observerActivation;
    const std::optional<DeliveryClipboardDisposition> evidenceClipboard = trace.confirmation
        ? std::optional(trace.confirmation->clipboardDisposition)
        : std::nullopt;
    switch (receipt.outcome.kind) {
    case DeliveryOutcome::Kind::insertedStrong:
    case DeliveryOutcome::Kind::insertedSoft:
    case DeliveryOutcome::Kind::writeUnverified:
        receipt.clipboardDisposition = evidenceClipboard.value_or(trace.strategy == WriteStrategy::nativePaste
                ? DeliveryClipboardDisposition::unknown
                : DeliveryClipboardDisposition::notApplicable);
        break;
    case DeliveryOutcome::Kind::outcomeUnknown:
        receipt.clipboardDisposition = evidenceClipboard.value_or(DeliveryClipboardDisposition::unknown);
        break;
    case DeliveryOutcome::Kind::manualCopyReady:
    case DeliveryOutcome::Kind::canceledIgnored:
        receipt.clipboardDisposition = DeliveryClipboardDisposition::unchanged;
        break;
    }
    // A receipt of this path never claims a write, so a failed record changes nothing here: a
    // retry then finds no record or the started one.
    if (persistTerminal)
        recordTerminal(receipt.outcome, key);
    attachDiagnostics(receipt, trace, finishCommitStateOf(receipt.transportState));
    return receipt;
}

DeliveryReceipt ExpressionWritebackCoordinator::rejectWith(DeliveryTargetRejection rejection, const char* check,
    const WritebackEffectKey& key, const ExpressionWritebackRequest& request, DeliveryTrace& trace,
    const ExpressionWritebackCommitLease* lease)
{
    // Times are in milliseconds from the window's start, so a refusal on a busy machine shows
    // which step ate the budget (the issue phase ends at +340, the lease 150 ms after its issue).
    const quint64 start = trace.deadline.startedAtUptimeNanoseconds;
    const auto at = [start](quint64 uptime) { return uptime >= start ? qint64((uptime - start) / 1'000'000) : -qint64((start - uptime) / 1'000'000); };
    QString timing = QStringLiteral("now=+%1ms").arg(at(m_dependencies.clock->uptimeNanoseconds()));
    if (trace.effectRecordedAtUptimeNanoseconds)
        timing += QStringLiteral(" effect_recorded=+%1ms").arg(at(*trace.effectRecordedAtUptimeNanoseconds));
    if (lease)
        timing += QStringLiteral(" lease=+%1ms..+%2ms").arg(at(lease->issuedAtUptimeNanoseconds)).arg(at(lease->expiresAtUptimeNanoseconds));
    // Where each step before the write ended, in the order they run.
    const auto step = [&](const char* name, const std::optional<quint64>& end) {
        if (end)
            timing += QStringLiteral(" %1=+%2ms").arg(QLatin1String(name)).arg(at(*end));
    };
    step("stabilized", trace.stabilizedAtUptimeNanoseconds);
    step("classified", trace.classifiedAtUptimeNanoseconds);
    step("validated", trace.validatedAtUptimeNanoseconds);
    step("writer_from", trace.writerStartedAtUptimeNanoseconds);
    step("writer_to", trace.writerEndedAtUptimeNanoseconds);
    qCInfo(lcWritebackCoordinator).noquote() << "writeback refused:" << writebackRawValue(rejection) << QStringLiteral("check=%1").arg(QLatin1String(check))
                                             << timing << "observations" << trace.observationCount << "stabilized in"
                                             << trace.stabilizationDurationMilliseconds << "ms";
    return finish(DeliveryOutcome::manualCopyReady(rejection), key, request, trace,
        DeliveryTransportState::rejectedBeforeEffect, rejection, true);
}

DeliveryReceipt ExpressionWritebackCoordinator::cancelFinish(
    const WritebackEffectKey& key, const ExpressionWritebackRequest& request, DeliveryTrace& trace)
{
    return finish(DeliveryOutcome::canceledIgnored(), key, request, trace, DeliveryTransportState::notStarted, std::nullopt, true);
}

QCoro::Task<DeliveryReceipt> ExpressionWritebackCoordinator::finishIssued(DeliveryOutcome outcome,
    const WritebackEffectKey& key, const ExpressionWritebackRequest& request, const WritePlan& plan, DeliveryTrace& trace,
    const WriteExecutionReceipt& execution)
{
    DeliveryTransportState transport = DeliveryTransportState::effectCommitProvenanceUnknown;
    switch (execution.effectCommitState) {
    case WriteEffectCommitState::committed:
        transport = outcome.isInserted() ? DeliveryTransportState::effectProvenConsumed : DeliveryTransportState::effectCommitted;
        break;
    case WriteEffectCommitState::provenanceUnknown:
        transport = DeliveryTransportState::effectCommitProvenanceUnknown;
        break;
    case WriteEffectCommitState::notCommitted:
        if (trace.writeCount == 0 && outcome.kind == DeliveryOutcome::Kind::manualCopyReady)
            transport = DeliveryTransportState::rejectedBeforeEffect;
        else if (trace.writeCount == 0 && outcome.kind == DeliveryOutcome::Kind::canceledIgnored)
            transport = DeliveryTransportState::notStarted;
        break;
    }
    const DeliveryReceipt first = shapeReceipt(outcome, transport, request, trace);

    if (m_dependencies.settlementFinalizer) {
        auto floor = m_dependencies.settlementFinalizer->awaitSettlementFloor(plan);
        co_await floor;
    }
    DeliveryOutcome recorded = first.outcome;
    DeliveryTransportState recordedTransport = first.transportState;
    if (!recordTerminal(first.outcome, key)) {
        // No caller may believe in an insertion a later replay could not show.
        trace.unknownOutcomeOrigin = UnknownOutcomeOrigin::terminalPersistenceFailure;
        recorded = DeliveryOutcome::outcomeUnknown();
        if (recordedTransport == DeliveryTransportState::effectProvenConsumed)
            recordedTransport = DeliveryTransportState::effectCommitted;
    }
    DeliveryClipboardDisposition clipboard = DeliveryClipboardDisposition::notApplicable;
    if (m_dependencies.settlementFinalizer) {
        auto settle = m_dependencies.settlementFinalizer->finalizeSettlement(plan, recorded);
        clipboard = co_await settle;
    }
    if (clipboard == DeliveryClipboardDisposition::notApplicable && trace.confirmation)
        clipboard = trace.confirmation->clipboardDisposition;

    DeliveryReceipt receipt = shapeReceipt(recorded, recordedTransport, request, trace);
    receipt.observerActivation = execution.observerActivation;
    const bool wrote = receipt.outcome.kind != DeliveryOutcome::Kind::manualCopyReady
        && receipt.outcome.kind != DeliveryOutcome::Kind::canceledIgnored;
    receipt.clipboardDisposition = wrote ? clipboard : DeliveryClipboardDisposition::unchanged;
    if (trace.learningCardTarget
        && (plan.strategy != WriteStrategy::nativePaste || execution.effectWindowToken == plan.targetToken.windowToken))
        receipt.learningCardTarget = trace.learningCardTarget->bound(plan.targetToken);
    attachDiagnostics(receipt, trace, execution.effectCommitState);

    if (receipt.transportState == DeliveryTransportState::effectProvenConsumed
        && execution.observerActivation == WriteObserverActivationState::bound() && receipt.isConfirmedInsertion()
        && receipt.confirmationNegativeSignals.isEmpty()
        && plan.capability.capabilityClass == InputCapabilityClass::systemPasteObservable
        && m_dependencies.correctionObservationStarter) {
        m_correctionObservationTerminalOwnedRequests.insert(key);
        m_dependencies.correctionObservationStarter->start(plan, receipt);
    }
    co_return receipt;
}

std::shared_ptr<const DeliveryReceipt> ExpressionWritebackCoordinator::publishTerminalReceipt(
    DeliveryReceipt receipt, const WritebackEffectKey& key)
{
    auto found = m_deliveryStates.find(key);
    if (found != m_deliveryStates.end() && found->terminal)
        return found->terminal;
    auto published = std::make_shared<const DeliveryReceipt>(std::move(receipt));
    m_deliveryStates.insert(key, DeliveryState { nullptr, published });
    m_terminalOrder.removeAll(key);
    m_terminalOrder.append(key);
    m_canceledRequests.remove(key);
    m_effectBoundaryEnteredRequests.remove(key);
    return published;
}

void ExpressionWritebackCoordinator::finishCorrectionObservationAuthority(
    const ExpressionWritebackRequest& request, const DeliveryReceipt& receipt)
{
    Q_UNUSED(receipt);
    if (!request.correctionObservationAuthorizedAtWriteStart)
        return;
    const WritebackEffectKey key = request.effectKey();
    if (m_correctionObservationTerminalOwnedRequests.remove(key))
        return;
    if (m_dependencies.correctionObservationAuthorizationRegistry
        && m_dependencies.correctionObservationAuthorizationRegistry->revoke(key)
        && m_dependencies.correctionObservationWitnessPreparer)
        m_dependencies.correctionObservationWitnessPreparer->discardPassivePasteWitness(request.sessionID);
}

} // namespace venkal
