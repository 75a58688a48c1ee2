#pragma once

#include "account/admission/client/admission_backend_hosts.h"
#include "account/admission/broker/agent_runtime_admission.h"
#include "account/admission/values/agent_runtime_session_availability.h"
#include "account/admission/broker/suspended_caller.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <memory>

namespace venkal {

class AdmissionClock;

// The admission broker of the running application (see AgentRuntimeAdmission): the identity
// and its registered ID tokens, the session cache with its single session preparation, the
// task authority with its single request (the flight), its renewal timer and background
// renewal, and the admitted request sending. Every task it starts holds it weakly and checks,
// after each wait, that it still exists and that its generation, flight or bearer is still
// current; superseded work changes nothing. Waiters are resumed exactly once, by the path
// that removes them from their map, and a finishing flight takes the whole map before it
// resumes anyone.
class LiveAgentRuntimeAdmission final : public AgentRuntimeAdmission {
public:
    // Obtains a session from the backend for a flight; the flight's cancellation aborts it.
    using SessionBootstrap = std::function<QCoro::Task<Result<AgentRuntimeSessionAvailability,
        RuntimeAdmissionServiceError>>(RuntimeAdmissionSessionBinding binding,
        std::optional<RuntimeAdmissionSessionCredential> offered, CancellationToken flight)>;

    // Registered ID tokens and retired sessions are remembered by digest, at most this many
    // each, the oldest forgotten first.
    static constexpr int maximumRegisteredIDTokens = 32;
    static constexpr int maximumRetiredSessions = 256;

    LiveAgentRuntimeAdmission(std::shared_ptr<AdmissionClock> clock, QNetworkAccessManager* authoritySession,
        double preparationTimeoutSeconds, AdmissionBackendHosts hosts);
    ~LiveAgentRuntimeAdmission() override;

    std::optional<QUrl> authorityLifecycleEndpoint() const override { return m_authorityLifecycleEndpoint; }
    void setAuthorityLifecycleEndpoint(const std::optional<QUrl>& endpoint) override;
    void setAuthorityTokenProvider(AuthorityTokenProvider provider) override;
    QUuid identityGeneration() const override { return m_identityGeneration; }
    QUuid sessionGeneration() const override { return m_generation; }

    void updateIdentity(const std::optional<QString>& accountNamespace, const QString& installationID) override;
    void invalidate() override;
    void registerIDToken(const QString& idToken) override;
    void setAuthorityLifecycleActive(bool active) override;
    void refreshAuthorityInBackground() override;
    void suspendAuthorityLifecycle() override;

    bool isIdentityCurrent(const Context& context) const override;
    ContextResult capture(const QUrl& endpoint, const QString& idToken, const CancellationToken& cancellation) override;
    Context activate(const RuntimeAdmissionSessionBinding& binding) override;

    std::optional<RuntimeAdmissionSessionCredential> cachedSession(
        const Context& context, const std::optional<QDateTime>& at, bool allowBatch) const override;
    SessionReconciliation reconcile(const RuntimeAdmissionSessionCredential& credential, const Context& context,
        const std::optional<QDateTime>& at) override;
    void retire(const std::optional<RuntimeAdmissionSessionCredential>& session, const Context& context,
        RuntimeAdmissionSessionRejection reason) override;
    std::optional<RuntimeAdmissionServiceError> checkRetired(
        const std::optional<RuntimeAdmissionSessionCredential>& session) const override;

    QCoro::Task<SessionResult> prepareSession(
        const QUrl& endpoint, const QString& idToken, QNetworkAccessManager* session, CancellationToken task = {}) override;
    // The session of the context: a cached one that is fresh enough, else the outcome of the
    // single session preparation, started with `bootstrap` when none runs.
    QCoro::Task<SessionResult> prepare(Context context, std::shared_ptr<AgentRuntimeOperationCancellation> cancellation,
        SessionBootstrap bootstrap, CancellationToken task = {});

    QCoro::Task<AuthorityResult> prepareAuthority(const Context& context, const QString& idToken,
        QNetworkAccessManager* session, std::shared_ptr<AgentRuntimeOperationCancellation> cancellation, bool force,
        AuthorityBootstrap bootstrap, std::optional<Deadline> deadline, bool joinOnly,
        CancellationToken task = {}) override;
    QCoro::Task<DoneResult> joinPreparedAuthority(const QUrl& endpoint, const QString& idToken,
        std::shared_ptr<AgentRuntimeOperationCancellation> cancellation, std::optional<Deadline> deadline,
        CancellationToken task = {}) override;
    std::optional<TaskAuthorityCredential> cachedAuthority(const Context& context, const QString& idToken) const override;

    QCoro::Task<ResponseResult> perform(RuntimeAdmissionExchange request, QNetworkAccessManager* session,
        std::optional<QUuid> expectedGeneration, std::shared_ptr<AgentRuntimeOperationCancellation> cancellation,
        bool cachedOnly, std::optional<Deadline> preparationDeadline, Transport transport,
        std::shared_ptr<AdmittedRequestDiagnostics> diagnostics, CancellationToken task = {}) override;

    bool taskAuthoritySupports(const QUrl& admissionEndpoint) const override;

    // The supply side of the task authority.
    void startAuthorityFlight(
        const Context& context, const QString& idToken, QNetworkAccessManager* session, AuthorityBootstrap bootstrap);
    void cancelAuthorityFlight(bool preservingWaiters);
    void scheduleAuthorityTimer(const TaskAuthorityCredential& credential, bool atExpiry);

    // State for diagnostics and tests.
    std::optional<TaskAuthorityCredential> taskAuthority() const { return m_taskAuthority; }
    bool isTaskAuthorityUnavailable() const { return m_taskAuthorityUnavailable; }
    bool hasAuthorityFlight() const { return m_authorityFlight.has_value(); }
    bool hasAuthorityTimer() const { return m_authorityTimer.has_value(); }
    bool hasBackgroundRefresh() const { return m_authorityLifecycleTask.has_value(); }
    bool hasSessionPreparation() const { return m_preparationTask.has_value(); }
    int sessionWaiterCount() const { return int(m_waiters.size()); }
    int authorityWaiterCount() const { return int(m_authorityWaiters.size()); }
    bool isSessionPreparationUnavailable() const { return m_preparationUnavailable; }
    qint64 acceptedAccessVersion() const { return m_acceptedAccessVersion; }
    std::optional<PreparationTiming> latestAuthorityPreparation() const { return m_latestAuthorityPreparation; }
    std::optional<QString> currentIDToken() const { return m_currentIDToken; }
    std::optional<QString> currentBearerHash() const { return m_currentBearerHash; }
    const std::optional<RuntimeAdmissionSessionBinding>& binding() const { return m_binding; }

private:
    using Error = RuntimeAdmissionServiceError;
    using SessionCaller = std::shared_ptr<SuspendedCaller<SessionResult>>;
    using AuthorityCaller = std::shared_ptr<SuspendedCaller<AuthorityResult>>;
    using Alive = std::weak_ptr<int>;

    struct FlightPreparation {
        Context context;
        QNetworkAccessManager* session = nullptr;
        AuthorityBootstrap bootstrap;
    };
    struct AuthorityCompletion {
        QString bearerHash;
        AuthorityResult result;
    };

    bool isSessionCurrent(const Context& context) const;
    void retireAuthorityDomain();
    bool isRegistered(const QString& idToken) const;
    void rememberRetired(const QString& token, RuntimeAdmissionSessionRejection reason);
    std::optional<RuntimeAdmissionSessionRejection> retiredReason(const QString& token) const;
    QDateTime now() const;
    bool supportsAuthority(const QString& admissionEndpointIdentity) const;

    void finishPreparation(
        const Result<AgentRuntimeSessionAvailability, Error>& result, const Context& context, const QUuid& flightID);
    SessionBootstrap agentSessionBootstrap(
        const Context& context, QNetworkAccessManager* session, std::shared_ptr<QString> idToken);
    void removeSessionWaiter(const QUuid& waiterID, const Error& error);
    void removeAuthorityWaiter(const QUuid& waiterID, const Error& error);

    static QCoro::Task<void> runSessionFlight(Alive alive, LiveAgentRuntimeAdmission* self, Context context,
        std::optional<RuntimeAdmissionSessionCredential> offered, SessionBootstrap bootstrap, QUuid flightID,
        CancellationToken cancellation);
    static QCoro::Task<void> runAuthorityFlight(Alive alive, LiveAgentRuntimeAdmission* self, Context context,
        std::optional<TaskAuthorityCredential> previous, QString idToken, QNetworkAccessManager* session,
        AuthorityBootstrap bootstrap, QUuid flightID, QString bearerHash, CancellationToken cancellation);
    static QCoro::Task<void> runAuthorityTimer(
        Alive alive, LiveAgentRuntimeAdmission* self, double delay, QUuid identityGeneration, QUuid timerID, CancellationToken cancellation);
    static QCoro::Task<void> runBackgroundRefresh(Alive alive, LiveAgentRuntimeAdmission* self, QUuid runID,
        QUuid identityGeneration, QUrl endpoint, AuthorityTokenProvider provider, CancellationToken cancellation);
    static QCoro::Task<void> runWaiterDeadline(Alive alive, LiveAgentRuntimeAdmission* self, Deadline deadline,
        QUuid waiterID, CancellationToken cancellation);
    static QCoro::Task<ResponseResult> send(LiveAgentRuntimeAdmission* self, RuntimeAdmissionExchange request,
        QNetworkAccessManager* session, const Transport& transport, const std::shared_ptr<AdmittedRequestDiagnostics>& diagnostics,
        const CancellationToken& task);

    std::shared_ptr<AdmissionClock> m_clock;
    QNetworkAccessManager* m_authoritySession = nullptr;
    double m_preparationTimeout = 15;
    AdmissionBackendHosts m_hosts;
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);

    // Identity and generations.
    std::optional<QString> m_accountNamespace;
    QString m_installationID;
    QList<QByteArray> m_registeredIDTokens; // digests, oldest first
    std::optional<QString> m_currentIDToken;
    std::optional<QString> m_currentBearerHash;
    QUuid m_generation;
    QUuid m_identityGeneration;
    std::optional<RuntimeAdmissionSessionBinding> m_binding;

    // Session cache.
    std::optional<RuntimeAdmissionSessionCredential> m_credential;
    std::optional<RuntimeAdmissionSessionCredential> m_batchCredential;
    qint64 m_acceptedAccessVersion = 0;
    QHash<QByteArray, RuntimeAdmissionSessionRejection> m_retiredSessions; // by token digest
    QList<QByteArray> m_retiredOrder;

    // Session preparation.
    std::optional<CancellationToken> m_preparationTask;
    std::optional<QUuid> m_preparationID;
    std::optional<QString> m_preparationOfferedToken;
    bool m_preparationUnavailable = false;
    QHash<QUuid, SessionCaller> m_waiters;

    // Task authority.
    std::optional<TaskAuthorityCredential> m_taskAuthority;
    bool m_taskAuthorityUnavailable = false;
    std::optional<CancellationToken> m_authorityFlight;
    std::optional<QUuid> m_authorityFlightID;
    std::optional<AuthorityCompletion> m_authorityCompletion;
    std::optional<FlightPreparation> m_authorityFlightPreparation;
    QHash<QUuid, AuthorityCaller> m_authorityWaiters;
    std::optional<double> m_authorityFlightStartedUptime;
    std::optional<PreparationTiming> m_latestAuthorityPreparation;

    // Lifecycle and timers.
    std::optional<CancellationToken> m_authorityTimer;
    QUuid m_authorityTimerID;
    std::optional<CancellationToken> m_authorityLifecycleTask;
    std::optional<QUuid> m_authorityLifecycleID;
    bool m_authorityLifecycleActive = false;
    bool m_identityPreparationStarted = false;
    std::optional<QUrl> m_authorityLifecycleEndpoint;
    AuthorityTokenProvider m_authorityTokenProvider;
};

} // namespace venkal
