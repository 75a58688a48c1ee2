#pragma once

#include "account/backend/firebase_authenticated_service_error.h"
#include "account/signin/firebase_auth_service_error.h"
#include "voice-commands/preview/voice_command_preview_ui_error.h"

#include <variant>

namespace venkal {

// How a backend operation of a preview session failed, as the session's authentication guard
// sees it: cancelled (the session moved on), the sign-in service's error, the backend call's
// error, or the session's own.
struct VoiceCommandPreviewBackendFailure {
    struct Cancelled {
        bool operator==(const Cancelled&) const = default;
    };
    std::variant<Cancelled, FirebaseAuthServiceError, FirebaseAuthenticatedServiceError, VoiceCommandPreviewUIError> failure;

    // Not signed in, or a 401 from the backend whatever its service, message and detail.
    bool isAuthenticationFailure() const
    {
        if (const auto* signIn = std::get_if<FirebaseAuthServiceError>(&failure))
            return signIn->kind() == FirebaseAuthServiceError::Kind::notSignedIn;
        if (const auto* backend = std::get_if<FirebaseAuthenticatedServiceError>(&failure))
            return backend->errorCase() == FirebaseAuthenticatedServiceError::Case::serverError && backend->server()
                && backend->server()->statusCode == 401;
        return false;
    }
    bool isCancelled() const { return std::holds_alternative<Cancelled>(failure); }
};

} // namespace venkal
