#pragma once

#include "account/signin/firebase_auth_availability.h"
#include "account/signin/firebase_authenticated_user.h"
#include "account/signin/firebase_configuration_lookup.h"
#include "account/signin/firebase_provider_credential.h"
#include "account/signin/identity_operation_error.h"
#include "platform/system/tasks/result.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace venkal {

// The sign-in service's only view of the identity client. Every field can be replaced, so a
// test or another host passes its own boundary to the service.
struct FirebaseIdentityBoundary {
    using UserResult = Result<FirebaseAuthenticatedUser, IdentityOperationError>;
    using Listener = std::function<void(const std::optional<FirebaseAuthenticatedUser>&)>;
    using CredentialResult = Result<FirebaseAuthenticatedUser, FirebaseCredentialFailure>;

    // Called once by the service; may configure the client as a side effect.
    std::function<FirebaseAuthAvailability()> availability;
    // The client's signed-in user now, or nothing.
    std::function<std::optional<FirebaseAuthenticatedUser>()> currentUser;
    // Creates a guest account and signs it in on the client; the client's error passes unchanged.
    std::function<QCoro::Task<UserResult>()> createAnonymous;
    std::function<Result<Done, IdentityOperationError>()> signOut;
    // Registers a listener that the client calls on the GUI thread with its user whenever
    // that user changes; the registration lasts while the returned handle lives.
    std::function<std::shared_ptr<void>(Listener listener)> observe;
    // The ID token of the client's current user, forcing a fresh one when asked; an empty
    // text means the client gave no token.
    std::function<QCoro::Task<Result<QString, IdentityOperationError>>(bool forceRefresh)> fetchIDToken;
    // Links a provider's credential to the client's current (guest) user, or signs in with it;
    // the signed-in user becomes the client's current user.
    std::function<QCoro::Task<CredentialResult>(FirebaseProviderCredential credential)> linkCredential;
    std::function<QCoro::Task<CredentialResult>(FirebaseProviderCredential credential)> signInWithCredential;
    // The options the client was configured with; nothing before it is configured.
    std::function<std::optional<FirebaseAuthOptions>()> options;

    // The client's own error domain and the code of its failure to store credentials.
    static QString identityClientErrorDomain() { return QStringLiteral("FirebaseAuthErrorDomain"); }
    static constexpr int keychainErrorCode = 17995;

    // The boundary of this platform. There is no identity client here that can hold a
    // session, so this boundary only reads the configuration file and answers like a client
    // whose credential storage is unusable: it never has a user, and creating a guest or signing
    // in with a provider's credential fails with the storage error, which sends every sign-in
    // through the REST interface. Its
    // sign-out reports the signed-out state to the listeners later on the event loop, as a
    // client's listener would, after the service has torn its own session down.
    static FirebaseIdentityBoundary restOnly(FirebaseConfigurationLookup lookup);
};

}  // namespace venkal
