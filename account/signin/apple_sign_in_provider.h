#pragma once

#include "account/signin/identity_operation_error.h"
#include "platform/system/tasks/result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace venkal {

// The platform's Sign in with Apple: one request for an Apple ID with the scopes asked for and a
// hashed nonce, answered exactly once. This desktop has none (the build switch
// "VenkalSupportsAppleSignIn" is off); the sign-in service takes a provider where one exists.
class AppleSignInProvider {
public:
    struct Request {
        QStringList scopes; // "fullName", "email"
        QString hashedNonce;
    };

    // What the authorization carried: an Apple ID credential with its identity token and the
    // user's name, when Apple supplied them.
    struct Authorization {
        bool isAppleIDCredential = true;
        std::optional<QByteArray> identityToken;
        std::optional<QString> fullName;
    };

    // A user who backs out is told apart by the kind, never by the words of a message.
    struct Error {
        enum class Kind { cancelledByUser, failed };
        Kind kind = Kind::failed;
        IdentityOperationError error = IdentityOperationError::cancelled();
    };

    using Outcome = Result<Authorization, Error>;

    virtual ~AppleSignInProvider() = default;
    virtual QCoro::Task<Outcome> authorize(Request request) = 0;
};

} // namespace venkal
