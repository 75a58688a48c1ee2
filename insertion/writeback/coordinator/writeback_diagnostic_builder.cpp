#include "insertion/writeback/coordinator/writeback_diagnostic_builder.h"

namespace venkal {

namespace {

QString diagnosticStageOfRejection(DeliveryTargetRejection rejection)
{
    using R = DeliveryTargetRejection;
    switch (rejection) {
    case R::sessionInactive:
    case R::targetChangedBeforeCommit:
    case R::anchorRecaptureFailed:
        return QStringLiteral("commit_validation");
    case R::capabilityUnqualified:
        return QStringLiteral("capability_classification");
    case R::keyboardLayoutUnavailable:
        return QStringLiteral("shortcut_resolution");
    case R::writebackDeadlineExceeded:
        return QStringLiteral("deadline");
    case R::writerRejected:
        return QStringLiteral("writer");
    default:
        return QStringLiteral("focus_resolution");
    }
}

QString diagnosticForegroundState(const DeliveryReceipt& receipt)
{
    if (receipt.outcome.kind == DeliveryOutcome::Kind::canceledIgnored)
        return QStringLiteral("superseded");
    switch (receipt.transportState) {
    case DeliveryTransportState::notStarted:
        return QStringLiteral("pending");
    case DeliveryTransportState::rejectedBeforeEffect:
        return QStringLiteral("recovery_required");
    case DeliveryTransportState::effectProvenConsumed:
        return QStringLiteral("confirmed_complete");
    case DeliveryTransportState::effectCommitted:
    case DeliveryTransportState::effectCommitProvenanceUnknown:
        return QStringLiteral("foreground_complete");
    }
    return QStringLiteral("pending");
}

} // namespace

WritebackDiagnosticVerdict writebackDiagnosticVerdict(const DeliveryOutcome& outcome, std::optional<UnknownOutcomeOrigin> origin)
{
    using K = DeliveryOutcome::Kind;
    const QString unknownRoute = QStringLiteral("outcome_unknown");
    switch (outcome.kind) {
    case K::insertedStrong:
        return { QStringLiteral("confirmation"), QStringLiteral("confirmed_strong"), QStringLiteral("inserted_strong"), QStringLiteral("confirmed") };
    case K::insertedSoft:
        return { QStringLiteral("confirmation"), QStringLiteral("confirmed_soft"), QStringLiteral("inserted_soft"), QStringLiteral("qualified_soft") };
    case K::writeUnverified:
        return { QStringLiteral("confirmation"), QStringLiteral("write_unconfirmed"), QStringLiteral("write_unverified"), QStringLiteral("unverified") };
    case K::outcomeUnknown:
        if (!origin)
            return { QStringLiteral("effect_accounting"), QStringLiteral("effect_outcome_unknown"), unknownRoute, {} };
        switch (*origin) {
        case UnknownOutcomeOrigin::durableEffectStarted:
            return { QStringLiteral("durable_effect_ledger"), QStringLiteral("effect_started_without_terminal"), unknownRoute, {} };
        case UnknownOutcomeOrigin::durableReplayWithoutRuntimeProvenance:
            return { QStringLiteral("durable_effect_ledger"), QStringLiteral("replay_without_runtime_provenance"), unknownRoute, {} };
        case UnknownOutcomeOrigin::externalAdmissionMissingTerminal:
            return { QStringLiteral("external_effect_transaction"), QStringLiteral("admission_terminal_unknown"), unknownRoute, {} };
        case UnknownOutcomeOrigin::terminalPersistenceFailure:
            return { QStringLiteral("durable_effect_ledger"), QStringLiteral("terminal_persistence_failed"), unknownRoute, {} };
        }
        break;
    case K::canceledIgnored:
        return { QStringLiteral("lifecycle"), QStringLiteral("inactive_or_superseded"), QStringLiteral("canceled_ignored"), {} };
    case K::manualCopyReady:
        if (outcome.reason)
            return { diagnosticStageOfRejection(*outcome.reason), writebackRawValue(*outcome.reason), QStringLiteral("manual_copy_ready"), {} };
        return { QStringLiteral("focus_resolution"), QStringLiteral("manual_copy_required"), QStringLiteral("manual_copy_ready"), {} };
    }
    return { QStringLiteral("effect_accounting"), QStringLiteral("effect_outcome_unknown"), unknownRoute, {} };
}

WritebackDiagnosticContext buildWritebackDiagnosticContext(const DeliveryReceipt& receipt,
    const ExpressionWritebackDeliveryTrace& trace, WriteEffectCommitState effectCommitState, const QDateTime& recordedAt,
    quint64 nowUptimeNanoseconds, const WritebackApplicationProfileText& profileText)
{
    WritebackDiagnosticRecord r;
    r.recordedAt = recordedAt;
    r.requestID = receipt.requestKey.sessionID;
    r.sourceFlow = writebackRawValue(receipt.sourceFlow);
    r.targetApplicationProfile = trace.applicationProfile && profileText ? profileText(*trace.applicationProfile)
                                                                         : QStringLiteral("unavailable");
    const auto verdict = writebackDiagnosticVerdict(receipt.outcome, trace.unknownOutcomeOrigin);
    r.stage = verdict.stage;
    r.reason = verdict.reason;
    r.terminalRoute = verdict.terminalRoute;
    r.confirmationResult = verdict.confirmationResult;
    if (trace.capability) {
        r.capabilityClass = writebackRawValue(trace.capability->capabilityClass);
        r.confirmationPolicy = writebackRawValue(trace.capability->confirmationPolicy);
    }
    if (trace.strategy)
        r.strategy = writebackRawValue(*trace.strategy);
    if (trace.confirmation) {
        if (trace.confirmation->nativePasteDispatchMode)
            r.dispatchMode = writebackRawValue(*trace.confirmation->nativePasteDispatchMode);
        r.confirmationTargetIdentity = writebackRawValue(trace.confirmation->targetIdentityResult);
    }
    r.writeCount = receipt.writeCount;
    r.durationMilliseconds = receipt.durationMilliseconds;
    r.observationCount = trace.observationCount;
    r.stabilizationDurationMilliseconds = trace.stabilizationDurationMilliseconds;
    r.deadlineMilliseconds = 740;

    const ExpressionWritebackDeadline& d = trace.deadline;
    if (!trace.target && nowUptimeNanoseconds >= d.deadlineUptimeNanosecondsFor(WritebackBudgetPhase::targetAcquisition))
        r.exhaustedPhase = QStringLiteral("target_acquisition");
    else if (receipt.writeCount == 0 && nowUptimeNanoseconds >= d.deadlineUptimeNanosecondsFor(WritebackBudgetPhase::effectIssue))
        r.exhaustedPhase = QStringLiteral("effect");
    else if (nowUptimeNanoseconds >= d.deadlineUptimeNanoseconds)
        r.exhaustedPhase = QStringLiteral("execution");
    r.deadlineExhausted = r.exhaustedPhase.has_value();

    r.preEffectFallback = writebackRawValue(trace.preEffectFallback);
    r.effectCommitState = writebackRawValue(effectCommitState);
    r.transportState = writebackRawValue(receipt.transportState);
    r.observerPreparationState = receipt.observerActivation.preparationText();
    r.observerBindingState = receipt.observerActivation.bindingText();
    r.observerLossReason = receipt.observerActivation.lossReasonText();
    QStringList signalTexts;
    for (const auto signal : receipt.confirmationNegativeSignals)
        signalTexts << writebackRawValue(signal);
    signalTexts.sort();
    r.negativeSignals = signalTexts;
    r.foregroundState = diagnosticForegroundState(receipt);
    r.clipboardSettlement = writebackRawValue(receipt.clipboardDisposition);
    if (trace.firstAcquisitionRejection)
        r.firstAcquisitionRejection = writebackRawValue(*trace.firstAcquisitionRejection);
    if (trace.lastAcquisitionRejection)
        r.lastAcquisitionRejection = writebackRawValue(*trace.lastAcquisitionRejection);
    return WritebackDiagnosticContext { r };
}

} // namespace venkal
