#include "dictation/polish/clients/cross_language_backend_client.h"

#include "account/admission/values/runtime_admission_endpoint_scope.h"
#include "account/backend/exchange/backend_request_address.h"
#include "account/backend/exchange/json_field_reader.h"
#include "account/backend/upload/multipart_upload_temp_file.h"
#include "account/backend/upload/multipart_upload_writer.h"
#include "account/backend/speech/transcription_evidence.h"
#include "app/learning/translation_learning_stream.h"
#include "app/storage/raw_value_enum.h"
#include "dictation/polish/firebase_expression_polish_v2_service.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace venkal {
namespace {

const QStringList& crossLanguageContentKeys()
{
    static const QStringList keys { QStringLiteral("content"), QStringLiteral("result"), QStringLiteral("translation"),
        QStringLiteral("translatedText"), QStringLiteral("translated_text"), QStringLiteral("output"),
        QStringLiteral("answer") };
    return keys;
}

const QStringList& crossLanguageTextKeys()
{
    static const QStringList keys { QStringLiteral("transcript"), QStringLiteral("canonical_transcript"),
        QStringLiteral("quality_path"), QStringLiteral("quality_outcome"), QStringLiteral("pipeline_path"),
        QStringLiteral("generation_path"), QStringLiteral("generation_engine"), QStringLiteral("generation_status"),
        QStringLiteral("validation_mode"), QStringLiteral("output_locale"), QStringLiteral("response_contract_version"),
        QStringLiteral("function_revision"), QStringLiteral("error"), QStringLiteral("message") };
    return keys;
}

// A body of the wrong shape anywhere counts as no body: a number where text belongs, a
// fraction in "timing_ms", "data" that is not an object, incomplete admission diagnostics.
std::optional<QJsonObject> crossLanguagePayload(const QByteArray& body)
{
    const auto parsed = BackendFunctionClient::answerObject(body);
    if (!parsed)
        return std::nullopt;
    const QJsonObject& object = *parsed;
    JsonFieldReader reader(object);
    for (const QString& key : crossLanguageContentKeys())
        reader.text(key);
    for (const QString& key : crossLanguageTextKeys())
        reader.text(key);
    reader.integer(QStringLiteral("generation_attempt_count"));
    if (const auto data = reader.object(QStringLiteral("data"))) {
        JsonFieldReader inner(*data);
        for (const QString& key : crossLanguageContentKeys())
            inner.text(key);
        if (!inner.ok())
            return std::nullopt;
    }
    if (const auto transcription = reader.object(QStringLiteral("transcription"))) {
        JsonFieldReader inner(*transcription);
        inner.boolean(QStringLiteral("requires_confirmation"));
        inner.text(QStringLiteral("review_alternative_transcript"));
        if (!inner.ok())
            return std::nullopt;
    }
    if (const auto timing = reader.object(QStringLiteral("timing_ms"))) {
        for (auto it = timing->constBegin(); it != timing->constEnd(); ++it) {
            if (!JsonFieldReader::wholeNumber(it.value()))
                return std::nullopt;
        }
    }
    if (const auto stt = reader.object(QStringLiteral("cloud_stt")); stt && !FirebaseCloudSTTPayload::decode(*stt))
        return std::nullopt;
    if (const auto admission = reader.object(QStringLiteral("runtime_admission"));
        admission && !RuntimeAdmissionDiagnostics::fromJson(*admission))
        return std::nullopt;
    if (!reader.ok())
        return std::nullopt;
    return object;
}

std::optional<QString> crossLanguageTrimmed(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? firebaseTrimmedNonEmpty(value.toString()) : std::nullopt;
}

// The body is removed on every way out, the coroutine's destruction included, unless a
// learning stream took its removal over; a call that did not end in a result finishes the
// stream as cancelled, which removes the body it holds.
struct CrossLanguageBodyRemoval {
    MultipartUploadTempFile file;
    std::shared_ptr<TranslationLearningStream> stream;
    bool streamOwnsBody = false;
    bool succeeded = false;
    ~CrossLanguageBodyRemoval()
    {
        if (stream && !succeeded)
            stream->finishWithCancellation();
        if (!streamOwnsBody)
            file.cleanup();
    }
};

VoiceRouteError crossLanguageFileFailure(const MultipartUploadError& error)
{
    return VoiceRouteError::network(QStringLiteral("The request body %1 could not be written (%2).")
                                        .arg(QFileInfo(error.fileName).fileName(), error.description));
}

bool crossLanguagePermitUsable(const std::optional<RuntimeExecutionPermitCredential>& permit)
{
    return permit && permit->binding.endpointScope == RuntimeAdmissionEndpointScope::crossLanguageAudioV2
        && permit->expiresAt > QDateTime::currentDateTimeUtc() && !permit->token.isEmpty();
}

QString crossLanguageJsonText(const QJsonObject& object)
{
    // QJsonObject keeps its keys sorted, as the backend reads these fields.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

CrossLanguageBackendClient::CrossLanguageBackendClient(
    QNetworkAccessManager* session, AgentRuntimeAdmission* admission, BackendFunctionClientOptions options)
    : m_client(session, admission, QStringLiteral("cross_language_audio_v2"), std::move(options))
{
}

QJsonObject CrossLanguageBackendClient::contextJson(const FirebaseCrossLanguageContext& context)
{
    QJsonObject object;
    object.insert(QStringLiteral("app_category"), rawValue(context.appCategory));
    if (context.windowTitle)
        object.insert(QStringLiteral("window_title"), *context.windowTitle);
    if (context.conversationGoal)
        object.insert(QStringLiteral("conversation_goal"), *context.conversationGoal);
    if (context.currentApp)
        object.insert(QStringLiteral("current_app"), *context.currentApp);
    if (context.identity)
        object.insert(QStringLiteral("identity"), *context.identity);
    object.insert(QStringLiteral("recent_outputs"), QJsonArray::fromStringList(context.recentOutputs));
    return object;
}

QJsonObject CrossLanguageBackendClient::userProfileJson(const FirebaseCrossLanguageUserProfile& profile)
{
    QJsonObject object;
    if (profile.language)
        object.insert(QStringLiteral("language"), *profile.language);
    if (profile.sourceRegionVariant)
        object.insert(QStringLiteral("source_region_variant"), *profile.sourceRegionVariant);
    if (profile.targetRegionVariant)
        object.insert(QStringLiteral("target_region_variant"), *profile.targetRegionVariant);
    object.insert(QStringLiteral("protected_terms"), QJsonArray::fromStringList(profile.protectedTerms));
    object.insert(QStringLiteral("do_not_translate_terms"), QJsonArray::fromStringList(profile.doNotTranslateTerms));
    if (profile.defaultRegister)
        object.insert(QStringLiteral("default_register"), *profile.defaultRegister);
    return object;
}

QMap<QString, QString> CrossLanguageBackendClient::metadataFields(const Request& request)
{
    QMap<QString, QString> fields;
    fields.insert(QStringLiteral("style"), rawValue(request.style));
    fields.insert(QStringLiteral("target_language"), rawValue(request.targetLanguage));
    if (request.context && !request.context->isEmpty())
        fields.insert(QStringLiteral("context"), crossLanguageJsonText(contextJson(*request.context)));
    if (request.userProfile && !request.userProfile->isEmpty())
        fields.insert(QStringLiteral("user_profile"), crossLanguageJsonText(userProfileJson(*request.userProfile)));
    if (request.learningStream) {
        if (const std::optional<QMap<QString, QString>> learning = request.learningStream->fields()) {
            for (auto it = learning->cbegin(); it != learning->cend(); ++it)
                fields.insert(it.key(), it.value());
        }
    }
    if (const auto provider = FirebaseCloudSTTProviderOverrides::formValue(request.debugSTTProviderOverride))
        fields.insert(QStringLiteral("debug_stt_provider_override"), *provider);
    const auto evidence = transcriptionEvidenceFields(request.transcriptionEvidence,
        [](const FirebaseExpressionPolishAudioQualityEstimate& estimate) -> Result<QByteArray, Done> {
            return QJsonDocument(estimate.toJson()).toJson(QJsonDocument::Compact);
        });
    if (evidence) {
        for (auto it = evidence->cbegin(); it != evidence->cend(); ++it)
            fields.insert(it.key(), it.value());
    }
    return fields;
}

std::optional<QString> CrossLanguageBackendClient::resolvedContent(const QJsonObject& body)
{
    for (const QString& key : crossLanguageContentKeys()) {
        if (const auto text = crossLanguageTrimmed(body, key))
            return text;
    }
    const QJsonValue data = body.value(QStringLiteral("data"));
    if (!data.isObject())
        return std::nullopt;
    for (const QString& key : crossLanguageContentKeys()) {
        if (const auto text = crossLanguageTrimmed(data.toObject(), key))
            return text;
    }
    return std::nullopt;
}

QCoro::Task<Result<FirebaseCrossLanguageAudioResult, VoiceRouteError>> CrossLanguageBackendClient::translate(
    Request request)
{
    const BackendFunctionClient client = m_client;
    const auto url = firebaseResolvedURL(client.endpointText(), kind);
    if (!url)
        co_return Unexpected { VoiceRouteError::backend(url.error()) };
    const auto generation = client.expectedGeneration();

    const QString directory = client.options().temporaryDirectory;
    const MultipartUploadTempFile body = directory.isEmpty()
        ? MultipartUploadTempFile::create(QStringLiteral("cross-language-audio"))
        : MultipartUploadTempFile::create(QStringLiteral("cross-language-audio"), directory);
    CrossLanguageBodyRemoval removal { body, request.learningStream };
    {
        auto opened = MultipartUploadWriter::open(body);
        if (!opened)
            co_return Unexpected { crossLanguageFileFailure(opened.error()) };
        MultipartUploadWriter& writer = **opened;
        if (auto written = appendFormFields(writer, metadataFields(request)); !written)
            co_return Unexpected { crossLanguageFileFailure(written.error()) };
        if (auto written = writer.appendFilePart(QStringLiteral("audio"), QUrl::fromLocalFile(request.filePath),
                FirebaseExpressionPolishV2Service::mimeType(request.filePath));
            !written)
            co_return Unexpected { crossLanguageFileFailure(written.error()) };
        if (auto finished = writer.finish(); !finished)
            co_return Unexpected { crossLanguageFileFailure(finished.error()) };
    }
    const double multipartReady = client.uptime();
    // From here the stream deletes the body once its answer is complete; a stream that already
    // completed takes nothing, and its send refuses below.
    if (request.learningStream)
        removal.streamOwnsBody = request.learningStream->setCleanup([body] { body.cleanup(); });
    if (request.cancellation.isCancelled())
        co_return Unexpected { VoiceRouteError::cancelled() };
    const QString token = request.idToken.trimmed();
    if (token.isEmpty())
        co_return Unexpected { VoiceRouteError::backend(FirebaseBuiltinAgentServiceError::missingAuthToken(kind)) };

    QNetworkRequest http = client.authorizedRequest(*url, token, body.contentType());
    http.setRawHeader("X-Venkal-Request-ID", request.requestID.toUtf8());
    if (crossLanguagePermitUsable(request.runtimePermit)) {
        http.setRawHeader("X-Venkal-Runtime-Capability", "runtime_admission_v1");
        http.setRawHeader("X-Venkal-Execution-Permit", request.runtimePermit->token.toUtf8());
        http.setRawHeader("X-Venkal-Recording-ID",
            request.runtimePermit->binding.recordingID.toString(QUuid::WithoutBraces).toLower().toUtf8());
    }
    if (request.cancellation.isCancelled())
        co_return Unexpected { VoiceRouteError::cancelled() };
    const double uploadStarted = client.uptime();

    BackendFunctionClient::Exchange exchange { http, QByteArray(), body.path(), std::chrono::seconds(90), generation,
        request.cancellation, true, {} };
    if (const std::shared_ptr<TranslationLearningStream> stream = request.learningStream) {
        exchange.transport = [stream, cancellation = request.cancellation](
                                 RuntimeAdmissionExchange admitted, QNetworkAccessManager* session) {
            return stream->send(std::move(admitted), session, std::chrono::seconds(90), cancellation);
        };
    }
    auto sending = client.send(std::move(exchange));
    const auto answer = co_await std::move(sending);
    if (!answer)
        co_return Unexpected { answer.error() };
    const double responseReceived = client.uptime();
    if (!request.learningStream)
        body.cleanup();
    if (request.cancellation.isCancelled())
        co_return Unexpected { VoiceRouteError::cancelled() };

    const auto payload = crossLanguagePayload(answer->body);
    const auto text = BackendFunctionClient::utf8Text(answer->body);
    if (!answer->isSuccess()) {
        const auto field = [&](const QString& key) {
            return payload ? crossLanguageTrimmed(*payload, key) : std::nullopt;
        };
        co_return Unexpected { VoiceRouteError::backend(client.serverError(kind, *answer,
            { field(QStringLiteral("error")), field(QStringLiteral("message")) }, QStringLiteral("Voice Translation"))) };
    }
    const auto content = payload ? resolvedContent(*payload) : std::nullopt;
    if (!content)
        co_return Unexpected { VoiceRouteError::backend(FirebaseBuiltinAgentServiceError::serverError(kind,
            answer->statusCode, QStringLiteral("Voice Translation endpoint returned 2xx but no supported output field."),
            text)) };

    FirebaseCrossLanguageAudioResult result;
    result.content = *content;
    result.transcript = crossLanguageTrimmed(*payload, QStringLiteral("transcript")).value_or(QString());
    result.canonicalTranscript = crossLanguageTrimmed(*payload, QStringLiteral("canonical_transcript"));
    if (const QJsonValue timing = payload->value(QStringLiteral("timing_ms")); timing.isObject()) {
        QHash<QString, qint64> phases;
        const QJsonObject object = timing.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            phases.insert(it.key(), *JsonFieldReader::wholeNumber(it.value()));
        result.timingMilliseconds = phases;
    }
    result.pipelinePath = crossLanguageTrimmed(*payload, QStringLiteral("pipeline_path"));
    result.generationPath = crossLanguageTrimmed(*payload, QStringLiteral("generation_path"));
    result.generationEngine = crossLanguageTrimmed(*payload, QStringLiteral("generation_engine"));
    result.functionRevision = crossLanguageTrimmed(*payload, QStringLiteral("function_revision"));
    if (const QJsonValue attempts = payload->value(QStringLiteral("generation_attempt_count")); attempts.isDouble())
        result.generationAttemptCount = JsonFieldReader::wholeNumber(attempts);
    if (const QJsonValue admission = payload->value(QStringLiteral("runtime_admission")); admission.isObject())
        result.runtimeAdmission = RuntimeAdmissionDiagnostics::fromJson(admission.toObject());
    if (const QJsonValue stt = payload->value(QStringLiteral("cloud_stt")); stt.isObject()) {
        if (auto decoded = FirebaseCloudSTTPayload::decode(stt.toObject()))
            result.cloudSTT = FirebaseExpressionPolishCloudSTT::trimmed(*decoded);
    }
    PipelineNetworkTimingMarkers timingMarks;
    timingMarks.multipartReadyUptime = multipartReady;
    timingMarks.uploadStartedUptime = uploadStarted;
    timingMarks.responseReceivedUptime = responseReceived;
    timingMarks.responseDecodedUptime = client.uptime();
    result.clientTiming = timingMarks;
    removal.succeeded = true;
    co_return result;
}

} // namespace venkal
