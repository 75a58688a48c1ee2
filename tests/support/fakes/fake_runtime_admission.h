#pragma once

#include "account/admission/broker/agent_runtime_admission.h"
#include "account/admission/client/firebase_runtime_admission_service.h"
#include "account/admission/lifecycle/runtime_admission_lifecycle.h"

#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace venkal::testing {

// A scripted admission broker. Every call is written to the shared log as the log prefix
// followed by a short name ("identity:<namespace or none>:<installation>", "endpoint:<url>",
// "tokenProvider", "register:<token>", "active:true|false", "refresh", "suspend", "capture",
// "prepareSession", "prepareAuthority", "retire"), and the request side answers from the
// handlers below (their defaults: capture cancelled, no session, no authority).
class FakeRuntimeAdmission final : public AgentRuntimeAdmission {
public:
    struct AuthorityRequest {
        Context context;
        QString idToken;
        QNetworkAccessManager* session = nullptr;
        bool hasCancellation = false;
        bool force = false;
        bool hasBootstrap = false;
        bool hasDeadline = false;
        bool joinOnly = false;
    };
    struct Retirement {
        std::optional<RuntimeAdmissionSessionCredential> session;
        Context context;
        RuntimeAdmissionSessionRejection reason;
    };

    explicit FakeRuntimeAdmission(QStringList& log, QString logPrefix = {});

    std::optional<QUrl> authorityLifecycleEndpoint() const override { return endpoint; }
    void setAuthorityLifecycleEndpoint(const std::optional<QUrl>& value) override;
    void setAuthorityTokenProvider(AuthorityTokenProvider provider) override;
    QUuid identityGeneration() const override { return generation; }
    void updateIdentity(const std::optional<QString>& accountNamespace, const QString& installationID) override;
    void registerIDToken(const QString& idToken) override;
    void setAuthorityLifecycleActive(bool active) override;
    void refreshAuthorityInBackground() override;
    void suspendAuthorityLifecycle() override;

    QUuid sessionGeneration() const override { return generation; }
    void invalidate() override;
    bool isIdentityCurrent(const Context& context) const override;
    ContextResult capture(const QUrl& endpoint, const QString& idToken, const CancellationToken& cancellation) override;
    Context activate(const RuntimeAdmissionSessionBinding& binding) override;
    std::optional<RuntimeAdmissionSessionCredential> cachedSession(
        const Context& context, const std::optional<QDateTime>& at, bool allowBatch) const override;
    SessionReconciliation reconcile(const RuntimeAdmissionSessionCredential& credential, const Context& context,
        const std::optional<QDateTime>& at) override;
    std::optional<RuntimeAdmissionServiceError> checkRetired(
        const std::optional<RuntimeAdmissionSessionCredential>& session) const override;
    QCoro::Task<SessionResult> prepareSession(const QUrl& endpoint, const QString& idToken,
        QNetworkAccessManager* session, CancellationToken task = {}) override;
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
    void retire(const std::optional<RuntimeAdmissionSessionCredential>& session, const Context& context,
        RuntimeAdmissionSessionRejection reason) override;
    bool taskAuthoritySupports(const QUrl& admissionEndpoint) const override;

    // State the hub sets and reads.
    std::optional<QUrl> endpoint;
    AuthorityTokenProvider tokenProvider;
    QUuid generation = QUuid::createUuid();
    std::vector<QString> registeredTokens;

    // Scripted answers of the request side.
    std::function<ContextResult(const QUrl& endpoint, const QString& idToken)> onCapture;
    std::function<SessionResult(const QUrl& endpoint, const QString& idToken)> onPrepareSession;
    std::function<AuthorityResult(const AuthorityRequest& request)> onPrepareAuthority;
    // Answers joinPreparedAuthority (default: joined); the calls are kept in `joinRequests`.
    std::function<DoneResult(const QUrl& endpoint, const QString& idToken)> onJoinPreparedAuthority;
    // The admission endpoints a task authority serves.
    std::vector<QUrl> authorityEndpoints;
    // What every admitted request fails with (default: its cancellation).
    RuntimeAdmissionServiceError performFailure = RuntimeAdmissionServiceError::cancelled();

    // What the request side was asked.
    std::vector<std::pair<QUrl, QString>> captureRequests;
    std::vector<std::pair<QUrl, QString>> sessionRequests;
    std::vector<QNetworkAccessManager*> sessionNetworks;
    std::vector<AuthorityRequest> authorityRequests;
    std::vector<std::pair<QUrl, QString>> joinRequests;
    std::vector<Retirement> retirements;

private:
    QStringList& m_log;
    QString m_prefix;
};

// A per-recording lifecycle that only records: "begin:inline" (session only),
// "begin:prepare" (session and permit), "invalidate", "invalidateAll". The steps it was handed
// are kept so that a test can run them.
class FakeRuntimeAdmissionLifecycle final : public RuntimeAdmissionLifecycle {
public:
    struct Begun {
        RuntimeAdmissionBinding binding;
        PrepareSession prepareSession;
        // Empty for an inline admission.
        Prepare prepare;
    };

    FakeRuntimeAdmissionLifecycle(QStringList& log, QString logPrefix = {}, AgentRuntimeAdmission* owner = nullptr,
        std::chrono::seconds permitValidity = defaultMinimumPermitValidity);

    RuntimeAdmissionHandle begin(const RuntimeAdmissionBinding& binding, PrepareSession prepareSession) override;
    RuntimeAdmissionHandle begin(
        const RuntimeAdmissionBinding& binding, PrepareSession prepareSession, Prepare prepare) override;
    void invalidate(const QUuid& recordingID) override;
    void invalidateAll() override;
    // Answer at once: the session settled, no permit.
    QCoro::Task<DoneResult> validatedSessionPreparation(const QUuid& recordingID, CancellationToken task = {}) override;
    QCoro::Task<PermitResult> validatedPermit(const QUuid& recordingID, RuntimeAdmissionEndpointScope scope,
        double waitBudget, CancellationToken task = {}) override;

    AgentRuntimeAdmission* sessionOwner;
    std::chrono::seconds minimumPermitValidity;
    std::vector<Begun> begun;
    std::vector<QUuid> invalidated;
    // The wait budget of every permit asked for, in seconds.
    std::vector<double> permitWaitBudgets;

private:
    RuntimeAdmissionHandle started(const RuntimeAdmissionBinding& binding);

    QStringList& m_log;
    QString m_prefix;
    quint64 m_generation = 0;
};

// An admission client that answers every permit request with `respond` (default: a permit
// under the offered session) and keeps the requests, with their rejection callbacks.
class FakeFirebaseRuntimeAdmissionService final : public FirebaseRuntimeAdmissionService {
public:
    struct Request {
        QUrl generationEndpointURL;
        RuntimeAdmissionBinding binding;
        std::optional<RuntimeAdmissionSessionCredential> reusableSession;
        QString idToken;
        std::optional<QString> clientVersion;
        SessionRejectionHandler onSessionRejected;
    };

    QCoro::Task<PreparationResult> prepare(const QUrl& generationEndpointURL, const RuntimeAdmissionBinding& binding,
        const std::optional<RuntimeAdmissionSessionCredential>& reusableSession, const QString& idToken,
        const std::optional<QString>& clientVersion, SessionRejectionHandler onSessionRejected,
        CancellationToken cancellation = {}) override;

    std::function<PreparationResult(Request& request)> respond;
    std::vector<Request> requests;
};

} // namespace venkal::testing
