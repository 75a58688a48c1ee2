#include "insertion/writer/text_write_core.h"

#include "insertion/focus/target_identity_tokens.h"
#include "insertion/injector/text_injector.h"
#include "insertion/transport/input_transport_transaction_coordinator.h"
#include "insertion/transport/pasteboard_promise_transport.h"
#include "insertion/writer/passive_paste_input_tap.h"
#include "platform/input/pasteboard.h"

#include <QLoggingCategory>
#include <QTimer>
#include <qcoro/qcorotimer.h>

Q_DECLARE_LOGGING_CATEGORY(lcPasteWitness)

namespace venkal {

namespace {

constexpr quint64 kSettleMillisecond = 1'000'000ULL;
// The observers keep the window's last 80 ms for their final identity check and poll at most
// every 40 ms before it.
constexpr quint64 kObserverReserveNanoseconds = 80'000'000ULL;
constexpr quint64 kObserverPollNanoseconds = 40'000'000ULL;

qint64 settleWholeMillisecondsBetween(quint64 from, quint64 to)
{
    return to > from ? qint64((to - from) / kSettleMillisecond) : 0;
}

// A write left unverified because its witness ran out of its window before it read the text
// back, told apart from a field that did not take the text: which witness, the text's length
// (never the text), how long it had waited since the write and the window it had.
void logWitnessOutOfTime(const char* witness, const WritePlan& plan, MonotonicConfirmationBudget budget, quint64 now)
{
    qCInfo(lcPasteWitness).noquote() << witness << "gave up unconfirmed for want of time: text of" << plan.resultText.size()
                                     << "units, waited" << settleWholeMillisecondsBetween(budget.startedAtUptimeNanoseconds, now)
                                     << "ms of its"
                                     << settleWholeMillisecondsBetween(budget.startedAtUptimeNanoseconds, budget.deadlineUptimeNanoseconds)
                                     << "ms window";
}

std::shared_ptr<InputTransportTransactionCoordinator> settleTransportOf(TextInjector& injector)
{
    std::shared_ptr<InputTransportTransactionCoordinator> transport = injector.dependencies().inputTransport;
    return transport ? transport : InputTransportTransactionCoordinator::shared();
}

} // namespace

QCoro::Task<void> TextWriteCore::awaitSettlementFloor(const WritePlan& plan)
{
    const QUuid requestID = plan.requestID;
    TextInjector& injector = *m_dependencies.injector;
    const std::shared_ptr<PendingExpressionNativePasteSettlement> pending
        = injector.requestRecords().pendingExpressionNativePasteSettlements.value(requestID);
    if (!pending || !m_dependencies.pasteboard)
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    const std::shared_ptr<SystemPasteboard> pasteboard = m_dependencies.pasteboard;
    const std::shared_ptr<PasteboardPasteReceiptProvider> provider = pending->ownership.provider;
    const quint64 postCompleted = pending->postCompletedAtUptimeNanoseconds;
    PasteReceiptState state = PasteReceiptState::unavailable;
    std::optional<quint64> firstReceipt;
    for (;;) {
        const quint64 now = injector.uptimeNanoseconds();
        const qint64 elapsed = settleWholeMillisecondsBetween(postCompleted, now);
        // Each look takes the owner changes already told to us: a round trip at every look kept
        // this thread waiting on a busy server (up to 150 ms a time) while the field's read-back
        // and the window's paints waited behind it. The count is never ahead, so a change seen
        // here is real; a conclusion drawn from an unchanged count is confirmed below.
        const auto ownedBy = [&](std::int64_t count) {
            return provider && !provider->ownershipLost && count == pending->ownership.changeCount;
        };
        bool owned = ownedBy(pasteboard->arrivedChangeCount());
        firstReceipt.reset();
        if (provider)
            for (const std::uint64_t receipt : provider->receiptUptimes)
                firstReceipt = firstReceipt ? std::min<quint64>(*firstReceipt, receipt) : receipt;
        std::optional<PasteReceiptState> concluded;
        if (!owned) {
            concluded = firstReceipt ? PasteReceiptState::received : PasteReceiptState::unavailable;
        } else if (!pending->receiptsAvailable) {
            if (elapsed >= settlementFloorMilliseconds)
                concluded = PasteReceiptState::unavailable;
        } else if (elapsed >= settlementCapMilliseconds) {
            concluded = firstReceipt ? PasteReceiptState::received : PasteReceiptState::notObserved;
        } else if (firstReceipt) {
            if (*firstReceipt < now && elapsed >= settlementFloorMilliseconds && now - *firstReceipt >= settlementQuietNanoseconds)
                concluded = PasteReceiptState::received;
        } else if (elapsed >= settlementGiveUpMilliseconds) {
            concluded = PasteReceiptState::notObserved;
        }
        // Concluded while still ours: one round trip makes every change the server made before
        // now count, as each look's own round trip did.
        if (concluded && owned && !ownedBy(pasteboard->changeCount()))
            concluded = firstReceipt ? PasteReceiptState::received : PasteReceiptState::unavailable;
        if (concluded) {
            state = *concluded;
            break;
        }
        auto waiting = waitUntilUptime(saturatingUptimeSum(now, settlementPollNanoseconds));
        co_await waiting;
        if (!*alive)
            co_return;
    }
    TextInjectorRequestRecords& records = injector.requestRecords();
    records.pasteReceiptStates.insert(requestID, state);
    if (firstReceipt) {
        NativePasteWriterDiagnostics diagnostics = records.nativePasteWriterDiagnostics.value(requestID);
        diagnostics.pasteReceiptLatencyMilliseconds = settleWholeMillisecondsBetween(postCompleted, *firstReceipt);
        records.nativePasteWriterDiagnostics.insert(requestID, diagnostics);
    }
}

QCoro::Task<DeliveryClipboardDisposition> TextWriteCore::finalizeSettlement(const WritePlan& plan, const DeliveryOutcome& terminalOutcome)
{
    TextInjector& injector = *m_dependencies.injector;
    TextInjectorRequestRecords& records = injector.requestRecords();
    const std::shared_ptr<PendingExpressionNativePasteSettlement> pending = records.pendingExpressionNativePasteSettlements.take(plan.requestID);
    if (!pending) {
        // Typing and the direct write leave their own disposition in the record.
        if (plan.strategy == WriteStrategy::nativePaste) {
            const std::shared_ptr<const ExpressionWritebackExecutionRecord> record = executionRecord(plan.requestID);
            if (record && record->clipboardDisposition == DeliveryClipboardDisposition::unchanged)
                co_return DeliveryClipboardDisposition::unchanged;
            co_return DeliveryClipboardDisposition::unknown;
        }
        co_return DeliveryClipboardDisposition::notApplicable;
    }
    const bool keepResult = terminalOutcome.kind == DeliveryOutcome::Kind::manualCopyReady
        || terminalOutcome.kind == DeliveryOutcome::Kind::canceledIgnored;
    co_return settlePending(plan.requestID, *pending, keepResult);
}

DeliveryClipboardDisposition TextWriteCore::settlePending(
    const QUuid& requestID, const PendingExpressionNativePasteSettlement& pending, bool keepResult)
{
    TextInjector& injector = *m_dependencies.injector;
    DeliveryClipboardDisposition disposition = DeliveryClipboardDisposition::unknown;
    const PasteboardPromiseOwnership& ownership = pending.ownership;
    SystemPasteboard* pasteboard = m_dependencies.pasteboard.get();
    if (keepResult) {
        // The user pastes the result by hand: it stays on the clipboard, and is withdrawn only
        // when the application quits.
        const bool lost = !ownership.provider || ownership.provider->ownershipLost || !pasteboard
            || pasteboard->changeCount() != ownership.changeCount;
        if (lost)
            disposition = DeliveryClipboardDisposition::ownershipLost;
        else
            m_retainedPromises.push_back(ownership);
    } else if (pasteboard) {
        disposition = [&] {
            switch (PasteboardPromiseTransport::restore(pending.snapshot, *pasteboard, ownership)) {
            case PasteboardRestorationResult::restored:
                return DeliveryClipboardDisposition::temporaryRestored;
            case PasteboardRestorationResult::ownershipLost:
                return DeliveryClipboardDisposition::ownershipLost;
            case PasteboardRestorationResult::failed:
                break;
            }
            return DeliveryClipboardDisposition::unknown;
        }();
        TextInjectorRequestRecords& records = injector.requestRecords();
        NativePasteWriterDiagnostics diagnostics = records.nativePasteWriterDiagnostics.value(requestID);
        diagnostics.clipboardHoldMilliseconds
            = settleWholeMillisecondsBetween(pending.postCompletedAtUptimeNanoseconds, injector.uptimeNanoseconds());
        records.nativePasteWriterDiagnostics.insert(requestID, diagnostics);
    }
    settleTransportOf(injector)->release(pending.transportLease);
    return disposition;
}

void TextWriteCore::armOrphanedSettlementTimer(const QUuid& requestID, quint64 postCompletedAtUptimeNanoseconds)
{
    TextInjector& injector = *m_dependencies.injector;
    const std::shared_ptr<PendingExpressionNativePasteSettlement> pending
        = injector.requestRecords().pendingExpressionNativePasteSettlements.value(requestID);
    if (!pending)
        return;
    const quint64 due = saturatingUptimeSum(postCompletedAtUptimeNanoseconds, orphanedSettlementNanoseconds);
    const std::shared_ptr<bool> alive = m_alive;
    const std::weak_ptr<PendingExpressionNativePasteSettlement> watched = pending;
    auto finalizeIfStillPending = [this, alive, watched, requestID] {
        if (!*alive)
            return;
        const std::shared_ptr<PendingExpressionNativePasteSettlement> current
            = m_dependencies.injector->requestRecords().pendingExpressionNativePasteSettlements.value(requestID);
        // Only the very settlement this timer was armed for, never a later paste's.
        if (!current || current != watched.lock())
            return;
        m_dependencies.injector->requestRecords().pendingExpressionNativePasteSettlements.remove(requestID);
        settlePending(requestID, *current, false);
    };
    if (m_dependencies.waitUntilUptime) {
        // A test's clock: the wait resumes when the test moves the clock past the due time.
        auto run = [](TextWriteCore* core, quint64 at, std::shared_ptr<bool> coreAlive, std::function<void()> then) -> QCoro::Task<void> {
            auto waiting = core->waitUntilUptime(at);
            co_await waiting;
            if (*coreAlive)
                then();
        };
        run(this, due, alive, finalizeIfStillPending);
        return;
    }
    const quint64 now = injector.uptimeNanoseconds();
    const qint64 milliseconds = due > now ? qint64((due - now + kSettleMillisecond - 1) / kSettleMillisecond) : 0;
    QTimer::singleShot(std::chrono::milliseconds(milliseconds), finalizeIfStillPending);
}

int TextWriteCore::withdrawPendingSettlements()
{
    TextInjectorRequestRecords& records = m_dependencies.injector->requestRecords();
    int withdrawn = 0;
    const auto pending = std::exchange(records.pendingExpressionNativePasteSettlements, {});
    for (auto entry = pending.cbegin(); entry != pending.cend(); ++entry) {
        if (!entry.value())
            continue;
        settlePending(entry.key(), *entry.value(), false);
        ++withdrawn;
    }
    // A result left for the user to paste by hand cannot outlive us as a promise: a clipboard
    // manager offered it at quit would keep the text for good.
    for (const PasteboardPromiseOwnership& ownership : std::exchange(m_retainedPromises, {})) {
        if (m_dependencies.pasteboard && ownership.provider && !ownership.provider->ownershipLost
            && m_dependencies.pasteboard->changeCount() == ownership.changeCount) {
            m_dependencies.pasteboard->clear();
            ++withdrawn;
        }
        if (ownership.provider)
            ownership.provider->release();
    }
    return withdrawn;
}

// Identity of the written field, within the observation budget.
ConfirmationTargetIdentityResult TextWriteCore::confirmationTargetStillMatches(
    const WritePlan& plan, bool allowingExpectedContentChange, MonotonicConfirmationBudget budget)
{
    TextInjector& injector = *m_dependencies.injector;
    if (injector.uptimeNanoseconds() > budget.deadlineUptimeNanoseconds)
        return ConfirmationTargetIdentityResult::budgetExhausted;
    std::optional<ExpressionFocusObservationBudget>& active = injector.activeExpressionFocusObservationBudget();
    const std::optional<ExpressionFocusObservationBudget> saved = active;
    active = ExpressionFocusObservationBudget { budget.deadlineUptimeNanoseconds };
    const bool matches = expressionTargetStillMatches(plan, allowingExpectedContentChange);
    active = saved;
    if (injector.uptimeNanoseconds() > budget.deadlineUptimeNanoseconds)
        return ConfirmationTargetIdentityResult::budgetExhausted;
    return matches ? ConfirmationTargetIdentityResult::matched : ConfirmationTargetIdentityResult::mismatched;
}

WriteConfirmationObservation TextWriteCore::observeNotificationBoundExpressionNativePasteConfirmation(
    const WritePlan& plan, const FocusedExternalTarget&, MonotonicConfirmationBudget budget)
{
    return { false, std::nullopt, confirmationTargetStillMatches(plan, true, budget) };
}

std::optional<ConfirmationTargetIdentityResult> TextWriteCore::postEffectIdentity(
    const WritePlan& plan, const FocusedExternalTarget& target, MonotonicConfirmationBudget budget)
{
    TextInjector& injector = *m_dependencies.injector;
    if (injector.uptimeNanoseconds() > budget.deadlineUptimeNanoseconds)
        return ConfirmationTargetIdentityResult::budgetExhausted;
    std::optional<ExpressionFocusObservationBudget>& active = injector.activeExpressionFocusObservationBudget();
    const std::optional<ExpressionFocusObservationBudget> saved = active;
    active = ExpressionFocusObservationBudget { budget.deadlineUptimeNanoseconds };
    std::optional<bool> matches;
    if (m_dependencies.postEffectTargetMatches) {
        matches = m_dependencies.postEffectTargetMatches(plan, target);
    } else {
        // Found again as after an effect: the commit lease may have run out by now.
        if (const std::optional<FocusedExternalTarget> current = injector.resolveExpressionPostEffectTarget(plan))
            matches = expressionPostEffectTargetMatches(*current, target);
        else
            matches = false;
    }
    active = saved;
    if (injector.uptimeNanoseconds() > budget.deadlineUptimeNanoseconds)
        return ConfirmationTargetIdentityResult::budgetExhausted;
    if (!matches)
        return std::nullopt;
    return *matches ? ConfirmationTargetIdentityResult::matched : ConfirmationTargetIdentityResult::mismatched;
}

QCoro::Task<void> TextWriteCore::observerPause(MonotonicConfirmationBudget budget, bool& keepPolling)
{
    const quint64 now = m_dependencies.injector->uptimeNanoseconds();
    const quint64 deadline = budget.deadlineUptimeNanoseconds;
    if (now >= deadline || deadline - now <= kObserverReserveNanoseconds
        || deadline - now - kObserverReserveNanoseconds < kSettleMillisecond) {
        keepPolling = false;
        co_return;
    }
    const quint64 room = deadline - now - kObserverReserveNanoseconds;
    const quint64 pause = std::min(kObserverPollNanoseconds, room / kSettleMillisecond * kSettleMillisecond);
    auto waiting = waitUntilUptime(now + pause);
    co_await waiting;
    keepPolling = true;
}

ConfirmationTargetIdentityResult TextWriteCore::finalObserverIdentity(
    const WritePlan& plan, const FocusedExternalTarget& target, MonotonicConfirmationBudget budget)
{
    return postEffectIdentity(plan, target, budget).value_or(ConfirmationTargetIdentityResult::mismatched);
}

QCoro::Task<WriteConfirmationObservation> TextWriteCore::observeStrongExpressionNativePasteConfirmation(WritePlan plan,
    FocusedExternalTarget target, CorrectionObservationRuntimeTargetCapability runtimeTarget,
    std::shared_ptr<TextInjectorCorrectionObservationReadCapability> readCapability, MonotonicConfirmationBudget budget)
{
    TextInjector& injector = *m_dependencies.injector;
    const std::shared_ptr<bool> alive = m_alive;
    std::optional<quint64> positiveAt;
    std::optional<CorrectionTargetAnchor> anchor;
    const auto pastDeadline = [&] { return injector.uptimeNanoseconds() > budget.deadlineUptimeNanoseconds; };
    bool keepPolling = injector.uptimeNanoseconds() < budget.deadlineUptimeNanoseconds
        && budget.deadlineUptimeNanoseconds - injector.uptimeNanoseconds() >= kObserverReserveNanoseconds;
    while (keepPolling) {
        // A revoked or stale authorization: no observation, and the field's identity was not in question.
        if (!readCapability || !readCapability->isUsable()) {
            if (readCapability)
                readCapability->invalidate();
            co_return WriteConfirmationObservation { false, std::nullopt, ConfirmationTargetIdentityResult::matched };
        }
        if (!anchor && !pastDeadline()) {
            std::optional<ExpressionFocusObservationBudget>& active = injector.activeExpressionFocusObservationBudget();
            const std::optional<ExpressionFocusObservationBudget> saved = active;
            active = ExpressionFocusObservationBudget { budget.deadlineUptimeNanoseconds };
            std::optional<CorrectionTargetAnchor> armed = readCapability->arm(plan.resultText);
            active = saved;
            if (armed && !pastDeadline()) {
                anchor = std::move(armed);
                positiveAt = injector.uptimeNanoseconds();
            }
        }
        if (anchor && postEffectIdentity(plan, target, budget) == ConfirmationTargetIdentityResult::matched) {
            const ConfirmedWritebackRangeSeed seed { plan.requestID, plan.targetToken, plan.resultText, *anchor, runtimeTarget, readCapability, nullptr };
            const bool stored = injector.requestRecords().confirmedWritebackRangeSeedStore.put(seed);
            co_return WriteConfirmationObservation { stored, stored ? positiveAt : std::nullopt, ConfirmationTargetIdentityResult::matched };
        }
        auto pausing = observerPause(budget, keepPolling);
        co_await pausing;
        if (!*alive)
            co_return WriteConfirmationObservation { false, std::nullopt, ConfirmationTargetIdentityResult::budgetExhausted };
    }
    if (!anchor)
        logWitnessOutOfTime("the paste's read-back", plan, budget, injector.uptimeNanoseconds());
    const ConfirmationTargetIdentityResult identity = finalObserverIdentity(plan, target, budget);
    if (readCapability)
        readCapability->invalidate();
    co_return WriteConfirmationObservation { anchor.has_value(), anchor ? positiveAt : std::nullopt, identity };
}

QCoro::Task<WriteConfirmationObservation> TextWriteCore::observePassivePasteWitnessConfirmation(
    WritePlan plan, FocusedExternalTarget target, MonotonicConfirmationBudget budget)
{
    TextInjector& injector = *m_dependencies.injector;
    const std::shared_ptr<bool> alive = m_alive;
    const QUuid requestID = plan.requestID;
    const auto witnessOf = [&]() -> TextInjectorPassivePasteWitness* {
        const auto found = injector.requestRecords().passivePasteWitnesses.find(requestID);
        return found == injector.requestRecords().passivePasteWitnesses.end() ? nullptr : &*found;
    };
    const auto pastDeadline = [&] { return injector.uptimeNanoseconds() > budget.deadlineUptimeNanoseconds; };
    bool keepPolling = injector.uptimeNanoseconds() < budget.deadlineUptimeNanoseconds
        && budget.deadlineUptimeNanoseconds - injector.uptimeNanoseconds() >= kObserverReserveNanoseconds;
    while (keepPolling) {
        // Anything but our own chord reached the desktop, input may have gone unseen, the
        // authorization ended, or the field is composing.
        const TextInjectorPassivePasteWitness* witness = witnessOf();
        if (!witness || !witness->permitsConfirmation()) {
            injector.discardPassivePasteWitness(requestID);
            co_return WriteConfirmationObservation { false, std::nullopt, ConfirmationTargetIdentityResult::matched };
        }
        if (pastDeadline()) {
            logWitnessOutOfTime("the correction witness", plan, budget, injector.uptimeNanoseconds());
            injector.discardPassivePasteWitness(requestID);
            co_return WriteConfirmationObservation { false, std::nullopt, ConfirmationTargetIdentityResult::budgetExhausted };
        }
        const std::optional<ConfirmationTargetIdentityResult> identity = postEffectIdentity(plan, target, budget);
        if (identity != ConfirmationTargetIdentityResult::matched) {
            injector.discardPassivePasteWitness(requestID);
            co_return WriteConfirmationObservation { false, std::nullopt, identity.value_or(ConfirmationTargetIdentityResult::mismatched) };
        }
        // The pasted text read back exactly where the witness expected it, armed anew each pass.
        if (TextInjectorPassivePasteWitness* current = witnessOf(); current && current->readCapability && !pastDeadline()) {
            std::optional<ExpressionFocusObservationBudget>& active = injector.activeExpressionFocusObservationBudget();
            const std::optional<ExpressionFocusObservationBudget> saved = active;
            active = ExpressionFocusObservationBudget { budget.deadlineUptimeNanoseconds };
            const std::optional<CorrectionTargetAnchor> armed = current->readCapability->arm(plan.resultText);
            active = saved;
            if (armed && !pastDeadline() && current->anchor && *armed == *current->anchor) {
                if (const std::optional<ConfirmedWritebackRangeSeed> seed = current->transferSeed(plan)) {
                    // Transferred, not discarded: its lease and capability travel with the seed.
                    injector.requestRecords().passivePasteWitnesses.remove(requestID);
                    if (injector.requestRecords().confirmedWritebackRangeSeedStore.put(*seed))
                        co_return WriteConfirmationObservation { true, injector.uptimeNanoseconds(), ConfirmationTargetIdentityResult::matched };
                    co_return WriteConfirmationObservation { false, std::nullopt, ConfirmationTargetIdentityResult::matched };
                }
            }
        }
        auto pausing = observerPause(budget, keepPolling);
        co_await pausing;
        if (!*alive)
            co_return WriteConfirmationObservation { false, std::nullopt, ConfirmationTargetIdentityResult::budgetExhausted };
    }
    logWitnessOutOfTime("the correction witness", plan, budget, injector.uptimeNanoseconds());
    injector.discardPassivePasteWitness(requestID);
    co_return WriteConfirmationObservation { false, std::nullopt, finalObserverIdentity(plan, target, budget) };
}

} // namespace venkal
