#pragma once

#include "account/signin/google_authorization_client.h"

namespace venkal::testing {

// A signed-in Google user with fixed scopes and token; every sign-in step answers that user.
class SignedInClient final : public GoogleAuthorizationClient {
public:
    using User = GoogleAuthorizationClient::User;
    using UserOutcome = GoogleAuthorizationClient::UserOutcome;
    User user;
    void configure(GoogleSignInClient::Configuration) override { }
    std::optional<User> currentUser() const override { return user; }
    QCoro::Task<UserOutcome> restorePreviousSignIn() override { co_return UserOutcome(std::optional(user)); }
    QCoro::Task<UserOutcome> signIn(QStringList, CancellationToken) override { co_return UserOutcome(std::optional(user)); }
    QCoro::Task<UserOutcome> addScopes(QStringList, CancellationToken) override { co_return UserOutcome(std::optional(user)); }
    QCoro::Task<UserOutcome> refreshTokensIfNeeded() override { co_return UserOutcome(std::optional(user)); }
    void signOut() override { }
};

} // namespace venkal::testing
