#pragma once

#include "account/signin/identity_operation_error.h"
#include "platform/system/tasks/cancellation_token.h"
#include "platform/system/tasks/result.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace venkal {

// What one Google sign-in reports: the signed-in Google user with its tokens, or no user.
struct GoogleSignInReport {
    struct User {
        std::optional<QString> idToken;
        QString accessToken;
        // The scopes Google's token answer says are granted; none when it named none.
        std::optional<QStringList> grantedScopes;
        // The e-mail address of the ID token's profile, when it has one.
        std::optional<QString> email;
    };
    std::optional<User> user;
};

// Why a Google sign-in ended without a report. A user who backs out is told apart by its kind,
// never by the words of a message.
struct GoogleSignInError {
    enum class Kind { cancelledByUser, failed };
    Kind kind = Kind::failed;
    // What went wrong, for the diagnostic text; a plain cancellation for a user's cancel.
    IdentityOperationError error = IdentityOperationError::cancelled();

    static GoogleSignInError cancelledByUser()
    {
        return { Kind::cancelledByUser, IdentityOperationError::cancelled() };
    }
    static GoogleSignInError failed(IdentityOperationError error) { return { Kind::failed, std::move(error) }; }
};

// The Google sign-in client: configured before each sign-in, then one interactive sign-in that
// reports exactly once.
class GoogleSignInClient {
public:
    using Outcome = Result<GoogleSignInReport, GoogleSignInError>;

    struct Configuration {
        QString clientID;
        std::optional<QString> serverClientID;
        bool operator==(const Configuration&) const = default;
    };

    virtual ~GoogleSignInClient() = default;

    // Applies to the next sign-in.
    virtual void configure(Configuration configuration) = 0;
    // Cancelling the token ends a sign-in the user walked away from as a user's cancel.
    virtual QCoro::Task<Outcome> signIn(CancellationToken cancellation) = 0;
    virtual void signOut() = 0;
};

} // namespace venkal
