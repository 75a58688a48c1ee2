#pragma once

#include "insertion/observation/correction_observation_authorization.h"
#include "insertion/observation/post_writeback_correction_observation_starting.h"
#include "insertion/writeback/outcome/capability_descriptor.h"
#include "insertion/writeback/identity/commit_validation.h"
#include "insertion/writeback/outcome/confirmation_evidence.h"
#include "insertion/writeback/target/delivery_target_resolver.h"
#include "insertion/writeback/identity/expression_writeback_physical_input_snapshot.h"
#include "insertion/writeback/outcome/write_plan.h"

#include <QDateTime>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "platform/system/tasks/cancellation_token.h"

namespace venkal {

struct DeliveryReceipt;
struct ExpressionWritebackRequest;
class WriteAttemptGate;
class WritebackEffectLedger;

// Whether an attempt is still wanted. Only active lets the coordinator start or continue.
enum class ExpressionWritebackLifecycleStatus { active, canceled, superseded, terminal };

// The clock the coordinator waits on between focus observations.
// Also the coordinator's source of time, so that its budgets can be driven by a settable clock.
class ExpressionWritebackClock {
public:
    virtual ~ExpressionWritebackClock() = default;
    // Returns after about the given time, at once when the cancellation fires; never fails.
    virtual QCoro::Task<void> sleep(int milliseconds, CancellationToken cancellation) = 0;
    // Monotonic uptime in nanoseconds.
    virtual quint64 uptimeNanoseconds() const = 0;
    // Wall-clock time, for the dates of receipts and records.
    virtual QDateTime now() const = 0;
};

// Sleeps on the monotonic clock with a precise timer on the GUI thread.
class SystemExpressionWritebackClock : public ExpressionWritebackClock {
public:
    QCoro::Task<void> sleep(int milliseconds, CancellationToken cancellation) override;
    quint64 uptimeNanoseconds() const override;
    QDateTime now() const override;
};

class ExpressionWritebackLifecycleValidating {
public:
    virtual ~ExpressionWritebackLifecycleValidating() = default;
    // Synchronous; may be called while the coordinator holds its lock, so it must not call back.
    virtual ExpressionWritebackLifecycleStatus lifecycleStatus(const WritebackEffectKey& key) const = 0;
};

class ClosureExpressionWritebackLifecycleValidator : public ExpressionWritebackLifecycleValidating {
public:
    using StatusProvider = std::function<ExpressionWritebackLifecycleStatus(const WritebackEffectKey&)>;
    explicit ClosureExpressionWritebackLifecycleValidator(StatusProvider statusProvider)
        : m_statusProvider(std::move(statusProvider))
    {
    }
    ExpressionWritebackLifecycleStatus lifecycleStatus(const WritebackEffectKey& key) const override
    {
        return m_statusProvider ? m_statusProvider(key) : ExpressionWritebackLifecycleStatus::superseded;
    }

private:
    StatusProvider m_statusProvider;
};

class CurrentFocusObserving {
public:
    virtual ~CurrentFocusObserving() = default;
    // Absent when nothing could be observed within the budget.
    virtual QCoro::Task<std::optional<FocusObservation>> observeCurrentExternalFocus(
        const ExpressionWritebackRequest& request, int maximumDurationMilliseconds) = 0;
    virtual CommitValidation revalidate(const TargetToken& token, const QSet<CommitEvidenceRequirement>& requiredEvidence,
        const ExpressionWritebackRequest& request) = 0;
};

class DeliveryTargetResolving {
public:
    virtual ~DeliveryTargetResolving() = default;
    virtual TargetResolution resolve(const FocusObservation& observation, const QUuid& requestID) const = 0;
};

// The resolver as a role.
class DefaultDeliveryTargetResolverRole : public DeliveryTargetResolving {
public:
    TargetResolution resolve(const FocusObservation& observation, const QUuid& requestID) const override
    {
        return DefaultDeliveryTargetResolver().resolve(observation, requestID);
    }
};

class InputCapabilityClassifying {
public:
    virtual ~InputCapabilityClassifying() = default;
    virtual CapabilityDescriptor classify(const ResolvedDeliveryTarget& target) const = 0;
};

class WriteExecuting {
public:
    virtual ~WriteExecuting() = default;
    // Every effect goes through the gate. Never fails.
    virtual QCoro::Task<WriteExecutionReceipt> execute(const WritePlan& plan, const std::shared_ptr<WriteAttemptGate>& gate,
        const std::shared_ptr<CorrectionObservationAuthorizationToken>& correctionObservationAuthorization) = 0;
    // What every write needs once (its connections to the desktop, the keyboard layout's
    // paste key), made before the first delivery instead of inside its window.
    virtual void prepareForWrites() { }
    // What one delivery's write may begin before its target is known, outside the commit
    // lease, writing nothing: begun when the delivery starts, taken by its write, and dropped
    // when the delivery ends.
    virtual void prepareWrite(const ExpressionWritebackRequest&, const ExpressionWritebackDeadline&) { }
    virtual void discardPreparedWrite(const QUuid&) { }
    // Returns once what prepareWrite began for this request is done (at once when nothing
    // runs), or at `untilUptimeNanoseconds` at the latest: waited for before the field's last
    // check, so that the commit lease begins after it instead of being spent on it.
    virtual QCoro::Task<void> awaitPreparedWrite(const QUuid&, quint64) { co_return; }
};

class WriteConfirmationObserving {
public:
    virtual ~WriteConfirmationObserving() = default;
    // Always evidence, also when nothing could be observed.
    virtual QCoro::Task<ConfirmationEvidence> confirmation(
        const WritePlan& plan, const WriterResult& writerResult, const std::shared_ptr<WriteAttemptGate>& gate) = 0;
};

class WriteSettlementFinalizing {
public:
    virtual ~WriteSettlementFinalizing() = default;
    // Returns once the pasteboard may be settled.
    virtual QCoro::Task<void> awaitSettlementFloor(const WritePlan& plan) = 0;
    // Restores or keeps the pasteboard for the final outcome.
    virtual QCoro::Task<DeliveryClipboardDisposition> finalizeSettlement(
        const WritePlan& plan, const DeliveryOutcome& terminalOutcome) = 0;
};

class InstalledMatrixWeakEvidenceRecording {
public:
    virtual ~InstalledMatrixWeakEvidenceRecording() = default;
    virtual void recordWeakShadowEvaluation(const QUuid& requestID, const WeakShadowConfirmationEvaluation& evaluation) = 0;
};

class ClosureInstalledMatrixWeakEvidenceRecorder : public InstalledMatrixWeakEvidenceRecording {
public:
    using Handler = std::function<void(const QUuid&, const WeakShadowConfirmationEvaluation&)>;
    explicit ClosureInstalledMatrixWeakEvidenceRecorder(Handler handler) : m_handler(std::move(handler)) {}
    void recordWeakShadowEvaluation(const QUuid& requestID, const WeakShadowConfirmationEvaluation& evaluation) override
    {
        if (m_handler)
            m_handler(requestID, evaluation);
    }

private:
    Handler m_handler;
};

// The writer's passive paste witness, ended when its authority ends.
class CorrectionObservationWitnessPreparing {
public:
    virtual ~CorrectionObservationWitnessPreparing() = default;
    virtual void revokePassivePasteWitness(const QUuid& requestID, quint64 authorizationGeneration) = 0;
    virtual void discardPassivePasteWitness(const QUuid& requestID) = 0;
};

// Everything the coordinator works through; it reads, writes and stores nothing by itself.
struct ExpressionWritebackCoordinatorDependencies {
    std::shared_ptr<ExpressionWritebackClock> clock;
    std::shared_ptr<ExpressionWritebackLifecycleValidating> lifecycle;
    std::shared_ptr<CurrentFocusObserving> focusObserver;
    std::shared_ptr<DeliveryTargetResolving> resolver;
    std::shared_ptr<InputCapabilityClassifying> classifier;
    std::shared_ptr<WriteExecuting> writer;
    std::shared_ptr<WriteConfirmationObserving> confirmationObserver;
    std::shared_ptr<WriteSettlementFinalizing> settlementFinalizer;
    std::shared_ptr<WritebackEffectLedger> effectLedger;
    // Read before every write.
    std::function<bool()> emergencyStopIsActive;
    // Kept, not read while delivering.
    std::function<std::optional<quint64>()> currentInteractionRevision;
    std::function<std::optional<ExpressionWritebackPhysicalInputSnapshot>()> currentPhysicalInputSnapshot;
    // Told once per performed effect; the application acknowledges it to the foreground authority.
    std::function<void(const WritebackEffectKey&, WriteStrategy)> effectPerformed;
    std::shared_ptr<InstalledMatrixWeakEvidenceRecording> installedMatrixShadowSink;
    // The display environment's counters when a target resolves, for placing learning cards.
    std::function<LearningCardDisplayEpochs()> learningCardEpochs;
    std::shared_ptr<PostWritebackCorrectionObservationStarting> correctionObservationStarter;
    std::shared_ptr<CorrectionObservationAuthorizationRegistry> correctionObservationAuthorizationRegistry;
    std::shared_ptr<CorrectionObservationWitnessPreparing> correctionObservationWitnessPreparer;
};

// The coordinator's role towards the application.
class ExpressionWritebackCoordinating {
public:
    virtual ~ExpressionWritebackCoordinating() = default;
    virtual QCoro::Task<DeliveryReceipt> deliver(ExpressionWritebackRequest request) = 0;
    virtual void cancel(const QUuid& sessionID, quint64 generation) = 0;
    // Made when a recording starts, while the user speaks: what the first delivery's write
    // would otherwise set up inside its window.
    virtual void prepareForDeliveries() { }
};

} // namespace venkal
