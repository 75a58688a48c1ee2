#pragma once

#include "account/identity_operation_error.h"
#include "platform/result.h"

#include <QString>
#include <QUrl>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

namespace venkal {

// The process-wide admission broker: it holds the admission sessions, permits and task
// authority of one identity (account namespace and installation) and sends the admitted
// backend requests. The hub makes one on first use and keeps it for the life of the process;
// an account change rebinds its identity instead of replacing it.
//
// Only the operations the hub's account handling drives are declared here; the broker's
// request side (capturing a context, preparing sessions and authority, retiring sessions)
// belongs to the admission implementation and joins this interface with it.
class AgentRuntimeAdmission {
public:
    using IDTokenResult = Result<QString, IdentityOperationError>;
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
};

} // namespace venkal
