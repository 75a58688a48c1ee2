#pragma once

#include "account/admission/values/runtime_admission_service_error.h"
#include "account/backend/exchange/backend_http_response.h"
#include "account/backend/services/firebase_authenticated_service_error.h"
#include "account/signin/firebase_auth_service_error.h"
#include "app/storage/json_decoding.h"
#include "app/workflows/voice_workflow_plan_service_error.h"
#include "app/workflows/voice_workflow_resolution_service_error.h"
#include "voice-commands/preview/voice_command_preview_ui_error.h"

#include <variant>

namespace venkal {

// A confirmation-side reply that arrived with a success status but cannot be trusted: the plan
// does not decode, its scope does not fit the client, or the server's time is missing or unusable.
enum class VoiceCommandConfirmationResponseError { invalidPayload };

// How a backend operation of a preview session failed: cancelled (the session moved on, the
// task or the transfer was cancelled), the sign-in service's error, the backend call's error,
// the session's own, or, from the request sender, a confirmation reply that cannot be trusted,
// a cast plan's structured refusal, the admission broker's error, a transfer that got no HTTP
// answer (refused, timed out, too large), the decoder's error of a reply's "server_time" and,
// for the planning requests that answer a workflow's question, the resolution service's refusal.
struct VoiceCommandPreviewBackendFailure {
    struct Cancelled {
        bool operator==(const Cancelled&) const = default;
    };
    std::variant<Cancelled, FirebaseAuthServiceError, FirebaseAuthenticatedServiceError, VoiceCommandPreviewUIError,
        VoiceCommandConfirmationResponseError, VoiceWorkflowPlanServiceError, RuntimeAdmissionServiceError,
        BackendTransportError, JsonDecodingError, VoiceWorkflowResolutionServiceError>
        failure;

    // Not signed in, or a 401 from the backend whatever its service, message and detail.
    bool isAuthenticationFailure() const
    {
        if (const auto* signIn = std::get_if<FirebaseAuthServiceError>(&failure))
            return signIn->kind() == FirebaseAuthServiceError::Kind::notSignedIn;
        return hasServerStatus(401);
    }
    // A backend error status `status` (the sender's `serverError`).
    bool hasServerStatus(int status) const
    {
        if (const auto* backend = std::get_if<FirebaseAuthenticatedServiceError>(&failure))
            return backend->errorCase() == FirebaseAuthenticatedServiceError::Case::serverError && backend->server()
                && backend->server()->statusCode == status;
        return false;
    }
    bool isCancelled() const { return std::holds_alternative<Cancelled>(failure); }
    template <class T> const T* as() const { return std::get_if<T>(&failure); }
};

} // namespace venkal
