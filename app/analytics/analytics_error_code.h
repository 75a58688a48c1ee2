#pragma once

#include "account/signin/firebase_auth_service_error.h"
#include "account/signin/identity_operation_error.h"

#include <QString>

namespace venkal {

// The stable snake_case code under which analytics events record a failure. The sign-in
// service's own errors have one code per case; the other failures of sign-in and token
// operations are coded by their kind ("cancelled", "network_error", "identity_client_error",
// "decoding_error"), since their domains and numbers are not stable across platforms.
QString analyticsErrorCode(const FirebaseAuthServiceError& error);
QString analyticsErrorCode(const IdentityOperationError& error);

} // namespace venkal
