#pragma once

#include "account/admission/values/runtime_admission_service_error.h"
#include "account/backend/services/firebase_authenticated_service_error.h"
#include "account/backend/services/firebase_builtin_agent_service_error.h"
#include "dictation/polish/expression_polish_audio_service.h"
#include "account/signin/identity_operation_error.h"
#include "app/localization/interface_language.h"

#include <QString>

#include <memory>
#include <optional>

namespace venkal {

class ReportableError;

// Why a dictation route gave no text. The routes pass their callees' failures on unchanged:
// a backend failure keeps its `FirebaseBuiltinAgentServiceError`, a token failure its
// `IdentityOperationError`.
class VoiceRouteError {
public:
    enum class Kind {
        cancelled, // the processing task was cancelled, or the account changed under it
        backend, // a backend function failed: see backendError()
        identity, // no ID token: see identityError()
        timedOut, // a wait ran out of time (the admission join's deadline, a request's time-out)
        network, // the request did not reach the backend or its answer did not arrive
        emptyOutput, // the route produced no text
        professionalAssistantPreparing, // the assistant is not created on the backend yet
        professionalAssistantSetupFailed, // the assistant cannot run (no official id, creation failed)
        voiceWorkflowNoCandidates, // a voice workflow recording reached a text route
        officialParameters, // the official assistant's parameters could not be formed
        admission, // the runtime admission failed: see admissionError()
        transcriptService, // the first-generation polish function failed: see transcriptServiceError()
        assistantService, // the professional assistant function failed: see assistantServiceError()
        decoding, // a required field of an answer was missing or of the wrong type: see text()
        reported, // a feature's failure in its own words (a plan too large to read): see reportedError()
    };

    static VoiceRouteError cancelled() { return VoiceRouteError(Kind::cancelled); }
    static VoiceRouteError backend(FirebaseBuiltinAgentServiceError error);
    static VoiceRouteError identity(IdentityOperationError error);
    static VoiceRouteError timedOut() { return VoiceRouteError(Kind::timedOut); }
    static VoiceRouteError network(QString detail);
    // The request never left: its body could not be written on this machine, with the
    // system's error number (ENOSPC: the disk is full).
    static VoiceRouteError unwrittenRequestBody(QString detail, int errorNumber);
    static VoiceRouteError emptyOutput() { return VoiceRouteError(Kind::emptyOutput); }
    static VoiceRouteError professionalAssistantPreparing(QString agentName);
    static VoiceRouteError professionalAssistantSetupFailed(QString agentName);
    static VoiceRouteError voiceWorkflowNoCandidates() { return VoiceRouteError(Kind::voiceWorkflowNoCandidates); }
    static VoiceRouteError officialParameters(QString detail);
    // A cancelled admission step is the route's cancellation; a missed deadline its time-out.
    static VoiceRouteError admission(RuntimeAdmissionServiceError error);
    // The transcript request's failure: its service error unchanged, else its transport's.
    static VoiceRouteError transcriptService(const ExpressionPolishAudioFailure& failure);
    static VoiceRouteError assistantService(FirebaseAuthenticatedServiceError error);
    // `detail` names the field and the expected shape, never a value.
    static VoiceRouteError decoding(QString detail);
    // `error` says the user's text and the analytics code; `detail` is English, for diagnostics.
    static VoiceRouteError reported(std::shared_ptr<const ReportableError> error, QString detail);

    Kind kind() const { return m_kind; }
    const std::optional<FirebaseBuiltinAgentServiceError>& backendError() const { return m_backend; }
    const std::optional<IdentityOperationError>& identityError() const { return m_identity; }
    const std::optional<RuntimeAdmissionServiceError>& admissionError() const { return m_admission; }
    const std::optional<ExpressionPolishAudioServiceError>& transcriptServiceError() const { return m_transcript; }
    const std::optional<FirebaseAuthenticatedServiceError>& assistantServiceError() const { return m_assistant; }
    const ReportableError* reportedError() const { return m_reported.get(); }
    bool isCancellation() const { return m_kind == Kind::cancelled; }
    // The backend refused the request's ID token (401 "unauthorized", or a 401 without a code
    // of its own), or the admission refused the account behind it: a fresh token may be let in.
    bool isBearerRejection() const;
    // The assistant's name for the two assistant cases; the detail of the network and
    // parameter cases.
    const QString& text() const { return m_text; }
    // The system's error number of a request body that could not be written; 0 for any other
    // failure, a network's among them.
    int requestBodyError() const { return m_requestBodyError; }

    // The user's message of the cases the route owns ("No suitable destination matched this
    // voice input."); the backend's and identity's own messages for theirs.
    QString message(InterfaceLanguage language) const;

    bool operator==(const VoiceRouteError& other) const;

private:
    explicit VoiceRouteError(Kind kind) : m_kind(kind) { }

    Kind m_kind;
    std::optional<FirebaseBuiltinAgentServiceError> m_backend;
    std::optional<IdentityOperationError> m_identity;
    std::optional<RuntimeAdmissionServiceError> m_admission;
    std::optional<ExpressionPolishAudioServiceError> m_transcript;
    std::optional<FirebaseAuthenticatedServiceError> m_assistant;
    std::shared_ptr<const ReportableError> m_reported;
    QString m_text;
    int m_requestBodyError = 0;
};

// The error of a failed polish request, as the routes pass it on.
VoiceRouteError voiceRouteError(const FirebaseExpressionPolishFailure& failure);

} // namespace venkal
