// The broker's single session preparation and the session bootstrap of a recording.

#include "account/admission/broker/live_agent_runtime_admission.h"

#include "account/admission/broker/admission_clock.h"
#include "account/admission/client/firebase_runtime_admission_service.h"
#include "account/backend/exchange/backend_request_address.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace venkal {
namespace {

using AdmissionError = RuntimeAdmissionServiceError;
using AvailabilityResult = Result<AgentRuntimeSessionAvailability, RuntimeAdmissionServiceError>;

// A cached session is handed out without asking the backend only while its sign-in stays
// fresh for more than this.
constexpr qint64 kSessionFreshnessMarginMilliseconds = 45'000;

// Keeps the client in the coroutine's frame for as long as its request runs.
QCoro::Task<AvailabilityResult> agentSessionRequest(FirebaseRuntimeAdmissionService service,
    RuntimeAdmissionSessionBinding binding, std::optional<RuntimeAdmissionSessionCredential> offered, QString idToken,
    FirebaseRuntimeAdmissionService::SessionRejectionHandler onRejected, CancellationToken flight)
{
    const std::optional<QString> clientVersion = venkalBackendRequestVersion();
    auto requesting = service.prepareAgentSession(binding, offered, idToken, clientVersion, std::move(onRejected), flight);
    co_return co_await std::move(requesting);
}

} // namespace

void LiveAgentRuntimeAdmission::removeSessionWaiter(const QUuid& waiterID, const AdmissionError& error)
{
    if (const SessionCaller waiter = m_waiters.take(waiterID))
        waiter->resume(Unexpected { error });
}

LiveAgentRuntimeAdmission::SessionBootstrap LiveAgentRuntimeAdmission::agentSessionBootstrap(
    const Context& context, QNetworkAccessManager* session, std::shared_ptr<QString> idToken)
{
    return [alive = Alive(m_lifetime), self = this, context, session, idToken](RuntimeAdmissionSessionBinding binding,
               std::optional<RuntimeAdmissionSessionCredential> offered, CancellationToken flight) {
        auto onRejected = [alive, self, context, offered](RuntimeAdmissionSessionRejection rejection) {
            if (!alive.expired())
                self->retire(offered, context, rejection);
        };
        FirebaseRuntimeAdmissionService service(session, self->m_hosts,
            FirebaseRuntimeAdmissionService::defaultTimeoutSeconds, [clock = self->m_clock] { return clock->now(); });
        return agentSessionRequest(std::move(service), std::move(binding), std::move(offered), *idToken,
            std::move(onRejected), std::move(flight));
    };
}

QCoro::Task<AgentRuntimeAdmission::SessionResult> LiveAgentRuntimeAdmission::prepareSession(
    const QUrl& endpointArgument, const QString& idTokenArgument, QNetworkAccessManager* session, CancellationToken task)
{
    const QUrl endpoint = endpointArgument;
    const QString idToken = idTokenArgument;
    const Alive alive = m_lifetime;
    const ContextResult context = capture(endpoint, idToken, task);
    if (!context)
        co_return Unexpected { context.error() };
    if (supportsAuthority(context->binding.admissionEndpointIdentity)) {
        auto authorizing
            = prepareAuthority(context.value(), idToken, session, nullptr, false, {}, std::nullopt, false, task);
        const AuthorityResult authority = co_await std::move(authorizing);
        if (!authority)
            co_return Unexpected { authority.error() };
        if (authority.value())
            co_return std::optional<RuntimeAdmissionSessionCredential> {};
        if (alive.expired())
            co_return Unexpected { AdmissionError::cancelled() };
    }
    auto preparing = prepare(context.value(), nullptr,
        agentSessionBootstrap(context.value(), session, std::make_shared<QString>(idToken)), task);
    co_return co_await std::move(preparing);
}

QCoro::Task<AgentRuntimeAdmission::SessionResult> LiveAgentRuntimeAdmission::prepare(Context context,
    std::shared_ptr<AgentRuntimeOperationCancellation> cancellation, SessionBootstrap bootstrap, CancellationToken task)
{
    const Alive alive = m_lifetime;
    if (task.isCancelled() || !isSessionCurrent(context) || (cancellation && cancellation->isCancelled))
        co_return Unexpected { AdmissionError::cancelled() };
    const std::optional<RuntimeAdmissionSessionCredential> cached = cachedSession(context, std::nullopt, true);
    if (m_preparationUnavailable)
        co_return cached;
    if (cached && now().msecsTo(cached->authFreshUntil) > kSessionFreshnessMarginMilliseconds)
        co_return cached;

    const QUuid waiterID = QUuid::createUuid();
    const SessionCaller waiter = SuspendedCaller<SessionResult>::make();
    QUuid observerID;
    if (task.isCancelled() || !isSessionCurrent(context)) {
        waiter->resume(Unexpected { AdmissionError::cancelled() });
    } else {
        m_waiters.insert(waiterID, waiter);
        if (cancellation) {
            observerID = cancellation->observe([alive, self = this, waiterID] {
                if (!alive.expired())
                    self->removeSessionWaiter(waiterID, AdmissionError::cancelled());
            });
        }
        if (m_waiters.contains(waiterID) && !m_preparationTask) {
            const QUuid flightID = QUuid::createUuid();
            const CancellationToken flight;
            m_preparationID = flightID;
            m_preparationOfferedToken = cached ? std::optional(cached->token) : std::nullopt;
            m_preparationTask = flight;
            QCoro::Task<void> running = runSessionFlight(alive, this, context, cached, bootstrap, flightID, flight);
            Q_UNUSED(running);
        }
    }
    // The calling task's cancellation ends this wait alone; the flight goes on for the others.
    const CancellationToken::Registration onTaskCancel = task.onCancel([alive, self = this, waiterID] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [alive, self, waiterID] {
                if (!alive.expired())
                    self->removeSessionWaiter(waiterID, AdmissionError::cancelled());
            },
            Qt::QueuedConnection);
    });

    const SessionResult received = co_await waiter->wait();
    if (cancellation)
        cancellation->removeObserver(observerID);
    if (!received)
        co_return received;
    if (alive.expired() || task.isCancelled() || !isSessionCurrent(context) || (cancellation && cancellation->isCancelled))
        co_return Unexpected { AdmissionError::cancelled() };
    if (auto retired = checkRetired(received.value()))
        co_return Unexpected { *retired };
    co_return received;
}

QCoro::Task<void> LiveAgentRuntimeAdmission::runSessionFlight(Alive alive, LiveAgentRuntimeAdmission* self,
    Context context, std::optional<RuntimeAdmissionSessionCredential> offered, SessionBootstrap bootstrap, QUuid flightID,
    CancellationToken cancellation)
{
    auto asking = bootstrap(context.binding, offered, cancellation);
    const AvailabilityResult answer = co_await std::move(asking);
    if (alive.expired())
        co_return;
    self->finishPreparation(answer, context, flightID);
}

void LiveAgentRuntimeAdmission::finishPreparation(
    const Result<AgentRuntimeSessionAvailability, AdmissionError>& result, const Context& context, const QUuid& flightID)
{
    if (!isSessionCurrent(context) || m_preparationID != flightID)
        return;
    m_preparationTask.reset();
    m_preparationID.reset();
    m_preparationOfferedToken.reset();

    SessionResult outcome = std::optional<RuntimeAdmissionSessionCredential> {};
    if (!result) {
        outcome = Unexpected { result.error() };
    } else if (!result->credential) {
        m_preparationUnavailable = true;
        outcome = cachedSession(context, std::nullopt, true);
    } else if (const auto retired = checkRetired(result->credential)) {
        outcome = Unexpected { *retired };
    } else if (reconcile(*result->credential, context, std::nullopt) == SessionReconciliation::accepted) {
        outcome = result->credential;
    } else if (auto held = cachedSession(context, std::nullopt, true)) {
        outcome = std::move(held);
    } else {
        outcome = Unexpected { AdmissionError::invalidResponse() };
    }
    const QHash<QUuid, SessionCaller> taken = std::exchange(m_waiters, {});
    for (const SessionCaller& waiter : taken)
        waiter->resume(outcome);
}

} // namespace venkal
