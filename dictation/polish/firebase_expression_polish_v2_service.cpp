#include "dictation/polish/firebase_expression_polish_v2_service.h"

#include "account/admission/broker/agent_runtime_admission.h"
#include "account/admission/client/runtime_admission_endpoint_url.h"
#include "account/backend/exchange/backend_request_address.h"
#include "account/backend/exchange/backend_retry_after.h"
#include "account/backend/exchange/device_identity_headers.h"
#include "account/backend/upload/multipart_upload_temp_file.h"
#include "account/backend/upload/multipart_upload_writer.h"
#include "account/backend/speech/transcription_evidence.h"
#include "account/backend/exchange/venkal_backend_runtime_diagnostics.h"
#include "app/hub/venkal_runtime_features.h"
#include "app/polish/expression_polish_admission.h"
#include "audio/diagnostics/voice_preparation_diagnostics.h"
#include "dictation/polish/firebase_expression_polish_upload.h"
#include "dictation/polish/response/firebase_expression_polish_v2_response_payload.h"
#include "platform/system/time/monotonic_clock.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QStringDecoder>

#include <QCoroTimer>

namespace venkal {
namespace {

Q_LOGGING_CATEGORY(polishV2Log, "venkal.polish.v2")

constexpr auto kPolishKind = FirebaseBuiltinAgentServiceKind::expressionPolish;

// The body file goes with the call, however the call ends: answer, failure, cancellation or
// the destruction of its task mid-flight.
struct PolishBodyFileRemoval {
    MultipartUploadTempFile file;
    ~PolishBodyFileRemoval() { file.cleanup(); }
};

QString polishJsonText(const QJsonObject& object)
{
    // QJsonObject keeps its keys sorted, so the compact form is also the sorted one.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

std::optional<QString> polishUtf8Text(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> polishResponseHeader(const BackendHttpResponse& response, const QByteArray& name)
{
    for (const auto& [key, value] : response.headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(value);
    }
    return std::nullopt;
}

QStringList polishBackendHosts(const BackendOrigins& origins)
{
    QStringList hosts;
    for (const QString& origin : { origins.production, origins.test }) {
        const QString host = QUrl(origin).host();
        if (!host.isEmpty())
            hosts << host;
    }
    return hosts;
}

// The permit headers go only with a permit for this function that is still valid and has a
// token: a stale or foreign permit would only be refused.
bool polishPermitUsable(const std::optional<RuntimeExecutionPermitCredential>& permit)
{
    return permit && permit->binding.endpointScope == RuntimeAdmissionEndpointScope::expressionPolishAudioV2
        && permit->expiresAt > QDateTime::currentDateTimeUtc() && !permit->token.isEmpty();
}

std::shared_ptr<AdmittedRequestDiagnostics> polishAdmittedDiagnostics(
    const std::shared_ptr<VoicePreparationDiagnostics>& diagnostics)
{
    if (!diagnostics)
        return nullptr;
    auto admitted = std::make_shared<AdmittedRequestDiagnostics>();
    admitted->uptime = [diagnostics] { return diagnostics->uptime(); };
    admitted->recordRuntimePreparationWait = [diagnostics](double startedAt) {
        diagnostics->recordRuntimePreparationWait(startedAt);
    };
    admitted->markUploadStarted = [diagnostics](std::optional<PreparationTiming> authority) {
        diagnostics->markUploadStarted(authority);
    };
    return admitted;
}

FirebaseExpressionPolishFailure polishFileFailure(const MultipartUploadError& error)
{
    FirebaseExpressionPolishFailure failure;
    failure.kind = FirebaseExpressionPolishFailure::Kind::file;
    failure.description = QStringLiteral("The request body %1 could not be written (%2).")
                              .arg(QFileInfo(error.fileName).fileName(), error.description);
    failure.fileErrorNumber = error.errorNumber;
    return failure;
}

QString polishFailureCode(const FirebaseExpressionPolishFailure& failure)
{
    using Kind = FirebaseExpressionPolishFailure::Kind;
    switch (failure.kind) {
    case Kind::service:
        return failure.service ? failure.service->analyticsCode() : QStringLiteral("service");
    case Kind::cancelled:
        return QStringLiteral("cancelled");
    case Kind::timedOut:
        return QStringLiteral("client_timeout");
    case Kind::hostNotFound:
        return QStringLiteral("host_not_found");
    case Kind::network:
        return QStringLiteral("network");
    case Kind::file:
        return QStringLiteral("file");
    case Kind::admission:
        return QStringLiteral("admission");
    }
    return QStringLiteral("unknown");
}

} // namespace

FirebaseExpressionPolishFailure FirebaseExpressionPolishFailure::serviceError(FirebaseBuiltinAgentServiceError error)
{
    FirebaseExpressionPolishFailure failure;
    failure.kind = Kind::service;
    failure.description = error.analyticsCode();
    failure.service = std::move(error);
    return failure;
}

FirebaseExpressionPolishFailure FirebaseExpressionPolishFailure::cancellation()
{
    FirebaseExpressionPolishFailure failure;
    failure.kind = Kind::cancelled;
    failure.description = QStringLiteral("The request was cancelled.");
    return failure;
}

struct FirebaseExpressionPolishV2Service::Shared {
    QPointer<QNetworkAccessManager> session;
    quint64 retryDelayNanoseconds = 0;
    std::optional<QVariantMap> infoDictionary;
    Options options;
};

FirebaseExpressionPolishV2Service::FirebaseExpressionPolishV2Service(QNetworkAccessManager* session,
    quint64 cannotFindHostRetryDelayNanoseconds, const std::optional<QVariantMap>& infoDictionary, Options options)
    : m_shared(std::make_shared<Shared>())
{
    if (!options.internalTestMode)
        options.internalTestMode = [] { return VenkalRuntimeFeatures::internalTestMode(); };
    if (!options.uptime)
        options.uptime = &MonotonicClock::uptimeSeconds;
    if (!options.transport) {
        QPointer<QNetworkAccessManager> network(session);
        options.transport = [network](FirebaseExpressionPolishUpload upload) {
            return FirebaseExpressionPolishNetworkUpload::send(network, std::move(upload), "POST");
        };
    }
    m_testEndpointURL = BuiltinModelSecrets::resolvedEndpoint(
        QLatin1String(functionName) + QStringLiteral("_test"), true, infoDictionary, options.origins);
    m_shared->session = session;
    m_shared->retryDelayNanoseconds = cannotFindHostRetryDelayNanoseconds;
    m_shared->infoDictionary = infoDictionary;
    m_shared->options = std::move(options);
}

FirebaseExpressionPolishV2Service::~FirebaseExpressionPolishV2Service() = default;

QString FirebaseExpressionPolishV2Service::endpointText() const
{
    if (m_shared->options.internalTestMode())
        return m_testEndpointURL;
    return BuiltinModelSecrets::resolvedEndpoint(
        QLatin1String(functionName), false, m_shared->infoDictionary, m_shared->options.origins);
}

QString FirebaseExpressionPolishV2Service::mimeType(const QString& filePath)
{
    const QString extension = QFileInfo(filePath).suffix().toLower();
    if (extension == QLatin1String("wav"))
        return QStringLiteral("audio/wav");
    if (extension == QLatin1String("mp3"))
        return QStringLiteral("audio/mpeg");
    if (extension == QLatin1String("m4a") || extension == QLatin1String("mp4"))
        return QStringLiteral("audio/mp4");
    if (extension == QLatin1String("aac"))
        return QStringLiteral("audio/aac");
    if (extension == QLatin1String("aiff") || extension == QLatin1String("aif"))
        return QStringLiteral("audio/aiff");
    if (extension == QLatin1String("caf"))
        return QStringLiteral("audio/x-caf");
    return QStringLiteral("application/octet-stream");
}

QMap<QString, QString> FirebaseExpressionPolishV2Service::formFields(const FirebaseExpressionPolishV2Request& r)
{
    const bool eligible
        = expression_polish_admission::supportsInlineAdmission(r.promptConfiguration, r.resultUsage, r.outputPolicy);
    const bool custom = r.promptConfiguration.isCustom();
    QMap<QString, QString> fields;
    fields.insert(QStringLiteral("mode"), FirebaseExpressionPolishModes::text(r.mode));
    fields.insert(QStringLiteral("prompt_type"), custom ? QStringLiteral("custom") : QStringLiteral("buildin"));
    if (!custom)
        fields.insert(QStringLiteral("routing_capability"), QStringLiteral("source-faithful-expression-v2"));
    fields.insert(QStringLiteral("result_usage"), FirebaseExpressionPolishResultUsages::text(r.resultUsage));
    if (const auto prompt = r.promptConfiguration.promptValue())
        fields.insert(QStringLiteral("prompt"), *prompt);
    fields.insert(QStringLiteral("output_policy"), FirebaseExpressionPolishOutputPolicies::text(r.outputPolicy));
    const bool explicitTarget = r.outputPolicy == FirebaseExpressionPolishOutputPolicy::explicitTarget;
    fields.insert(QStringLiteral("target_language"),
        explicitTarget && r.targetLanguage ? rawValue(*r.targetLanguage) : QStringLiteral("auto"));
    if (r.context && !r.context->isEmpty())
        fields.insert(QStringLiteral("context"), polishJsonText(r.context->toJson()));
    if (r.userProfile && !r.userProfile->personalTerms.isEmpty())
        fields.insert(QStringLiteral("user_profile"), polishJsonText(r.userProfile->toJson()));
    if (!eligible && r.userProfile && r.userProfile->dictionaryReplacements) {
        // Only plain dictation may rewrite aliases; every other request gets the terms alone.
        const FirebaseExpressionPolishUserProfile termsOnly(r.userProfile->personalTerms, {});
        fields.insert(QStringLiteral("user_profile"), polishJsonText(termsOnly.toJson()));
    }
    if (custom) {
        if (const auto profile = firebaseTrimmedNonEmpty(r.profileContext))
            fields.insert(QStringLiteral("profile_context"), *profile);
    }
    if (const auto provider = FirebaseCloudSTTProviderOverrides::formValue(r.debugSTTProviderOverride))
        fields.insert(QStringLiteral("debug_stt_provider_override"), *provider);
    const std::optional<TranscriptionEvidence<FirebaseExpressionPolishAudioQualityEstimate>> evidence
        = TranscriptionEvidence<FirebaseExpressionPolishAudioQualityEstimate> { r.audioQualityEstimate };
    const auto evidenceFields = transcriptionEvidenceFields(evidence,
        [](const FirebaseExpressionPolishAudioQualityEstimate& estimate) -> Result<QByteArray, Done> {
            return QJsonDocument(estimate.toJson()).toJson(QJsonDocument::Compact);
        });
    if (evidenceFields) {
        for (auto it = evidenceFields->cbegin(); it != evidenceFields->cend(); ++it)
            fields.insert(it.key(), it.value());
    }
    if (eligible) {
        fields.insert(QStringLiteral("dictation_policy"), r.dictationMode ? QStringLiteral("modes_v1")
                                                                          : QStringLiteral("duration_v1"));
        fields.insert(QStringLiteral("dictation_asr_direct_model"), QStringLiteral("scribe_v3"));
        if (r.dictationMode)
            fields.insert(QStringLiteral("dictation_mode"), FirebaseExpressionPolishModes::dictationModeText(*r.dictationMode));
        if (r.dictationMode == DictationMode::fast)
            fields.insert(QStringLiteral("dictation_layout"), QStringLiteral("paragraph_breaks_v1"));
    }
    return fields;
}

Result<MultipartUploadTempFile, FirebaseExpressionPolishFailure> FirebaseExpressionPolishV2Service::writeMultipartBody(
    const FirebaseExpressionPolishV2Request& r, const QString& temporaryDirectory)
{
    const QMap<QString, QString> fields = formFields(r);
    const MultipartUploadTempFile body = temporaryDirectory.isEmpty()
        ? MultipartUploadTempFile::create(QStringLiteral("expression-polish-v2"))
        : MultipartUploadTempFile::create(QStringLiteral("expression-polish-v2"), temporaryDirectory);
    PolishBodyFileRemoval removal { body };
    auto opened = MultipartUploadWriter::open(body);
    if (!opened)
        return Unexpected { polishFileFailure(opened.error()) };
    MultipartUploadWriter& writer = **opened;
    if (auto appended = appendFormFields(writer, fields); !appended)
        return Unexpected { polishFileFailure(appended.error()) };
    if (auto appended = writer.appendFilePart(QStringLiteral("audio"), QUrl::fromLocalFile(r.filePath), mimeType(r.filePath));
        !appended)
        return Unexpected { polishFileFailure(appended.error()) };
    if (auto finished = writer.finish(); !finished)
        return Unexpected { polishFileFailure(finished.error()) };
    // Written whole: the caller owns the file from here.
    removal.file = MultipartUploadTempFile {};
    return body;
}

QCoro::Task<void> FirebaseExpressionPolishV2Service::prewarmEndpoint(std::optional<QString> idToken)
{
    const std::shared_ptr<Shared> shared = m_shared;
    const auto url = firebaseResolvedURL(endpointText(), kPolishKind);
    if (!url || !shared->session)
        co_return;
    QNetworkRequest request(*url);
    if (const auto token = firebaseTrimmedNonEmpty(idToken))
        request.setRawHeader("Authorization", QByteArrayLiteral("Bearer ") + token->toUtf8());
    FirebaseExpressionPolishUpload warm { request, QString(),
        std::chrono::milliseconds(qint64(prewarmTimeoutSeconds * 1000)), CancellationToken() };
    auto sending = FirebaseExpressionPolishNetworkUpload::send(shared->session, std::move(warm), "OPTIONS");
    const auto answer = co_await std::move(sending);
    if (!answer)
        qCDebug(polishV2Log).noquote() << QStringLiteral("prewarm_failed code=%1").arg(polishFailureCode(answer.error()));
}

QCoro::Task<FirebaseExpressionPolishV2Service::PolishResult> FirebaseExpressionPolishV2Service::polishAudio(
    FirebaseExpressionPolishV2Request r)
{
    using Failure = FirebaseExpressionPolishFailure;
    const std::shared_ptr<Shared> shared = m_shared;
    const Options& options = shared->options;

    const auto url = firebaseResolvedURL(endpointText(), kPolishKind);
    if (!url)
        co_return Unexpected { Failure::serviceError(url.error()) };
    const bool eligible
        = expression_polish_admission::supportsInlineAdmission(r.promptConfiguration, r.resultUsage, r.outputPolicy);
    if (r.dictationMode && !eligible)
        co_return Unexpected { Failure::serviceError(FirebaseBuiltinAgentServiceError::invalidResponse(kPolishKind)) };

    auto written = writeMultipartBody(r, options.temporaryDirectory);
    if (!written)
        co_return Unexpected { written.error() };
    const MultipartUploadTempFile body = *written;
    const PolishBodyFileRemoval removal { body };
    const double multipartReady = options.uptime();
    if (r.cancellation.isCancelled())
        co_return Unexpected { Failure::cancellation() };

    const auto token = firebaseTrimmedNonEmpty(r.idToken);
    if (!token)
        co_return Unexpected { Failure::serviceError(FirebaseBuiltinAgentServiceError::missingAuthToken(kPolishKind)) };

    QNetworkRequest request(*url);
    request.setRawHeader("Authorization", QByteArrayLiteral("Bearer ") + token->toUtf8());
    venkalApplyDeviceIdentityHeaders(
        request, options.installationIdentifier ? options.installationIdentifier() : QString());
    request.setRawHeader("X-Venkal-Request-ID", r.requestID.toUtf8());
    if (polishPermitUsable(r.runtimePermit)) {
        request.setRawHeader("X-Venkal-Runtime-Capability", "runtime_admission_v1");
        request.setRawHeader("X-Venkal-Execution-Permit", r.runtimePermit->token.toUtf8());
        request.setRawHeader("X-Venkal-Recording-ID",
            r.runtimePermit->binding.recordingID.toString(QUuid::WithoutBraces).toLower().toUtf8());
    }
    request.setRawHeader("Content-Type", body.contentType());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    const auto idleTimeout = std::chrono::milliseconds(qint64(std::max(0.0, r.timeoutInterval) * 1000));

    if (r.cancellation.isCancelled())
        co_return Unexpected { Failure::cancellation() };
    const double uploadStarted = options.uptime();

    // The send path: the broker when one is given and it can admit the request (with a task
    // authority for this endpoint, or inline from its cached session); directly otherwise.
    bool throughBroker = false;
    bool cachedOnly = false;
    if (r.inlineAdmission) {
        const auto admissionEndpoint = agentRuntimeAdmissionEndpointURL(*url);
        if (admissionEndpoint && r.inlineAdmission->taskAuthoritySupports(*admissionEndpoint)) {
            throughBroker = true;
            cachedOnly = eligible && r.authorityCachedOnly;
        } else if (!r.runtimePermit && eligible) {
            throughBroker = true;
            cachedOnly = true;
        }
    }

    // A connection that closed with no answer once the body went out is sent again once, by
    // this decision and never by the network layer, with the same request identifier, so the
    // backend can tell the second from a new recording. Never a third attempt.
    std::optional<BackendHttpResponse> response;
    for (int attempt = 1; !response; ++attempt) {
        std::optional<Failure> failed;
        if (throughBroker) {
            request.setTransferTimeout(int(idleTimeout.count()));
            RuntimeAdmissionExchange exchange { request, QByteArrayLiteral("POST"), QByteArray(), body.path() };
            auto performing = r.inlineAdmission->perform(std::move(exchange), shared->session, r.admissionGeneration,
                nullptr, cachedOnly, r.admissionPreparationDeadline, {}, polishAdmittedDiagnostics(r.preparationDiagnostics),
                r.cancellation);
            auto answer = co_await std::move(performing);
            if (answer) {
                response = std::move(*answer);
                break;
            }
            Failure failure;
            failure.kind = answer.error().kind() == RuntimeAdmissionServiceError::Kind::cancelled ? Failure::Kind::cancelled
                                                                                                 : Failure::Kind::admission;
            failure.admission = answer.error();
            failure.closedUnanswered = answer.error().transportError() && answer.error().transportError()->closedUnanswered;
            failure.description = QStringLiteral("The admission broker failed the request.");
            failed = failure;
        } else {
            FirebaseExpressionPolishUpload upload { request, body.path(), idleTimeout, r.cancellation };
            auto first = options.transport(upload);
            auto answer = co_await std::move(first);
            if (!answer && answer.error().kind == Failure::Kind::hostNotFound && attempt == 1) {
                // One more try after a short pause: a resolver that just woke up often fails the
                // first lookup. Never a third attempt.
                if (r.cancellation.isCancelled())
                    co_return Unexpected { Failure::cancellation() };
                const auto pause = std::chrono::nanoseconds(shared->retryDelayNanoseconds);
                const auto pauseEnd = std::chrono::steady_clock::now() + pause;
                while (std::chrono::steady_clock::now() < pauseEnd) {
                    if (r.cancellation.isCancelled())
                        co_return Unexpected { Failure::cancellation() };
                    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        pauseEnd - std::chrono::steady_clock::now());
                    const auto step = std::clamp(left, std::chrono::milliseconds(1), std::chrono::milliseconds(20));
                    co_await QCoro::sleepFor(step);
                }
                if (r.cancellation.isCancelled())
                    co_return Unexpected { Failure::cancellation() };
                qCInfo(polishV2Log).noquote() << QStringLiteral("retry_after_host_not_found");
                auto second = options.transport(upload);
                answer = co_await std::move(second);
                ++attempt;
            }
            if (answer) {
                response = std::move(*answer);
                break;
            }
            failed = answer.error();
        }
        if (!failed->closedUnanswered || attempt >= 2 || r.cancellation.isCancelled()) {
            qCInfo(polishV2Log).noquote() << QStringLiteral("request_failed code=%1").arg(polishFailureCode(*failed));
            co_return Unexpected { *failed };
        }
        qCInfo(polishV2Log).noquote() << QStringLiteral("retry_after_closed_connection");
    }

    const double responseReceived = options.uptime();
    body.cleanup();
    if (r.cancellation.isCancelled())
        co_return Unexpected { Failure::cancellation() };

    const auto payload = FirebaseExpressionPolishV2ResponsePayload::decode(response->body);
    if (!response->isSuccess()) {
        const std::optional<QString> bodyText = polishUtf8Text(response->body);
        std::optional<QString> message;
        if (payload) {
            for (const auto* candidate : { &payload->error, &payload->message, &payload->errorCode }) {
                if ((message = firebaseTrimmedNonEmpty(*candidate)))
                    break;
            }
        }
        if (!message)
            message = firebaseTrimmedNonEmpty(bodyText);
        if (!message)
            message = QStringLiteral("AI Dictation request failed (HTTP %1).").arg(response->statusCode);
        qCInfo(polishV2Log).noquote() << QStringLiteral("server_error status=%1").arg(response->statusCode);
        co_return Unexpected { Failure::serviceError(FirebaseBuiltinAgentServiceError::serverError(kPolishKind,
            response->statusCode, *message, bodyText,
            VenkalBackendRuntimeDiagnostics::fromResponse(response->url, response->headers, polishBackendHosts(options.origins)),
            backendRetryAfterSeconds(response->headers, QDateTime::currentDateTimeUtc()))) };
    }

    // A success status over what is no answer at all (a proxy's page, a body cut short, JSON
    // that does not parse) is the service's fault: told as a missing transcript, the person
    // would read that nothing was heard and check the microphone.
    if (!payload) {
        qCInfo(polishV2Log).noquote() << QStringLiteral("unreadable_answer status=%1 bytes=%2").arg(response->statusCode).arg(response->body.size());
        co_return Unexpected { Failure::serviceError(FirebaseBuiltinAgentServiceError::invalidResponse(kPolishKind)) };
    }
    QString missingField;
    auto result = FirebaseExpressionPolishV2Result::fromPayload(
        payload.value_or(FirebaseExpressionPolishV2ResponsePayload {}),
        polishResponseHeader(*response, "X-Venkal-Request-ID"), &missingField);
    if (!result)
        co_return Unexpected { Failure::serviceError(FirebaseBuiltinAgentServiceError::emptyField(kPolishKind, missingField)) };
    const double responseDecoded = options.uptime();

    PipelineNetworkTimingMarkers timing;
    timing.multipartReadyUptime = multipartReady;
    timing.uploadStartedUptime = uploadStarted;
    timing.responseReceivedUptime = responseReceived;
    timing.responseDecodedUptime = responseDecoded;
    if (r.preparationDiagnostics) {
        const VoicePreparationDiagnostics::Snapshot snapshot = r.preparationDiagnostics->snapshot();
        if (snapshot.uploadStartedUptime)
            timing.uploadStartedUptime = snapshot.uploadStartedUptime;
        timing.tokenWaitDurationSeconds = snapshot.tokenWaitDurationSeconds;
        timing.runtimePreparationWaitDurationSeconds = snapshot.runtimePreparationWaitDurationSeconds;
        if (snapshot.authorityPreparation) {
            timing.authorityPreparationDurationSeconds = snapshot.authorityPreparation->durationSeconds;
            timing.authorityPreparationOutcome = PreparationTiming::rawValue(snapshot.authorityPreparation->outcome);
        }
    }
    result->clientTiming = timing;

    if (r.dictationMode) {
        const QString asked = FirebaseExpressionPolishModes::dictationModeText(*r.dictationMode);
        if (!payload || payload->dictationMode != std::optional<QString>(asked))
            co_return Unexpected { Failure::serviceError(FirebaseBuiltinAgentServiceError::invalidResponse(kPolishKind)) };
    }
    if (!r.promptConfiguration.isCustom() && !result->hasCompleteSourceFidelityContract())
        co_return Unexpected { Failure::serviceError(FirebaseBuiltinAgentServiceError::invalidResponse(kPolishKind)) };
    co_return *result;
}

} // namespace venkal
