#pragma once

#include "app/learning/correction_candidate.h"
#include "app/learning/correction_observation_identity.h"
#include "insertion/observation/correction_observation_authorization.h"
#include "insertion/observation/correction_observation_target_lease.h"
#include "insertion/observation/post_writeback_correction_observation_starting.h"
#include "learning/correction/correction_extraction.h"
#include "learning/observation/correction_observation_clock.h"
#include "learning/observation/correction_observation_terminal_result.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace venkal {

// Watches the segment a confirmed write put into another application's field, for at most
// 20 seconds: once the user's edits have rested for 400 ms it reads the segment until two
// reads agree, compares the stable text with what was written off the GUI thread, and hands
// the candidates of the last settlement on when the observation ends. At most one observation
// runs; every start is answered by exactly one terminal report. The field is touched only
// through the lease, and every read stops once the delivery's authorization is revoked, which
// the observation does itself whenever it ends. Nothing is persisted. GUI thread only.
class PostWritebackCorrectionObservationCoordinator final : public PostWritebackCorrectionObservationStarting {
public:
    using ExtractCandidates = std::function<QCoro::Task<CorrectionExtractionResult>(CorrectionExtractionInput)>;
    using CandidatesHandler
        = std::function<void(const CorrectionObservationIdentity&, const QList<CorrectionCandidate>&)>;
    using TerminalHandler = std::function<void(const CorrectionObservationTerminalResult&)>;

    static constexpr int kDebounceMilliseconds = 400;
    static constexpr int kObservationWindowMilliseconds = 20'000;
    static constexpr int kMaximumReads = 12;
    static constexpr int kMaximumEvents = 64;
    static constexpr int kMaximumWrittenCharacters = 4096;
    static constexpr int kMaximumSegmentUtf16Units = 4096;

    // `authorizationRegistry` may be absent. `onCandidates` is called at most once per
    // observation, with a non-empty list, immediately before its `onTerminal`.
    PostWritebackCorrectionObservationCoordinator(std::shared_ptr<CorrectionObservationClock> clock,
        std::shared_ptr<CorrectionObservationTargetLeaseProviding> targetLeaseProvider,
        std::shared_ptr<CorrectionObservationAuthorizationRegistry> authorizationRegistry,
        ExtractCandidates extractCandidates, std::function<bool()> isEnabled, CandidatesHandler onCandidates,
        TerminalHandler onTerminal);
    // Ends a running observation quietly: no report, its lease invalidated, its token revoked.
    ~PostWritebackCorrectionObservationCoordinator() override;

    PostWritebackCorrectionObservationCoordinator(const PostWritebackCorrectionObservationCoordinator&) = delete;
    PostWritebackCorrectionObservationCoordinator& operator=(const PostWritebackCorrectionObservationCoordinator&) = delete;

    // The extractor's analysis on a worker thread at low priority, resumed on the GUI thread.
    static ExtractCandidates extractorOffMainThread();

    void start(const WritePlan& plan, const DeliveryReceipt& receipt) override;
    void cancel(CorrectionObservationCancellationReason reason) override;

    std::optional<CorrectionObservationIdentity> activeIdentity() const;

private:
    enum class StaleHandling { discardStale, keepStale };
    struct ActiveObservation;
    struct DebounceSignal;
    struct Life;

    ActiveObservation* matching(const CorrectionObservationIdentity& identity) const;
    ActiveObservation* matching(const CorrectionObservationIdentity& identity, quint64 generation) const;
    bool isExpired(const CorrectionObservationIdentity& identity) const;

    // The identity by value: an event's handler lives in the lease, which an ending frees, and
    // the ending's reports still need it.
    void handleEvent(CorrectionObservationIdentity identity, CorrectionTargetEvent event);
    void restartStabilization(const CorrectionObservationIdentity& identity);
    void settle(CorrectionObservationIdentity identity, CorrectionObservationCancellationReason reason,
        CorrectionObservationTerminalOutcome outcomeWhenEmpty, StaleHandling staleHandling);
    void finish(CorrectionObservationIdentity identity, CorrectionObservationTerminalOutcome outcome,
        CorrectionObservationCancellationReason reason);
    // Clears the active observation, ends its tasks, lease and token; its duration so far.
    std::unique_ptr<ActiveObservation> tearDown(qint64& durationMilliseconds);
    qint64 millisecondsSince(quint64 startedAt) const;

    static QCoro::Task<void> runDeadline(std::shared_ptr<Life> life, CorrectionObservationIdentity identity,
        std::shared_ptr<CorrectionObservationClock> clock, CancellationToken cancellation);
    static QCoro::Task<void> runDebounceWorker(std::shared_ptr<Life> life, CorrectionObservationIdentity identity,
        std::shared_ptr<DebounceSignal> signal, std::shared_ptr<CorrectionObservationClock> clock,
        CancellationToken cancellation);
    // Whether another sample should follow.
    static QCoro::Task<bool> sample(std::shared_ptr<Life> life, CorrectionObservationIdentity identity,
        quint64 generation, CancellationToken cancellation);

    std::shared_ptr<CorrectionObservationClock> m_clock;
    std::shared_ptr<CorrectionObservationTargetLeaseProviding> m_targetLeaseProvider;
    std::shared_ptr<CorrectionObservationAuthorizationRegistry> m_authorizationRegistry;
    ExtractCandidates m_extractCandidates;
    std::function<bool()> m_isEnabled;
    CandidatesHandler m_onCandidates;
    TerminalHandler m_onTerminal;
    std::unique_ptr<ActiveObservation> m_active;
    // The tasks reach the coordinator only through this; it is cleared when the coordinator goes.
    std::shared_ptr<Life> m_life;
};

} // namespace venkal
