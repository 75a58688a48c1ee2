#include "insertion/writer/text_write_core.h"

#include "insertion/focus/expression_protection_assessor.h"
#include "insertion/focus/focus_target_search.h"
#include "insertion/focus/focus_workspace.h"
#include "insertion/focus/shortcut_modifier_settle_policy.h"
#include "insertion/focus/target_identity_tokens.h"
#include "insertion/focus/voice_selection_replacement_intent.h"
#include "insertion/focus/write_policies.h"
#include "insertion/injector/text_injector.h"
#include "insertion/selection/pasteboard_snapshot.h"
#include "insertion/selection/selected_text_reader.h"
#include "insertion/transport/input_transport_transaction_coordinator.h"
#include "insertion/writeback/outcome/write_attempt_gate.h"
#include "insertion/writer/delivered_text_cleaning.h"
#include "insertion/writer/unicode_typing.h"
#include "platform/input/synthetic_keyboard.h"

#include <QCoreApplication>

namespace venkal {

namespace {

constexpr quint64 kWriteCoreMillisecond = 1'000'000ULL;
// The longest the quit waits for a clipboard read (a given-up transfer of 70 MiB from xclip is
// finished in about 0.3 s).
constexpr std::chrono::milliseconds kQuitClipboardReadWait {3000};

const QString kWriteCoreSelectedText = QStringLiteral("AXSelectedText");

// The writer phase: start + 340 ms, never after the hard deadline.
quint64 writerPhaseLimit(const WritePlan& plan)
{
    return plan.deliveryDeadline.deadlineUptimeNanosecondsFor(WritebackBudgetPhase::effectIssue);
}

ExpressionWritebackExecutionRecord refusalRecord(std::optional<ExpressionNativePasteDispatchMode> mode,
    DeliveryClipboardDisposition clipboard = DeliveryClipboardDisposition::notApplicable)
{
    ExpressionWritebackExecutionRecord record;
    record.writerResult = WriterResult::of(WriterResult::Kind::rejected);
    record.expectedDeltaObserved = false;
    record.sameTarget = false;
    record.targetIdentityResult = ConfirmationTargetIdentityResult::mismatched;
    record.negativeSignals = { ConfirmationNegativeSignal::targetChanged };
    record.clipboardDisposition = clipboard;
    record.nativePasteDispatchMode = mode;
    return record;
}

// A selection the direct write may replace: a plain insertion point, or exactly the range the
// user selected for replacement.
bool selectionRulePermits(const AccessibilityRange& range, const WritePlan& plan)
{
    if (range.location < 0 || range.length < 0 || range.location == std::numeric_limits<qint64>::max())
        return false;
    if (!plan.selectionReplacementIntent)
        return range.length == 0;
    const auto* numeric = std::get_if<AccessibilityRange>(&plan.selectionReplacementIntent->lease);
    return numeric && *numeric == range;
}

} // namespace

TextWriteCore::TextWriteCore(Dependencies dependencies) : m_dependencies(std::move(dependencies))
{
    if (!m_dependencies.protection)
        m_dependencies.protection = std::make_shared<RoleProtectionAssessor>();
    if (!m_dependencies.recordedWriteAuthorityPermits) {
        TextInjector* injector = m_dependencies.injector;
        m_dependencies.recordedWriteAuthorityPermits = [injector](const QUuid& requestID, const FocusedExternalTarget& target) {
            return injector->recordedWriteAuthorityPermits(requestID, target);
        };
    }
    if (!m_dependencies.type) {
        std::shared_ptr<SyntheticKeyboard> keyboard = m_dependencies.keyboard;
        TextInjector* injector = m_dependencies.injector;
        m_dependencies.type = [keyboard, injector](QString text) -> QCoro::Task<TypingReport> {
            // The window the keys go to now and the field focused in it: the typing stops once
            // another window comes forward or another field of it takes the focus.
            auto typing = injector
                ? typeUnicodeOnWorker(keyboard, std::move(text), frontmostWindowHolds(injector->sharedWorkspace()),
                      focusedElementHolds(injector->search(), injector->workspace()))
                : typeUnicodeOnWorker(keyboard, std::move(text), {});
            co_return co_await typing;
        };
    }
    // At quit Qt offers the clipboard to a clipboard manager when the application object
    // goes: a promise of ours must be gone before that. A clipboard read still finishing a
    // transfer it gave up gets a moment to end it first.
    if (QCoreApplication* application = QCoreApplication::instance()) {
        const std::weak_ptr<bool> alive = m_alive;
        QObject::connect(application, &QCoreApplication::aboutToQuit, application, [this, alive] {
            if (const auto living = alive.lock(); living && *living)
                withdrawPendingSettlements();
            PasteboardSnapshot::waitForReadsToEnd(kQuitClipboardReadWait);
        });
    }
}

TextWriteCore::~TextWriteCore()
{
    *m_alive = false;
    withdrawPendingSettlements();
}

std::shared_ptr<const ExpressionWritebackExecutionRecord> TextWriteCore::executionRecord(const QUuid& requestID) const
{
    return m_dependencies.injector->requestRecords().expressionWritebackExecutionRecords.value(requestID);
}

void TextWriteCore::storeRecord(const QUuid& requestID, ExpressionWritebackExecutionRecord record)
{
    m_dependencies.injector->requestRecords().expressionWritebackExecutionRecords.insert(
        requestID, std::make_shared<const ExpressionWritebackExecutionRecord>(std::move(record)));
}

WriteEffectCommitState TextWriteCore::effectCommitStateOf(const WriteAttemptGate& gate)
{
    if (gate.pendingExternalStrategy())
        return WriteEffectCommitState::provenanceUnknown;
    if (gate.state().kind != WriteAttemptState::Kind::notIssued)
        return WriteEffectCommitState::committed;
    return WriteEffectCommitState::notCommitted;
}

bool TextWriteCore::frontmostMatches(const FocusedExternalTarget& target)
{
    return expressionFrontmostApplicationMatches(target, m_dependencies.injector->workspace());
}

ExpressionCommitTargetResult TextWriteCore::resolveExpressionCommitTargetResult(const WritePlan& plan, bool allowingExpectedContentChange)
{
    if (m_dependencies.resolveCommitTarget)
        return m_dependencies.resolveCommitTarget(plan, allowingExpectedContentChange);
    return m_dependencies.injector->resolveExpressionCommitTargetResult(plan, allowingExpectedContentChange);
}

WriterResult TextWriteCore::nativePasteRejection(
    const WritePlan& plan, NativePasteWriterRejectionPoint point, std::optional<DeliveryTargetRejection> receiverRejection)
{
    if (plan.strategy != WriteStrategy::nativePaste)
        return WriterResult::of(WriterResult::Kind::rejected);
    auto& diagnostics = m_dependencies.injector->requestRecords().nativePasteWriterDiagnostics;
    NativePasteWriterDiagnostics record = diagnostics.value(plan.requestID);
    record.rejectionPoint = point;
    diagnostics.insert(plan.requestID, record);
    const quint64 now = m_dependencies.injector->uptimeNanoseconds();
    const quint64 limit = writerPhaseLimit(plan);
    if (now >= limit || limit - now < kWriteCoreMillisecond)
        return WriterResult::rejectedBeforeEffect(DeliveryTargetRejection::writebackDeadlineExceeded);
    return WriterResult::rejectedBeforeEffect(receiverRejection.value_or(DeliveryTargetRejection::writerRejected));
}

QCoro::Task<WriteExecutionReceipt> TextWriteCore::execute(const WritePlan& plan, const std::shared_ptr<WriteAttemptGate>& gate,
    const std::shared_ptr<CorrectionObservationAuthorizationToken>& correctionObservationAuthorization)
{
    const WritePlan planCopy = plan;
    const std::shared_ptr<WriteAttemptGate> gateCopy = gate;
    const std::shared_ptr<CorrectionObservationAuthorizationToken> authorization = correctionObservationAuthorization;
    auto answer = [&](WriterResult result) {
        return WriteExecutionReceipt { result, effectCommitStateOf(*gateCopy), planCopy.capability,
            WriteObserverActivationState {}, std::nullopt };
    };
    if (planCopy.strategy != WriteStrategy::axSelectedText && planCopy.strategy != WriteStrategy::nativePaste)
        co_return answer(WriterResult::of(WriterResult::Kind::rejected));
    if (planCopy.operation != TextInsertionOperation::insertAtCaretOrReplaceSelection)
        co_return answer(nativePasteRejection(planCopy, NativePasteWriterRejectionPoint::unsupportedOperation, std::nullopt));

    // A line break reaching a terminal may run a command: typed it is Return, and pasted it is
    // held back only by a shell that takes bracketed paste (bash does, dash does not), which the
    // terminal cannot tell. A text of several lines is never written there, whatever the focus
    // does meanwhile; the person is told why and given the text to paste themselves.
    if (planCopy.strategy == WriteStrategy::nativePaste && DeliveredTextCleaning::holdsLineBreak(planCopy.resultText)
        && TerminalClipboardChordPolicy::isTerminal(planCopy.targetToken.processIdentity.bundleIdentifier)) {
        storeRecord(planCopy.requestID, refusalRecord(std::nullopt, DeliveryClipboardDisposition::unchanged));
        co_return answer(WriterResult::rejectedBeforeEffect(DeliveryTargetRejection::terminalLineBreak));
    }

    std::shared_ptr<InputTransportTransactionCoordinator> transport = m_dependencies.injector->dependencies().inputTransport;
    if (!transport)
        transport = InputTransportTransactionCoordinator::shared();
    auto acquiring = transport->acquire(
        planCopy.requestID, InputTransportTransactionPurpose::deliveryWrite, writerPhaseLimit(planCopy), CancellationToken {});
    const std::optional<InputTransportTransactionCoordinator::Lease> lease = co_await acquiring;
    if (!lease)
        co_return answer(nativePasteRejection(planCopy, NativePasteWriterRejectionPoint::transportLease, std::nullopt));
    InputTransportLeaseGuard guard(transport, *lease);

    if (planCopy.strategy == WriteStrategy::axSelectedText) {
        auto writing = executeExpressionSelectedTextAXWrite(planCopy, gateCopy, authorization);
        const WriterResult result = co_await writing;
        guard.release();
        co_return answer(result);
    }
    auto pasting = executeExpressionNativePaste(planCopy, gateCopy, authorization, *lease);
    const WriteExecutionReceipt receipt = co_await pasting;
    // A settlement left pending owns the lease now and releases it when it is finalized.
    const std::shared_ptr<PendingExpressionNativePasteSettlement> pending
        = m_dependencies.injector->requestRecords().pendingExpressionNativePasteSettlements.value(planCopy.requestID);
    if (pending && pending->transportLease == *lease)
        guard.take();
    else
        guard.release();
    co_return receipt;
}

QCoro::Task<WriterResult> TextWriteCore::executeExpressionSelectedTextAXWrite(const WritePlan& plan,
    std::shared_ptr<WriteAttemptGate> gate, std::shared_ptr<CorrectionObservationAuthorizationToken>)
{
    const std::shared_ptr<bool> alive = m_alive;
    TextInjector& injector = *m_dependencies.injector;
    const auto dispatchMode = [&]() -> std::optional<ExpressionNativePasteDispatchMode> {
        const auto& modes = injector.requestRecords().expressionNativePasteDispatchModes;
        const auto found = modes.constFind(plan.requestID);
        return found == modes.cend() ? std::nullopt : std::optional(*found);
    };
    if (plan.resultText.isEmpty())
        co_return WriterResult::of(WriterResult::Kind::rejected);
    const quint64 start = injector.uptimeNanoseconds();
    const ExpressionFocusObservationBudget focusBudget { saturatingUptimeSum(start, axFocusBudgetNanoseconds) };
    const quint64 limit = writerPhaseLimit(plan);
    if (start >= limit) {
        storeRecord(plan.requestID, refusalRecord(dispatchMode()));
        co_return WriterResult::of(WriterResult::Kind::rejected);
    }

    AccessibilityReader& reader = injector.reader();
    const std::optional<ExpressionFocusObservationBudget> savedBudget = reader.activeExpressionFocusObservationBudget;
    reader.activeExpressionFocusObservationBudget = ExpressionFocusObservationBudget { limit };
    const SelectedTextAXWriteTargetSources sources { &reader, &injector.search(), m_dependencies.protection.get(),
        &injector.configuration(), {} };

    std::optional<FocusedExternalTarget> captured;
    std::optional<SelectedTextAXWriteTarget> prepared;
    bool attempted = false;
    std::optional<WriteEffectCommitState> answer;
    const QDateTime issueTime = injector.currentDate();
    if (gate->preparationAuthorized()) {
        const ExpressionCommitTargetResult resolved = resolveExpressionCommitTargetResult(plan, false);
        const auto* target = std::get_if<FocusedExternalTarget>(&resolved);
        if (target && frontmostMatches(*target)) {
            const std::optional<SelectedTextAXWriteTarget> writeTarget
                = selectedTextAXWriteTarget(sources, *target, plan.targetToken, focusBudget);
            if (writeTarget && selectionRulePermits(writeTarget->selectedRange, plan)) {
                captured = *target;
                prepared = *writeTarget;
                attempted = true;
                // Run by the gate right before the effect: the field must be exactly the one
                // prepared, with the same caret and length, or nothing is written. It is the
                // last read of the field, told to the gate: the commit lease runs from its end.
                const auto precondition = [&]() -> bool {
                    if (!captured || !prepared)
                        return false;
                    const ExpressionCommitTargetResult again = resolveExpressionCommitTargetResult(plan, false);
                    const auto* current = std::get_if<FocusedExternalTarget>(&again);
                    if (!current)
                        return false;
                    if (!expressionPreparedCommitTarget(*captured, *current, plan.selectionReplacementIntent != nullptr)
                        || !frontmostMatches(*current))
                        return false;
                    const std::optional<SelectedTextAXWriteTarget> fresh
                        = selectedTextAXWriteTarget(sources, *current, plan.targetToken, focusBudget);
                    if (!fresh || fresh->element != prepared->element || fresh->selectedRange != prepared->selectedRange
                        || fresh->characterCount != prepared->characterCount)
                        return false;
                    if (!selectionRulePermits(fresh->selectedRange, plan))
                        return false;
                    captured = *current;
                    prepared = *fresh;
                    gate->fieldChecked(injector.uptimeNanoseconds());
                    return true;
                };
                const auto effect = [&]() -> std::optional<WriteEffectCommitState> {
                    if (!prepared)
                        return WriteEffectCommitState::provenanceUnknown;
                    if (!captured || !m_dependencies.recordedWriteAuthorityPermits(plan.requestID, *captured))
                        return WriteEffectCommitState::notCommitted;
                    const float configured = reader.accessibilityMessagingTimeout.value_or(AccessibilityReader::defaultMessagingTimeoutSeconds);
                    // The same text the keys would give the field: a field of one line holds no line break.
                    const QString text = DeliveredTextCleaning::forField(captured->snapshot.role, plan.resultText);
                    const AccessibilityStatus status = reader.client().setAttributeValue(prepared->element, kWriteCoreSelectedText,
                        AccessibilityValue(text), std::chrono::milliseconds(qint64(double(configured) * 1000)));
                    switch (status) {
                    case AccessibilityStatus::success:
                        return WriteEffectCommitState::committed;
                    case AccessibilityStatus::attributeUnsupported:
                        // No editable-text interface, or the element refused before anything changed.
                        return WriteEffectCommitState::notCommitted;
                    case AccessibilityStatus::noValue:
                    case AccessibilityStatus::failure:
                        // A time-out or a failure part-way (after the delete) may have changed the text.
                        return WriteEffectCommitState::provenanceUnknown;
                    }
                    return WriteEffectCommitState::provenanceUnknown;
                };
                answer = gate->issueAndPerformClassified(WriteStrategy::axSelectedText, issueTime, precondition, effect);
            }
        }
    }
    reader.activeExpressionFocusObservationBudget = savedBudget;

    if (injector.uptimeNanoseconds() >= limit || !attempted || !answer || !captured) {
        storeRecord(plan.requestID, refusalRecord(dispatchMode()));
        co_return WriterResult::of(WriterResult::Kind::rejected);
    }
    ExpressionWritebackExecutionRecord record;
    record.expectedDeltaObserved = false;
    record.clipboardDisposition = DeliveryClipboardDisposition::notApplicable;
    record.nativePasteDispatchMode = dispatchMode();
    WriterResult result = WriterResult::of(WriterResult::Kind::effectAcceptedUnconfirmed);
    if (*answer == WriteEffectCommitState::provenanceUnknown
        || (*answer == WriteEffectCommitState::committed && !gate->issuedAtUptimeNanoseconds())) {
        record.sameTarget = false;
        record.targetIdentityResult = ConfirmationTargetIdentityResult::mismatched;
        record.negativeSignals = { ConfirmationNegativeSignal::writerRejected };
    } else if (*answer == WriteEffectCommitState::notCommitted) {
        result = WriterResult::of(WriterResult::Kind::rejected);
        record.sameTarget = true;
        record.targetIdentityResult = ConfirmationTargetIdentityResult::matched;
        record.negativeSignals = { ConfirmationNegativeSignal::writerRejected };
    } else {
        // Committed; correction learning's read capability is not part of this writer, so no
        // read-back observer is armed.
        record.sameTarget = true;
        record.targetIdentityResult = ConfirmationTargetIdentityResult::matched;
        record.negativeSignals = { ConfirmationNegativeSignal::observerUnavailable };
    }
    record.writerResult = result;
    if (*alive)
        storeRecord(plan.requestID, record);
    co_return result;
}

QCoro::Task<WriteExecutionReceipt> TextWriteCore::executeExpressionTypingFallbackReceipt(const WritePlan& plan,
    std::shared_ptr<WriteAttemptGate> gate, WriteObserverActivationState activation, std::optional<FocusedExternalTarget> firstLook,
    std::optional<PasteReceiverRead> recentLook)
{
    m_dependencies.injector->discardPassivePasteWitness(plan.requestID);
    auto windowToken = std::make_shared<std::optional<WritebackWindowToken>>();
    auto typing = executeExpressionTypingFallback(
        plan, gate,
        [windowToken](const FocusedExternalTarget& target) {
            if (target.windowElement)
                *windowToken = WritebackWindowToken { QStringLiteral("ax:") + QString::number(qHash(*target.windowElement)) };
            else
                windowToken->reset();
        },
        std::move(firstLook), std::move(recentLook));
    const WriterResult result = co_await typing;
    WriteExecutionReceipt receipt;
    receipt.writerResult = result;
    receipt.effectCommitState = effectCommitStateOf(*gate);
    receipt.effectiveCapability = plan.capability;
    // Typing is never confirmed passively.
    if (activation.kind == WriteObserverActivationState::Kind::prepared || activation.kind == WriteObserverActivationState::Kind::bound)
        activation = WriteObserverActivationState::unavailable(WriteObserverLossReason::revoked);
    receipt.observerActivation = activation;
    receipt.effectWindowToken = *windowToken;
    co_return receipt;
}

QCoro::Task<WriterResult> TextWriteCore::executeExpressionTypingFallback(const WritePlan& plan, std::shared_ptr<WriteAttemptGate> gate,
    std::function<void(const FocusedExternalTarget&)> onEffectTarget, std::optional<FocusedExternalTarget> firstLook,
    std::optional<PasteReceiverRead> recentLook)
{
    TextInjector& injector = *m_dependencies.injector;
    if (plan.resultText.isEmpty())
        co_return nativePasteRejection(plan, NativePasteWriterRejectionPoint::cancelled, std::nullopt);
    const quint64 budget = writerPhaseLimit(plan);
    AccessibilityReader& reader = injector.reader();
    const std::optional<ExpressionFocusObservationBudget> savedBudget = reader.activeExpressionFocusObservationBudget;

    struct Failure {
        NativePasteWriterRejectionPoint point;
        std::optional<DeliveryTargetRejection> rejection;
    };
    std::optional<Failure> failure;
    bool issued = false;
    // What the keys carry: the delivered text, without what a terminal would take as a key.
    QString typedText = plan.resultText;
    // A typing into a terminal that stops leaves the rest to be pasted there by hand, and a
    // terminal's own paste reads the primary selection.
    bool intoTerminal = false;
    if (injector.uptimeNanoseconds() >= budget) {
        failure = Failure { NativePasteWriterRejectionPoint::typingPreparation, std::nullopt };
    } else {
        reader.activeExpressionFocusObservationBudget = ExpressionFocusObservationBudget { budget };
        const QDateTime attemptDate = injector.currentDate();
        [&] {
            // The gate is asked only after the look right before the keys below, which starts the
            // commit lease again: asked here, a lease that the paste road's wait for the clipboard
            // (or a stall of this program) let lapse would refuse a field about to be read anew.
            // The paste road's look at the field, made under the same lease and already checked
            // against the frontmost application, is this first look: reading the field again at
            // once cost a round trip to the target of 13-69 ms on a loaded desktop, inside the
            // 150 ms lease. The look right before the keys below reads afresh, unless the paste
            // road looked a moment ago.
            std::optional<FocusedExternalTarget> looked = std::move(firstLook);
            if (!looked) {
                const ExpressionCommitTargetResult first = resolveExpressionCommitTargetResult(plan, true);
                if (const auto* rejection = std::get_if<DeliveryTargetRejection>(&first)) {
                    failure = Failure { NativePasteWriterRejectionPoint::typingPreparation, *rejection };
                    return;
                }
                if (!frontmostMatches(std::get<FocusedExternalTarget>(first))) {
                    failure = Failure { NativePasteWriterRejectionPoint::typingPreparation, DeliveryTargetRejection::targetChangedBeforeCommit };
                    return;
                }
                looked = std::get<FocusedExternalTarget>(first);
            }
            const FocusedExternalTarget firstTarget = *looked;
            // Typed into a terminal, a tab is the Tab key (the shell completes a name) and a
            // line break is Return (the shell runs the line): the tab goes as a space, and a text
            // with a line break is not typed at all but offered to the person. Into a field of
            // one line, Return submits its form and Tab moves to the next field: both go as
            // spaces, as the field could only hold one line.
            if (DeliveredTextCleaning::isSingleLineField(firstTarget.snapshot.role)) {
                typedText = DeliveredTextCleaning::forField(firstTarget.snapshot.role, plan.resultText);
            } else if (TerminalClipboardChordPolicy::isTerminal(firstTarget.appBundleIdentifier)) {
                intoTerminal = true;
                typedText = DeliveredTextCleaning::forTypingIntoTerminal(plan.resultText);
                if (DeliveredTextCleaning::holdsLineBreak(typedText)) {
                    failure = Failure { NativePasteWriterRejectionPoint::typingPreparation, DeliveryTargetRejection::terminalLineBreak };
                    return;
                }
                if (typedText.isEmpty()) {
                    failure = Failure { NativePasteWriterRejectionPoint::typingPreparation, std::nullopt };
                    return;
                }
            }
            // The look right before the keys, told to the gate: the commit lease runs from it.
            const quint64 now = injector.uptimeNanoseconds();
            const bool recent = recentLook && now >= recentLook->endedAtUptimeNanoseconds
                && now - recentLook->endedAtUptimeNanoseconds < TextInjector::sharedPasteReceiverReadAgeNanoseconds;
            const ExpressionCommitTargetResult second
                = recent ? ExpressionCommitTargetResult(recentLook->target) : resolveExpressionCommitTargetResult(plan, true);
            const quint64 checkedAt = recent ? recentLook->endedAtUptimeNanoseconds : injector.uptimeNanoseconds();
            if (const auto* rejection = std::get_if<DeliveryTargetRejection>(&second)) {
                failure = Failure { NativePasteWriterRejectionPoint::typingPrecondition, *rejection };
                return;
            }
            const FocusedExternalTarget secondTarget = std::get<FocusedExternalTarget>(second);
            if (!expressionPreparedCommitTarget(firstTarget, secondTarget, false) || !frontmostMatches(secondTarget)) {
                failure = Failure { NativePasteWriterRejectionPoint::typingPrecondition, DeliveryTargetRejection::targetChangedBeforeCommit };
                return;
            }
            gate->fieldChecked(checkedAt);
            if (onEffectTarget)
                onEffectTarget(secondTarget);
            // The person's modifiers down now would turn the typed letters into other
            // characters or shortcuts (the paste road waited for them already).
            if (ShortcutModifierSettlePolicy::held(m_dependencies.heldModifierFlags)) {
                failure = Failure { NativePasteWriterRejectionPoint::typingPrecondition, std::nullopt };
                return;
            }
            if (!gate->issueAuthorized()
                || !gate->issueExternally(WriteStrategy::keyboardTyping, attemptDate, injector.uptimeNanoseconds())) {
                failure = Failure { NativePasteWriterRejectionPoint::typingPrecondition, std::nullopt };
                return;
            }
            issued = true;
        }();
        reader.activeExpressionFocusObservationBudget = savedBudget;
    }
    TypingReport report;
    if (issued) {
        auto typing = m_dependencies.type(typedText);
        report = co_await typing;
        gate->announceEffectPerformed(WriteStrategy::keyboardTyping);
        // A long text takes longer than the writer's phase to type: it is reported once it is
        // all typed, as typed. Told as refused instead, it would be offered for a second write.
    }

    injector.requestRecords().expressionNativePasteDispatchModes.remove(plan.requestID);
    if (failure) {
        storeRecord(plan.requestID, refusalRecord(std::nullopt, DeliveryClipboardDisposition::unchanged));
        if (failure->rejection == DeliveryTargetRejection::terminalLineBreak)
            co_return WriterResult::rejectedBeforeEffect(DeliveryTargetRejection::terminalLineBreak);
        co_return nativePasteRejection(plan, failure->point, failure->rejection);
    }
    ExpressionWritebackExecutionRecord record;
    record.writerResult = WriterResult::of(report.complete ? WriterResult::Kind::accepted : WriterResult::Kind::effectAcceptedUnconfirmed);
    record.sameTarget = !report.focusLeft;
    record.targetIdentityResult = report.focusLeft ? ConfirmationTargetIdentityResult::mismatched : ConfirmationTargetIdentityResult::matched;
    if (!report.complete)
        record.negativeSignals = { ConfirmationNegativeSignal::writerRejected };
    const auto stoppedBy = [&](DeliveryPartialWrite::Cause cause) {
        return DeliveryPartialWrite { .cause = cause,
            .deliveredUnits = report.typedUnits,
            .totalUnits = typedText.size(),
            .rest = typedText.mid(report.typedUnits),
            .uncertainUnits = report.uncertainUnits,
            .intoTerminal = intoTerminal };
    };
    if (report.focusLeft) {
        record.negativeSignals.insert(ConfirmationNegativeSignal::targetChanged);
        record.partialWrite = stoppedBy(DeliveryPartialWrite::Cause::focusLeft);
    } else if (report.stopped) {
        record.partialWrite = stoppedBy(DeliveryPartialWrite::Cause::stopped);
    } else if (report.clientUnresponsive) {
        record.partialWrite = stoppedBy(DeliveryPartialWrite::Cause::clientUnresponsive);
    } else if (report.keyboardInUse) {
        record.partialWrite = stoppedBy(DeliveryPartialWrite::Cause::keyboardInUse);
    } else if (report.layoutChanged) {
        record.partialWrite = stoppedBy(DeliveryPartialWrite::Cause::layoutChanged);
    } else if (report.composePending) {
        record.partialWrite = stoppedBy(DeliveryPartialWrite::Cause::composePending);
    }
    record.clipboardDisposition = DeliveryClipboardDisposition::unchanged;
    storeRecord(plan.requestID, record);
    co_return record.writerResult;
}

QCoro::Task<ConfirmationEvidence> TextWriteCore::confirmation(
    const WritePlan& plan, const WriterResult& writerResult, const std::shared_ptr<WriteAttemptGate>& gate)
{
    const std::shared_ptr<const ExpressionWritebackExecutionRecord> record = executionRecord(plan.requestID);
    ConfirmationEvidence evidence;
    evidence.policy = plan.capability.confirmationPolicy;
    evidence.negativeSignals = record ? record->negativeSignals : QSet<ConfirmationNegativeSignal> { ConfirmationNegativeSignal::observerUnavailable };
    if (writerResult.kind != WriterResult::Kind::accepted && writerResult.kind != WriterResult::Kind::effectAcceptedUnconfirmed)
        evidence.negativeSignals.insert(ConfirmationNegativeSignal::writerRejected);
    evidence.writeIssuedOnce = gate && gate->state().kind != WriteAttemptState::Kind::notIssued;
    if (plan.capability.weakQualification.isEnabled)
        evidence.qualificationID = plan.capability.weakQualification.qualificationID;
    evidence.boundedAt = m_dependencies.injector->currentDate();
    if (record) {
        evidence.sameTargetAtConfirmation = record->sameTarget;
        evidence.expectedDeltaObserved = record->expectedDeltaObserved;
        evidence.targetScopedMutationObserved = record->targetScopedMutationObserved;
        evidence.positiveEvidenceObservedAtUptimeNanoseconds = record->positiveEvidenceObservedAtUptimeNanoseconds;
        evidence.positiveEvidenceLatencyMilliseconds = record->positiveEvidenceLatencyMilliseconds;
        evidence.clipboardDisposition = record->clipboardDisposition;
        evidence.nativePasteDispatchMode = record->nativePasteDispatchMode;
        evidence.targetIdentityResult = record->targetIdentityResult;
        evidence.partialWrite = record->partialWrite;
    } else {
        evidence.sameTargetAtConfirmation = false;
        evidence.clipboardDisposition = DeliveryClipboardDisposition::notApplicable;
        evidence.targetIdentityResult = ConfirmationTargetIdentityResult::mismatched;
    }
    co_return evidence;
}

} // namespace venkal
