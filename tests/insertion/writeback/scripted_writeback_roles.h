#pragma once

// Scripted stand-ins for the roles the writeback coordinator works through: a settable clock,
// a focus observer fed from a list, a writer whose one effect classifies as told, and so on.
// No real writer can return each result on demand; these can.

#include "insertion/writeback/coordinator/expression_writeback_coordinator.h"
#include "insertion/writeback/outcome/write_attempt_gate.h"
#include "insertion/writeback/ledger/writeback_effect_ledger.h"

#include <QPromise>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace venkal::scripted {

class Clock : public ExpressionWritebackClock {
public:
    quint64 uptime = 1'000'000'000'000;
    std::vector<int> sleeps;

    QCoro::Task<void> sleep(int milliseconds, CancellationToken cancellation) override
    {
        sleeps.push_back(milliseconds);
        if (!cancellation.isCancelled())
            advance(milliseconds);
        co_return;
    }
    quint64 uptimeNanoseconds() const override { return uptime; }
    QDateTime now() const override { return QDateTime::fromMSecsSinceEpoch(qint64(uptime / 1'000'000), Qt::UTC); }
    void advance(qint64 milliseconds) { uptime += quint64(milliseconds) * 1'000'000; }
};

class FocusObserver : public CurrentFocusObserving {
public:
    explicit FocusObserver(std::shared_ptr<Clock> clock) : m_clock(std::move(clock)) {}

    // Each observation takes this long on the clock.
    qint64 observationMilliseconds = 5;
    // Observations handed out in order; the last one repeats.
    std::deque<std::optional<FocusObservation>> observations;
    std::deque<CommitValidation> validations { CommitValidation::valid() };
    // Suspends every observation on the event loop, so a second caller can join the attempt.
    bool suspend = false;
    std::function<void()> onObserve;
    int observeCount = 0;
    int revalidateCount = 0;

    QCoro::Task<std::optional<FocusObservation>> observeCurrentExternalFocus(
        const ExpressionWritebackRequest&, int maximumDurationMilliseconds) override
    {
        ++observeCount;
        if (suspend) {
            QTimer pause;
            pause.setSingleShot(true);
            pause.start(1);
            co_await pause;
        }
        if (onObserve)
            onObserve();
        m_clock->advance(std::min<qint64>(observationMilliseconds, maximumDurationMilliseconds));
        if (observations.empty())
            co_return std::nullopt;
        std::optional<FocusObservation> next = observations.front();
        if (observations.size() > 1)
            observations.pop_front();
        co_return next;
    }

    // Runs inside each commit check (a read of the field, which takes its time on the clock).
    std::function<void()> onRevalidate;
    // Each valid answer says its read ended now, as the real observer says when it read the field.
    bool stampsCheckedAt = false;

    CommitValidation revalidate(const TargetToken&, const QSet<CommitEvidenceRequirement>&, const ExpressionWritebackRequest&) override
    {
        ++revalidateCount;
        if (onRevalidate)
            onRevalidate();
        CommitValidation next = validations.front();
        if (validations.size() > 1)
            validations.pop_front();
        if (stampsCheckedAt && next.kind == CommitValidation::Kind::valid)
            next.checkedAtUptimeNanoseconds = m_clock->uptime;
        return next;
    }

private:
    std::shared_ptr<Clock> m_clock;
};

class Classifier : public InputCapabilityClassifying {
public:
    CapabilityDescriptor capability;
    CapabilityDescriptor classify(const ResolvedDeliveryTarget&) const override { return capability; }
};

// One scripted write: what the effect itself turns out to be and what the writer then says.
struct WriteScript {
    std::optional<WriteEffectCommitState> effect = WriteEffectCommitState::committed;
    WriterResult result = WriterResult::of(WriterResult::Kind::accepted);
    WriteObserverActivationState observer = WriteObserverActivationState::bound();
    std::optional<CapabilityDescriptor> effectiveCapability;
    // Runs just before the writer asks the gate (flip a switch, cancel, move the clock).
    std::function<void()> beforeIssue;
    // Runs after it, with the gate: a read of the field the writer tells the gate of.
    std::function<void(const WriteAttemptGate&)> atGate;
    // Runs after the writer returned (a cancel arriving while it confirms).
    std::function<void()> afterWrite;
    // What the writer claims about the commitment, whatever the gate concluded.
    std::optional<WriteEffectCommitState> reportedCommitState;
};

class Writer : public WriteExecuting {
public:
    explicit Writer(std::shared_ptr<Clock> clock) : m_clock(std::move(clock)) {}

    std::deque<WriteScript> scripts { WriteScript {} };
    std::vector<WritePlan> plans;
    int effects = 0;
    // The requests a write was prepared for, with the clock then, and those whose preparation
    // was dropped; how often the one-time preparation ran.
    std::vector<std::pair<QUuid, quint64>> prepared;
    std::vector<QUuid> discarded;
    int preparedForWrites = 0;

    void prepareForWrites() override { ++preparedForWrites; }
    void prepareWrite(const ExpressionWritebackRequest& request, const ExpressionWritebackDeadline&) override
    {
        prepared.emplace_back(request.sessionID, m_clock->uptime);
    }
    void discardPreparedWrite(const QUuid& requestID) override { discarded.push_back(requestID); }
    // How long what was prepared takes to end (a clipboard read on a busy desktop), on the
    // clock from the wait's start, and the bound each wait was given.
    quint64 preparedWriteTakes = 0;
    std::vector<quint64> preparedWaitBounds;
    QCoro::Task<void> awaitPreparedWrite(const QUuid&, quint64 untilUptimeNanoseconds) override
    {
        preparedWaitBounds.push_back(untilUptimeNanoseconds);
        m_clock->uptime = std::max(m_clock->uptime, std::min(untilUptimeNanoseconds, m_clock->uptime + preparedWriteTakes));
        co_return;
    }

    QCoro::Task<WriteExecutionReceipt> execute(const WritePlan& plan, const std::shared_ptr<WriteAttemptGate>& gate,
        const std::shared_ptr<CorrectionObservationAuthorizationToken>&) override
    {
        plans.push_back(plan);
        WriteScript script = scripts.front();
        if (scripts.size() > 1)
            scripts.pop_front();
        if (script.beforeIssue)
            script.beforeIssue();
        if (script.atGate)
            script.atGate(*gate);
        const auto answer = gate->issueAndPerformClassified(plan.strategy, m_clock->now(), {}, [&] {
            if (script.effect != WriteEffectCommitState::notCommitted)
                ++effects;
            return script.effect;
        });
        WriteExecutionReceipt receipt;
        receipt.effectiveCapability = script.effectiveCapability.value_or(plan.capability);
        receipt.observerActivation = script.observer;
        receipt.effectWindowToken = plan.targetToken.windowToken;
        if (!answer) {
            // The gate refused before any effect.
            receipt.writerResult = WriterResult::rejectedBeforeEffect(DeliveryTargetRejection::writerRejected);
            receipt.effectCommitState = WriteEffectCommitState::notCommitted;
        } else {
            receipt.writerResult = script.result;
            receipt.effectCommitState = *answer;
        }
        if (script.reportedCommitState)
            receipt.effectCommitState = *script.reportedCommitState;
        if (script.afterWrite)
            script.afterWrite();
        co_return receipt;
    }

private:
    std::shared_ptr<Clock> m_clock;
};

class ConfirmationObserver : public WriteConfirmationObserving {
public:
    explicit ConfirmationObserver(std::shared_ptr<Clock> clock) : m_clock(std::move(clock)) {}

    // Positive evidence this long after the effect; absent means none.
    std::optional<qint64> evidenceAfterMilliseconds = 30;
    bool expectedDelta = true;
    bool sameTarget = true;
    QSet<ConfirmationNegativeSignal> negativeSignals;
    std::optional<QString> qualificationID;
    DeliveryClipboardDisposition clipboard = DeliveryClipboardDisposition::notApplicable;
    std::function<void()> onConfirm;

    QCoro::Task<ConfirmationEvidence> confirmation(
        const WritePlan& plan, const WriterResult&, const std::shared_ptr<WriteAttemptGate>& gate) override
    {
        if (onConfirm)
            onConfirm();
        ConfirmationEvidence evidence;
        evidence.policy = plan.capability.confirmationPolicy;
        evidence.sameTargetAtConfirmation = sameTarget;
        evidence.expectedDeltaObserved = expectedDelta;
        evidence.targetScopedMutationObserved = true;
        const auto kind = gate->state().kind;
        evidence.writeIssuedOnce = kind != WriteAttemptState::Kind::notIssued;
        evidence.negativeSignals = negativeSignals;
        evidence.qualificationID = qualificationID;
        if (evidenceAfterMilliseconds && gate->issuedAtUptimeNanoseconds())
            evidence.positiveEvidenceObservedAtUptimeNanoseconds
                = *gate->issuedAtUptimeNanoseconds() + quint64(*evidenceAfterMilliseconds) * 1'000'000;
        evidence.boundedAt = m_clock->now();
        evidence.clipboardDisposition = clipboard;
        evidence.targetIdentityResult = sameTarget ? ConfirmationTargetIdentityResult::matched
                                                   : ConfirmationTargetIdentityResult::mismatched;
        co_return evidence;
    }

private:
    std::shared_ptr<Clock> m_clock;
};

class Settlement : public WriteSettlementFinalizing {
public:
    DeliveryClipboardDisposition disposition = DeliveryClipboardDisposition::notApplicable;
    std::vector<DeliveryOutcome> finalized;
    int floors = 0;

    QCoro::Task<void> awaitSettlementFloor(const WritePlan&) override
    {
        ++floors;
        co_return;
    }
    QCoro::Task<DeliveryClipboardDisposition> finalizeSettlement(const WritePlan&, const DeliveryOutcome& outcome) override
    {
        finalized.push_back(outcome);
        co_return disposition;
    }
};

// The in-memory ledger that can be made to fail each operation.
class Ledger : public WritebackEffectLedger {
public:
    InMemoryWritebackEffectLedger store;
    bool lookupFails = false;
    bool beginFails = false;
    bool terminalFails = false;
    int begins = 0;
    int terminals = 0;
    // Runs inside the start record's write (a sync that waits on a busy disk).
    std::function<void()> onBegin;
    // When set, the start record asked for through beginEffectDurably is not on disk until
    // makeDurable: its sync is still waiting on the disk meanwhile.
    bool durableLater = false;
    // Whether the start record last asked for is on disk (or none was asked for).
    bool recordDurable = true;

    QFuture<WritebackEffectStartResult> beginEffectDurably(const WritebackEffectKey& key, const WritebackEffectFacts& facts = {}) override
    {
        if (!durableLater)
            return WritebackEffectLedger::beginEffectDurably(key, facts);
        m_pending = std::make_shared<QPromise<WritebackEffectStartResult>>();
        m_pending->start();
        m_pendingKey = key;
        m_pendingFacts = facts;
        recordDurable = false;
        return m_pending->future();
    }
    // The pending start record's cycle ends: its answer is taken.
    void makeDurable()
    {
        if (!m_pending)
            return;
        const auto pending = std::exchange(m_pending, nullptr);
        pending->addResult(beginEffect(m_pendingKey, m_pendingFacts));
        recordDurable = true;
        pending->finish();
    }

    WritebackEffectLedgerLookup lookup(const WritebackEffectKey& key, const WritebackEffectFacts& facts = {}) override
    {
        return lookupFails ? WritebackEffectLedgerLookup { WritebackEffectLedgerLookup::Kind::unavailable, {} } : store.lookup(key, facts);
    }
    WritebackEffectStartResult beginEffect(const WritebackEffectKey& key, const WritebackEffectFacts& facts = {}) override
    {
        ++begins;
        if (onBegin)
            onBegin();
        return beginFails ? WritebackEffectStartResult { WritebackEffectStartResult::Kind::unavailable, {} } : store.beginEffect(key, facts);
    }
    bool markTerminal(const DeliveryOutcome& outcome, const WritebackEffectKey& key) override
    {
        ++terminals;
        return !terminalFails && store.markTerminal(outcome, key);
    }

private:
    std::shared_ptr<QPromise<WritebackEffectStartResult>> m_pending;
    WritebackEffectKey m_pendingKey;
    WritebackEffectFacts m_pendingFacts;
};

class AuthorizationRegistry : public CorrectionObservationAuthorizationRegistry {
public:
    std::function<void()> onClaim;
    int claims = 0;
    int revokes = 0;

    std::shared_ptr<CorrectionObservationAuthorizationToken> claim(const WritebackEffectKey& key, const QUuid& requestID) override
    {
        ++claims;
        if (onClaim)
            onClaim();
        return std::make_shared<RuntimeCorrectionObservationAuthorizationToken>(requestID, key.generation);
    }
    CorrectionObservationAuthorizationRegistrationResult registerToken(
        const std::shared_ptr<CorrectionObservationAuthorizationToken>&, const WritebackEffectKey&) override
    {
        return CorrectionObservationAuthorizationRegistrationResult::registered;
    }
    void revokeAll() override { }
    bool revoke(const WritebackEffectKey&) override
    {
        ++revokes;
        return true;
    }
};

class ObservationStarter : public PostWritebackCorrectionObservationStarting {
public:
    int starts = 0;
    void start(const WritePlan&, const DeliveryReceipt&) override { ++starts; }
    void cancel(CorrectionObservationCancellationReason) override { }
};

} // namespace venkal::scripted
