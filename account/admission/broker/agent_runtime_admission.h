#pragma once

#include "account/admission/values/agent_runtime_operation_cancellation.h"
#include "account/admission/lifecycle/preparation_timing.h"
#include "account/admission/client/runtime_admission_redirect_guard.h"
#include "account/admission/values/runtime_admission_service_error.h"
#include "account/admission/values/runtime_admission_session_binding.h"
#include "account/admission/values/runtime_admission_session_credential.h"
#include "account/admission/values/runtime_admission_session_rejection.h"
#include "account/admission/values/task_authority_credential.h"
#include "account/backend/exchange/backend_http_response.h"
#include "account/signin/identity_operation_error.h"
#include "platform/system/tasks/cancellation_token.h"
#include "platform/system/tasks/result.h"

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace venkal {

// What an admitted request writes into the preparation record of the recording it belongs to.
struct AdmittedRequestDiagnostics {
    // The record's monotonic clock, in seconds.
    std::function<double()> uptime;
    // A wait that began at `startedAt` and ends now (a refused interval marks the record).
    std::function<void(double startedAt)> recordRuntimePreparationWait;
    // The upload starts now, after this authority preparation.
    std::function<void(std::optional<PreparationTiming> authorityPreparation)> markUploadStarted;
};

// The process-wide admission broker: it holds the admission sessions and the task authority of
// one identity (account namespace and installation) and sends the admitted backend requests.
// The hub makes one on first use and keeps it for the life of the process; an account change
// rebinds its identity instead of replacing it. GUI thread only, no locks: stale work is
// fenced by two generations (identity, session domain) that every step compares after each
// wait.
class AgentRuntimeAdmission {
public:
    using IDTokenResult = Result<QString, IdentityOperationError>;

    // One admitted operation's view of the broker, captured once at its start: the session
    // binding, the generations that tell whether it is still current, and its own execution
    // identifier.
    struct Context {
        RuntimeAdmissionSessionBinding binding;
        QUuid generation;
        QUuid identityGeneration;
        QUuid executionID;

        bool operator==(const Context&) const = default;
    };

    enum class SessionReconciliation { accepted, unchanged, rejected };

    using ContextResult = Result<Context, RuntimeAdmissionServiceError>;
    using SessionResult = Result<std::optional<RuntimeAdmissionSessionCredential>, RuntimeAdmissionServiceError>;
    using AuthorityResult = Result<std::optional<TaskAuthorityCredential>, RuntimeAdmissionServiceError>;
    using DoneResult = Result<Done, RuntimeAdmissionServiceError>;
    using ResponseResult = Result<BackendHttpResponse, RuntimeAdmissionServiceError>;
    // Stands in for the backend's task authority request in a flight (tests; no caller of the
    // application passes one): binding, previous authority, ID token.
    using AuthorityBootstrap = std::function<QCoro::Task<Result<TaskAuthorityAvailability, RuntimeAdmissionServiceError>>(
        RuntimeAdmissionSessionBinding binding, std::optional<TaskAuthorityCredential> previous, QString idToken)>;
    // An instant of the continuous clock (AdmissionClock::continuousNow), in seconds.
    using Deadline = double;
    // Supplies the ID token that the background renewal carries. It may fail, and fails with
    // the cancellation once its owner is gone.
    using AuthorityTokenProvider = std::function<QCoro::Task<IDTokenResult>()>;
    // Replaces the network exchange of an admitted request.
    using Transport = std::function<QCoro::Task<ResponseResult>(RuntimeAdmissionExchange request,
        QNetworkAccessManager* session)>;

    // How long the broker waits for one preparation before giving up.
    static constexpr std::chrono::seconds defaultPreparationTimeout { 15 };

    virtual ~AgentRuntimeAdmission() = default;

    // The function whose admission endpoint the task-authority lifecycle renews against; unset
    // when the catalogue's address did not parse.
    virtual std::optional<QUrl> authorityLifecycleEndpoint() const = 0;
    virtual void setAuthorityLifecycleEndpoint(const std::optional<QUrl>& endpoint) = 0;
    virtual void setAuthorityTokenProvider(AuthorityTokenProvider provider) = 0;

    // Renewed by every invalidation (identity change, binding switch, account change).
    virtual QUuid identityGeneration() const = 0;
    // Renewed whenever the session domain is retired.
    virtual QUuid sessionGeneration() const = 0;

    // Binds the broker to an identity. The same identity again (two absent namespaces count
    // as equal) changes nothing; another one drops every session, task authority and
    // registered ID token held for the old one.
    virtual void updateIdentity(const std::optional<QString>& accountNamespace, const QString& installationID) = 0;
    // Drops the binding, the sessions, the retired tokens and the task authority; waiters fail
    // with the cancellation. The identity and its registered tokens stay.
    virtual void invalidate() = 0;
    // Makes a token the current one; a token with a new bearer digest restarts the authority.
    virtual void registerIDToken(const QString& idToken) = 0;

    // True marks the task-authority lifecycle active and refreshes the authority in the
    // background; false marks it inactive and cancels the renewal timer.
    virtual void setAuthorityLifecycleActive(bool active) = 0;
    virtual void refreshAuthorityInBackground() = 0;
    // Stops the lifecycle until it is made active again: timer, renewal and request in flight
    // are cancelled.
    virtual void suspendAuthorityLifecycle() = 0;

    // Whether the context still belongs to the broker's identity and binding.
    virtual bool isIdentityCurrent(const Context& context) const = 0;
    // The context of a request to the backend function at `endpoint`, for the current
    // identity. Fails with the cancellation when the work was cancelled, no account namespace
    // or installation is bound, or the token was never registered with the broker;
    // `invalidEndpoint` when the function has no admission endpoint.
    virtual ContextResult capture(const QUrl& endpoint, const QString& idToken, const CancellationToken& cancellation)
        = 0;
    // Makes the binding the broker's (another one invalidates first) and returns a context.
    virtual Context activate(const RuntimeAdmissionSessionBinding& binding) = 0;

    // The session cache.
    virtual std::optional<RuntimeAdmissionSessionCredential> cachedSession(
        const Context& context, const std::optional<QDateTime>& at, bool allowBatch) const = 0;
    virtual SessionReconciliation reconcile(
        const RuntimeAdmissionSessionCredential& credential, const Context& context, const std::optional<QDateTime>& at)
        = 0;
    // Drops an admission session of the context that the backend refused, for that reason.
    virtual void retire(const std::optional<RuntimeAdmissionSessionCredential>& session, const Context& context,
        RuntimeAdmissionSessionRejection reason)
        = 0;
    // The error of the reason a session was retired with; none for a session never retired.
    virtual std::optional<RuntimeAdmissionServiceError> checkRetired(
        const std::optional<RuntimeAdmissionSessionCredential>& session) const = 0;

    // The admission session of the current identity for the function at `endpoint`, or none
    // (a task authority admits the requests, or none is available).
    virtual QCoro::Task<SessionResult> prepareSession(const QUrl& endpoint, const QString& idToken,
        QNetworkAccessManager* session, CancellationToken task = {})
        = 0;
    // The task authority that admits the context's requests, or none. `cancellation` and
    // `deadline` bound the wait; `force` never hands out the held authority; `joinOnly` only
    // joins a flight already running.
    virtual QCoro::Task<AuthorityResult> prepareAuthority(const Context& context, const QString& idToken,
        QNetworkAccessManager* session, std::shared_ptr<AgentRuntimeOperationCancellation> cancellation, bool force,
        AuthorityBootstrap bootstrap, std::optional<Deadline> deadline, bool joinOnly, CancellationToken task = {})
        = 0;
    // Waits for the authority flight already running for this ID token, never causing one;
    // read the result with `cachedAuthority`. `superseded` when the token's bearer is not the
    // current one.
    virtual QCoro::Task<DoneResult> joinPreparedAuthority(const QUrl& endpoint, const QString& idToken,
        std::shared_ptr<AgentRuntimeOperationCancellation> cancellation, std::optional<Deadline> deadline,
        CancellationToken task = {})
        = 0;
    // The held authority when it is valid for the context and the token's bearer.
    virtual std::optional<TaskAuthorityCredential> cachedAuthority(const Context& context, const QString& idToken) const
        = 0;

    // Sends one AI backend request as an admitted request: the request carries "Authorization:
    // Bearer <ID token>"; the admission headers go on a copy; one exchange; the backend's
    // refusals come back as responses, after the credential that was used is retired.
    virtual QCoro::Task<ResponseResult> perform(RuntimeAdmissionExchange request, QNetworkAccessManager* session,
        std::optional<QUuid> expectedGeneration, std::shared_ptr<AgentRuntimeOperationCancellation> cancellation,
        bool cachedOnly, std::optional<Deadline> preparationDeadline, Transport transport,
        std::shared_ptr<AdmittedRequestDiagnostics> diagnostics, CancellationToken task = {})
        = 0;

    // Whether a task authority can admit requests to this admission endpoint: only the
    // backends' own admission endpoints over HTTPS qualify.
    virtual bool taskAuthoritySupports(const QUrl& admissionEndpoint) const = 0;
};

} // namespace venkal
