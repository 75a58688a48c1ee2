#include "tests/support/fakes/fake_runtime_admission.h"

#include <algorithm>

namespace venkal::testing {

FakeRuntimeAdmission::FakeRuntimeAdmission(QStringList& log, QString logPrefix)
    : m_log(log), m_prefix(std::move(logPrefix))
{ }

void FakeRuntimeAdmission::setAuthorityLifecycleEndpoint(const std::optional<QUrl>& value)
{
    m_log << m_prefix + QStringLiteral("endpoint:") + (value ? value->toString() : QStringLiteral("none"));
    endpoint = value;
}

void FakeRuntimeAdmission::setAuthorityTokenProvider(AuthorityTokenProvider provider)
{
    m_log << m_prefix + QStringLiteral("tokenProvider");
    tokenProvider = std::move(provider);
}

void FakeRuntimeAdmission::updateIdentity(const std::optional<QString>& accountNamespace, const QString& installationID)
{
    m_log << m_prefix
            + QStringLiteral("identity:%1:%2").arg(accountNamespace.value_or(QStringLiteral("none")), installationID);
}

void FakeRuntimeAdmission::registerIDToken(const QString& idToken)
{
    m_log << m_prefix + QStringLiteral("register:") + idToken;
    registeredTokens.push_back(idToken);
}

void FakeRuntimeAdmission::setAuthorityLifecycleActive(bool active)
{
    m_log << m_prefix + QStringLiteral("active:") + (active ? QStringLiteral("true") : QStringLiteral("false"));
}

void FakeRuntimeAdmission::refreshAuthorityInBackground()
{
    m_log << m_prefix + QStringLiteral("refresh");
}

void FakeRuntimeAdmission::suspendAuthorityLifecycle()
{
    m_log << m_prefix + QStringLiteral("suspend");
}

AgentRuntimeAdmission::ContextResult FakeRuntimeAdmission::capture(
    const QUrl& endpointURL, const QString& idToken, const CancellationToken& cancellation)
{
    m_log << m_prefix + QStringLiteral("capture");
    captureRequests.emplace_back(endpointURL, idToken);
    if (cancellation.isCancelled() || !onCapture)
        return Unexpected { RuntimeAdmissionServiceError::cancelled() };
    return onCapture(endpointURL, idToken);
}

QCoro::Task<AgentRuntimeAdmission::SessionResult> FakeRuntimeAdmission::prepareSession(
    const QUrl& endpointURL, const QString& idToken, QNetworkAccessManager* session, CancellationToken task)
{
    Q_UNUSED(task);
    m_log << m_prefix + QStringLiteral("prepareSession");
    sessionRequests.emplace_back(endpointURL, idToken);
    sessionNetworks.push_back(session);
    co_return onPrepareSession ? onPrepareSession(endpointURL, idToken) : SessionResult(std::nullopt);
}

QCoro::Task<AgentRuntimeAdmission::AuthorityResult> FakeRuntimeAdmission::prepareAuthority(const Context& context,
    const QString& idToken, QNetworkAccessManager* session, std::shared_ptr<AgentRuntimeOperationCancellation> cancellation,
    bool force, AuthorityBootstrap bootstrap, std::optional<Deadline> deadline, bool joinOnly, CancellationToken task)
{
    Q_UNUSED(task);
    m_log << m_prefix + QStringLiteral("prepareAuthority");
    const AuthorityRequest request { context, idToken, session, cancellation != nullptr, force,
        static_cast<bool>(bootstrap), deadline.has_value(), joinOnly };
    authorityRequests.push_back(request);
    co_return onPrepareAuthority ? onPrepareAuthority(request) : AuthorityResult(std::nullopt);
}

void FakeRuntimeAdmission::invalidate()
{
    m_log << m_prefix + QStringLiteral("invalidate");
}

bool FakeRuntimeAdmission::isIdentityCurrent(const Context& context) const
{
    return context.identityGeneration == generation;
}

AgentRuntimeAdmission::Context FakeRuntimeAdmission::activate(const RuntimeAdmissionSessionBinding& binding)
{
    m_log << m_prefix + QStringLiteral("activate");
    return Context { binding, generation, generation, QUuid::createUuid() };
}

std::optional<RuntimeAdmissionSessionCredential> FakeRuntimeAdmission::cachedSession(
    const Context&, const std::optional<QDateTime>&, bool) const
{
    return std::nullopt;
}

AgentRuntimeAdmission::SessionReconciliation FakeRuntimeAdmission::reconcile(
    const RuntimeAdmissionSessionCredential&, const Context&, const std::optional<QDateTime>&)
{
    m_log << m_prefix + QStringLiteral("reconcile");
    return SessionReconciliation::rejected;
}

std::optional<RuntimeAdmissionServiceError> FakeRuntimeAdmission::checkRetired(
    const std::optional<RuntimeAdmissionSessionCredential>&) const
{
    return std::nullopt;
}

QCoro::Task<AgentRuntimeAdmission::DoneResult> FakeRuntimeAdmission::joinPreparedAuthority(const QUrl& endpoint,
    const QString& idToken, std::shared_ptr<AgentRuntimeOperationCancellation>, std::optional<Deadline>, CancellationToken)
{
    m_log << m_prefix + QStringLiteral("joinPreparedAuthority");
    joinRequests.emplace_back(endpoint, idToken);
    if (onJoinPreparedAuthority)
        co_return onJoinPreparedAuthority(endpoint, idToken);
    co_return Done {};
}

std::optional<TaskAuthorityCredential> FakeRuntimeAdmission::cachedAuthority(const Context&, const QString&) const
{
    return std::nullopt;
}

QCoro::Task<AgentRuntimeAdmission::ResponseResult> FakeRuntimeAdmission::perform(RuntimeAdmissionExchange,
    QNetworkAccessManager*, std::optional<QUuid>, std::shared_ptr<AgentRuntimeOperationCancellation>, bool,
    std::optional<Deadline>, Transport, std::shared_ptr<AdmittedRequestDiagnostics>, CancellationToken)
{
    m_log << m_prefix + QStringLiteral("perform");
    co_return Unexpected { performFailure };
}

void FakeRuntimeAdmission::retire(const std::optional<RuntimeAdmissionSessionCredential>& session,
    const Context& context, RuntimeAdmissionSessionRejection reason)
{
    m_log << m_prefix + QStringLiteral("retire");
    retirements.push_back(Retirement { session, context, reason });
}

bool FakeRuntimeAdmission::taskAuthoritySupports(const QUrl& admissionEndpoint) const
{
    return std::find(authorityEndpoints.begin(), authorityEndpoints.end(), admissionEndpoint)
        != authorityEndpoints.end();
}

FakeRuntimeAdmissionLifecycle::FakeRuntimeAdmissionLifecycle(
    QStringList& log, QString logPrefix, AgentRuntimeAdmission* owner, std::chrono::seconds permitValidity)
    : sessionOwner(owner), minimumPermitValidity(permitValidity), m_log(log), m_prefix(std::move(logPrefix))
{ }

RuntimeAdmissionHandle FakeRuntimeAdmissionLifecycle::begin(
    const RuntimeAdmissionBinding& binding, PrepareSession prepareSession)
{
    m_log << m_prefix + QStringLiteral("begin:inline");
    begun.push_back(Begun { binding, std::move(prepareSession), {} });
    return started(binding);
}

RuntimeAdmissionHandle FakeRuntimeAdmissionLifecycle::begin(
    const RuntimeAdmissionBinding& binding, PrepareSession prepareSession, Prepare prepare)
{
    m_log << m_prefix + QStringLiteral("begin:prepare");
    begun.push_back(Begun { binding, std::move(prepareSession), std::move(prepare) });
    return started(binding);
}

void FakeRuntimeAdmissionLifecycle::invalidate(const QUuid& recordingID)
{
    m_log << m_prefix + QStringLiteral("invalidate");
    invalidated.push_back(recordingID);
}

void FakeRuntimeAdmissionLifecycle::invalidateAll()
{
    m_log << m_prefix + QStringLiteral("invalidateAll");
}

QCoro::Task<RuntimeAdmissionLifecycle::DoneResult> FakeRuntimeAdmissionLifecycle::validatedSessionPreparation(
    const QUuid&, CancellationToken)
{
    m_log << m_prefix + QStringLiteral("validatedSessionPreparation");
    co_return Done {};
}

QCoro::Task<RuntimeAdmissionLifecycle::PermitResult> FakeRuntimeAdmissionLifecycle::validatedPermit(
    const QUuid&, RuntimeAdmissionEndpointScope, double waitBudget, CancellationToken)
{
    m_log << m_prefix + QStringLiteral("validatedPermit");
    permitWaitBudgets.push_back(waitBudget);
    co_return std::optional<RuntimeExecutionPermitCredential> {};
}

RuntimeAdmissionHandle FakeRuntimeAdmissionLifecycle::started(const RuntimeAdmissionBinding& binding)
{
    return RuntimeAdmissionHandle { binding, ++m_generation, AgentRuntimeAdmission::Context {} };
}

QCoro::Task<FirebaseRuntimeAdmissionService::PreparationResult> FakeFirebaseRuntimeAdmissionService::prepare(
    const QUrl& generationEndpointURL, const RuntimeAdmissionBinding& binding,
    const std::optional<RuntimeAdmissionSessionCredential>& reusableSession, const QString& idToken,
    const std::optional<QString>& clientVersion, SessionRejectionHandler onSessionRejected,
    CancellationToken cancellation)
{
    Q_UNUSED(cancellation);
    requests.push_back(Request {
        generationEndpointURL, binding, reusableSession, idToken, clientVersion, std::move(onSessionRejected) });
    Request& request = requests.back();
    if (respond)
        co_return respond(request);
    RuntimeAdmissionPreparation preparation;
    preparation.session = reusableSession.value_or(RuntimeAdmissionSessionCredential {});
    preparation.permit.token = QStringLiteral("permit");
    co_return preparation;
}

} // namespace venkal::testing
