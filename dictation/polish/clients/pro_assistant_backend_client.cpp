#include "dictation/polish/clients/pro_assistant_backend_client.h"

#include "account/backend/exchange/backend_request_address.h"
#include "account/backend/exchange/json_field_reader.h"
#include "account/backend/upload/multipart_upload_temp_file.h"
#include "account/backend/upload/multipart_upload_writer.h"
#include "account/backend/speech/transcription_evidence.h"
#include "app/storage/raw_value_enum.h"
#include "dictation/polish/firebase_expression_polish_v2_service.h"

#include <QFileInfo>
#include <QJsonDocument>

namespace venkal {
namespace {

struct ProAssistantPayload {
    std::optional<QString> result;
    std::optional<QString> answer;
    std::optional<QString> transcript;
    std::optional<QString> canonicalTranscript;
    std::optional<bool> requiresConfirmation;
    std::optional<QString> reviewAlternativeTranscript;
    std::optional<QString> question;
    std::optional<QString> agentID;
    std::optional<QString> officialID;
    std::optional<QString> targetLanguage;
    std::optional<FirebaseBackendTiming> timing;
    std::optional<FirebaseBackendModel> model;
    std::optional<FirebaseCloudSTTPayload> cloudSTT;
    std::optional<QString> error;
};

std::optional<ProAssistantPayload> proAssistantPayload(const QByteArray& body)
{
    const auto parsed = BackendFunctionClient::answerObject(body);
    if (!parsed)
        return std::nullopt;
    JsonFieldReader reader(*parsed);
    ProAssistantPayload payload;
    payload.result = reader.text(QStringLiteral("result"));
    payload.answer = reader.text(QStringLiteral("answer"));
    payload.transcript = reader.text(QStringLiteral("transcript"));
    payload.canonicalTranscript = reader.text(QStringLiteral("canonical_transcript"));
    if (const auto transcription = reader.object(QStringLiteral("transcription"))) {
        JsonFieldReader inner(*transcription);
        payload.requiresConfirmation = inner.boolean(QStringLiteral("requires_confirmation"));
        payload.reviewAlternativeTranscript = inner.text(QStringLiteral("review_alternative_transcript"));
        if (!inner.ok())
            return std::nullopt;
    }
    payload.question = reader.text(QStringLiteral("question"));
    payload.agentID = reader.text(QStringLiteral("agent_id"));
    payload.officialID = reader.text(QStringLiteral("official_id"));
    payload.targetLanguage = reader.text(QStringLiteral("target_language"));
    payload.timing = reader.decoded(QStringLiteral("timing_ms"), FirebaseBackendTiming::decode);
    payload.model = reader.decoded(QStringLiteral("model"), FirebaseBackendModel::decode);
    payload.cloudSTT = reader.decoded(QStringLiteral("cloud_stt"), FirebaseCloudSTTPayload::decode);
    payload.error = reader.text(QStringLiteral("error"));
    if (!reader.ok())
        return std::nullopt;
    return payload;
}

QString proAssistantLanguageCode(InterfaceLanguage language)
{
    switch (language) {
    case InterfaceLanguage::english:
        return QStringLiteral("en");
    case InterfaceLanguage::spanish:
        return QStringLiteral("es");
    case InterfaceLanguage::german:
        return QStringLiteral("de");
    case InterfaceLanguage::french:
        return QStringLiteral("fr");
    case InterfaceLanguage::portuguese:
        return QStringLiteral("pt");
    case InterfaceLanguage::chinese:
        return QStringLiteral("zh");
    case InterfaceLanguage::japanese:
        return QStringLiteral("ja");
    case InterfaceLanguage::korean:
        return QStringLiteral("ko");
    }
    return QStringLiteral("en");
}

// The body file goes with the call, however it ends.
struct ProAssistantBodyRemoval {
    MultipartUploadTempFile file;
    ~ProAssistantBodyRemoval() { file.cleanup(); }
};

enum class ProAssistantTranscriptRule { spoken, typed };

Result<FirebaseProAssistantQueryResult, VoiceRouteError> proAssistantResult(const BackendHttpResponse& response,
    bool official, ProAssistantTranscriptRule rule, const QString& question)
{
    using Error = FirebaseAuthenticatedServiceError;
    constexpr auto kind = ProAssistantBackendClient::kind;
    const auto payload = proAssistantPayload(response.body);
    if (!response.isSuccess()) {
        const auto text = BackendFunctionClient::utf8Text(response.body);
        const auto message
            = BackendFunctionClient::failureMessage({ payload ? payload->error : std::nullopt }, text);
        return Unexpected { VoiceRouteError::assistantService(Error::serverError(kind, response.statusCode,
            message.value_or(
                QStringLiteral("Professional Assistant request failed (HTTP %1).").arg(response.statusCode)),
            text)) };
    }
    const auto invalid = VoiceRouteError::assistantService(Error::invalidResponse(kind));
    if (!payload)
        return Unexpected { invalid };
    FirebaseProAssistantQueryResult result;
    if (rule == ProAssistantTranscriptRule::spoken) {
        auto transcript = firebaseTrimmedNonEmpty(payload->canonicalTranscript);
        if (!transcript)
            transcript = firebaseTrimmedNonEmpty(payload->transcript);
        if (!transcript)
            return Unexpected { invalid };
        result.transcript = *transcript;
    }
    // A present but blank "result" does not fall back to "answer".
    const auto answer = firebaseTrimmedNonEmpty(payload->result ? payload->result : payload->answer);
    if (!answer)
        return Unexpected { invalid };
    result.result = *answer;
    if (const auto agent = firebaseTrimmedNonEmpty(payload->agentID))
        result.agentID = *agent;
    else if (!official)
        return Unexpected { invalid };
    if (rule == ProAssistantTranscriptRule::typed) {
        auto transcript = firebaseTrimmedNonEmpty(payload->transcript);
        if (!transcript)
            transcript = firebaseTrimmedNonEmpty(payload->question);
        result.transcript = transcript.value_or(question.trimmed());
    }
    result.canonicalTranscript = firebaseTrimmedNonEmpty(payload->canonicalTranscript);
    result.transcriptionRequiresConfirmation = payload->requiresConfirmation;
    result.reviewAlternativeTranscript = firebaseTrimmedNonEmpty(payload->reviewAlternativeTranscript);
    result.targetLanguage = firebaseTrimmedNonEmpty(payload->targetLanguage);
    result.officialID = firebaseTrimmedNonEmpty(payload->officialID);
    result.timingMilliseconds = payload->timing;
    result.model = payload->model;
    if (payload->cloudSTT)
        result.cloudSTT = FirebaseExpressionPolishCloudSTT::trimmed(*payload->cloudSTT);
    return result;
}

VoiceRouteError proAssistantFileFailure(const MultipartUploadError& error)
{
    return VoiceRouteError::network(QStringLiteral("The request body %1 could not be written (%2).")
                                        .arg(QFileInfo(error.fileName).fileName(), error.description));
}

} // namespace

ProAssistantBackendClient::ProAssistantBackendClient(
    QNetworkAccessManager* session, AgentRuntimeAdmission* admission, BackendFunctionClientOptions options)
    : m_client(session, admission, QStringLiteral("pro_assistant_query_service"), std::move(options))
{
}

QString ProAssistantBackendClient::wireAgentID(const QUuid& agentID)
{
    return agentID.toString(QUuid::Id128).toLower();
}

std::optional<ProAssistantBackendClient::OfficialRequest> ProAssistantBackendClient::officialRequest(
    const std::optional<QString>& officialAgentID, const std::optional<QJsonObject>& parameters,
    InterfaceLanguage interfaceLanguage)
{
    const auto id = firebaseTrimmedNonEmpty(officialAgentID);
    if (!id)
        return std::nullopt;
    return OfficialRequest { *id, parameters.value_or(QJsonObject()), proAssistantLanguageCode(interfaceLanguage) };
}

QJsonObject ProAssistantBackendClient::textBody(const TextQuery& query)
{
    QJsonObject body;
    if (const auto official = officialRequest(query.officialAgentID, query.officialParameters, query.interfaceLanguage)) {
        body.insert(QStringLiteral("official_id"), official->id);
        body.insert(QStringLiteral("parameters"), official->parameters);
        body.insert(QStringLiteral("interface_language"), official->interfaceLanguageCode);
    } else {
        body.insert(QStringLiteral("agent_id"), wireAgentID(query.agentID));
        if (const auto prompt = firebaseTrimmedNonEmpty(query.prompt))
            body.insert(QStringLiteral("prompt"), *prompt);
        if (query.targetLanguage)
            body.insert(QStringLiteral("target_language"), rawValue(*query.targetLanguage));
    }
    body.insert(QStringLiteral("question"), query.question);
    return body;
}

QList<QPair<QString, QString>> ProAssistantBackendClient::audioFields(const AudioQuery& query)
{
    QList<QPair<QString, QString>> fields;
    if (const auto official = officialRequest(query.officialAgentID, query.officialParameters, query.interfaceLanguage)) {
        fields.append({ QStringLiteral("official_id"), official->id });
        // QJsonObject keeps its keys sorted: the compact text lists them in order.
        fields.append({ QStringLiteral("parameters"),
            QString::fromUtf8(QJsonDocument(official->parameters).toJson(QJsonDocument::Compact)) });
        fields.append({ QStringLiteral("interface_language"), official->interfaceLanguageCode });
    } else {
        fields.append({ QStringLiteral("agent_id"), wireAgentID(query.agentID) });
        if (const auto prompt = firebaseTrimmedNonEmpty(query.prompt))
            fields.append({ QStringLiteral("prompt"), *prompt });
        if (query.targetLanguage)
            fields.append({ QStringLiteral("target_language"), rawValue(*query.targetLanguage) });
    }
    if (const auto provider = FirebaseCloudSTTProviderOverrides::formValue(query.debugSTTProviderOverride))
        fields.append({ QStringLiteral("debug_stt_provider_override"), *provider });
    const auto evidence = transcriptionEvidenceFields(query.transcriptionEvidence,
        [](const FirebaseExpressionPolishAudioQualityEstimate& estimate) -> Result<QByteArray, Done> {
            return QJsonDocument(estimate.toJson()).toJson(QJsonDocument::Compact);
        });
    if (evidence) {
        for (auto it = evidence->cbegin(); it != evidence->cend(); ++it)
            fields.append({ it.key(), it.value() });
    }
    return fields;
}

QCoro::Task<Result<FirebaseProAssistantQueryResult, VoiceRouteError>> ProAssistantBackendClient::queryText(
    TextQuery query)
{
    const BackendFunctionClient client = m_client;
    const auto generation = client.expectedGeneration();
    const auto url = firebaseResolvedAuthenticatedURL(client.endpointText(), kind);
    if (!url)
        co_return Unexpected { VoiceRouteError::assistantService(url.error()) };
    const QString token = query.idToken.trimmed();
    if (token.isEmpty())
        co_return Unexpected { VoiceRouteError::assistantService(FirebaseAuthenticatedServiceError::missingAuthToken(kind)) };
    const bool official = officialRequest(query.officialAgentID, query.officialParameters, query.interfaceLanguage).has_value();
    auto sending = client.send(client.jsonExchange(*url, token, QJsonDocument(textBody(query)).toJson(QJsonDocument::Compact),
        std::chrono::seconds(90), generation, query.cancellation));
    const auto answer = co_await std::move(sending);
    if (!answer)
        co_return Unexpected { answer.error() };
    co_return proAssistantResult(*answer, official, ProAssistantTranscriptRule::typed, query.question);
}

QCoro::Task<Result<FirebaseProAssistantQueryResult, VoiceRouteError>> ProAssistantBackendClient::queryAudio(
    AudioQuery query)
{
    const BackendFunctionClient client = m_client;
    const auto generation = client.expectedGeneration();
    const auto url = firebaseResolvedAuthenticatedURL(client.endpointText(), kind);
    if (!url)
        co_return Unexpected { VoiceRouteError::assistantService(url.error()) };
    const bool official = officialRequest(query.officialAgentID, query.officialParameters, query.interfaceLanguage).has_value();

    const QString directory = client.options().temporaryDirectory;
    const MultipartUploadTempFile body = directory.isEmpty()
        ? MultipartUploadTempFile::create(QStringLiteral("pro-assistant-audio"))
        : MultipartUploadTempFile::create(QStringLiteral("pro-assistant-audio"), directory);
    const ProAssistantBodyRemoval removal { body };
    {
        auto opened = MultipartUploadWriter::open(body);
        if (!opened)
            co_return Unexpected { proAssistantFileFailure(opened.error()) };
        MultipartUploadWriter& writer = **opened;
        for (const auto& [name, value] : audioFields(query)) {
            if (auto written = writer.appendFormField(name, value); !written)
                co_return Unexpected { proAssistantFileFailure(written.error()) };
        }
        if (auto written = writer.appendFilePart(QStringLiteral("audio"), QUrl::fromLocalFile(query.filePath),
                FirebaseExpressionPolishV2Service::mimeType(query.filePath));
            !written)
            co_return Unexpected { proAssistantFileFailure(written.error()) };
        if (auto finished = writer.finish(); !finished)
            co_return Unexpected { proAssistantFileFailure(finished.error()) };
    }
    if (query.cancellation.isCancelled())
        co_return Unexpected { VoiceRouteError::cancelled() };
    const QString token = query.idToken.trimmed();
    if (token.isEmpty())
        co_return Unexpected { VoiceRouteError::assistantService(FirebaseAuthenticatedServiceError::missingAuthToken(kind)) };
    BackendFunctionClient::Exchange exchange { client.authorizedRequest(*url, token, body.contentType()), QByteArray(),
        body.path(), std::chrono::seconds(90), generation, query.cancellation };
    auto sending = client.send(std::move(exchange));
    const auto answer = co_await std::move(sending);
    if (!answer)
        co_return Unexpected { answer.error() };
    co_return proAssistantResult(*answer, official, ProAssistantTranscriptRule::spoken, QString());
}

} // namespace venkal
