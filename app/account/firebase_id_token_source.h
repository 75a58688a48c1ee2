#pragma once

#include "account/signin/firebase_auth_availability.h"
#include "account/signin/identity_operation_error.h"
#include "platform/system/tasks/result.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace venkal {

// What the backend prewarm needs of the account: whether the identity service is usable,
// whether an account (guest or signed in) exists, and the two ways of getting its ID token.
// The hub answers it from its sign-in state.
class FirebaseIDTokenSource {
public:
    using TokenResult = Result<QString, IdentityOperationError>;

    virtual ~FirebaseIDTokenSource() = default;

    // The hub's copy of the identity service's configuration.
    virtual FirebaseAuthAvailability firebaseAuthAvailability() const = 0;
    // Whether the hub holds an account, guest or signed in.
    virtual bool hasAuthenticatedUser() const = 0;
    // The hub's token: with no account it first opens a guest session and adopts it.
    virtual QCoro::Task<TokenResult> currentFirebaseIDToken(bool forceRefresh) = 0;
    // The sign-in service's token of the current account; fails when there is none.
    virtual QCoro::Task<TokenResult> currentIDToken(bool forceRefresh) = 0;
};

} // namespace venkal
