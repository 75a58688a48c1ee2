#include "app/analytics/analytics_error_code.h"

namespace venkal {

QString analyticsErrorCode(const FirebaseAuthServiceError& error)
{
    using Kind = FirebaseAuthServiceError::Kind;
    switch (error.kind()) {
    case Kind::unavailable:
        return QStringLiteral("auth_unavailable");
    case Kind::anonymousSignInFailed:
        return QStringLiteral("anonymous_sign_in_failed");
    case Kind::googleSignInFailed:
        return QStringLiteral("google_sign_in_failed");
    case Kind::appleSignInFailed:
        return QStringLiteral("apple_sign_in_failed");
    case Kind::firebaseCredentialExchangeFailed:
        return QStringLiteral("credential_exchange_failed");
    case Kind::signOutFailed:
        return QStringLiteral("sign_out_failed");
    case Kind::missingPresentingWindow:
        return QStringLiteral("missing_presenting_window");
    case Kind::missingClientID:
        return QStringLiteral("missing_client_id");
    case Kind::canceled:
        return QStringLiteral("canceled");
    case Kind::missingGoogleUser:
        return QStringLiteral("missing_google_user");
    case Kind::missingGoogleToken:
        return QStringLiteral("missing_google_token");
    case Kind::missingAppleToken:
        return QStringLiteral("missing_apple_token");
    case Kind::invalidAppleToken:
        return QStringLiteral("invalid_apple_token");
    case Kind::notSignedIn:
        return QStringLiteral("not_signed_in");
    }
    return QStringLiteral("unknown_error");
}

QString analyticsErrorCode(const IdentityOperationError& error)
{
    switch (error.kind()) {
    case IdentityOperationError::Kind::service:
        return analyticsErrorCode(*error.serviceError());
    case IdentityOperationError::Kind::cancelled:
        return QStringLiteral("cancelled");
    case IdentityOperationError::Kind::url:
        return QStringLiteral("network_error");
    case IdentityOperationError::Kind::identityClient:
        return QStringLiteral("identity_client_error");
    case IdentityOperationError::Kind::decoding:
        return QStringLiteral("decoding_error");
    }
    return QStringLiteral("unknown_error");
}

} // namespace venkal
