#pragma once

#include "account/signin/identity_operation_error.h"

#include <QString>

#include <optional>

namespace venkal {

// A Google or Apple identity as the identity service takes it: the provider's tokens, held only
// for the length of one sign-in.
struct FirebaseProviderCredential {
    enum class Provider { google, apple };

    Provider provider = Provider::google;
    QString idToken;
    // Google's access token; empty for Apple.
    QString accessToken;
    // Apple's unhashed nonce; empty for Google.
    QString rawNonce;
    // The name Apple supplied, when it did.
    std::optional<QString> fullName;

    // The identity service's identifiers of the two providers.
    static QString googleProviderID() { return QStringLiteral("google.com"); }
    static QString appleProviderID() { return QStringLiteral("apple.com"); }
    QString providerID() const { return provider == Provider::google ? googleProviderID() : appleProviderID(); }

    bool operator==(const FirebaseProviderCredential&) const = default;
};

// A failed link or credential sign-in of the identity client: its error and, for an account
// collision, the credential the client attached to sign in to the other account with.
struct FirebaseCredentialFailure {
    IdentityOperationError error;
    std::optional<FirebaseProviderCredential> updatedCredential;
};

} // namespace venkal
