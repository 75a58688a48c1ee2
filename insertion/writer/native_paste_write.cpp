#include "insertion/writer/text_write_core.h"

#include "insertion/focus/shortcut_modifier_settle_policy.h"
#include "insertion/focus/target_identity_tokens.h"
#include "insertion/focus/write_policies.h"
#include "insertion/injector/text_injector.h"
#include "insertion/injector/text_injector_correction_observation_lease.h"
#include "insertion/selection/selected_text_reader.h"
#include "insertion/transport/input_transport_transaction_coordinator.h"
#include "insertion/transport/paste_shortcut_key_resolver.h"
#include "insertion/transport/pasteboard_promise_transport.h"
#include "insertion/transport/promise_read_wait.h"
#include "insertion/writeback/identity/expression_writeback_deadline.h"
#include "insertion/writeback/outcome/write_attempt_gate.h"
#include "insertion/writer/delivered_text_cleaning.h"
#include "insertion/writer/passive_paste_input_tap.h"
#include "insertion/writer/thread_of_its_own.h"
#include "platform/input/pasteboard.h"
#include "platform/input/synthetic_keyboard.h"
#include "platform/system/tasks/cancellation_token.h"

#include <QLoggingCategory>
#include <QTimer>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <limits>
#include <memory>
#include <random>
#include <thread>
#include <utility>

Q_LOGGING_CATEGORY(lcPasteWitness, "venkal.writeback.witness")
Q_LOGGING_CATEGORY(lcPasteWrite, "venkal.writeback.paste")

namespace venkal {

namespace {

constexpr quint64 kPasteMillisecond = 1'000'000ULL;
constexpr quint64 kPasteConfirmationWindowNanoseconds = 260'000'000ULL;
// Kept in the commit lease beyond two field checks when the clipboard read is waited for: the
// frontmost checks and the gate's steps around them.
constexpr quint64 kPasteReadMargin = 15'000'000ULL;
// What the chord and its checks keep of the writer's phase when the witness is made.
constexpr quint64 kPasteChordReserve = 80'000'000ULL;
// What the clipboard read is given after a witness kept this thread busy.
constexpr quint64 kPasteWitnessReadGrace = 10'000'000ULL;
constexpr auto kPasteChordSpacing = std::chrono::milliseconds(10);

quint64 pasteWriterPhaseLimit(const WritePlan& plan)
{
    return plan.deliveryDeadline.deadlineUptimeNanosecondsFor(WritebackBudgetPhase::effectIssue);
}

// A quarter of what is left before the limit, at most 150 ms: the user's modifiers get that
// long to come up before the chord goes anyway.
int pasteModifierSettleAllowance(quint64 limit, quint64 now)
{
    if (now >= limit)
        return 0;
    return int(std::min<quint64>(150, (limit - now) / 4'000'000ULL));
}

// What is left in whole milliseconds, as seconds, at most 0.75 s.
double pasteClipboardReadTimeout(quint64 limit, quint64 now)
{
    if (now >= limit)
        return 0;
    const quint64 milliseconds = (limit - now) / kPasteMillisecond;
    return std::min(double(milliseconds) / 1000.0, 0.75);
}

// The tag of a passive witness's fence: uniform over 1 ... the largest signed 64-bit value.
qint64 pasteInputFenceTag()
{
    static thread_local std::mt19937_64 generator { std::random_device {}() };
    std::uniform_int_distribution<qint64> draw(1, std::numeric_limits<qint64>::max());
    return draw(generator);
}

std::optional<NativePasteReceiverRole> pasteReceiverRoleOf(const TextInjectorRequestRecords& records, const QUuid& requestID)
{
    const auto found = records.systemPasteReceiverRoles.constFind(requestID);
    if (found == records.systemPasteReceiverRoles.constEnd())
        return std::nullopt;
    return *found;
}

PasteboardPublishOutcome pastePublishOutcomeOf(PasteboardPromisePublication::Kind kind)
{
    switch (kind) {
    case PasteboardPromisePublication::Kind::published:
        return PasteboardPublishOutcome::published;
    case PasteboardPromisePublication::Kind::publishedCountSkipped:
        return PasteboardPublishOutcome::publishedCountSkipped;
    case PasteboardPromisePublication::Kind::snapshotStale:
        return PasteboardPublishOutcome::snapshotStale;
    case PasteboardPromisePublication::Kind::unavailable:
        break;
    }
    return PasteboardPublishOutcome::unavailable;
}

DeliveryClipboardDisposition pasteDispositionOf(PasteboardRestorationResult result)
{
    switch (result) {
    case PasteboardRestorationResult::restored:
        return DeliveryClipboardDisposition::temporaryRestored;
    case PasteboardRestorationResult::ownershipLost:
        return DeliveryClipboardDisposition::ownershipLost;
    case PasteboardRestorationResult::failed:
        break;
    }
    return DeliveryClipboardDisposition::unknown;
}

// The bounded read of the user's clipboard, holding the clipboard for as long as it runs (a
// read begun before the write may still run after its delivery ended). `progress` learns on
// the worker that the read returned, and on this thread that its reply was taken; its waiter's
// timer, if any, is started at once then.
QCoro::Task<std::optional<ClipboardReadReply>> readClipboardHolding(std::shared_ptr<SystemPasteboard> pasteboard, double timeoutSeconds,
    PasteboardSnapshot::ReadOperation read, CancellationToken token, std::shared_ptr<ClipboardReadProgress> progress)
{
    if (!read)
        read = PasteboardSnapshot::defaultReadOperation();
    PasteboardSnapshot::ReadOperation told = [read = std::move(read), progress](const QString& name, const QString& helper,
                                                 double timeout, const CancellationToken& cancellation) {
        std::optional<ClipboardReadReply> reply = read(name, helper, timeout, cancellation);
        progress->replied.store(reply.has_value());
        progress->returned.store(true);
        return reply;
    };
    progress->timeoutSeconds = timeoutSeconds;
    auto reading = PasteboardSnapshot::readBounded(std::move(pasteboard), timeoutSeconds, std::move(told), std::move(token));
    std::optional<ClipboardReadReply> reply = co_await reading;
    progress->ended = true;
    if (const std::shared_ptr<QTimer> wait = progress->waiting.lock())
        wait->start(0);
    co_return reply;
}

// Stops a read being waited for, unless it already returned on its worker: its reply is then
// on its way to this thread, and a cancellation now would throw it away.
void stopClipboardRead(const ClipboardReadProgress& progress, const CancellationToken& cancellation)
{
    if (!progress.returned.load())
        cancellation.cancel();
}

bool pasteReceiverClass(InputCapabilityClass capabilityClass)
{
    return capabilityClass == InputCapabilityClass::currentFrontmostPasteReceiver || capabilityClass == InputCapabilityClass::pasteOpaque;
}

} // namespace

void TextWriteCore::prepareForWrites()
{
    if (std::exchange(m_preparedForWrites, true))
        return;
    // Each is made by its first use: the modifier state's connection to the server, the
    // clipboard owner's connection and thread, and the first translation of the layout's paste
    // key. Made here, at the recording's start, none of them is paid inside a delivery's window.
    if (m_dependencies.pasteboard)
        m_dependencies.pasteboard->prepareForWrites();
    if (m_dependencies.heldModifierFlags)
        m_dependencies.heldModifierFlags();
    std::shared_ptr<PasteShortcutKeyResolving> resolver = m_dependencies.pasteKeyResolver;
    if (!resolver && m_dependencies.injector)
        resolver = m_dependencies.injector->dependencies().pasteShortcutKeyResolver;
    if (resolver)
        resolver->resolvePasteKeyCode();
}

void TextWriteCore::prepareWrite(const ExpressionWritebackRequest& request, const ExpressionWritebackDeadline& window)
{
    discardPreparedWrite(request.sessionID);
    if (!m_dependencies.pasteboard || !m_dependencies.injector)
        return;
    // Nothing of the write's phase is left to read in: the write reads (or types) as it would.
    const double timeout = pasteClipboardReadTimeout(
        window.deadlineUptimeNanosecondsFor(WritebackBudgetPhase::effectIssue), m_dependencies.injector->uptimeNanoseconds());
    if (timeout <= 0)
        return;
    auto prepared = std::make_shared<PreparedClipboardRead>();
    prepared->reading = readClipboardHolding(
        m_dependencies.pasteboard, timeout, m_dependencies.clipboardRead, prepared->cancellation, prepared->progress);
    m_preparedClipboardReads.insert(request.sessionID, std::move(prepared));
}

QCoro::Task<void> TextWriteCore::awaitPreparedWrite(const QUuid& requestID, quint64 untilUptimeNanoseconds)
{
    const std::shared_ptr<PreparedClipboardRead> prepared = m_preparedClipboardReads.value(requestID);
    if (!prepared || prepared->progress->ended || !m_dependencies.injector)
        co_return;
    const quint64 startedAt = m_dependencies.injector->uptimeNanoseconds();
    if (startedAt >= untilUptimeNanoseconds)
        co_return;
    // The read ends on its worker and reports on this thread's event loop, where its end starts
    // this timer at once; otherwise the timer ends the wait at the bound.
    const auto wait = std::make_shared<QTimer>();
    wait->setSingleShot(true);
    wait->setTimerType(Qt::PreciseTimer);
    prepared->progress->waiting = wait;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(std::chrono::nanoseconds(untilUptimeNanoseconds - startedAt));
    wait->start(left);
    co_await *wait;
}

void TextWriteCore::discardPreparedWrite(const QUuid& requestID)
{
    // The read stops on its worker at once; what it read goes with it.
    if (const std::shared_ptr<PreparedClipboardRead> prepared = takePreparedClipboardRead(requestID))
        prepared->cancellation.cancel();
}

std::shared_ptr<TextWriteCore::PreparedClipboardRead> TextWriteCore::takePreparedClipboardRead(const QUuid& requestID)
{
    return m_preparedClipboardReads.take(requestID);
}

void TextWriteCore::storeNativePasteRecord(const WritePlan& plan, WriterResult result, std::optional<bool> expectedDelta,
    bool targetScopedMutation, std::optional<quint64> positiveEvidenceAt, bool sameTarget, QSet<ConfirmationNegativeSignal> negatives,
    DeliveryClipboardDisposition clipboard, std::optional<ConfirmationTargetIdentityResult> identity)
{
    ExpressionWritebackExecutionRecord record;
    record.writerResult = result;
    record.expectedDeltaObserved = expectedDelta;
    record.targetScopedMutationObserved = targetScopedMutation;
    record.positiveEvidenceObservedAtUptimeNanoseconds = positiveEvidenceAt;
    record.sameTarget = sameTarget;
    record.targetIdentityResult
        = identity.value_or(sameTarget ? ConfirmationTargetIdentityResult::matched : ConfirmationTargetIdentityResult::mismatched);
    record.negativeSignals = std::move(negatives);
    record.clipboardDisposition = clipboard;
    if (m_dependencies.injector->requestRecords().expressionNativePasteDispatchModes.contains(plan.requestID))
        record.nativePasteDispatchMode = ExpressionNativePasteDispatchMode::cghidEventTap;
    storeRecord(plan.requestID, std::move(record));
}

QCoro::Task<void> TextWriteCore::waitUntilUptime(quint64 uptimeNanoseconds)
{
    if (m_dependencies.waitUntilUptime) {
        auto waiting = m_dependencies.waitUntilUptime(uptimeNanoseconds);
        co_await waiting;
        co_return;
    }
    const quint64 now = m_dependencies.injector->uptimeNanoseconds();
    if (now >= uptimeNanoseconds)
        co_return;
    // Rounded up: never resume before the target.
    const quint64 milliseconds = (uptimeNanoseconds - now + kPasteMillisecond - 1) / kPasteMillisecond;
    auto sleeping = QCoro::sleepFor(std::chrono::milliseconds(milliseconds));
    co_await sleeping;
}

QCoro::Task<WriteExecutionReceipt> TextWriteCore::executeExpressionNativePaste(const WritePlan& plan,
    std::shared_ptr<WriteAttemptGate> gate, std::shared_ptr<CorrectionObservationAuthorizationToken> correctionObservationAuthorization,
    InputTransportTransactionCoordinator::Lease lease)
{
    WritePlan planCopy = plan;
    TextInjector& injector = *m_dependencies.injector;
    TextInjectorRequestRecords& records = injector.requestRecords();
    const QUuid requestID = planCopy.requestID;
    const auto diagnose = [&](const std::function<void(NativePasteWriterDiagnostics&)>& change) {
        NativePasteWriterDiagnostics diagnostics = records.nativePasteWriterDiagnostics.value(requestID);
        change(diagnostics);
        records.nativePasteWriterDiagnostics.insert(requestID, diagnostics);
    };
    const bool allowsContentChange = planCopy.selectionReplacementIntent == nullptr;

    // Observer activation and the capability the receipt reports.
    WriteObserverActivationState activation = records.passivePasteWitnesses.contains(requestID)
        ? WriteObserverActivationState::prepared()
        : planCopy.correctionObservationAuthorizedAtWriteStart
        ? WriteObserverActivationState::unavailable(WriteObserverLossReason::preparationUnavailable)
        : WriteObserverActivationState::notRequested();
    CapabilityDescriptor capability = planCopy.capability;
    std::optional<FocusedExternalTarget> finalTarget;
    const auto receipt = [&](WriterResult result) {
        std::optional<WritebackWindowToken> window;
        if (finalTarget && finalTarget->windowElement)
            window = TextInjector::windowTokenOf(*finalTarget->windowElement);
        return WriteExecutionReceipt { result, effectCommitStateOf(*gate), capability, activation, window };
    };
    // The field the paste is for, with its application frontmost: the first look of typing
    // too, when the paste gives way to it.
    std::optional<FocusedExternalTarget> initial;
    // The field's look right before the chord (or the keys), made while the clipboard read
    // still ran, and when it was made.
    std::optional<ExpressionCommitTargetResult> lookDuringRead;
    quint64 lookDuringReadStarted = 0;
    quint64 lookDuringReadEnded = 0;
    const auto lookDuringReadFresh = [&] {
        const quint64 now = injector.uptimeNanoseconds();
        return lookDuringRead && now >= lookDuringReadEnded
            && now - lookDuringReadEnded < TextInjector::sharedPasteReceiverReadAgeNanoseconds;
    };
    const auto typingFallback = [&](NativePasteTypingFallbackReason reason) {
        diagnose([reason](NativePasteWriterDiagnostics& d) { d.typingFallbackReason = reason; });
        std::optional<PasteReceiverRead> recentLook;
        if (const auto* looked = lookDuringRead ? std::get_if<FocusedExternalTarget>(&*lookDuringRead) : nullptr)
            recentLook = PasteReceiverRead { *looked, lookDuringReadStarted, lookDuringReadEnded };
        return executeExpressionTypingFallbackReceipt(planCopy, gate, activation, initial, std::move(recentLook));
    };
    const auto withBudget = [&](quint64 deadline, const auto& read) {
        std::optional<ExpressionFocusObservationBudget>& budget = injector.activeExpressionFocusObservationBudget();
        const std::optional<ExpressionFocusObservationBudget> saved = budget;
        budget = ExpressionFocusObservationBudget { deadline };
        auto answer = read();
        budget = saved;
        return answer;
    };

    records.systemPasteReceiverRoles.remove(requestID);
    const quint64 limit = pasteWriterPhaseLimit(planCopy);
    const auto withinLimit = [&] { return injector.uptimeNanoseconds() < limit; };

    // Every check after the clipboard read (the last one before the chord, or the typing's
    // two) must still find the commit lease: a read that runs past it leaves a write that can
    // only be refused.
    const quint64 checksLimit = planCopy.commitLease ? std::min<quint64>(limit, planCopy.commitLease->expiresAtUptimeNanoseconds) : limit;

    // The user's clipboard, read off the GUI thread, whole and at one change count. The read
    // runs while the field is checked, the modifiers settle and the chord is prepared: the
    // commit lease lasts only 150 ms, the helper takes a good part of it, and none of those
    // steps touches the clipboard.
    // Begun when the delivery started, it has run beside the focus observation: only what is
    // left of it is waited for here.
    const std::shared_ptr<SystemPasteboard> pasteboard = m_dependencies.pasteboard;
    std::optional<QCoro::Task<std::optional<ClipboardReadReply>>> reading;
    CancellationToken readCancellation;
    std::shared_ptr<ClipboardReadProgress> readProgress = std::make_shared<ClipboardReadProgress>();
    if (const std::shared_ptr<PreparedClipboardRead> prepared = takePreparedClipboardRead(requestID); prepared && pasteboard) {
        readCancellation = prepared->cancellation;
        readProgress = prepared->progress;
        reading.emplace(std::move(prepared->reading));
    }
    const double readTimeout = pasteClipboardReadTimeout(checksLimit, injector.uptimeNanoseconds());
    if (!reading && pasteboard && readTimeout > 0)
        reading.emplace(readClipboardHolding(pasteboard, readTimeout, m_dependencies.clipboardRead, readCancellation, readProgress));
    // A road that types or refuses instead stops waiting for the read and cancels it: the read
    // stops at once on its own worker (by its time-out at the latest), and nothing of it
    // reaches this call.
    const auto abandonRead = [&]() -> QCoro::Task<void> {
        if (!reading)
            co_return;
        readCancellation.cancel();
        auto pending = std::move(*reading);
        reading.reset();
        co_await pending;
    };

    std::optional<DeliveryTargetRejection> initialRejection;
    // What one check of the field costs on this desktop now: the room kept for the checks
    // that follow the clipboard read.
    quint64 fieldCheckCost = 0;
    // The read of the receiver the commit lease was issued on (or a later one) is this first
    // look: reading the same field again at once took a good part of the lease on a loaded
    // desktop. The field is read again right before the chord.
    std::optional<PasteReceiverRead> leasedRead;
    if (planCopy.commitLease && pasteReceiverClass(planCopy.capability.capabilityClass)) {
        if (const auto found = records.latestPasteReceiverReads.constFind(requestID);
            found != records.latestPasteReceiverReads.constEnd()
            && found->endedAtUptimeNanoseconds >= planCopy.commitLease->issuedAtUptimeNanoseconds)
            leasedRead = *found;
    }
    if (withinLimit()) {
        ExpressionCommitTargetResult resolved = DeliveryTargetRejection::targetChangedBeforeCommit;
        if (leasedRead) {
            if (leasedRead->target.appPID && *leasedRead->target.appPID == planCopy.targetToken.processIdentity.pid)
                resolved = leasedRead->target;
            fieldCheckCost = leasedRead->endedAtUptimeNanoseconds - std::min(leasedRead->startedAtUptimeNanoseconds, leasedRead->endedAtUptimeNanoseconds);
        } else {
            const quint64 checkStarted = injector.uptimeNanoseconds();
            resolved = withBudget(limit, [&] { return resolveExpressionCommitTargetResult(planCopy, allowsContentChange); });
            const quint64 checkEnded = injector.uptimeNanoseconds();
            fieldCheckCost = checkEnded > checkStarted ? checkEnded - checkStarted : 0;
        }
        if (withinLimit()) {
            if (const auto* target = std::get_if<FocusedExternalTarget>(&resolved)) {
                if (frontmostMatches(*target))
                    initial = *target;
                else
                    initialRejection = DeliveryTargetRejection::targetChangedBeforeCommit;
            } else {
                initialRejection = std::get<DeliveryTargetRejection>(resolved);
            }
        }
    }
    if (!initial) {
        auto abandoning = abandonRead();
        co_await abandoning;
        storeNativePasteRecord(planCopy, WriterResult::of(WriterResult::Kind::rejected), false, false, std::nullopt, false,
            { ConfirmationNegativeSignal::targetChanged }, DeliveryClipboardDisposition::notApplicable, std::nullopt);
        co_return receipt(nativePasteRejection(planCopy, NativePasteWriterRejectionPoint::initialTarget, initialRejection));
    }
    records.expressionNativePasteDispatchModes.insert(requestID, ExpressionNativePasteDispatchMode::cghidEventTap);

    // How long the clipboard read is waited for: while the lease still has room for two more
    // checks of the field (what typing needs).
    const quint64 clipboardWaitRoom = saturatingUptimeSum(saturatingUptimeSum(fieldCheckCost, fieldCheckCost), kPasteReadMargin);
    const quint64 clipboardWaitEnd = checksLimit > clipboardWaitRoom ? checksLimit - clipboardWaitRoom : 0;
    const quint64 lastCheckRoom = saturatingUptimeSum(fieldCheckCost, kPasteReadMargin);
    const quint64 lastCheckEnd = checksLimit > lastCheckRoom ? checksLimit - lastCheckRoom : 0;

    // The frontmost terminal is asked too, whatever the plan named: a pasted line break runs the
    // line in a shell without bracketed paste.
    if (DeliveredTextCleaning::holdsLineBreak(planCopy.resultText) && TerminalClipboardChordPolicy::isTerminal(initial->appBundleIdentifier)) {
        auto abandoning = abandonRead();
        co_await abandoning;
        storeNativePasteRecord(planCopy, WriterResult::rejectedBeforeEffect(DeliveryTargetRejection::terminalLineBreak), false, false,
            std::nullopt, true, { ConfirmationNegativeSignal::writerRejected }, DeliveryClipboardDisposition::unchanged, std::nullopt);
        co_return receipt(WriterResult::rejectedBeforeEffect(DeliveryTargetRejection::terminalLineBreak));
    }
    // A field of one line gets the text the keys would give it: a pasted line break stays in a
    // Qt or GTK entry as a character the person never sees. The read-back expects the same.
    // (A terminal was asked first: whatever role its view gives, it takes no text of lines.)
    planCopy.resultText = DeliveredTextCleaning::forField(initial->snapshot.role, planCopy.resultText);

    // The user's own modifiers first, or the target sees Shift+Ctrl+V (and typed letters
    // become capitals or shortcuts). Still down after the wait: nothing is written, and the
    // text is offered by the fallback panel instead.
    // Each look is a round trip to the server inside the commit lease: none held (as almost
    // always), the wait is not entered.
    const std::function<quint64()> heldFlags = m_dependencies.heldModifierFlags;
    bool modifiersHeld = ShortcutModifierSettlePolicy::held(heldFlags);
    if (modifiersHeld) {
        auto settling = ShortcutModifierSettlePolicy::waitForRelease(
            pasteModifierSettleAllowance(limit, injector.uptimeNanoseconds()), heldFlags);
        co_await settling;
        modifiersHeld = ShortcutModifierSettlePolicy::held(heldFlags);
    }
    if (modifiersHeld) {
        qCInfo(lcPasteWrite) << "the person's modifier keys stayed down: nothing is written";
        auto abandoning = abandonRead();
        co_await abandoning;
        storeNativePasteRecord(planCopy, WriterResult::of(WriterResult::Kind::rejected), false, false, std::nullopt, true,
            { ConfirmationNegativeSignal::writerRejected }, DeliveryClipboardDisposition::notApplicable, std::nullopt);
        co_return receipt(nativePasteRejection(planCopy, NativePasteWriterRejectionPoint::effectPreparation, std::nullopt));
    }

    // An application that pastes nothing from the clipboard on any chord gets the text typed:
    // its Ctrl+V would reach the program it runs as a control character.
    const TerminalClipboardChordPolicy::PasteChord chordKind = TerminalClipboardChordPolicy::pasteChord(initial->appBundleIdentifier);
    if (chordKind == TerminalClipboardChordPolicy::PasteChord::none) {
        auto abandoning = abandonRead();
        co_await abandoning;
        auto typing = typingFallback(NativePasteTypingFallbackReason::pasteChordUnavailable);
        co_return co_await typing;
    }

    // The passive witness of a paste (never of typing): what reads the text back afterwards,
    // where the text is expected, and the lease on the field, registered before the chord so
    // that nothing from the paste on goes unseen. It is made while the clipboard is read on its
    // worker, done by the time that read would stop being waited for and with the 80 ms the
    // chord keeps still ahead: without one the paste goes on as it would.
    bool witnessTried = false;
    if (correctionObservationAuthorization && !correctionObservationAuthorization->isRevoked()
        && !records.passivePasteWitnesses.contains(requestID)) {
        witnessTried = true;
        // It never takes the room kept for the checks after the clipboard read: a paste refused
        // for a witness would cost the user more than a paste without one.
        const quint64 witnessEnd = std::min(clipboardWaitEnd, limit > kPasteChordReserve ? limit - kPasteChordReserve : 0);
        if (std::optional<TextInjectorPassivePasteWitness> witness
            = preparePassivePasteWitness(planCopy, *initial, correctionObservationAuthorization, witnessEnd)) {
            records.passivePasteWitnesses.insert(requestID, *witness);
            activation = WriteObserverActivationState::prepared();
        } else {
            // Why a watched paste was not read back afterwards; says nothing of the field.
            qCDebug(lcPasteWitness) << "no passive witness for this paste: no field known or no time left";
        }
    }

    // The user's clipboard before anything of the paste itself: a clipboard that cannot be
    // snapshotted leads to typing, which needs none of the paste's preparation and all the
    // lease it can get. The read is waited for only while the lease still has room for two
    // more checks of the field (what typing needs): a clipboard too large or too slow to read
    // in time is typed instead (the snapshot counts as unavailable), rather than read to the
    // end and then refused.
    std::optional<ClipboardReadReply> reply;
    if (reading) {
        quint64 waitEnd = clipboardWaitEnd;
        quint64 now = injector.uptimeNanoseconds();
        // The witness (made or not) kept this thread busy: a read that finished then gets a
        // moment to report, out of the room of typing's first check, never of the last one.
        if (witnessTried)
            waitEnd = std::max(waitEnd, std::min(saturatingUptimeSum(now, kPasteWitnessReadGrace), lastCheckEnd));
        // On a busy desktop one look at the field and the clipboard read each take most of the
        // lease: one after the other they did not fit, and a long text was typed for minutes
        // instead of pasted. The look the chord needs is made now, while the read runs on its
        // worker, if one look still fits in the lease; the read is then waited for while that
        // look stays fresh, and the chord, or typing in its place, takes it as its check.
        if (!readProgress->ended && now < lastCheckEnd && gate->preparationAuthorized()) {
            lookDuringReadStarted = now;
            lookDuringRead = withBudget(limit, [&] { return resolveExpressionCommitTargetResult(planCopy, allowsContentChange); });
            lookDuringReadEnded = injector.uptimeNanoseconds();
            now = lookDuringReadEnded;
            const quint64 chordRoom = checksLimit > kPasteReadMargin ? checksLimit - kPasteReadMargin : 0;
            waitEnd = std::max(waitEnd,
                std::min(saturatingUptimeSum(lookDuringReadEnded, TextInjector::sharedPasteReceiverReadAgeNanoseconds), chordRoom));
        }
        QTimer stopWaiting;
        stopWaiting.setSingleShot(true);
        stopWaiting.setTimerType(Qt::PreciseTimer);
        QObject::connect(&stopWaiting, &QTimer::timeout, &stopWaiting,
            [readProgress, readCancellation] { stopClipboardRead(*readProgress, readCancellation); });
        if (now >= waitEnd)
            stopClipboardRead(*readProgress, readCancellation);
        else
            stopWaiting.start(int(std::min<quint64>((waitEnd - now + kPasteMillisecond - 1) / kPasteMillisecond, 750)));
        auto pending = std::move(*reading);
        reading.reset();
        reply = co_await pending;
    }
    const bool captured = reply && reply->complete && reply->start == reply->end;
    diagnose([&](NativePasteWriterDiagnostics& d) {
        d.clipboardSnapshot = !reply ? NativePasteClipboardSnapshotOutcome::unavailable
            : captured               ? NativePasteClipboardSnapshotOutcome::captured
                                     : NativePasteClipboardSnapshotOutcome::incomplete;
    });
    if (!captured) {
        // A long text typed instead of pasted takes minutes: the line says which step took the
        // time (milliseconds from the window's start; never the text or the clipboard).
        const quint64 windowStart = planCopy.deliveryDeadline.startedAtUptimeNanoseconds;
        const auto at = [windowStart](quint64 uptime) {
            return uptime >= windowStart ? qint64((uptime - windowStart) / kPasteMillisecond) : 0;
        };
        const QString looked = lookDuringRead
            ? QStringLiteral(", looked at the field during the read to +%1ms").arg(at(lookDuringReadEnded))
            : QString();
        // Why, as far as this side knows it: the helper's reply and the counts around its run
        // are told apart, so a busy desktop's slow helper is not taken for a changing clipboard.
        QString why;
        if (reply)
            why = QStringLiteral("its reply incomplete");
        else if (!readProgress->returned.load())
            why = QStringLiteral("the read still running when its wait ended");
        else if (readProgress->replied.load())
            why = QStringLiteral("the clipboard changed during the read");
        else
            why = QStringLiteral("no reply from the helper within its %1 ms").arg(qRound(readProgress->timeoutSeconds * 1000));
        qCInfo(lcPasteWrite).noquote()
            << QStringLiteral("the clipboard read gave no snapshot (%1): typed instead at +%2ms, lease to +%3ms,"
                              " a look at the field took %4 ms%5")
                   .arg(why)
                   .arg(at(injector.uptimeNanoseconds()))
                   .arg(at(checksLimit))
                   .arg(fieldCheckCost / kPasteMillisecond)
                   .arg(looked);
        auto typing = typingFallback(reply ? NativePasteTypingFallbackReason::clipboardSnapshotIncomplete
                                           : NativePasteTypingFallbackReason::clipboardSnapshotUnavailable);
        co_return co_await typing;
    }
    const PasteboardSnapshot snapshot = PasteboardSnapshot::fromReply(*reply);

    // The paste key of the user's layout.
    std::shared_ptr<PasteShortcutKeyResolving> resolver = m_dependencies.pasteKeyResolver;
    if (!resolver)
        resolver = injector.dependencies().pasteShortcutKeyResolver;
    const std::optional<std::uint16_t> pasteKey = resolver ? resolver->resolvePasteKeyCode() : std::nullopt;
    if (!pasteKey) {
        auto typing = typingFallback(NativePasteTypingFallbackReason::keyboardLayoutUnavailable);
        co_return co_await typing;
    }

    // A passive witness binds its input fence before the chord exists.
    bool fenceBound = false;
    if (records.passivePasteWitnesses.contains(requestID)) {
        TextInjectorPassivePasteWitness& witness = records.passivePasteWitnesses[requestID];
        const qint64 tag = pasteInputFenceTag();
        const WritebackEffectKey effectKey { requestID, witness.authorizationGeneration };
        const bool bound = witness.bindInputFence([&]() -> std::shared_ptr<PassivePasteWitnessTap> {
            return m_dependencies.makeInputTap ? m_dependencies.makeInputTap(effectKey, tag, *pasteKey) : nullptr;
        });
        if (bound) {
            fenceBound = true;
            capability = CapabilityDescriptor { InputCapabilityClass::systemPasteObservable, WriteStrategy::nativePaste,
                ConfirmationPolicy::strongExpectedDelta, planCopy.capability.requiredCommitEvidence, WeakQualificationMetadata {} };
            capability.weakQualification.qualificationID.reset();
            capability.weakQualification.isEnabled = false;
            activation = WriteObserverActivationState::bound();
        } else {
            injector.discardPassivePasteWitness(requestID);
            activation = WriteObserverActivationState::unavailable(WriteObserverLossReason::inputFenceBindingFailed);
        }
    }

    const std::shared_ptr<SyntheticKeyboard> keyboard = m_dependencies.keyboard;
    const std::optional<PasteChord> chord = keyboard
        ? PasteChord::make(*keyboard, *pasteKey, chordKind == TerminalClipboardChordPolicy::PasteChord::controlShift)
        : std::nullopt;
    if (!chord) {
        auto typing = typingFallback(NativePasteTypingFallbackReason::pasteChordUnavailable);
        co_return co_await typing;
    }


    // The run's clipboard state: the promise once published, and whether it was restored or
    // handed to a settlement (at most one of the two, once).
    std::optional<PasteboardPromiseOwnership> ownership;
    bool transportFinalized = false;
    const auto ownedAt = [&](std::int64_t count) {
        return ownership && ownership->provider && !ownership->provider->ownershipLost && ownership->changeCount == count;
    };
    const auto stillOwned = [&] { return ownedAt(pasteboard->changeCount()); };
    // The changes already told to us, without a round trip: for the looks that another look
    // with its own round trip follows before the chord (each round trip took up to 150 ms of the
    // commit lease on a busy server).
    const auto stillOwnedAsTold = [&] { return ownedAt(pasteboard->arrivedChangeCount()); };
    const auto finalizeClipboardTransport = [&]() -> DeliveryClipboardDisposition {
        if (transportFinalized)
            return DeliveryClipboardDisposition::unknown;
        transportFinalized = true;
        if (!ownership)
            return DeliveryClipboardDisposition::unchanged;
        return pasteDispositionOf(PasteboardPromiseTransport::restore(snapshot, *pasteboard, *ownership));
    };
    // Whatever way the run leaves, a promise of ours is restored or settled, never left out.
    struct PasteExitGuard {
        std::function<void()> onExit;
        ~PasteExitGuard() { onExit(); }
    } exitGuard { [&] {
        if (!transportFinalized && ownership)
            PasteboardPromiseTransport::restore(snapshot, *pasteboard, *ownership);
    } };

    const PasteboardPromisePublication publication = PasteboardPromiseTransport::publish(planCopy.resultText, *pasteboard, snapshot);
    diagnose([&](NativePasteWriterDiagnostics& d) {
        d.clipboardPublish = pasteboardPublishOutcomeRawValue(pastePublishOutcomeOf(publication.kind));
        if (publication.ownership)
            d.clipboardCountDelta = publication.countDelta;
        else
            d.clipboardCountDelta.reset();
    });
    if (!publication.ownership) {
        finalizeClipboardTransport();
        auto typing = typingFallback(NativePasteTypingFallbackReason::clipboardPublishFailed);
        co_return co_await typing;
    }
    ownership = publication.ownership;
    // The declaration counted after its own round trip; the check right before the chord
    // makes the next one.
    if (!stillOwnedAsTold()) {
        const DeliveryClipboardDisposition disposition = finalizeClipboardTransport();
        diagnose([](NativePasteWriterDiagnostics& d) { d.clipboardPublish = pasteboardPublishOutcomeRawValue(PasteboardPublishOutcome::ownershipLostAfterPublish); });
        storeNativePasteRecord(planCopy, WriterResult::of(WriterResult::Kind::rejected), false, false, std::nullopt, true,
            { ConfirmationNegativeSignal::writerRejected }, disposition, std::nullopt);
        co_return receipt(nativePasteRejection(planCopy, NativePasteWriterRejectionPoint::clipboardOwnership, std::nullopt));
    }

    // The effect: one chord through the gate, right after the field is checked once more.
    NativePasteWriterRejectionPoint rejectionPoint = NativePasteWriterRejectionPoint::effectPreparation;
    std::optional<DeliveryTargetRejection> receiverRejection;
    std::optional<NativePasteReceiverRole> receiverRole;
    bool receiptsAvailable = false;
    bool issued = false;
    bool chordStarted = false;
    bool pasteKeyPosted = false;
    std::optional<QCoro::Task<void>> keyUps;
    auto postCompletedAt = std::make_shared<std::atomic<quint64>>(0);
    const std::function<void(std::chrono::milliseconds)> pause = m_dependencies.chordPause
        ? m_dependencies.chordPause
        : std::function<void(std::chrono::milliseconds)>([](std::chrono::milliseconds span) { std::this_thread::sleep_for(span); });

    const auto pressChord = [&] {
        diagnose([&](NativePasteWriterDiagnostics& d) { d.receiverRole = receiverRole; });
        std::vector<std::uint16_t> down;
        bool failed = false;
        for (std::size_t i = 0; i < chord->heldKeyCodes.size() && !failed; ++i) {
            if (i > 0)
                pause(kPasteChordSpacing);
            chordStarted = true;
            if (keyboard->postKey(chord->heldKeyCodes[i], true))
                down.push_back(chord->heldKeyCodes[i]);
            else
                failed = true;
        }
        if (!failed) {
            pause(kPasteChordSpacing);
            // A clipboard manager that read the promise before the chord took its receipts:
            // a fresh promise makes every later read the target's.
            const std::shared_ptr<PasteboardPasteReceiptProvider> previous = ownership->provider;
            diagnose([&](NativePasteWriterDiagnostics& d) { d.eagerReaderObserved = previous->preArmReadCount > 0; });
            if (const auto fresh = PasteboardPromiseTransport::republishIfMaterialized(*ownership, planCopy.resultText, *pasteboard)) {
                ownership = *fresh;
                receiptsAvailable = fresh->provider->preArmReadCount == 0;
                fresh->provider->armedAtUptimeNanoseconds = fresh->provider->clock();
            } else {
                receiptsAvailable = false;
            }
            if (keyboard->postKey(chord->pasteKeyCode, true)) {
                pasteKeyPosted = true;
                down.push_back(chord->pasteKeyCode);
            }
        }
        // The rest comes up from a worker, 10 ms apart, on every path: a key left down would
        // turn the user's next letters into shortcuts.
        TextInjector* clockOwner = m_dependencies.injector;
        keyUps.emplace(runOnThreadOfItsOwn([keyboard, down, pause, postCompletedAt, clockOwner] {
            for (auto key = down.rbegin(); key != down.rend(); ++key) {
                pause(kPasteChordSpacing);
                keyboard->postKey(*key, false);
            }
            postCompletedAt->store(clockOwner->uptimeNanoseconds());
        }));
    };

    if (withinLimit()) {
        withBudget(limit, [&] {
            // The field is read before the gate is asked: the commit lease runs from this read,
            // so a lease that a stall of this program let lapse before it is not yet a refusal.
            // A look made while the clipboard was read, a moment ago, is this check.
            const bool lookedMomentsAgo = lookDuringReadFresh();
            const ExpressionCommitTargetResult resolved
                = lookedMomentsAgo ? *lookDuringRead : resolveExpressionCommitTargetResult(planCopy, allowsContentChange);
            const quint64 checkedAt = lookedMomentsAgo ? lookDuringReadEnded : injector.uptimeNanoseconds();
            if (const auto* rejection = std::get_if<DeliveryTargetRejection>(&resolved)) {
                receiverRejection = *rejection;
                return 0;
            }
            const FocusedExternalTarget& first = std::get<FocusedExternalTarget>(resolved);
            if (!frontmostMatches(first) || !first.appPID) {
                receiverRejection = DeliveryTargetRejection::targetChangedBeforeCommit;
                return 0;
            }
            if (!stillOwnedAsTold())
                return 0;
            finalTarget = first;
            gate->fieldChecked(checkedAt);
            if (!gate->preparationAuthorized())
                return 0;
            rejectionPoint = NativePasteWriterRejectionPoint::effectPrecondition;
            // The precondition's recheck is there for the correction read-back, which runs
            // between the final check and the recheck. Correction learning prepares none on
            // this desktop, so nothing runs in between: the final check just made is the
            // recheck. Reading the same field again a moment later took a fifth of the 150 ms
            // commit lease on a loaded desktop.
            // The frontmost application was asked about this very read a moment ago: asking
            // again cost a round trip inside the lease.
            const FocusedExternalTarget& current = first;
            if (!expressionPreparedCommitTarget(*finalTarget, current, !allowsContentChange) || !current.appPID) {
                receiverRejection = DeliveryTargetRejection::targetChangedBeforeCommit;
                return 0;
            }
            receiverRejection.reset();
            receiverRole = pasteReceiverRoleOf(records, requestID);
            // The last look before the gate issues: every change the server made before it counts.
            if (!stillOwned())
                return 0;
            finalTarget = current;
            // A modifier pressed since the wait would join the chord.
            if (ShortcutModifierSettlePolicy::held(heldFlags))
                return 0;
            // Another client's grab (a popup, a screenshot tool) would take the chord, the
            // focused field keeping the focus: the paste would be told while nothing arrived.
            if (keyboard->keyboardGrabbedElsewhere()) {
                qCInfo(lcPasteWrite) << "another client holds the keyboard grabbed: nothing is written";
                return 0;
            }
            if (!gate->issueAuthorized())
                return 0;
            if (!gate->issueExternally(WriteStrategy::nativePaste, injector.currentDate(), injector.uptimeNanoseconds()))
                return 0;
            issued = true;
            pressChord();
            gate->announceEffectPerformed(WriteStrategy::nativePaste);
            return 0;
        });
    }
    const quint64 sequenceEnded = injector.uptimeNanoseconds();
    quint64 postCompleted = sequenceEnded;
    if (keyUps) {
        auto finishing = std::move(*keyUps);
        keyUps.reset();
        co_await finishing;
        postCompleted = postCompletedAt->load();
    }

    const auto handOver = [&](quint64 postCompletedAtUptime) {
        transportFinalized = true;
        auto pending = std::make_shared<PendingExpressionNativePasteSettlement>();
        pending->snapshot = snapshot;
        pending->ownership = *ownership;
        pending->receiptsAvailable = receiptsAvailable;
        pending->postCompletedAtUptimeNanoseconds = postCompletedAtUptime;
        pending->transportLease = lease;
        records.pendingExpressionNativePasteSettlements.insert(requestID, pending);
        armOrphanedSettlementTimer(requestID, postCompletedAtUptime);
    };

    if (!issued || sequenceEnded >= limit || !pasteKeyPosted) {
        // Too late, refused, or the paste key never went down. Once a chord key went down the
        // target may already be reading: the promise stays until the settlement's floor.
        DeliveryClipboardDisposition disposition = DeliveryClipboardDisposition::unknown;
        if (chordStarted && stillOwned())
            handOver(postCompleted);
        else
            disposition = finalizeClipboardTransport();
        bool sameTarget = false;
        if (withinLimit()) {
            sameTarget = withBudget(limit, [&] { return expressionTargetStillMatches(planCopy, false); }) && withinLimit();
        }
        storeNativePasteRecord(planCopy, WriterResult::of(WriterResult::Kind::rejected), false, false, std::nullopt, sameTarget,
            { sameTarget ? ConfirmationNegativeSignal::writerRejected : ConfirmationNegativeSignal::targetChanged }, disposition,
            std::nullopt);
        co_return receipt(nativePasteRejection(planCopy, rejectionPoint, receiverRejection));
    }

    // The settlement owns the promise and the transport from here.
    const std::optional<quint64> issuedAt = gate->issuedAtUptimeNanoseconds();
    handOver(postCompleted);
    if (!issuedAt) {
        storeNativePasteRecord(planCopy, WriterResult::of(WriterResult::Kind::effectAcceptedUnconfirmed), false, false, std::nullopt,
            false, { ConfirmationNegativeSignal::observerUnavailable }, DeliveryClipboardDisposition::unknown, std::nullopt);
        co_return receipt(WriterResult::of(WriterResult::Kind::effectAcceptedUnconfirmed));
    }
    if (!finalTarget || !finalTarget->appPID) {
        storeNativePasteRecord(planCopy, WriterResult::of(WriterResult::Kind::effectAcceptedUnconfirmed), false, false, std::nullopt,
            false, { ConfirmationNegativeSignal::targetChanged }, DeliveryClipboardDisposition::unknown, std::nullopt);
        co_return receipt(WriterResult::of(WriterResult::Kind::effectAcceptedUnconfirmed));
    }

    // The confirmation window: 260 ms from the issue, never past the confirmation phase.
    const quint64 phase = planCopy.deliveryDeadline.deadlineUptimeNanosecondsFor(WritebackBudgetPhase::confirmation);
    const quint64 window = *issuedAt > std::numeric_limits<quint64>::max() - kPasteConfirmationWindowNanoseconds
        ? phase
        : std::min(*issuedAt + kPasteConfirmationWindowNanoseconds, phase);
    const MonotonicConfirmationBudget budget { *issuedAt, window };
    {
        TextInjector* clockOwner = m_dependencies.injector;
        auto reading = PromiseReadWait::awaitTargetReadBeforeConfirmation(
            *ownership, receiptsAvailable, window, *pasteboard, [clockOwner] { return clockOwner->uptimeNanoseconds(); });
        co_await reading;
    }

    const FocusedExternalTarget target = *finalTarget;
    const auto identityAfter = [&](const WriteConfirmationObservation& observation) {
        return observation.observed ? observation.targetIdentityResult : confirmationTargetStillMatches(planCopy, true, budget);
    };
    const auto negativesFor = [](ConfirmationTargetIdentityResult identity) {
        return identity == ConfirmationTargetIdentityResult::mismatched
            ? QSet<ConfirmationNegativeSignal> { ConfirmationNegativeSignal::targetChanged }
            : QSet<ConfirmationNegativeSignal> {};
    };
    const WriterResult accepted = WriterResult::of(WriterResult::Kind::accepted);
    if (fenceBound) {
        auto observing = observePassivePasteWitnessConfirmation(planCopy, target, budget);
        const WriteConfirmationObservation observation = co_await observing;
        const ConfirmationTargetIdentityResult identity = identityAfter(observation);
        storeNativePasteRecord(planCopy, accepted, observation.observed, false, observation.positiveEvidenceObservedAtUptimeNanoseconds,
            identity == ConfirmationTargetIdentityResult::matched, negativesFor(identity), DeliveryClipboardDisposition::unknown, identity);
        co_return receipt(accepted);
    }
    if (capability.confirmationPolicy == ConfirmationPolicy::qualifiedSoft) {
        const WriteConfirmationObservation observation = observeNotificationBoundExpressionNativePasteConfirmation(planCopy, target, budget);
        const ConfirmationTargetIdentityResult identity = identityAfter(observation);
        storeNativePasteRecord(planCopy, accepted, std::nullopt, observation.observed,
            observation.positiveEvidenceObservedAtUptimeNanoseconds, identity == ConfirmationTargetIdentityResult::matched,
            negativesFor(identity), DeliveryClipboardDisposition::unknown, identity);
        co_return receipt(accepted);
    }
    const ConfirmationTargetIdentityResult identity = confirmationTargetStillMatches(planCopy, true, budget);
    if (capability.confirmationPolicy == ConfirmationPolicy::strongExpectedDelta) {
        // No read-back capability: only the field's identity can be told.
        storeNativePasteRecord(planCopy, WriterResult::of(WriterResult::Kind::effectAcceptedUnconfirmed), std::nullopt, false,
            std::nullopt, identity == ConfirmationTargetIdentityResult::matched,
            { identity == ConfirmationTargetIdentityResult::mismatched ? ConfirmationNegativeSignal::targetChanged
                                                                       : ConfirmationNegativeSignal::observerUnavailable },
            DeliveryClipboardDisposition::unknown, identity);
        co_return receipt(WriterResult::of(WriterResult::Kind::effectAcceptedUnconfirmed));
    }
    storeNativePasteRecord(planCopy, accepted, std::nullopt, false, std::nullopt, identity == ConfirmationTargetIdentityResult::matched,
        negativesFor(identity), DeliveryClipboardDisposition::unknown, identity);
    co_return receipt(accepted);
}

std::optional<TextInjectorPassivePasteWitness> TextWriteCore::preparePassivePasteWitness(const WritePlan& plan,
    const FocusedExternalTarget& target, const std::shared_ptr<CorrectionObservationAuthorizationToken>& authorization, quint64 latestEnd)
{
    TextInjector& injector = *m_dependencies.injector;
    if (injector.uptimeNanoseconds() >= latestEnd)
        return std::nullopt;
    const quint64 lifetime = saturatingUptimeSum(latestEnd, TextInjector::correctionObservationLeaseNanoseconds);
    std::optional<ExpressionFocusObservationBudget>& active = injector.activeExpressionFocusObservationBudget();
    const std::optional<ExpressionFocusObservationBudget> saved = active;
    active = ExpressionFocusObservationBudget { latestEnd };
    std::optional<TextInjector::BoundedReadCapability> made;
    if (const std::optional<TextInjector::PassivePasteWitnessField> field
        = injector.passivePasteWitnessField(target, plan.targetToken)) {
        made = injector.makeBoundedReadCapability(
            field->field, plan.targetToken, plan.resultText, { latestEnd }, { lifetime }, authorization, field->runtimeTarget);
    }
    active = saved;
    if (!made || !made->read->expectedInsertionRange || injector.uptimeNanoseconds() >= latestEnd) {
        if (made)
            made->read->invalidate();
        return std::nullopt;
    }
    const CorrectionTargetAnchor anchor { *made->read->expectedInsertionRange, plan.resultText };
    const ConfirmedWritebackRangeSeed expected { plan.requestID, plan.targetToken, plan.resultText, anchor, made->runtimeTarget, made->read, nullptr };
    active = ExpressionFocusObservationBudget { latestEnd };
    std::shared_ptr<TextInjectorCorrectionObservationLease> lease = injector.makeCorrectionObservationLease(expected, { lifetime });
    active = saved;
    if (!lease || injector.uptimeNanoseconds() >= latestEnd) {
        if (lease)
            lease->invalidate();
        made->read->invalidate();
        return std::nullopt;
    }
    TextInjectorPassivePasteWitness witness;
    witness.requestID = plan.requestID;
    witness.authorizationGeneration = authorization->generation();
    witness.runtimeTarget = made->runtimeTarget;
    witness.readCapability = made->read;
    witness.anchor = anchor;
    witness.lease = lease;
    witness.authorization = authorization;
    return witness;
}

bool TextWriteCore::expressionTargetStillMatches(const WritePlan& plan, bool allowingExpectedContentChange)
{
    if (m_dependencies.targetStillMatches)
        return m_dependencies.targetStillMatches(plan, allowingExpectedContentChange);
    ExpressionWritebackRequest request;
    request.sessionID = plan.requestID;
    request.resultReadyAt = m_dependencies.injector->currentDate();
    request.invocationContext = plan.sourceFlow;
    request.selectionReplacementIntent = plan.selectionReplacementIntent;
    request.requiresDestinationIntent = plan.commitLease && plan.commitLease->requiresDestinationContinuity;
    return m_dependencies.injector->resolveCurrentExpressionWritebackTargetAndToken(plan.targetToken, request, allowingExpectedContentChange)
        .has_value();
}

} // namespace venkal
