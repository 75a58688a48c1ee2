// The task authority of the broker: the demand side (prepare, join, cached) and the supply
// side (the single flight, the renewal timer, the background renewal, the lifecycle switch).

#include "account/admission/broker/live_agent_runtime_admission.h"

#include "account/admission/broker/admission_clock.h"
#include "account/admission/client/firebase_runtime_admission_service.h"
#include "account/admission/client/runtime_admission_endpoint_url.h"
#include "account/backend/exchange/backend_request_address.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace venkal {
namespace {

using AdmissionError = RuntimeAdmissionServiceError;

// A rejection of the flight's request drops the held authority before anyone is handed it.
bool isAuthorityRejection(const AdmissionError& error)
{
    if (error.kind() != AdmissionError::Kind::server)
        return false;
    const int status = error.statusCode();
    const QString& code = error.code();
    if (status == 401)
        return code == QLatin1String("runtime_credential_invalid") || code == QLatin1String("runtime_credential_expired")
            || code == QLatin1String("runtime_session_revoked") || code == QLatin1String("unauthorized");
    if (status == 403)
        return code == QLatin1String("runtime_credential_binding_mismatch")
            || code == QLatin1String("internal_test_access_denied");
    return status == 409 && code == QLatin1String("runtime_access_stale");
}

double authoritySecondsUntil(const QDateTime& from, const QDateTime& to)
{
    return double(from.msecsTo(to)) / 1000.0;
}

} // namespace

void LiveAgentRuntimeAdmission::removeAuthorityWaiter(const QUuid& waiterID, const AdmissionError& error)
{
    if (const AuthorityCaller waiter = m_authorityWaiters.take(waiterID))
        waiter->resume(Unexpected { error });
}

std::optional<TaskAuthorityCredential> LiveAgentRuntimeAdmission::cachedAuthority(
    const Context& context, const QString& idToken) const
{
    const QString hash = taskAuthorityBearerHash(idToken);
    if (!isIdentityCurrent(context) || m_currentBearerHash != hash || !m_taskAuthority)
        return std::nullopt;
    if (!m_taskAuthority->isValid(context.binding, hash, now()))
        return std::nullopt;
    return m_taskAuthority;
}

QCoro::Task<AgentRuntimeAdmission::AuthorityResult> LiveAgentRuntimeAdmission::prepareAuthority(
    const Context& contextArgument, const QString& idTokenArgument, QNetworkAccessManager* session,
    std::shared_ptr<AgentRuntimeOperationCancellation> cancellation, bool force, AuthorityBootstrap bootstrap,
    std::optional<Deadline> deadlineArgument, bool joinOnly, CancellationToken task)
{
    const Context context = contextArgument;
    const QString idToken = idTokenArgument;
    const Alive alive = m_lifetime;
    const auto cancelled = [&] { return task.isCancelled() || (cancellation && cancellation->isCancelled); };

    if (cancelled() || !isIdentityCurrent(context))
        co_return Unexpected { AdmissionError::cancelled() };
    if (m_currentBearerHash != taskAuthorityBearerHash(idToken))
        co_return Unexpected { AdmissionError::cancelled() };
    const Deadline deadline = deadlineArgument.value_or(m_clock->continuousNow() + m_preparationTimeout);
    QString workingToken = idToken;

    while (true) {
        if (cancelled() || !isIdentityCurrent(context))
            co_return Unexpected { AdmissionError::cancelled() };
        if (!(m_clock->continuousNow() < deadline))
            co_return Unexpected { AdmissionError::timedOut() };
        if (m_taskAuthorityUnavailable)
            co_return std::optional<TaskAuthorityCredential> {};
        if (!force) {
            if (const auto held = cachedAuthority(context, workingToken)) {
                if (held->renewalDelay(now()) <= 0)
                    startAuthorityFlight(context, workingToken, session, bootstrap);
                co_return held;
            }
        }

        // Wait for a flight: this attempt's waiter, deadline timer and token observer.
        const QUuid waiterID = QUuid::createUuid();
        const AuthorityCaller waiter = SuspendedCaller<AuthorityResult>::make();
        const CancellationToken deadlineTimer;
        QCoro::Task<void> timing = runWaiterDeadline(alive, this, deadline, waiterID, deadlineTimer);
        Q_UNUSED(timing);
        QUuid observerID;
        if (task.isCancelled() || !isIdentityCurrent(context)) {
            waiter->resume(Unexpected { AdmissionError::cancelled() });
        } else if (joinOnly && !m_authorityFlight) {
            waiter->resume(Unexpected { AdmissionError::unavailable() });
        } else {
            m_authorityWaiters.insert(waiterID, waiter);
            if (cancellation) {
                observerID = cancellation->observe([alive, self = this, waiterID] {
                    if (!alive.expired())
                        self->removeAuthorityWaiter(waiterID, AdmissionError::cancelled());
                });
            }
            if (m_authorityWaiters.contains(waiterID))
                startAuthorityFlight(context, workingToken, session, bootstrap);
        }
        // The calling task's cancellation may come from any thread: it only posts the removal.
        const CancellationToken::Registration onTaskCancel = task.onCancel([alive, self = this, waiterID] {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [alive, self, waiterID] {
                    if (!alive.expired())
                        self->removeAuthorityWaiter(waiterID, AdmissionError::cancelled());
                },
                Qt::QueuedConnection);
        });

        const AuthorityResult received = co_await waiter->wait();
        deadlineTimer.cancel();
        if (cancellation)
            cancellation->removeObserver(observerID);
        if (alive.expired())
            co_return Unexpected { AdmissionError::cancelled() };
        if (!received)
            co_return received;
        if (cancelled() || !isIdentityCurrent(context))
            co_return Unexpected { AdmissionError::cancelled() };
        if (!(m_clock->continuousNow() < deadline))
            co_return Unexpected { AdmissionError::timedOut() };

        const std::optional<TaskAuthorityCredential>& value = received.value();
        if (!value)
            co_return value;
        if ((m_currentBearerHash && *m_currentBearerHash == value->bearerHash) || !m_currentIDToken) {
            if (value->isValid(context.binding, m_currentBearerHash.value_or(QString()), now()))
                co_return value;
            co_return Unexpected { AdmissionError::server(401, QStringLiteral("runtime_credential_expired")) };
        }
        // The bearer changed while this call waited: go on with the newer token.
        workingToken = *m_currentIDToken;
        if (m_authorityCompletion && m_currentBearerHash == m_authorityCompletion->bearerHash) {
            const AuthorityResult& completion = m_authorityCompletion->result;
            if (!completion || !completion.value())
                co_return completion;
            if (completion.value()->isValid(context.binding, m_authorityCompletion->bearerHash, now()))
                co_return completion;
            co_return Unexpected { AdmissionError::server(401, QStringLiteral("runtime_credential_expired")) };
        }
    }
}

QCoro::Task<void> LiveAgentRuntimeAdmission::runWaiterDeadline(
    Alive alive, LiveAgentRuntimeAdmission* self, Deadline deadline, QUuid waiterID, CancellationToken cancellation)
{
    const std::shared_ptr<AdmissionClock> clock = self->m_clock;
    auto sleeping = admissionSleepUntil(clock, deadline, cancellation);
    const bool passed = co_await std::move(sleeping);
    if (!passed || alive.expired())
        co_return;
    self->removeAuthorityWaiter(waiterID, AdmissionError::timedOut());
}

QCoro::Task<AgentRuntimeAdmission::DoneResult> LiveAgentRuntimeAdmission::joinPreparedAuthority(const QUrl& endpointArgument,
    const QString& idTokenArgument, std::shared_ptr<AgentRuntimeOperationCancellation> cancellation,
    std::optional<Deadline> deadline, CancellationToken task)
{
    const QUrl endpoint = endpointArgument;
    const QString idToken = idTokenArgument;
    const Alive alive = m_lifetime;
    if (task.isCancelled() || (cancellation && cancellation->isCancelled))
        co_return Unexpected { AdmissionError::cancelled() };
    if (deadline && !(m_clock->continuousNow() < *deadline))
        co_return Unexpected { AdmissionError::timedOut() };
    const ContextResult context = capture(endpoint, idToken, task);
    if (!context)
        co_return Unexpected { context.error() };
    const QString hash = taskAuthorityBearerHash(idToken);
    if (m_currentBearerHash != hash)
        co_return Unexpected { AdmissionError::superseded() };
    if (!supportsAuthority(context->binding.admissionEndpointIdentity) || m_taskAuthorityUnavailable)
        co_return Done {};
    if (cachedAuthority(context.value(), idToken))
        co_return Done {};
    if (m_authorityFlight && m_authorityFlightID) {
        auto joining = prepareAuthority(
            context.value(), idToken, m_authoritySession, cancellation, true, {}, deadline, true, task);
        const AuthorityResult joined = co_await std::move(joining);
        if (!joined)
            co_return Unexpected { joined.error() };
        if (alive.expired())
            co_return Unexpected { AdmissionError::cancelled() };
        if (m_currentBearerHash != hash)
            co_return Unexpected { AdmissionError::superseded() };
        co_return Done {};
    }
    if (m_authorityCompletion && m_currentBearerHash == m_authorityCompletion->bearerHash
        && !m_authorityCompletion->result)
        co_return Unexpected { m_authorityCompletion->result.error() };
    co_return Unexpected { AdmissionError::unavailable() };
}

void LiveAgentRuntimeAdmission::startAuthorityFlight(
    const Context& context, const QString& idToken, QNetworkAccessManager* session, AuthorityBootstrap bootstrap)
{
    const QString hash = taskAuthorityBearerHash(idToken);
    if (m_authorityFlight || !isIdentityCurrent(context) || m_currentBearerHash != hash)
        return;
    const QUuid flightID = QUuid::createUuid();
    m_authorityFlightID = flightID;
    m_authorityFlightStartedUptime = m_clock->uptime();
    m_latestAuthorityPreparation.reset();
    m_authorityFlightPreparation = FlightPreparation { context, session, bootstrap };
    std::optional<TaskAuthorityCredential> previous;
    if (m_taskAuthority && m_taskAuthority->binding == context.binding)
        previous = m_taskAuthority;
    const CancellationToken flight;
    m_authorityFlight = flight;
    QCoro::Task<void> running
        = runAuthorityFlight(m_lifetime, this, context, previous, idToken, session, std::move(bootstrap), flightID, hash, flight);
    Q_UNUSED(running);
}

QCoro::Task<void> LiveAgentRuntimeAdmission::runAuthorityFlight(Alive alive, LiveAgentRuntimeAdmission* self,
    Context context, std::optional<TaskAuthorityCredential> previous, QString idToken, QNetworkAccessManager* session,
    AuthorityBootstrap bootstrap, QUuid flightID, QString bearerHash, CancellationToken cancellation)
{
    Result<TaskAuthorityAvailability, AdmissionError> answer = TaskAuthorityAvailability::unavailable();
    if (bootstrap) {
        auto asking = bootstrap(context.binding, previous, idToken);
        answer = co_await std::move(asking);
    } else {
        FirebaseRuntimeAdmissionService service(
            session, self->m_hosts, FirebaseRuntimeAdmissionService::defaultTimeoutSeconds, [clock = self->m_clock] {
                return clock->now();
            });
        const std::optional<QString> clientVersion = venkalBackendRequestVersion();
        auto asking = service.prepareTaskAuthority(context.binding, previous, idToken, clientVersion, cancellation);
        answer = co_await std::move(asking);
    }
    if (alive.expired() || cancellation.isCancelled() || !self->isIdentityCurrent(context)
        || self->m_authorityFlightID != flightID || self->m_currentBearerHash != bearerHash)
        co_return;

    const double end = self->m_clock->uptime();
    const double start = self->m_authorityFlightStartedUptime.value_or(self->m_clock->uptime());
    self->m_authorityFlightStartedUptime.reset();
    self->m_authorityFlight.reset();
    self->m_authorityFlightID.reset();
    self->m_authorityFlightPreparation.reset();

    AuthorityResult result = std::optional<TaskAuthorityCredential> {};
    PreparationTiming::Outcome outcome = PreparationTiming::Outcome::failed;
    if (answer) {
        if (const auto& credential = answer->credential) {
            if (credential->binding == context.binding && credential->bearerHash == bearerHash
                && credential->securityExpiresAt > self->now()) {
                self->m_taskAuthority = credential;
                // The authority takes the sessions' place: the next session request starts
                // afresh.
                self->m_credential.reset();
                self->m_batchCredential.reset();
                self->m_acceptedAccessVersion = 0;
                result = credential;
                outcome = PreparationTiming::Outcome::available;
                self->scheduleAuthorityTimer(*credential, false);
            } else {
                result = Unexpected { AdmissionError::invalidResponseBinding() };
            }
        } else {
            self->m_taskAuthority.reset();
            self->m_taskAuthorityUnavailable = true;
            if (auto timer = std::exchange(self->m_authorityTimer, std::nullopt))
                timer->cancel();
            outcome = PreparationTiming::Outcome::unavailable;
        }
    } else {
        const AdmissionError& failure = answer.error();
        outcome = failure.isCancellation() ? PreparationTiming::Outcome::cancelled : PreparationTiming::Outcome::failed;
        if (isAuthorityRejection(failure))
            self->m_taskAuthority.reset();
        if (const auto held = self->cachedAuthority(context, idToken)) {
            result = held;
            self->scheduleAuthorityTimer(*held, true);
        } else {
            result = Unexpected { failure };
        }
    }
    self->m_latestAuthorityPreparation = PreparationTiming { end - start, outcome };
    self->m_authorityCompletion = AuthorityCompletion { bearerHash, result };
    const QHash<QUuid, AuthorityCaller> taken = std::exchange(self->m_authorityWaiters, {});
    for (const AuthorityCaller& waiter : taken)
        waiter->resume(result);
}

void LiveAgentRuntimeAdmission::cancelAuthorityFlight(bool preservingWaiters)
{
    if (m_authorityFlightStartedUptime) {
        m_latestAuthorityPreparation = PreparationTiming {
            m_clock->uptime() - *m_authorityFlightStartedUptime, PreparationTiming::Outcome::cancelled };
    }
    m_authorityFlightStartedUptime.reset();
    if (auto flight = std::exchange(m_authorityFlight, std::nullopt))
        flight->cancel();
    m_authorityFlightID.reset();
    m_authorityFlightPreparation.reset();
    if (preservingWaiters)
        return;
    const QHash<QUuid, AuthorityCaller> taken = std::exchange(m_authorityWaiters, {});
    for (const AuthorityCaller& waiter : taken)
        waiter->resume(Unexpected { AdmissionError::cancelled() });
}

void LiveAgentRuntimeAdmission::scheduleAuthorityTimer(const TaskAuthorityCredential& credential, bool atExpiry)
{
    if (auto timer = std::exchange(m_authorityTimer, std::nullopt))
        timer->cancel();
    if (!m_authorityLifecycleActive || !m_currentBearerHash || credential.bearerHash != *m_currentBearerHash)
        return;
    const QDateTime instant = now();
    double delay = atExpiry ? authoritySecondsUntil(instant, credential.securityExpiresAt) : credential.renewalDelay(instant);
    if (delay <= 0)
        delay = authoritySecondsUntil(now(), credential.securityExpiresAt);
    if (delay <= 0)
        return;
    const CancellationToken timer;
    m_authorityTimer = timer;
    m_authorityTimerID = QUuid::createUuid();
    QCoro::Task<void> sleeping = runAuthorityTimer(m_lifetime, this, delay, m_identityGeneration, m_authorityTimerID, timer);
    Q_UNUSED(sleeping);
}

QCoro::Task<void> LiveAgentRuntimeAdmission::runAuthorityTimer(Alive alive, LiveAgentRuntimeAdmission* self,
    double delay, QUuid identityGeneration, QUuid timerID, CancellationToken cancellation)
{
    const std::shared_ptr<AdmissionClock> clock = self->m_clock;
    auto sleeping = admissionSleep(clock, delay, cancellation);
    if (!co_await std::move(sleeping))
        co_return;
    if (alive.expired() || cancellation.isCancelled() || self->m_identityGeneration != identityGeneration
        || !self->m_authorityLifecycleActive)
        co_return;
    if (self->m_authorityTimerID == timerID)
        self->m_authorityTimer.reset();
    if (!self->m_authorityLifecycleEndpoint || !self->m_authorityTokenProvider)
        co_return;
    const QUrl endpoint = *self->m_authorityLifecycleEndpoint;
    auto fetching = self->m_authorityTokenProvider();
    const IDTokenResult token = co_await std::move(fetching);
    if (!token || alive.expired() || cancellation.isCancelled() || self->m_identityGeneration != identityGeneration
        || !self->m_authorityLifecycleActive)
        co_return;
    const ContextResult context = self->capture(endpoint, token.value(), {});
    if (!context)
        co_return;
    auto renewing = self->prepareAuthority(
        context.value(), token.value(), self->m_authoritySession, nullptr, true, {}, std::nullopt, false);
    (void)co_await std::move(renewing);
}

void LiveAgentRuntimeAdmission::refreshAuthorityInBackground()
{
    if (!m_authorityLifecycleActive && m_identityPreparationStarted)
        return;
    if (m_authorityLifecycleTask)
        return;
    if (!m_authorityLifecycleEndpoint || !m_authorityTokenProvider || !m_accountNamespace)
        return;
    const Result<QUrl, AdmissionError> admission = agentRuntimeAdmissionEndpointURL(*m_authorityLifecycleEndpoint);
    if (!admission || !taskAuthoritySupports(*admission))
        return;
    m_identityPreparationStarted = true;
    const QUuid runID = QUuid::createUuid();
    m_authorityLifecycleID = runID;
    const CancellationToken run;
    m_authorityLifecycleTask = run;
    QCoro::Task<void> refreshing = runBackgroundRefresh(
        m_lifetime, this, runID, m_identityGeneration, *m_authorityLifecycleEndpoint, m_authorityTokenProvider, run);
    Q_UNUSED(refreshing);
}

QCoro::Task<void> LiveAgentRuntimeAdmission::runBackgroundRefresh(Alive alive, LiveAgentRuntimeAdmission* self,
    QUuid runID, QUuid identityGeneration, QUrl endpoint, AuthorityTokenProvider provider, CancellationToken cancellation)
{
    // However the run ends, it clears its own handle.
    const auto finished = [&] {
        if (!alive.expired() && self->m_authorityLifecycleID == runID) {
            self->m_authorityLifecycleTask.reset();
            self->m_authorityLifecycleID.reset();
        }
    };
    auto fetching = provider();
    const IDTokenResult token = co_await std::move(fetching);
    if (!token || alive.expired() || cancellation.isCancelled() || self->m_identityGeneration != identityGeneration
        || self->m_authorityLifecycleID != runID) {
        finished();
        co_return;
    }
    const ContextResult context = self->capture(endpoint, token.value(), {});
    if (!context) {
        finished();
        co_return;
    }
    auto preparing = self->prepareAuthority(
        context.value(), token.value(), self->m_authoritySession, nullptr, false, {}, std::nullopt, false);
    const AuthorityResult authority = co_await std::move(preparing);
    if (alive.expired())
        co_return;
    if (authority && authority.value())
        self->scheduleAuthorityTimer(*authority.value(), false);
    finished();
}

void LiveAgentRuntimeAdmission::setAuthorityLifecycleActive(bool active)
{
    if (active) {
        if (!m_authorityLifecycleActive)
            m_taskAuthorityUnavailable = false;
        m_authorityLifecycleActive = true;
        refreshAuthorityInBackground();
        return;
    }
    m_authorityLifecycleActive = false;
    if (auto timer = std::exchange(m_authorityTimer, std::nullopt))
        timer->cancel();
}

void LiveAgentRuntimeAdmission::suspendAuthorityLifecycle()
{
    m_authorityLifecycleActive = false;
    if (auto timer = std::exchange(m_authorityTimer, std::nullopt))
        timer->cancel();
    if (auto run = std::exchange(m_authorityLifecycleTask, std::nullopt))
        run->cancel();
    m_authorityLifecycleID.reset();
    m_identityPreparationStarted = true;
    cancelAuthorityFlight(false);
}

} // namespace venkal
