#pragma once

#include "account/admission/broker/admission_shared_task.h"
#include "account/admission/lifecycle/runtime_admission_lifecycle.h"

#include <memory>

namespace venkal {

class AdmissionClock;

// The recording admission of the running application (see RuntimeAdmissionLifecycle): one
// recording at a time, over the application's broker. Its session, and in prewarm mode its
// execution permit, are prepared while the user speaks; the permit is renewed 45 s before it
// expires until it is claimed. Every step re-checks after each wait that its recording is still
// the current one (lifecycle generation, broker identity and session generation); stale work
// changes nothing.
class LiveRuntimeAdmissionLifecycle final : public RuntimeAdmissionLifecycle {
public:
    static constexpr double renewalLeadSeconds = 45;
    static constexpr double maximumWaitBudgetSeconds = 15;
    static constexpr double permitPollSeconds = 0.005;

    LiveRuntimeAdmissionLifecycle(
        AgentRuntimeAdmission& sessionOwner, double minimumPermitValidity, std::shared_ptr<AdmissionClock> clock);
    ~LiveRuntimeAdmissionLifecycle() override;

    double minimumPermitValidity() const { return m_minimumPermitValidity; }

    // Makes the binding's recording current without preparing anything.
    RuntimeAdmissionHandle begin(const RuntimeAdmissionBinding& binding);
    RuntimeAdmissionHandle begin(const RuntimeAdmissionBinding& binding, PrepareSession prepareSession) override;
    RuntimeAdmissionHandle begin(
        const RuntimeAdmissionBinding& binding, PrepareSession prepareSession, Prepare prepare) override;

    QCoro::Task<DoneResult> validatedSessionPreparation(const QUuid& recordingID, CancellationToken task = {}) override;
    QCoro::Task<PermitResult> validatedPermit(const QUuid& recordingID, RuntimeAdmissionEndpointScope scope,
        double waitBudget, CancellationToken task = {}) override;
    // The claim alone: every problem is an empty result.
    QCoro::Task<std::optional<RuntimeExecutionPermitCredential>> permit(const QUuid& recordingID,
        RuntimeAdmissionEndpointScope scope, double waitBudget, CancellationToken task = {});
    // The prepared permit of the handle while more than the minimum validity remains.
    std::optional<RuntimeExecutionPermitCredential> validPermit(const RuntimeAdmissionHandle& handle, const QDateTime& now) const;

    void invalidate(const QUuid& recordingID) override;
    void invalidateAll() override;

    std::optional<RuntimeAdmissionSessionCredential> reusableSession(
        const RuntimeAdmissionHandle& handle, const QDateTime& now) const;
    bool accept(const RuntimeAdmissionPreparation& preparation, const RuntimeAdmissionHandle& handle, const QDateTime& now);

    // State for tests.
    const std::optional<RuntimeAdmissionHandle>& activeHandle() const { return m_activeHandle; }
    bool isPrewarmRunning() const { return m_preparationTask.isValid(); }
    bool hasPreparedPermit() const { return m_preparedPermit.has_value(); }

private:
    using Alive = std::weak_ptr<int>;
    using SessionTask = AdmissionSharedTask<SessionResult>;
    using PreparationTask = AdmissionSharedTask<PreparationResult>;

    bool isRecordingCurrent(const RuntimeAdmissionHandle& handle) const;
    bool isFullyCurrent(const RuntimeAdmissionHandle& handle) const;
    std::optional<RuntimeExecutionPermitCredential> claimValidPermit(const RuntimeAdmissionHandle& handle, const QDateTime& now);
    void endRecording();

    static QCoro::Task<Result<Done, RuntimeAdmissionServiceError>> runPrewarm(Alive alive, LiveRuntimeAdmissionLifecycle* self, RuntimeAdmissionHandle handle,
        PrepareSession prepareSession, Prepare prepare, CancellationToken cancellation);
    static QCoro::Task<PreparationResult> runPermitPreparation(Alive alive, LiveRuntimeAdmissionLifecycle* self,
        RuntimeAdmissionHandle handle, std::optional<RuntimeAdmissionSessionCredential> reusable, Prepare prepare,
        CancellationToken cancellation);
    static QCoro::Task<SessionResult> runSessionRecovery(Alive alive, LiveRuntimeAdmissionLifecycle* self,
        RuntimeAdmissionHandle handle, PrepareSession prepareSession, CancellationToken cancellation);

    double m_minimumPermitValidity = 0;
    std::shared_ptr<AdmissionClock> m_clock;
    quint64 m_generation = 0;
    std::optional<RuntimeAdmissionHandle> m_activeHandle;
    AgentRuntimeAdmission& m_sessionOwner;
    std::optional<RuntimeExecutionPermitCredential> m_preparedPermit;
    AdmissionSharedTask<Result<Done, RuntimeAdmissionServiceError>> m_preparationTask;
    SessionTask m_sessionPreparationTask;
    PrepareSession m_inlineSessionPreparation;
    SessionTask m_sessionRecoveryTask;
    PreparationTask m_recordingPreparationTask;
    bool m_recordingPreparationOfferedSession = false;
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};

} // namespace venkal
