#pragma once

#include "account/signin/identity_operation_error.h"
#include "account/admission/runtime_admission_service_error.h"
#include "account/admission/runtime_admission_session_binding.h"
#include "account/admission/runtime_admission_session_credential.h"
#include "account/admission/runtime_admission_session_rejection.h"
#include "account/admission/task_authority_credential.h"
#include "platform/cancellation_token.h"
#include "platform/result.h"

#include <QString>
#include <QUrl>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace venkal {

// The process-wide admission broker: it holds the admission sessions, permits and task
// authority of one identity (account namespace and installation) and sends the admitted
// backend requests. The hub makes one on first use and keeps it for the life of the process;
// an account change rebinds its identity instead of replacing it.
//
// Declared here are the operations the hub drives: its identity and token bookkeeping, and
// the request side a recording's admission preparation uses.
class AgentRuntimeAdmission {
public:
    using IDTokenResult = Result<QString, IdentityOperationError>;

    // One admitted request's view of the broker: the session binding of the current identity
    // and endpoint, and the generations that tell whether it is still current.
    struct Context {
        RuntimeAdmissionSessionBinding binding;
        QUuid generation;
        QUuid identityGeneration;
        QUuid executionID;

        bool operator==(const Context&) const = default;
    };

    using ContextResult = Result<Context, RuntimeAdmissionServiceError>;
    using SessionResult = Result<std::optional<RuntimeAdmissionSessionCredential>, RuntimeAdmissionServiceError>;
    using AuthorityResult = Result<std::optional<TaskAuthorityCredential>, RuntimeAdmissionServiceError>;
    // Work an authority flight runs before its request when it has to set the identity up
    // first; callers that have none pass an empty function.
    using AuthorityBootstrap = std::function<QCoro::Task<Result<Done, RuntimeAdmissionServiceError>>()>;
    using Deadline = std::chrono::steady_clock::time_point;
    // Supplies the ID token that the task-authority requests carry. It may fail, and fails
    // with the cancellation error once its owner is gone.
    using AuthorityTokenProvider = std::function<QCoro::Task<IDTokenResult>()>;

    // How long the broker waits for one preparation before giving up.
    static constexpr std::chrono::seconds defaultPreparationTimeout { 15 };

    virtual ~AgentRuntimeAdmission() = default;

    // The function whose admission endpoint the task-authority lifecycle renews against; unset
    // when the catalogue's address did not parse.
    virtual std::optional<QUrl> authorityLifecycleEndpoint() const = 0;
    virtual void setAuthorityLifecycleEndpoint(const std::optional<QUrl>& endpoint) = 0;
    virtual void setAuthorityTokenProvider(AuthorityTokenProvider provider) = 0;

    // Renewed whenever the identity changes; preparations compare it after every wait.
    virtual QUuid identityGeneration() const = 0;

    // Binds the broker to an identity. The same identity again (two absent namespaces count
    // as equal) changes nothing; another one drops every session, permit, task authority and
    // registered ID token held for the old one.
    virtual void updateIdentity(const std::optional<QString>& accountNamespace, const QString& installationID) = 0;
    // Makes a token the current one; a token with a new bearer digest restarts the authority.
    virtual void registerIDToken(const QString& idToken) = 0;

    // True marks the task-authority lifecycle active and refreshes the authority in the
    // background; false marks it inactive and cancels the renewal timer. Repeating a value is
    // harmless.
    virtual void setAuthorityLifecycleActive(bool active) = 0;
    // Starts the background renewal of the task authority when the lifecycle is active and no
    // renewal runs. Never fails.
    virtual void refreshAuthorityInBackground() = 0;
    // Stops the lifecycle until it is made active again: timer, renewal and request in flight
    // are cancelled.
    virtual void suspendAuthorityLifecycle() = 0;

    // The context of a request to the backend function at `endpoint`, for the current
    // identity. Fails with the cancellation when the work was cancelled, no account namespace
    // or installation is bound, or the token was never registered with the broker.
    virtual ContextResult capture(const QUrl& endpoint, const QString& idToken, const CancellationToken& cancellation)
        = 0;
    // The admission session of the current identity for the function at `endpoint`, or none.
    virtual QCoro::Task<SessionResult> prepareSession(
        const QUrl& endpoint, const QString& idToken, QNetworkAccessManager* session)
        = 0;
    // The task authority that admits the context's requests, or none. `cancellation` and
    // `deadline` bound the wait when given; `force` renews a held authority; `joinOnly` only
    // joins a flight already running.
    virtual QCoro::Task<AuthorityResult> prepareAuthority(const Context& context, const QString& idToken,
        QNetworkAccessManager* session, std::optional<CancellationToken> cancellation, bool force,
        AuthorityBootstrap bootstrap, std::optional<Deadline> deadline, bool joinOnly)
        = 0;
    // Drops an admission session of the context that the backend refused, for that reason.
    virtual void retire(const std::optional<RuntimeAdmissionSessionCredential>& session, const Context& context,
        RuntimeAdmissionSessionRejection reason)
        = 0;
    // Whether a task authority can admit requests to this admission endpoint: only the
    // backends' own admission endpoints over plain HTTPS qualify.
    virtual bool taskAuthoritySupports(const QUrl& admissionEndpoint) const = 0;
};

} // namespace venkal
