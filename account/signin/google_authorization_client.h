#pragma once

#include "account/signin/google_sign_in_client.h"

#include <QStringList>

namespace venkal {

// The Google account connection's view of the sign-in client: the signed-in user it keeps, a
// previous sign-in restored, interactive sign-in and consent for further scopes, and tokens
// refreshed when they run out. The same process-wide client serves account sign-in through
// `GoogleSignInClient`, so a Google user signed in either way is the other's too.
//
// An operation that ends with neither an error nor a user answers an empty user.
class GoogleAuthorizationClient {
public:
    using User = GoogleSignInReport::User;
    using UserOutcome = Result<std::optional<User>, GoogleSignInError>;

    virtual ~GoogleAuthorizationClient() = default;

    virtual void configure(GoogleSignInClient::Configuration configuration) = 0;
    // The signed-in user of this run, without waiting.
    virtual std::optional<User> currentUser() const = 0;
    // The user of a sign-in kept from an earlier run; an error when there is none.
    virtual QCoro::Task<UserOutcome> restorePreviousSignIn() = 0;
    // Interactive: the browser round trip for the basic scopes and `additionalScopes`.
    virtual QCoro::Task<UserOutcome> signIn(QStringList additionalScopes, CancellationToken cancellation) = 0;
    // Interactive consent for `scopes` on top of those already granted.
    virtual QCoro::Task<UserOutcome> addScopes(QStringList scopes, CancellationToken cancellation) = 0;
    // The current user with an access token that is still good, refreshed when it was not.
    virtual QCoro::Task<UserOutcome> refreshTokensIfNeeded() = 0;
    // Forgets the user, here and in the stored sign-in.
    virtual void signOut() = 0;
};

} // namespace venkal
