#include "account/admission/lifecycle/live_runtime_admission_lifecycle.h"

#include "account/admission/broker/admission_clock.h"

#include <algorithm>
#include <cmath>

namespace venkal {
namespace {

using AdmissionError = RuntimeAdmissionServiceError;
using DoneTask = AdmissionSharedTask<Result<Done, RuntimeAdmissionServiceError>>;

double lifecycleSecondsUntil(const QDateTime& from, const QDateTime& to)
{
    return double(from.msecsTo(to)) / 1000.0;
}

QCoro::Task<LiveRuntimeAdmissionLifecycle::SessionResult> lifecycleSessionRun(
    RuntimeAdmissionLifecycle::PrepareSession prepareSession, CancellationToken cancellation)
{
    auto preparing = prepareSession(cancellation);
    co_return co_await std::move(preparing);
}

AdmissionSharedTask<LiveRuntimeAdmissionLifecycle::SessionResult> lifecycleSessionTask(
    const RuntimeAdmissionLifecycle::PrepareSession& prepareSession)
{
    return AdmissionSharedTask<LiveRuntimeAdmissionLifecycle::SessionResult>::start(
        [prepareSession](CancellationToken cancellation) { return lifecycleSessionRun(prepareSession, cancellation); });
}

} // namespace

LiveRuntimeAdmissionLifecycle::LiveRuntimeAdmissionLifecycle(
    AgentRuntimeAdmission& sessionOwner, double minimumPermitValidity, std::shared_ptr<AdmissionClock> clock)
    : m_minimumPermitValidity(std::isnan(minimumPermitValidity) || minimumPermitValidity < 0 ? 0 : minimumPermitValidity)
    , m_clock(clock ? std::move(clock) : AdmissionClock::system())
    , m_sessionOwner(sessionOwner)
{ }

LiveRuntimeAdmissionLifecycle::~LiveRuntimeAdmissionLifecycle()
{
    m_preparationTask.cancel();
    m_recordingPreparationTask.cancel();
    m_sessionRecoveryTask.cancel();
    m_sessionPreparationTask.cancel();
    m_lifetime.reset();
}

bool LiveRuntimeAdmissionLifecycle::isRecordingCurrent(const RuntimeAdmissionHandle& handle) const
{
    return m_activeHandle && *m_activeHandle == handle && m_generation == handle.generation
        && m_sessionOwner.isIdentityCurrent(handle.sessionContext);
}

bool LiveRuntimeAdmissionLifecycle::isFullyCurrent(const RuntimeAdmissionHandle& handle) const
{
    return isRecordingCurrent(handle) && handle.sessionContext.generation == m_sessionOwner.sessionGeneration();
}

RuntimeAdmissionHandle LiveRuntimeAdmissionLifecycle::begin(const RuntimeAdmissionBinding& binding)
{
    m_preparationTask.cancel();
    m_preparationTask = {};
    m_recordingPreparationTask.cancel();
    m_sessionRecoveryTask.cancel();
    m_sessionPreparationTask.cancel();
    m_sessionRecoveryTask = {};
    m_sessionPreparationTask = {};
    m_inlineSessionPreparation = {};
    m_recordingPreparationTask = {};
    m_recordingPreparationOfferedSession = false;
    ++m_generation;
    if (m_generation == 0)
        m_generation = 1;
    m_preparedPermit.reset();
    m_sessionOwner.updateIdentity(binding.accountNamespace, binding.installationID);
    const AgentRuntimeAdmission::Context context = m_sessionOwner.activate(
        RuntimeAdmissionSessionBinding { binding.accountNamespace, binding.installationID, binding.admissionEndpointIdentity });
    m_activeHandle = RuntimeAdmissionHandle { binding, m_generation, context };
    return *m_activeHandle;
}

RuntimeAdmissionHandle LiveRuntimeAdmissionLifecycle::begin(
    const RuntimeAdmissionBinding& binding, PrepareSession prepareSession)
{
    const RuntimeAdmissionHandle handle = begin(binding);
    m_inlineSessionPreparation = prepareSession;
    if (prepareSession)
        m_sessionPreparationTask = lifecycleSessionTask(prepareSession);
    return handle;
}

RuntimeAdmissionHandle LiveRuntimeAdmissionLifecycle::begin(
    const RuntimeAdmissionBinding& binding, PrepareSession prepareSession, Prepare prepare)
{
    const RuntimeAdmissionHandle handle = begin(binding);
    if (prepareSession)
        m_sessionPreparationTask = lifecycleSessionTask(prepareSession);
    m_preparationTask = DoneTask::start(
        [alive = Alive(m_lifetime), self = this, handle, prepareSession, prepare](CancellationToken cancellation) {
            return runPrewarm(alive, self, handle, prepareSession, prepare, cancellation);
        });
    return handle;
}

QCoro::Task<Result<Done, RuntimeAdmissionServiceError>> LiveRuntimeAdmissionLifecycle::runPrewarm(Alive alive, LiveRuntimeAdmissionLifecycle* self,
    RuntimeAdmissionHandle handle, PrepareSession prepareSession, Prepare prepare, CancellationToken cancellation)
{
    const std::shared_ptr<AdmissionClock> clock = self->m_clock;
    bool firstPass = true;
    while (true) {
        if (alive.expired() || cancellation.isCancelled() || !self->isFullyCurrent(handle))
            break;
        self->m_preparedPermit.reset();
        self->m_recordingPreparationTask = {};
        self->m_recordingPreparationOfferedSession = false;
        if (!firstPass && prepareSession)
            self->m_sessionPreparationTask = lifecycleSessionTask(prepareSession);
        firstPass = false;
        if (self->m_sessionPreparationTask.isValid()) {
            auto waiting = self->m_sessionPreparationTask.value(cancellation);
            const SessionResult session = co_await std::move(waiting);
            if (!session)
                break;
        }
        if (alive.expired() || cancellation.isCancelled() || !self->isFullyCurrent(handle))
            break;
        const std::optional<RuntimeAdmissionSessionCredential> reusable = self->reusableSession(handle, clock->now());
        self->m_recordingPreparationOfferedSession = reusable.has_value();
        self->m_recordingPreparationTask
            = PreparationTask::start([alive, self, handle, reusable, prepare](CancellationToken token) {
                  return runPermitPreparation(alive, self, handle, reusable, prepare, token);
              });
        auto preparing = self->m_recordingPreparationTask.value(cancellation);
        const PreparationResult prepared = co_await std::move(preparing);
        if (!prepared || !prepared.value())
            break;
        if (alive.expired() || cancellation.isCancelled() || !self->isFullyCurrent(handle))
            break;
        double pause = lifecycleSecondsUntil(clock->now(), prepared.value()->permit.expiresAt) - renewalLeadSeconds;
        pause = std::max(1.0, pause);
        auto sleeping = admissionSleep(clock, pause, cancellation);
        if (!co_await std::move(sleeping))
            break;
    }
    if (!alive.expired() && self->isFullyCurrent(handle))
        self->m_preparationTask = {};
    co_return Done {};
}

QCoro::Task<LiveRuntimeAdmissionLifecycle::PreparationResult> LiveRuntimeAdmissionLifecycle::runPermitPreparation(
    Alive alive, LiveRuntimeAdmissionLifecycle* self, RuntimeAdmissionHandle handle,
    std::optional<RuntimeAdmissionSessionCredential> reusable, Prepare prepare, CancellationToken cancellation)
{
    auto preparing = prepare(handle.binding, reusable, cancellation);
    const PreparationResult prepared = co_await std::move(preparing);
    if (!prepared)
        co_return prepared;
    if (alive.expired() || cancellation.isCancelled() || !self->isFullyCurrent(handle))
        co_return Unexpected { AdmissionError::cancelled() };
    if (!prepared.value())
        co_return prepared;
    if (self->accept(*prepared.value(), handle, self->m_clock->now()))
        co_return prepared;
    co_return Unexpected { AdmissionError::invalidResponse() };
}

std::optional<RuntimeAdmissionSessionCredential> LiveRuntimeAdmissionLifecycle::reusableSession(
    const RuntimeAdmissionHandle& handle, const QDateTime& now) const
{
    if (!isFullyCurrent(handle))
        return std::nullopt;
    const auto session = m_sessionOwner.cachedSession(handle.sessionContext, now, false);
    if (!session)
        return std::nullopt;
    const RuntimeAdmissionBinding& binding = handle.binding;
    if (session->binding.accountNamespace != binding.accountNamespace
        || session->binding.installationID != binding.installationID
        || session->binding.admissionEndpointIdentity != binding.admissionEndpointIdentity)
        return std::nullopt;
    if (!(session->expiresAt > now))
        return std::nullopt;
    return session;
}

bool LiveRuntimeAdmissionLifecycle::accept(
    const RuntimeAdmissionPreparation& preparation, const RuntimeAdmissionHandle& handle, const QDateTime& now)
{
    if (!isFullyCurrent(handle))
        return false;
    const RuntimeAdmissionBinding& binding = handle.binding;
    const RuntimeAdmissionSessionBinding& sessionBinding = preparation.session.binding;
    if (sessionBinding.accountNamespace != binding.accountNamespace || sessionBinding.installationID != binding.installationID
        || sessionBinding.admissionEndpointIdentity != binding.admissionEndpointIdentity)
        return false;
    if (preparation.permit.binding != binding)
        return false;
    if (!(preparation.session.expiresAt > now) || !(preparation.permit.expiresAt > now)
        || preparation.session.accessVersion != preparation.permit.accessVersion)
        return false;
    if (m_sessionOwner.reconcile(preparation.session, handle.sessionContext, now)
        == AgentRuntimeAdmission::SessionReconciliation::rejected)
        return false;
    m_preparedPermit = preparation.permit;
    return true;
}

QCoro::Task<LiveRuntimeAdmissionLifecycle::DoneResult> LiveRuntimeAdmissionLifecycle::validatedSessionPreparation(
    const QUuid& recordingIDArgument, CancellationToken task)
{
    const QUuid recordingID = recordingIDArgument;
    const Alive alive = m_lifetime;
    if (task.isCancelled())
        co_return Unexpected { AdmissionError::cancelled() };
    if (!m_activeHandle || m_activeHandle->binding.recordingID != recordingID || !isRecordingCurrent(*m_activeHandle))
        co_return Unexpected { AdmissionError::cancelled() };
    const RuntimeAdmissionHandle handle = *m_activeHandle;
    const auto settled = [&]() -> DoneResult {
        if (task.isCancelled() || alive.expired() || !isRecordingCurrent(handle))
            return Unexpected { AdmissionError::cancelled() };
        return Done {};
    };
    if (!m_sessionPreparationTask.isValid())
        co_return settled();

    auto waiting = m_sessionPreparationTask.value(task);
    const SessionResult session = co_await std::move(waiting);
    const DoneResult check = settled();
    if (session || !check)
        co_return check;
    if (!(session.error().isServer(503, QStringLiteral("runtime_admission_unavailable")) && m_inlineSessionPreparation))
        co_return Unexpected { session.error() };

    // One recovery run per recording; later callers share its outcome.
    if (!m_sessionRecoveryTask.isValid()) {
        m_sessionRecoveryTask = SessionTask::start(
            [alive, self = this, handle, inline_ = m_inlineSessionPreparation](CancellationToken token) {
                return runSessionRecovery(alive, self, handle, inline_, token);
            });
    }
    auto recovering = m_sessionRecoveryTask.value(task);
    const SessionResult recovered = co_await std::move(recovering);
    const DoneResult after = settled();
    if (!after)
        co_return after;
    if (!recovered)
        co_return Unexpected { recovered.error() };
    co_return Done {};
}

QCoro::Task<LiveRuntimeAdmissionLifecycle::SessionResult> LiveRuntimeAdmissionLifecycle::runSessionRecovery(
    Alive alive, LiveRuntimeAdmissionLifecycle* self, RuntimeAdmissionHandle handle, PrepareSession prepareSession,
    CancellationToken cancellation)
{
    if (cancellation.isCancelled() || alive.expired() || !self->isRecordingCurrent(handle))
        co_return Unexpected { AdmissionError::cancelled() };
    auto preparing = prepareSession(cancellation);
    co_return co_await std::move(preparing);
}

std::optional<RuntimeExecutionPermitCredential> LiveRuntimeAdmissionLifecycle::validPermit(
    const RuntimeAdmissionHandle& handle, const QDateTime& now) const
{
    if (!isFullyCurrent(handle) || !m_preparedPermit || m_preparedPermit->binding != handle.binding)
        return std::nullopt;
    if (!(lifecycleSecondsUntil(now, m_preparedPermit->expiresAt) > m_minimumPermitValidity))
        return std::nullopt;
    return m_preparedPermit;
}

std::optional<RuntimeExecutionPermitCredential> LiveRuntimeAdmissionLifecycle::claimValidPermit(
    const RuntimeAdmissionHandle& handle, const QDateTime& now)
{
    const std::optional<RuntimeExecutionPermitCredential> permit = validPermit(handle, now);
    if (!permit)
        return std::nullopt;
    // Taken once: the prewarm stops, so the permit is neither renewed nor handed out again.
    m_preparationTask.cancel();
    m_recordingPreparationTask.cancel();
    m_preparationTask = {};
    m_preparedPermit.reset();
    return permit;
}

QCoro::Task<std::optional<RuntimeExecutionPermitCredential>> LiveRuntimeAdmissionLifecycle::permit(
    const QUuid& recordingIDArgument, RuntimeAdmissionEndpointScope scope, double waitBudget, CancellationToken task)
{
    const QUuid recordingID = recordingIDArgument;
    const Alive alive = m_lifetime;
    if (!m_activeHandle || m_activeHandle->binding.recordingID != recordingID
        || m_activeHandle->binding.endpointScope != scope || !isFullyCurrent(*m_activeHandle))
        co_return std::nullopt;
    const RuntimeAdmissionHandle handle = *m_activeHandle;
    const std::shared_ptr<AdmissionClock> clock = m_clock;
    if (auto taken = claimValidPermit(handle, clock->now()))
        co_return taken;
    if (!m_preparationTask.isValid())
        co_return std::nullopt;
    const double budget = std::clamp(std::isnan(waitBudget) ? 0.0 : waitBudget, 0.0, maximumWaitBudgetSeconds);
    const QDateTime deadline = clock->now().addMSecs(qint64(budget * 1000));
    while (true) {
        if (!(clock->now() < deadline)) {
            m_preparationTask.cancel();
            m_recordingPreparationTask.cancel();
            m_preparationTask = {};
            co_return std::nullopt;
        }
        const double pause = std::min(permitPollSeconds, lifecycleSecondsUntil(clock->now(), deadline));
        auto sleeping = admissionSleep(clock, pause, task);
        if (!co_await std::move(sleeping))
            co_return std::nullopt;
        if (alive.expired() || task.isCancelled() || !isFullyCurrent(handle))
            co_return std::nullopt;
        if (auto taken = claimValidPermit(handle, clock->now()))
            co_return taken;
        if (!m_preparationTask.isValid())
            co_return std::nullopt;
    }
}

QCoro::Task<LiveRuntimeAdmissionLifecycle::PermitResult> LiveRuntimeAdmissionLifecycle::validatedPermit(
    const QUuid& recordingIDArgument, RuntimeAdmissionEndpointScope scope, double waitBudget, CancellationToken task)
{
    const QUuid recordingID = recordingIDArgument;
    const Alive alive = m_lifetime;
    if (!m_activeHandle || m_activeHandle->binding.recordingID != recordingID)
        co_return std::optional<RuntimeExecutionPermitCredential> {};
    const RuntimeAdmissionHandle handle = *m_activeHandle;
    const auto lost = [&] { return alive.expired() || task.isCancelled() || !isFullyCurrent(handle); };

    if (m_sessionPreparationTask.isValid()) {
        auto waiting = m_sessionPreparationTask.value(task);
        const SessionResult session = co_await std::move(waiting);
        if (!session)
            co_return Unexpected { session.error() };
    }
    if (lost())
        co_return Unexpected { AdmissionError::cancelled() };
    // Let the prewarm loop start its permit request before looking at it.
    while (m_preparationTask.isValid() && !m_recordingPreparationTask.isValid() && isFullyCurrent(handle)) {
        if (m_sessionPreparationTask.isValid()) {
            auto waiting = m_sessionPreparationTask.value(task);
            const SessionResult session = co_await std::move(waiting);
            if (!session)
                co_return Unexpected { session.error() };
        }
        if (alive.expired() || task.isCancelled())
            co_return Unexpected { AdmissionError::cancelled() };
        co_await admissionYield();
        if (alive.expired())
            co_return Unexpected { AdmissionError::cancelled() };
    }
    if (lost())
        co_return Unexpected { AdmissionError::cancelled() };
    const bool offered = m_recordingPreparationOfferedSession;
    if (offered && m_recordingPreparationTask.isValid()) {
        auto waiting = m_recordingPreparationTask.value(task);
        const PreparationResult prepared = co_await std::move(waiting);
        if (!prepared)
            co_return Unexpected { prepared.error() };
        if (!prepared.value())
            co_return Unexpected { AdmissionError::invalidResponse() };
    }
    if (lost())
        co_return Unexpected { AdmissionError::cancelled() };
    auto claiming = permit(recordingID, scope, waitBudget, task);
    const std::optional<RuntimeExecutionPermitCredential> taken = co_await std::move(claiming);
    if (lost())
        co_return Unexpected { AdmissionError::cancelled() };
    if (offered && !taken)
        co_return Unexpected { AdmissionError::invalidResponse() };
    co_return taken;
}

void LiveRuntimeAdmissionLifecycle::endRecording()
{
    m_preparationTask.cancel();
    m_recordingPreparationTask.cancel();
    m_preparationTask = {};
    m_sessionRecoveryTask.cancel();
    m_sessionPreparationTask.cancel();
    m_sessionRecoveryTask = {};
    m_sessionPreparationTask = {};
    m_inlineSessionPreparation = {};
    m_recordingPreparationTask = {};
    m_recordingPreparationOfferedSession = false;
    ++m_generation;
    m_activeHandle.reset();
    m_preparedPermit.reset();
}

void LiveRuntimeAdmissionLifecycle::invalidate(const QUuid& recordingID)
{
    if (!m_activeHandle || m_activeHandle->binding.recordingID != recordingID)
        return;
    endRecording();
}

void LiveRuntimeAdmissionLifecycle::invalidateAll()
{
    endRecording();
    m_sessionOwner.invalidate();
}

} // namespace venkal
