#pragma once

#include "account/admission/values/runtime_admission_service_error.h"
#include "account/backend/services/firebase_authenticated_service_error.h"
#include "account/backend/services/firebase_builtin_agent_service_error.h"
#include "account/signin/firebase_auth_service_error.h"
#include "account/signin/identity_operation_error.h"
#include "app/actions/content_action_effect_ledger_error.h"
#include "app/assistants/official/official_capability_unconfirmed_error.h"
#include "app/assistants/official/official_parameter_error.h"
#include "app/errors/expression_polish_audio_service_error.h"
#include "app/errors/reportable_error.h"
#include "app/recording/voice_input_pipeline_error.h"
#include "app/settings/text_rewrite_config.h"
#include "app/workflows/voice_workflow_client_error.h"
#include "app/workflows/voice_workflow_credential_error.h"
#include "app/workflows/voice_workflow_pending_states.h"
#include "app/workflows/voice_workflow_plan_service_error.h"
#include "app/workflows/voice_workflow_resolution_service_error.h"
#include "audio/recording/audio_recorder_error.h"

#include <QString>

#include <concepts>
#include <memory>
#include <variant>

namespace venkal {

// An error of a type nobody here knows: the desktop's, a library's, a transport's. Only
// its description can be shown.
struct PlatformErrorDescription {
    QString description;
};

// An error of a feature library, held by the hub's interface (the connector executor's error,
// the mail-and-calendar account connection's).
struct ReportedFeatureError {
    std::shared_ptr<const ReportableError> error;
};

// Any error a feature caught and must tell the user about, as one value: the application's
// own error types, each with its own texts, the feature libraries' errors by the interface they
// report through, and everything else by its description. The error text mapping and the error
// HUD take it.
class CaughtError {
public:
    using Value = std::variant<VoiceWorkflowPlanRetryError, RuntimeAdmissionServiceError,
        OfficialCapabilityUnconfirmedError, OfficialParameterError, VoiceInputPipelineError, AudioRecorderError,
        ExpressionPolishAudioServiceError, FirebaseBuiltinAgentServiceError, FirebaseAuthenticatedServiceError,
        VoiceWorkflowPlanServiceError, VoiceWorkflowResolutionServiceError, VoiceWorkflowClientError,
        ContentActionEffectLedgerError, ReportedFeatureError, VoiceWorkflowCredentialError, FirebaseAuthServiceError, AzureRewriteError, IdentityOperationError,
        PlatformErrorDescription>;

    template <typename Error>
        requires std::is_constructible_v<Value, Error>
    CaughtError(Error error) // NOLINT(google-explicit-constructor): any error converts
        : m_value(std::move(error))
    {
    }
    template <typename Error>
        requires std::derived_from<Error, ReportableError>
    CaughtError(Error error) // NOLINT(google-explicit-constructor): any error converts
        : m_value(ReportedFeatureError { std::make_shared<const Error>(std::move(error)) })
    {
    }

    const Value& value() const { return m_value; }
    // The held error of that type, or none. A feature's error type is found behind the
    // interface it reports through.
    template <typename Error> const Error* as() const
    {
        if constexpr (std::derived_from<Error, ReportableError>) {
            const auto* reported = std::get_if<ReportedFeatureError>(&m_value);
            return reported ? dynamic_cast<const Error*>(reported->error.get()) : nullptr;
        } else {
            return std::get_if<Error>(&m_value);
        }
    }

private:
    Value m_value;
};

} // namespace venkal
