#pragma once

#include "account/admission/values/runtime_admission_service_error.h"
#include "account/backend/firebase_authenticated_service_error.h"
#include "account/backend/firebase_builtin_agent_service_error.h"
#include "account/signin/firebase_auth_service_error.h"
#include "account/signin/identity_operation_error.h"
#include "app/actions/content_action_effect_ledger_error.h"
#include "app/assistants/official_capability_unconfirmed_error.h"
#include "app/assistants/official_parameter_error.h"
#include "app/errors/apple_mail_native_error.h"
#include "app/errors/expression_polish_audio_service_error.h"
#include "app/errors/google_workspace_connection_error.h"
#include "app/errors/mcp_client_manager_error.h"
#include "app/recording/voice_input_pipeline_error.h"
#include "app/settings/text_rewrite_config.h"
#include "app/workflows/voice_workflow_client_error.h"
#include "app/workflows/voice_workflow_credential_error.h"
#include "app/workflows/voice_workflow_pending_states.h"
#include "app/workflows/voice_workflow_plan_service_error.h"
#include "app/workflows/voice_workflow_resolution_service_error.h"
#include "audio/audio_recorder_error.h"

#include <QString>

#include <variant>

namespace venkal {

// An error of a type nobody here knows: the desktop's, a library's, a transport's. Only
// its description can be shown.
struct PlatformErrorDescription {
    QString description;
};

// Any error a feature caught and must tell the user about, as one value: the application's
// own error types, each with its own texts, and everything else by its description. The
// error text mapping and the error HUD take it.
class CaughtError {
public:
    using Value = std::variant<AppleMailNativeError, VoiceWorkflowPlanRetryError, RuntimeAdmissionServiceError,
        OfficialCapabilityUnconfirmedError, OfficialParameterError, VoiceInputPipelineError, AudioRecorderError,
        ExpressionPolishAudioServiceError, FirebaseBuiltinAgentServiceError, FirebaseAuthenticatedServiceError,
        VoiceWorkflowPlanServiceError, VoiceWorkflowResolutionServiceError, VoiceWorkflowClientError,
        ContentActionEffectLedgerError, MCPClientManagerError, VoiceWorkflowCredentialError,
        GoogleWorkspaceConnectionError, FirebaseAuthServiceError, AzureRewriteError, IdentityOperationError,
        PlatformErrorDescription>;

    template <typename Error>
        requires std::is_constructible_v<Value, Error>
    CaughtError(Error error) // NOLINT(google-explicit-constructor): any error converts
        : m_value(std::move(error))
    {
    }

    const Value& value() const { return m_value; }
    template <typename Error> const Error* as() const { return std::get_if<Error>(&m_value); }

private:
    Value m_value;
};

} // namespace venkal
