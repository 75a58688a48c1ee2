#include "learning/observation/post_writeback_correction_observation_coordinator.h"

#include "insertion/writeback/outcome/delivery_receipt.h"
#include "insertion/writeback/outcome/write_plan.h"
#include "learning/correction/correction_candidate_extractor.h"
#include "platform/system/tasks/program_pool.h"

#include <QFuture>
#include <QLoggingCategory>
#include <QPromise>
#include <QTextBoundaryFinder>
#include <QThreadPool>
#include <QTimer>
#include <QUuid>

#include <qcoro/qcorofuture.h>

#include <coroutine>
#include <limits>
#include <utility>

namespace venkal {

namespace {

Q_LOGGING_CATEGORY(observationLog, "venkal.correction-learning.observation")

// Stops counting as soon as the limit is passed: only "more than the limit" matters.
bool exceedsUserPerceivedCharacters(const QString& text, int limit)
{
    if (text.size() <= limit)
        return false;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (graphemes.toNextBoundary() != -1) {
        if (++count > limit)
            return true;
    }
    return false;
}

// The latest confirmed-stable read and what the extractor found in it.
struct CorrectionSettlementSnapshot {
    QString sample;
    QList<CorrectionCandidate> candidates;
    // The user changed something after the snapshot was taken.
    bool isStale = false;
};

} // namespace

// Wakes the debounce worker. Holds at most one undelivered signal, so any number of changes
// during one wait cost one extra wake-up. The worker is resumed on a later turn of the event
// loop, never inside the call that signals.
struct PostWritebackCorrectionObservationCoordinator::DebounceSignal {
    bool pending = false;
    bool finished = false;
    std::coroutine_handle<> waiter;

    void send()
    {
        if (finished)
            return;
        pending = true;
        wake();
    }
    void finish()
    {
        finished = true;
        wake();
    }
    void wake()
    {
        if (!waiter)
            return;
        QTimer::singleShot(0, [handle = std::exchange(waiter, {})] { handle.resume(); });
    }

    // True for a signal, false once the stream has ended.
    auto next()
    {
        struct Awaiter {
            DebounceSignal& signal;
            bool await_ready() const { return signal.pending || signal.finished; }
            void await_suspend(std::coroutine_handle<> handle) { signal.waiter = handle; }
            bool await_resume()
            {
                if (signal.finished)
                    return false;
                signal.pending = false;
                return true;
            }
        };
        return Awaiter { *this };
    }
};

struct PostWritebackCorrectionObservationCoordinator::ActiveObservation {
    CorrectionObservationIdentity identity;
    ExpressionWritebackInvocationContext sourceFlow = ExpressionWritebackInvocationContext::agentMicrophone;
    quint64 startedAtUptimeNanoseconds = 0;
    CorrectionTargetAnchor anchor;
    std::shared_ptr<CorrectionObservationTargetLease> lease;
    int readCount = 0;
    int eventCount = 0;
    quint64 stabilityGeneration = 0;
    std::optional<QString> stableSample;
    std::optional<CorrectionSettlementSnapshot> settlement;
    std::shared_ptr<DebounceSignal> debounceSignal;
    // Ends the debounce worker and the deadline task.
    CancellationToken tasks;
};

struct PostWritebackCorrectionObservationCoordinator::Life {
    PostWritebackCorrectionObservationCoordinator* self = nullptr;
};

PostWritebackCorrectionObservationCoordinator::PostWritebackCorrectionObservationCoordinator(
    std::shared_ptr<CorrectionObservationClock> clock,
    std::shared_ptr<CorrectionObservationTargetLeaseProviding> targetLeaseProvider,
    std::shared_ptr<CorrectionObservationAuthorizationRegistry> authorizationRegistry,
    ExtractCandidates extractCandidates, std::function<bool()> isEnabled, CandidatesHandler onCandidates,
    TerminalHandler onTerminal)
    : m_clock(std::move(clock))
    , m_targetLeaseProvider(std::move(targetLeaseProvider))
    , m_authorizationRegistry(std::move(authorizationRegistry))
    , m_extractCandidates(std::move(extractCandidates))
    , m_isEnabled(std::move(isEnabled))
    , m_onCandidates(std::move(onCandidates))
    , m_onTerminal(std::move(onTerminal))
    , m_life(std::make_shared<Life>(Life { this }))
{
}

PostWritebackCorrectionObservationCoordinator::~PostWritebackCorrectionObservationCoordinator()
{
    m_life->self = nullptr;
    qint64 duration = 0;
    tearDown(duration);
}

PostWritebackCorrectionObservationCoordinator::ExtractCandidates
PostWritebackCorrectionObservationCoordinator::extractorOffMainThread()
{
    return [](CorrectionExtractionInput input) -> QCoro::Task<CorrectionExtractionResult> {
        auto result = std::make_shared<std::optional<CorrectionExtractionResult>>();
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        QFuture<void> done = promise->future();
        // Behind any other queued work of the pool: typing in the other application never
        // waits for the comparison.
        programPool()->start(
            [promise, result, input] {
                *result = CorrectionCandidateExtractor::analyze(input, true);
                promise->finish();
            },
            -1);
        co_await done;
        co_return std::move(**result);
    };
}

std::optional<CorrectionObservationIdentity> PostWritebackCorrectionObservationCoordinator::activeIdentity() const
{
    if (!m_active)
        return std::nullopt;
    return m_active->identity;
}

// ---- Start ------------------------------------------------------------------------------------

void PostWritebackCorrectionObservationCoordinator::start(const WritePlan& plan, const DeliveryReceipt& receipt)
{
    if (m_active)
        finish(m_active->identity, CorrectionObservationTerminalOutcome::canceled,
            CorrectionObservationCancellationReason::stale);

    const quint64 refusalStartedAt = m_clock->uptimeNanoseconds();
    auto refuse = [&](CorrectionObservationTerminalOutcome outcome, CorrectionObservationCancellationReason reason) {
        if (m_authorizationRegistry)
            m_authorizationRegistry->revoke(receipt.requestKey);
        if (m_onTerminal)
            m_onTerminal({ receipt.requestKey, receipt.sourceFlow, outcome, reason,
                millisecondsSince(refusalStartedAt), 0, 0 });
    };

    if (!m_isEnabled || !m_isEnabled())
        return refuse(CorrectionObservationTerminalOutcome::canceled, CorrectionObservationCancellationReason::featureDisabled);

    const bool eligible = plan.correctionObservationAuthorizedAtWriteStart
        && receipt.transportState == DeliveryTransportState::effectProvenConsumed
        && receipt.observerActivation.kind == WriteObserverActivationState::Kind::bound
        && receipt.isConfirmedInsertion() && receipt.requestKey.sessionID == plan.requestID
        && receipt.sourceFlow == plan.sourceFlow && plan.targetToken.requestID == plan.requestID
        && !exceedsUserPerceivedCharacters(plan.resultText, kMaximumWrittenCharacters) && m_targetLeaseProvider
        && m_targetLeaseProvider->permitsPrivateRead(plan.requestID);
    if (!eligible)
        return refuse(CorrectionObservationTerminalOutcome::canceled, CorrectionObservationCancellationReason::ineligible);
    std::shared_ptr<CorrectionObservationTargetLease> lease = m_targetLeaseProvider->makeCorrectionObservationLease(plan);
    if (!lease)
        return refuse(CorrectionObservationTerminalOutcome::canceled, CorrectionObservationCancellationReason::ineligible);
    if (!(lease->targetToken() == plan.targetToken)) {
        lease.reset();
        return refuse(CorrectionObservationTerminalOutcome::canceled, CorrectionObservationCancellationReason::ineligible);
    }

    const CorrectionTargetAnchor anchor = lease->prearmedAnchor();
    const bool ready = !lease->isInvalidated() && !lease->hasPreHandoffContradiction()
        && lease->hasCompositionWakeupSubscription() && anchor.insertedText == plan.resultText
        && lease->prepareForObservation(anchor);
    if (!ready) {
        lease->invalidate();
        return refuse(
            CorrectionObservationTerminalOutcome::noCandidate, CorrectionObservationCancellationReason::protectedOrUnreadable);
    }

    auto active = std::make_unique<ActiveObservation>();
    active->identity = { QUuid::createUuid(), receipt.requestKey, plan.targetToken };
    active->sourceFlow = receipt.sourceFlow;
    active->startedAtUptimeNanoseconds = m_clock->uptimeNanoseconds();
    active->anchor = anchor;
    active->lease = lease;
    active->debounceSignal = std::make_shared<DebounceSignal>();
    const CorrectionObservationIdentity identity = active->identity;
    const std::shared_ptr<DebounceSignal> signal = active->debounceSignal;
    const CancellationToken tasks = active->tasks;
    m_active = std::move(active);

    // Events the lease queued before the hand-over arrive here at once and may end it.
    if (!lease->isInvalidated()) {
        std::weak_ptr<Life> life = m_life;
        lease->setHandler([life, identity](CorrectionTargetEvent event) {
            if (const auto alive = life.lock(); alive && alive->self)
                alive->self->handleEvent(identity, event);
        });
    }
    if (!matching(identity))
        return;
    runDeadline(m_life, identity, m_clock, tasks);
    runDebounceWorker(m_life, identity, signal, m_clock, tasks);
}

// ---- Matching ---------------------------------------------------------------------------------

PostWritebackCorrectionObservationCoordinator::ActiveObservation* PostWritebackCorrectionObservationCoordinator::matching(
    const CorrectionObservationIdentity& identity) const
{
    return m_active && m_active->identity == identity ? m_active.get() : nullptr;
}

PostWritebackCorrectionObservationCoordinator::ActiveObservation* PostWritebackCorrectionObservationCoordinator::matching(
    const CorrectionObservationIdentity& identity, quint64 generation) const
{
    ActiveObservation* active = matching(identity);
    return active && active->stabilityGeneration == generation ? active : nullptr;
}

bool PostWritebackCorrectionObservationCoordinator::isExpired(const CorrectionObservationIdentity& identity) const
{
    const ActiveObservation* active = matching(identity);
    if (!active)
        return true;
    constexpr quint64 window = quint64(kObservationWindowMilliseconds) * 1'000'000;
    if (active->startedAtUptimeNanoseconds > std::numeric_limits<quint64>::max() - window)
        return true;
    return m_clock->uptimeNanoseconds() >= active->startedAtUptimeNanoseconds + window;
}

qint64 PostWritebackCorrectionObservationCoordinator::millisecondsSince(quint64 startedAt) const
{
    const quint64 now = m_clock->uptimeNanoseconds();
    return now > startedAt ? qint64((now - startedAt) / 1'000'000) : 0;
}

// ---- Events -----------------------------------------------------------------------------------

void PostWritebackCorrectionObservationCoordinator::handleEvent(
    CorrectionObservationIdentity identity, CorrectionTargetEvent event)
{
    ActiveObservation* active = matching(identity);
    if (!active)
        return;
    const bool overBudget = active->eventCount >= kMaximumEvents;
    if (!overBudget)
        ++active->eventCount;

    using Outcome = CorrectionObservationTerminalOutcome;
    using Reason = CorrectionObservationCancellationReason;
    switch (event) {
    case CorrectionTargetEvent::valueChanged:
    case CorrectionTargetEvent::selectionChanged:
        restartStabilization(identity);
        break;
    case CorrectionTargetEvent::compositionChanged:
        switch (active->lease->compositionState()) {
        case CorrectionCompositionState::inactive:
            restartStabilization(identity);
            break;
        case CorrectionCompositionState::active:
            // Nothing is read while the user composes; the composition's end signals again.
            active->stableSample.reset();
            if (active->settlement)
                active->settlement->isStale = true;
            break;
        case CorrectionCompositionState::unavailable:
            finish(identity, Outcome::noCandidate, Reason::protectedOrUnreadable);
            break;
        }
        break;
    case CorrectionTargetEvent::focusChanged:
        settle(identity, Reason::targetChanged, Outcome::canceled, StaleHandling::discardStale);
        break;
    case CorrectionTargetEvent::targetInvalidated:
        settle(identity, Reason::protectedOrUnreadable, Outcome::noCandidate, StaleHandling::keepStale);
        break;
    case CorrectionTargetEvent::inputSourceChanged:
        finish(identity, Outcome::canceled, Reason::inputSourceChanged);
        break;
    }
    if (overBudget)
        settle(identity, Reason::eventBudget, Outcome::noCandidate, StaleHandling::discardStale);
}

void PostWritebackCorrectionObservationCoordinator::restartStabilization(const CorrectionObservationIdentity& identity)
{
    ActiveObservation* active = matching(identity);
    if (!active)
        return;
    if (active->stabilityGeneration == std::numeric_limits<quint64>::max())
        return finish(
            identity, CorrectionObservationTerminalOutcome::noCandidate, CorrectionObservationCancellationReason::stale);
    ++active->stabilityGeneration;
    active->stableSample.reset();
    if (active->settlement)
        active->settlement->isStale = true;
    active->debounceSignal->send();
}

// ---- The two tasks ----------------------------------------------------------------------------

QCoro::Task<void> PostWritebackCorrectionObservationCoordinator::runDeadline(std::shared_ptr<Life> life,
    CorrectionObservationIdentity identity, std::shared_ptr<CorrectionObservationClock> clock,
    CancellationToken cancellation)
{
    const std::weak_ptr<Life> weakLife = life;
    life.reset();
    auto waiting = clock->sleep(kObservationWindowMilliseconds, cancellation);
    co_await waiting;
    const auto alive = weakLife.lock();
    if (cancellation.isCancelled() || !alive || !alive->self)
        co_return;
    alive->self->settle(identity, CorrectionObservationCancellationReason::deadline,
        CorrectionObservationTerminalOutcome::noCandidate, StaleHandling::discardStale);
}

QCoro::Task<void> PostWritebackCorrectionObservationCoordinator::runDebounceWorker(std::shared_ptr<Life> life,
    CorrectionObservationIdentity identity, std::shared_ptr<DebounceSignal> signal,
    std::shared_ptr<CorrectionObservationClock> clock, CancellationToken cancellation)
{
    // Held weakly: a coordinator that goes away is not kept by its worker.
    const std::weak_ptr<Life> weakLife = life;
    life.reset();
    auto coordinator = [&weakLife]() -> PostWritebackCorrectionObservationCoordinator* {
        const auto alive = weakLife.lock();
        return alive ? alive->self : nullptr;
    };
    while (true) {
        if (!co_await signal->next())
            co_return;
        PostWritebackCorrectionObservationCoordinator* self = coordinator();
        const ActiveObservation* active = self ? self->matching(identity) : nullptr;
        if (!active)
            co_return;
        quint64 generation = active->stabilityGeneration;
        while (true) {
            auto resting = clock->sleep(kDebounceMilliseconds, cancellation);
            co_await resting;
            self = coordinator();
            active = self && !cancellation.isCancelled() ? self->matching(identity) : nullptr;
            if (!active)
                co_return;
            // A newer change arrived during the wait: its signal is waiting, so the 400 ms
            // start again from it.
            if (active->stabilityGeneration != generation)
                break;
            auto sampling = sample(weakLife.lock(), identity, generation, cancellation);
            if (!co_await sampling)
                break;
            self = coordinator();
            active = self ? self->matching(identity) : nullptr;
            if (!active)
                co_return;
            generation = active->stabilityGeneration;
        }
    }
}

QCoro::Task<bool> PostWritebackCorrectionObservationCoordinator::sample(std::shared_ptr<Life> life,
    CorrectionObservationIdentity identity, quint64 generation, CancellationToken cancellation)
{
    const std::weak_ptr<Life> weakLife = life;
    PostWritebackCorrectionObservationCoordinator* self = life ? life->self : nullptr;
    life.reset();
    ActiveObservation* active = self ? self->matching(identity, generation) : nullptr;
    if (!active)
        co_return false;

    using Outcome = CorrectionObservationTerminalOutcome;
    using Reason = CorrectionObservationCancellationReason;
    if (self->isExpired(identity)) {
        self->settle(identity, Reason::deadline, Outcome::noCandidate, StaleHandling::discardStale);
        co_return false;
    }
    if (active->readCount >= kMaximumReads) {
        self->settle(identity, Reason::readBudget, Outcome::noCandidate, StaleHandling::discardStale);
        co_return false;
    }
    switch (active->lease->compositionState()) {
    case CorrectionCompositionState::active:
        active->stableSample.reset();
        co_return false;
    case CorrectionCompositionState::unavailable:
        self->finish(identity, Outcome::noCandidate, Reason::protectedOrUnreadable);
        co_return false;
    case CorrectionCompositionState::inactive:
        break;
    }

    ++active->readCount;
    const std::optional<QString> text
        = active->lease->isInvalidated() ? std::nullopt : active->lease->readCurrentSegment(active->anchor);
    if (!text || text->size() > kMaximumSegmentUtf16Units) {
        // A field that was emptied (typically a message that was sent) still hands on the last
        // settlement, even when later edits had made it stale.
        const StaleHandling handling
            = active->lease->targetIsEmpty() ? StaleHandling::keepStale : StaleHandling::discardStale;
        self->settle(identity, Reason::protectedOrUnreadable, Outcome::noCandidate, handling);
        co_return false;
    }
    if (!active->stableSample || *active->stableSample != *text) {
        active->stableSample = *text;
        co_return true;
    }

    const QString stable = *text;
    const QString inserted = active->anchor.insertedText;
    QList<CorrectionCandidate> candidates;
    if (stable != inserted) {
        auto extracting = self->m_extractCandidates(CorrectionExtractionInput { inserted, stable });
        const CorrectionExtractionResult result = co_await extracting;
        const auto alive = weakLife.lock();
        self = alive ? alive->self : nullptr;
        // The user changed something while the extractor ran, or the observation is over.
        active = self && !cancellation.isCancelled() ? self->matching(identity, generation) : nullptr;
        if (!active)
            co_return false;
        if (const QList<CorrectionCandidate>* found = result.candidates())
            candidates = *found;
    }
    if (!self->m_isEnabled || !self->m_isEnabled()) {
        self->finish(identity, Outcome::canceled, Reason::featureDisabled);
        co_return false;
    }
    if (self->isExpired(identity)) {
        self->settle(identity, Reason::deadline, Outcome::noCandidate, StaleHandling::discardStale);
        co_return false;
    }
    // Lengths and counts only: the field's text is the user's and stays out of the log.
    qCDebug(observationLog).nospace() << "the field settled after " << active->readCount << " reads: " << stable.size()
                                      << " characters where " << inserted.size() << " were written, " << candidates.size()
                                      << " correction candidates";
    // Handed on only when the observation ends.
    active->settlement = CorrectionSettlementSnapshot { stable, std::move(candidates), false };
    co_return false;
}

// ---- Ends -------------------------------------------------------------------------------------

void PostWritebackCorrectionObservationCoordinator::settle(CorrectionObservationIdentity identity,
    CorrectionObservationCancellationReason reason, CorrectionObservationTerminalOutcome outcomeWhenEmpty,
    StaleHandling staleHandling)
{
    const ActiveObservation* active = matching(identity);
    if (!active)
        return;
    QList<CorrectionCandidate> candidates;
    const auto& settlement = active->settlement;
    if (settlement && !settlement->candidates.isEmpty()
        && !(settlement->isStale && staleHandling == StaleHandling::discardStale) && m_isEnabled && m_isEnabled())
        candidates = settlement->candidates;

    qint64 duration = 0;
    const std::unique_ptr<ActiveObservation> ended = tearDown(duration);
    CorrectionObservationTerminalResult result { identity.requestKey, ended->sourceFlow, outcomeWhenEmpty, reason,
        duration, ended->readCount, 0 };
    if (!candidates.isEmpty()) {
        result.outcome = CorrectionObservationTerminalOutcome::candidateReady;
        result.cancellationReason.reset();
        result.candidateCount = int(candidates.size());
        if (m_onCandidates)
            m_onCandidates(identity, candidates);
    }
    if (m_onTerminal)
        m_onTerminal(result);
}

void PostWritebackCorrectionObservationCoordinator::finish(CorrectionObservationIdentity identity,
    CorrectionObservationTerminalOutcome outcome, CorrectionObservationCancellationReason reason)
{
    if (!matching(identity))
        return;
    qint64 duration = 0;
    const std::unique_ptr<ActiveObservation> ended = tearDown(duration);
    if (m_onTerminal)
        m_onTerminal({ identity.requestKey, ended->sourceFlow, outcome, reason, duration, ended->readCount, 0 });
}

std::unique_ptr<PostWritebackCorrectionObservationCoordinator::ActiveObservation>
PostWritebackCorrectionObservationCoordinator::tearDown(qint64& durationMilliseconds)
{
    std::unique_ptr<ActiveObservation> ended = std::move(m_active);
    if (!ended)
        return ended;
    ended->debounceSignal->finish();
    ended->tasks.cancel();
    ended->lease->invalidate();
    if (m_authorizationRegistry)
        m_authorizationRegistry->revoke(ended->identity.requestKey);
    durationMilliseconds = millisecondsSince(ended->startedAtUptimeNanoseconds);
    return ended;
}

void PostWritebackCorrectionObservationCoordinator::cancel(CorrectionObservationCancellationReason reason)
{
    if (!m_active)
        return;
    const CorrectionObservationIdentity identity = m_active->identity;
    // A settlement the user had finished before speaking again is still handed on.
    if (reason == CorrectionObservationCancellationReason::newRecording)
        return settle(identity, reason, CorrectionObservationTerminalOutcome::canceled, StaleHandling::discardStale);
    finish(identity, CorrectionObservationTerminalOutcome::canceled, reason);
}

} // namespace venkal
