#pragma once

#include "account/admission/values/runtime_admission_service_error.h"
#include "account/admission/values/runtime_execution_permit_credential.h"
#include "account/backend/exchange/backend_http_response.h"
#include "account/backend/services/firebase_agent_prompt_configuration.h"
#include "account/backend/services/firebase_builtin_agent_service_error.h"
#include "account/backend/speech/firebase_cloud_stt_provider_override.h"
#include "account/backend/upload/multipart_upload_temp_file.h"
#include "app/lifecycle/prewarmable_endpoint.h"
#include "app/settings/builtin_model_secrets.h"
#include "app/settings/dictation_mode.h"
#include "app/settings/translation_target_language.h"
#include "app/storage/raw_value_enum.h"
#include "audio/analysis/firebase_expression_polish_audio_quality_estimate.h"
#include "dictation/polish/request/firebase_expression_polish_context.h"
#include "app/polish/vocabulary/firebase_expression_polish_mode.h"
#include "app/polish/vocabulary/firebase_expression_polish_output_policy.h"
#include "app/polish/vocabulary/firebase_expression_polish_result_usage.h"
#include "dictation/polish/request/firebase_expression_polish_user_profile.h"
#include "dictation/polish/response/firebase_expression_polish_v2_result.h"
#include "platform/system/tasks/cancellation_token.h"
#include "platform/system/tasks/result.h"

#include <QMap>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace venkal {

class AgentRuntimeAdmission;
class VoicePreparationDiagnostics;
struct AdmittedRequestDiagnostics;

// Why a polish request ended without an answer that could be used. Time-out, cancellation and
// an unknown host stay apart: the route files them differently and only the last is retried.
struct FirebaseExpressionPolishFailure {
    enum class Kind {
        service, // `service` holds the backend client error (missing URL ... server error)
        cancelled, // the caller's cancellation
        timedOut, // nothing moved on the connection for the request's time-out
        hostNotFound, // the backend's host name did not resolve
        network, // any other transport failure
        file, // the body file could not be written or read
        admission, // the admission broker's own failure, in `admission`
    };
    Kind kind = Kind::network;
    std::optional<FirebaseBuiltinAgentServiceError> service;
    std::optional<RuntimeAdmissionServiceError> admission;
    // Safe for logs: no header, token, permit or body.
    QString description;
    // For `file`: the system's error number of the body file's failure (ENOSPC: the disk is
    // full), 0 when none was given.
    int fileErrorNumber = 0;
    // The connection closed with no answer once the body had gone out (directly or through
    // the broker): the backend may or may not have the recording.
    bool closedUnanswered = false;

    static FirebaseExpressionPolishFailure serviceError(FirebaseBuiltinAgentServiceError error);
    static FirebaseExpressionPolishFailure cancellation();
    bool isCancellation() const { return kind == Kind::cancelled; }
};

// One upload of a finished body file: where the network code ends and tests can step in.
struct FirebaseExpressionPolishUpload {
    QNetworkRequest request;
    QString bodyPath;
    // The idle time-out: the request fails when neither upload nor download progressed for
    // this long. Zero: none.
    std::chrono::milliseconds idleTimeout { 0 };
    CancellationToken cancellation;
    // Sent when there is no body file (the JSON requests of the text clients).
    QByteArray body;
    // A cancel that aborts the reply in flight fails as the network's own aborted request
    // rather than as the caller's cancellation (the local-action approval tells them apart).
    bool abortIsTransportFailure = false;
};
using FirebaseExpressionPolishUploadTransport
    = std::function<QCoro::Task<Result<BackendHttpResponse, FirebaseExpressionPolishFailure>>(
        FirebaseExpressionPolishUpload upload)>;

// Everything one dictation sends. A plain request (built-in prompt, user-visible result, the
// source language kept) is "inline-eligible": only it carries the dictation-policy fields and
// a dictation mode.
struct FirebaseExpressionPolishV2Request {
    QString filePath; // the recording, uploaded as the "audio" part
    FirebaseExpressionPolishMode mode = FirebaseExpressionPolishMode::automatic;
    std::optional<FirebaseExpressionPolishContext> context;
    std::optional<FirebaseExpressionPolishUserProfile> userProfile;
    std::optional<DictationMode> dictationMode;
    std::optional<TranslationTargetLanguage> targetLanguage;
    FirebaseExpressionPolishOutputPolicy outputPolicy = FirebaseExpressionPolishOutputPolicy::preserveSource;
    FirebaseAgentPromptConfiguration promptConfiguration = FirebaseAgentPromptConfiguration::builtIn();
    std::optional<QString> profileContext;
    std::optional<FirebaseExpressionPolishAudioQualityEstimate> audioQualityEstimate;
    FirebaseCloudSTTProviderOverride debugSTTProviderOverride = FirebaseCloudSTTProviderOverride::automatic;
    FirebaseExpressionPolishResultUsage resultUsage = FirebaseExpressionPolishResultUsage::userVisible;
    double timeoutInterval = 90;
    QString requestID; // "X-Venkal-Request-ID", sent as given
    std::optional<RuntimeExecutionPermitCredential> runtimePermit;
    // The admission broker the request may go through; none sends it directly.
    AgentRuntimeAdmission* inlineAdmission = nullptr;
    std::optional<QUuid> admissionGeneration;
    std::optional<double> admissionPreparationDeadline;
    // The recording's preparation record: the broker writes its waits into it, and its
    // snapshot fills the result's client timing. GUI thread.
    std::shared_ptr<VoicePreparationDiagnostics> preparationDiagnostics;
    bool authorityCachedOnly = false;
    QString idToken;
    CancellationToken cancellation;
};

// How the polish client reaches the backend; every member has a working default.
struct FirebaseExpressionPolishV2ServiceOptions {
    // The backend origins the endpoints are built from.
    BackendOrigins origins = BackendOrigins::compiledIn();
    // Read at every call: the test endpoint is used while it answers true.
    std::function<bool()> internalTestMode;
    // The installation identifier of the device identity headers, asked per request.
    std::function<QString()> installationIdentifier;
    // Replaces the network upload of the direct path (tests); by default the session.
    FirebaseExpressionPolishUploadTransport transport;
    // Seconds of system uptime, for the client timing marks.
    std::function<double()> uptime;
    // Where body files are written; the system's temporary folder by default.
    QString temporaryDirectory;
};

// The client of the backend function "expression_polish_audio_v2", behind AI dictation. A
// call writes the request's multipart body to a temporary file, uploads it (directly, or
// through the admission broker) and checks the answer strictly; the body file never outlives
// the call, however it ends. No redirect is ever followed: every request carries the token.
class FirebaseExpressionPolishV2Service : public PrewarmableEndpoint {
public:
    using PolishResult = Result<FirebaseExpressionPolishV2Result, FirebaseExpressionPolishFailure>;

    using Options = FirebaseExpressionPolishV2ServiceOptions;

    // `session` must outlive the service. `infoDictionary` decides once whether the test
    // endpoint can be used; without one it cannot.
    FirebaseExpressionPolishV2Service(QNetworkAccessManager* session, quint64 cannotFindHostRetryDelayNanoseconds,
        const std::optional<QVariantMap>& infoDictionary, Options options = {});
    ~FirebaseExpressionPolishV2Service() override;

    static constexpr const char* functionName = "expression_polish_audio_v2";
    static constexpr quint64 standardCannotFindHostRetryDelayNanoseconds = 350'000'000;
    static constexpr double prewarmTimeoutSeconds = 8;

    // An OPTIONS request with an 8 s time-out that opens the connection; never fails.
    QCoro::Task<void> prewarmEndpoint(std::optional<QString> idToken) override;

    QCoro::Task<PolishResult> polishAudio(FirebaseExpressionPolishV2Request request);

    // The endpoint text of the current mode (empty when it cannot be used).
    QString endpointText() const;
    const QString& testEndpointURL() const { return m_testEndpointURL; }

    // The form fields of a request, by name (the multipart body writes them in name order,
    // then the audio).
    static QMap<QString, QString> formFields(const FirebaseExpressionPolishV2Request& request);
    // Writes the request's body file: the fields in name order, then the recording as "audio".
    // The caller removes the file; on failure nothing is left behind.
    static Result<MultipartUploadTempFile, FirebaseExpressionPolishFailure> writeMultipartBody(
        const FirebaseExpressionPolishV2Request& request, const QString& temporaryDirectory = {});
    // By the recording's lower-cased extension; "application/octet-stream" when unknown.
    static QString mimeType(const QString& filePath);

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    QString m_testEndpointURL;
};

} // namespace venkal
