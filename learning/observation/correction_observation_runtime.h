#pragma once

#include "app/learning/correction_learning_delivery_context.h"
#include "learning/observation/post_writeback_correction_observation_coordinator.h"

#include <QObject>

#include <memory>

namespace venkal {

class AppState;
class AppStateCorrectionObservationStarter;
class CorrectionLearningOperations;

// The hub's side of the post-writeback observation: decides whether a finished delivery is
// observed, fixes the delivery's context while its observation runs, counts every attempt
// once in analytics, and ends a running observation for a new recording or for the whole
// runtime. Owns the coordinator and the starter the write-back coordinator is given, both made
// on first use. GUI thread only.
class CorrectionObservationRuntime final : public QObject {
public:
    CorrectionObservationRuntime(AppState& hub, CorrectionLearningOperations& operations);
    ~CorrectionObservationRuntime() override;

    // Before first use, for tests' scripted roles; without one, the hub's text injector
    // provides the leases (and without that, every delivery is refused as ineligible).
    void setTargetLeaseProvider(std::shared_ptr<CorrectionObservationTargetLeaseProviding> provider)
    {
        m_targetLeaseProvider = std::move(provider);
    }
    void setClock(std::shared_ptr<CorrectionObservationClock> clock) { m_clock = std::move(clock); }
    void setExtractCandidates(PostWritebackCorrectionObservationCoordinator::ExtractCandidates extract)
    {
        m_extractCandidates = std::move(extract);
    }

    PostWritebackCorrectionObservationCoordinator& correctionObservationCoordinator();
    std::shared_ptr<PostWritebackCorrectionObservationStarting> correctionObservationStarter();

    void startCorrectionObservation(const WritePlan& plan, const DeliveryReceipt& receipt);
    void handleCorrectionObservationTerminal(const CorrectionObservationTerminalResult& result);
    // Ends a running observation (the first step of ending the whole runtime), then drops the
    // delivery's context.
    void cancel(CorrectionObservationCancellationReason reason);
    // A recording started: ends a running observation as `newRecording`, drops the context,
    // and defers the waiting candidate.
    void recordingDidStart();

    // The context a delivery is observed under. Only the category is known here, and only
    // for the delivery still pending in the hub; the application's identity is not kept.
    CorrectionLearningDeliveryContext frozenCorrectionLearningDeliveryContext(const WritebackEffectKey& key) const;

private:
    bool isEnabled() const;
    void logFinished(ExpressionWritebackInvocationContext flow, const QString& result,
        const std::optional<QString>& cancellationReason, qint64 durationMilliseconds, int readCount, int candidateCount,
        const QString& appCategory);

    AppState& m_hub;
    CorrectionLearningOperations& m_operations;
    std::shared_ptr<CorrectionObservationTargetLeaseProviding> m_targetLeaseProvider;
    std::shared_ptr<CorrectionObservationClock> m_clock;
    PostWritebackCorrectionObservationCoordinator::ExtractCandidates m_extractCandidates;
    std::unique_ptr<PostWritebackCorrectionObservationCoordinator> m_coordinator;
    std::shared_ptr<AppStateCorrectionObservationStarter> m_starter;
};

} // namespace venkal
