// The broker's identity, generations and session cache. The session preparation, the task
// authority and the admitted request sending live in the files beside this one.

#include "account/admission/broker/live_agent_runtime_admission.h"

#include "account/admission/broker/admission_clock.h"
#include "account/admission/client/runtime_admission_endpoint_url.h"

#include <QCryptographicHash>

namespace venkal {
namespace {

QByteArray brokerTokenDigest(const QString& token)
{
    return QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256);
}

} // namespace

LiveAgentRuntimeAdmission::LiveAgentRuntimeAdmission(std::shared_ptr<AdmissionClock> clock,
    QNetworkAccessManager* authoritySession, double preparationTimeoutSeconds, AdmissionBackendHosts hosts)
    : m_clock(clock ? std::move(clock) : AdmissionClock::system())
    , m_authoritySession(authoritySession)
    , m_preparationTimeout(preparationTimeoutSeconds)
    , m_hosts(std::move(hosts))
    , m_generation(QUuid::createUuid())
    , m_identityGeneration(QUuid::createUuid())
{ }

LiveAgentRuntimeAdmission::~LiveAgentRuntimeAdmission()
{
    // The tasks hold the broker weakly; they end at their next check. Their handles are not
    // cancelled here, as the broker lives as long as the hub.
    m_lifetime.reset();
}

void LiveAgentRuntimeAdmission::setAuthorityLifecycleEndpoint(const std::optional<QUrl>& endpoint)
{
    m_authorityLifecycleEndpoint = endpoint;
}

void LiveAgentRuntimeAdmission::setAuthorityTokenProvider(AuthorityTokenProvider provider)
{
    m_authorityTokenProvider = std::move(provider);
}

QDateTime LiveAgentRuntimeAdmission::now() const
{
    return m_clock->now();
}

bool LiveAgentRuntimeAdmission::supportsAuthority(const QString& admissionEndpointIdentity) const
{
    return venkal::taskAuthoritySupports(admissionEndpointIdentity, m_hosts);
}

bool LiveAgentRuntimeAdmission::taskAuthoritySupports(const QUrl& admissionEndpoint) const
{
    return venkal::taskAuthoritySupports(admissionEndpoint, m_hosts);
}

void LiveAgentRuntimeAdmission::updateIdentity(
    const std::optional<QString>& accountNamespace, const QString& installationID)
{
    if (accountNamespace == m_accountNamespace && installationID == m_installationID)
        return;
    invalidate();
    m_registeredIDTokens.clear();
    m_accountNamespace = accountNamespace;
    m_installationID = installationID;
}

void LiveAgentRuntimeAdmission::invalidate()
{
    m_identityGeneration = QUuid::createUuid();
    m_binding.reset();
    m_retiredSessions.clear();
    m_retiredOrder.clear();
    retireAuthorityDomain();
    m_taskAuthority.reset();
    m_currentBearerHash.reset();
    m_authorityCompletion.reset();
    m_currentIDToken.reset();
    m_taskAuthorityUnavailable = false;
    if (auto timer = std::exchange(m_authorityTimer, std::nullopt))
        timer->cancel();
    if (auto lifecycle = std::exchange(m_authorityLifecycleTask, std::nullopt))
        lifecycle->cancel();
    m_authorityLifecycleID.reset();
    cancelAuthorityFlight(false);
    m_identityPreparationStarted = false;
    m_latestAuthorityPreparation.reset();
}

void LiveAgentRuntimeAdmission::retireAuthorityDomain()
{
    m_generation = QUuid::createUuid();
    m_credential.reset();
    m_batchCredential.reset();
    m_acceptedAccessVersion = 0;
    m_preparationOfferedToken.reset();
    m_preparationUnavailable = false;
    if (auto task = std::exchange(m_preparationTask, std::nullopt))
        task->cancel();
    m_preparationID.reset();
    const QHash<QUuid, SessionCaller> taken = std::exchange(m_waiters, {});
    for (const SessionCaller& waiter : taken)
        waiter->resume(Unexpected { Error::cancelled() });
}

bool LiveAgentRuntimeAdmission::isRegistered(const QString& idToken) const
{
    return m_registeredIDTokens.contains(brokerTokenDigest(idToken));
}

void LiveAgentRuntimeAdmission::registerIDToken(const QString& idToken)
{
    const QByteArray digest = brokerTokenDigest(idToken);
    m_registeredIDTokens.removeAll(digest);
    m_registeredIDTokens.append(digest);
    while (m_registeredIDTokens.size() > maximumRegisteredIDTokens)
        m_registeredIDTokens.removeFirst();
    m_currentIDToken = idToken;

    const QString hash = taskAuthorityBearerHash(idToken);
    if (m_currentBearerHash == hash)
        return;
    m_currentBearerHash = hash;
    m_authorityCompletion.reset();
    if (auto timer = std::exchange(m_authorityTimer, std::nullopt))
        timer->cancel();

    // The waiters of the running flight stay for the flight that replaces it.
    const std::optional<FlightPreparation> restart = m_authorityFlightPreparation;
    cancelAuthorityFlight(true);
    if (restart && isIdentityCurrent(restart->context))
        startAuthorityFlight(restart->context, idToken, restart->session, restart->bootstrap);

    if (m_authorityLifecycleActive && !m_taskAuthorityUnavailable && m_binding
        && supportsAuthority(m_binding->admissionEndpointIdentity)) {
        const Context fresh { *m_binding, m_generation, m_identityGeneration, QUuid::createUuid() };
        startAuthorityFlight(fresh, idToken, m_authoritySession, {});
    }
    refreshAuthorityInBackground();
}

bool LiveAgentRuntimeAdmission::isIdentityCurrent(const Context& context) const
{
    return context.identityGeneration == m_identityGeneration && m_binding && *m_binding == context.binding;
}

bool LiveAgentRuntimeAdmission::isSessionCurrent(const Context& context) const
{
    return isIdentityCurrent(context) && context.generation == m_generation;
}

AgentRuntimeAdmission::ContextResult LiveAgentRuntimeAdmission::capture(
    const QUrl& endpoint, const QString& idToken, const CancellationToken& cancellation)
{
    if (cancellation.isCancelled())
        return Unexpected { Error::cancelled() };
    if (!m_accountNamespace || m_installationID.isEmpty() || !isRegistered(idToken))
        return Unexpected { Error::cancelled() };
    const Result<QUrl, Error> admission = agentRuntimeAdmissionEndpointURL(endpoint);
    if (!admission)
        return Unexpected { admission.error() };
    const std::optional<QString> bearerHash = m_currentBearerHash;
    const std::optional<QString> currentToken = m_currentIDToken;
    const Context context = activate(RuntimeAdmissionSessionBinding {
        *m_accountNamespace, m_installationID, admission->toString(QUrl::FullyEncoded) });
    // A binding switch inside activate cleared the bearer; the captured token is still the
    // current one, so a later registration of it must not count as a new bearer.
    if (bearerHash && *bearerHash == taskAuthorityBearerHash(idToken)) {
        m_currentBearerHash = bearerHash;
        m_currentIDToken = currentToken;
    }
    return context;
}

AgentRuntimeAdmission::Context LiveAgentRuntimeAdmission::activate(const RuntimeAdmissionSessionBinding& binding)
{
    const QDateTime instant = now();
    const bool batchUsable = m_batchCredential && m_batchCredential->expiresAt > instant;
    const bool generalUsable = m_credential && m_credential->expiresAt > instant;
    if (m_acceptedAccessVersion > 0 && !batchUsable && !generalUsable)
        retireAuthorityDomain();
    if (m_binding && *m_binding != binding)
        invalidate();
    m_binding = binding;
    return Context { binding, m_generation, m_identityGeneration, QUuid::createUuid() };
}

std::optional<RuntimeAdmissionSessionCredential> LiveAgentRuntimeAdmission::cachedSession(
    const Context& context, const std::optional<QDateTime>& at, bool allowBatch) const
{
    if (!isSessionCurrent(context))
        return std::nullopt;
    if (m_taskAuthority && m_taskAuthority->binding == context.binding)
        return std::nullopt;
    const QDateTime reference = at.value_or(now());
    for (const auto* candidate : { allowBatch ? &m_batchCredential : nullptr, &m_credential }) {
        if (!candidate || !*candidate)
            continue;
        if ((*candidate)->expiresAt > reference && (*candidate)->accessVersion == m_acceptedAccessVersion)
            return *candidate;
    }
    return std::nullopt;
}

AgentRuntimeAdmission::SessionReconciliation LiveAgentRuntimeAdmission::reconcile(
    const RuntimeAdmissionSessionCredential& offered, const Context& context, const std::optional<QDateTime>& at)
{
    const QDateTime reference = at.value_or(now());
    if (!isSessionCurrent(context) || offered.binding != context.binding || retiredReason(offered.token)
        || !(offered.expiresAt > reference) || offered.accessVersion < m_acceptedAccessVersion)
        return SessionReconciliation::rejected;
    for (const auto* cached : { &m_credential, &m_batchCredential }) {
        if (*cached && (*cached)->token == offered.token
            && ((*cached)->accessVersion != offered.accessVersion || (*cached)->expiresAt != offered.expiresAt
                || (*cached)->batchOnly != offered.batchOnly))
            return SessionReconciliation::rejected;
    }
    std::optional<RuntimeAdmissionSessionCredential>& slot = offered.batchOnly ? m_batchCredential : m_credential;
    if (slot && slot->accessVersion == offered.accessVersion && slot->authFreshUntil > offered.authFreshUntil) {
        if (slot->token == offered.token && offered.authFreshUntil > reference)
            return SessionReconciliation::unchanged;
        return SessionReconciliation::rejected;
    }
    m_acceptedAccessVersion = offered.accessVersion;
    if (m_credential && m_credential->accessVersion < m_acceptedAccessVersion)
        m_credential.reset();
    if (m_batchCredential && m_batchCredential->accessVersion < m_acceptedAccessVersion)
        m_batchCredential.reset();
    slot = offered;
    return SessionReconciliation::accepted;
}

void LiveAgentRuntimeAdmission::rememberRetired(const QString& token, RuntimeAdmissionSessionRejection reason)
{
    const QByteArray digest = brokerTokenDigest(token);
    if (!m_retiredSessions.contains(digest))
        m_retiredOrder.append(digest);
    m_retiredSessions.insert(digest, reason);
    while (m_retiredOrder.size() > maximumRetiredSessions)
        m_retiredSessions.remove(m_retiredOrder.takeFirst());
}

std::optional<RuntimeAdmissionSessionRejection> LiveAgentRuntimeAdmission::retiredReason(const QString& token) const
{
    const auto found = m_retiredSessions.constFind(brokerTokenDigest(token));
    if (found == m_retiredSessions.constEnd())
        return std::nullopt;
    return *found;
}

void LiveAgentRuntimeAdmission::retire(const std::optional<RuntimeAdmissionSessionCredential>& session,
    const Context& context, RuntimeAdmissionSessionRejection reason)
{
    if (!isSessionCurrent(context) || !session || session->binding != context.binding)
        return;
    rememberRetired(session->token, reason);
    if (m_credential && m_credential->token == session->token) {
        m_credential.reset();
        m_preparationUnavailable = false;
    }
    if (m_batchCredential && m_batchCredential->token == session->token) {
        m_batchCredential.reset();
        m_preparationUnavailable = false;
    }

    if (reason == RuntimeAdmissionSessionRejection::accessStale) {
        const QDateTime instant = now();
        bool remains = false;
        for (const auto* cached : { &m_credential, &m_batchCredential }) {
            if (*cached && (*cached)->expiresAt > instant && (*cached)->accessVersion >= session->accessVersion)
                remains = true;
        }
        if (!remains) {
            const QHash<QUuid, SessionCaller> taken = std::exchange(m_waiters, {});
            for (const SessionCaller& waiter : taken)
                waiter->resume(Unexpected { Error::rejection(RuntimeAdmissionSessionRejection::accessStale) });
            retireAuthorityDomain();
            return;
        }
    }
    if (m_preparationOfferedToken == session->token) {
        if (auto task = std::exchange(m_preparationTask, std::nullopt))
            task->cancel();
        m_preparationID.reset();
        m_preparationOfferedToken.reset();
        const QHash<QUuid, SessionCaller> taken = std::exchange(m_waiters, {});
        for (const SessionCaller& waiter : taken)
            waiter->resume(Unexpected { Error::rejection(reason) });
    }
}

std::optional<RuntimeAdmissionServiceError> LiveAgentRuntimeAdmission::checkRetired(
    const std::optional<RuntimeAdmissionSessionCredential>& session) const
{
    if (!session)
        return std::nullopt;
    if (const auto reason = retiredReason(session->token))
        return Error::rejection(*reason);
    return std::nullopt;
}

} // namespace venkal
