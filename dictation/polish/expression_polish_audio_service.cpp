#include "dictation/polish/expression_polish_audio_service.h"

#include "account/backend/exchange/backend_request_address.h"
#include "account/backend/exchange/device_identity_headers.h"
#include "account/backend/speech/expression_polish_audio_payload.h"
#include "account/backend/upload/multipart_upload_temp_file.h"
#include "account/backend/upload/multipart_upload_writer.h"
#include "account/backend/speech/transcription_evidence.h"
#include "app/settings/builtin_model_secrets.h"
#include "dictation/polish/firebase_expression_polish_upload.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QStringDecoder>

namespace venkal {
namespace {

Q_LOGGING_CATEGORY(polishV1Log, "venkal.polish.v1")

using V1Error = ExpressionPolishAudioServiceError;

ExpressionPolishAudioFailure polishV1Failure(V1Error error)
{
    return ExpressionPolishAudioFailure { std::move(error), std::nullopt };
}

ExpressionPolishAudioFailure polishV1FileFailure(const MultipartUploadError& error)
{
    FirebaseExpressionPolishFailure failure;
    failure.kind = FirebaseExpressionPolishFailure::Kind::file;
    failure.description = QStringLiteral("The request body %1 could not be written (%2).")
                              .arg(QFileInfo(error.fileName).fileName(), error.description);
    failure.fileErrorNumber = error.errorNumber;
    return ExpressionPolishAudioFailure { std::nullopt, failure };
}

struct PolishV1BodyRemoval {
    MultipartUploadTempFile file;
    ~PolishV1BodyRemoval() { file.cleanup(); }
};

} // namespace

ExpressionPolishAudioService::ExpressionPolishAudioService(QNetworkAccessManager* session)
    : ExpressionPolishAudioService(session, Options {})
{ }

ExpressionPolishAudioService::ExpressionPolishAudioService(QNetworkAccessManager* session, Options options)
    : m_options(std::make_shared<Options>(std::move(options)))
{
    if (!m_options->endpoint)
        m_options->endpoint = [] { return BuiltinModelSecrets::expressionPolishAudioURL(); };
    if (!m_options->transport) {
        QPointer<QNetworkAccessManager> network(session);
        m_options->transport = [network](FirebaseExpressionPolishUpload upload) {
            return FirebaseExpressionPolishNetworkUpload::send(network, std::move(upload), "POST");
        };
    }
}

QString ExpressionPolishAudioService::mimeType(const QString& filePath)
{
    if (QFileInfo(filePath).suffix().compare(QLatin1String("caf"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("application/octet-stream");
    return FirebaseExpressionPolishV2Service::mimeType(filePath);
}

QCoro::Task<ExpressionPolishAudioService::AudioResult> ExpressionPolishAudioService::polishAudio(
    ExpressionPolishAudioRequest r)
{
    const std::shared_ptr<Options> options = m_options;
    const QString endpoint = options->endpoint().trimmed();
    if (endpoint.isEmpty())
        co_return Unexpected { polishV1Failure(V1Error::of(V1Error::Case::missingURL)) };
    const auto url = venkalVersionedBackendURL(endpoint);
    if (!url)
        co_return Unexpected { polishV1Failure(V1Error::of(V1Error::Case::invalidURL)) };

    const MultipartUploadTempFile body = options->temporaryDirectory.isEmpty()
        ? MultipartUploadTempFile::create(QStringLiteral("expression-polish-audio"))
        : MultipartUploadTempFile::create(QStringLiteral("expression-polish-audio"), options->temporaryDirectory);
    const PolishV1BodyRemoval removal { body };
    {
        auto opened = MultipartUploadWriter::open(body);
        if (!opened)
            co_return Unexpected { polishV1FileFailure(opened.error()) };
        MultipartUploadWriter& writer = **opened;
        QList<std::pair<QString, QString>> fields;
        if (r.style)
            fields.append({ QStringLiteral("style"), rawValue(*r.style) });
        fields.append({ QStringLiteral("prompt_type"),
            r.promptConfiguration.isCustom() ? QStringLiteral("custom") : QStringLiteral("buildin") });
        if (const auto prompt = r.promptConfiguration.promptValue())
            fields.append({ QStringLiteral("prompt"), *prompt });
        fields.append({ QStringLiteral("target_language"), r.targetLanguage ? rawValue(*r.targetLanguage) : QStringLiteral("auto") });
        if (const auto profile = firebaseTrimmedNonEmpty(r.profileContext))
            fields.append({ QStringLiteral("profile_context"), *profile });
        for (const auto& [name, value] : fields) {
            if (auto written = writer.appendFormField(name, value); !written)
                co_return Unexpected { polishV1FileFailure(written.error()) };
        }
        if (auto written = appendDebugSTTProviderOverrideField(writer, r.debugSTTProviderOverride); !written)
            co_return Unexpected { polishV1FileFailure(written.error()) };
        if (r.audioQualityEstimate) {
            const QByteArray json = QJsonDocument(r.audioQualityEstimate->toJson()).toJson(QJsonDocument::Compact);
            if (auto written = writer.appendFormField(QStringLiteral("audio_quality_metadata"), QString::fromUtf8(json));
                !written)
                co_return Unexpected { polishV1FileFailure(written.error()) };
        }
        if (auto written = writer.appendFilePart(QStringLiteral("audio"), QUrl::fromLocalFile(r.filePath), mimeType(r.filePath));
            !written)
            co_return Unexpected { polishV1FileFailure(written.error()) };
        if (auto finished = writer.finish(); !finished)
            co_return Unexpected { polishV1FileFailure(finished.error()) };
    }

    const auto token = firebaseTrimmedNonEmpty(r.idToken);
    if (!token)
        co_return Unexpected { polishV1Failure(V1Error::of(V1Error::Case::missingAuthToken)) };
    QNetworkRequest request(*url);
    request.setRawHeader("Authorization", QByteArrayLiteral("Bearer ") + token->toUtf8());
    venkalApplyDeviceIdentityHeaders(request, options->installationIdentifier ? options->installationIdentifier() : QString());
    request.setRawHeader("Content-Type", body.contentType());

    FirebaseExpressionPolishUpload upload { request, body.path(), std::chrono::seconds(timeoutSeconds), r.cancellation };
    auto sending = options->transport(std::move(upload));
    auto answer = co_await std::move(sending);
    body.cleanup();
    if (!answer) {
        qCInfo(polishV1Log).noquote() << QStringLiteral("request_failed");
        co_return Unexpected { ExpressionPolishAudioFailure { std::nullopt, answer.error() } };
    }
    const BackendHttpResponse& response = *answer;
    const auto payload = ExpressionPolishAudioPayload::decode(response.body);
    if (!response.isSuccess()) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder(response.body);
        const std::optional<QString> detail = decoder.hasError() ? std::nullopt : firebaseTrimmedNonEmpty(text);
        std::optional<QString> message = payload ? firebaseTrimmedNonEmpty(payload->error) : std::nullopt;
        if (!message && payload)
            message = firebaseTrimmedNonEmpty(payload->message);
        if (!message)
            message = detail;
        if (!message)
            message = QStringLiteral("Expression polish audio request failed (HTTP %1).").arg(response.statusCode);
        co_return Unexpected { polishV1Failure(V1Error::serverError(response.statusCode, *message, detail)) };
    }
    if (!payload)
        co_return Unexpected { polishV1Failure(V1Error::of(V1Error::Case::invalidResponse)) };
    auto raw = firebaseTrimmedNonEmpty(payload->transcript);
    if (!raw)
        raw = firebaseTrimmedNonEmpty(payload->rawServerTranscript);
    auto canonical = firebaseTrimmedNonEmpty(payload->canonicalTranscript);
    if (!canonical)
        canonical = firebaseTrimmedNonEmpty(payload->transcriptionCanonical);
    if (!raw && !canonical)
        co_return Unexpected { polishV1Failure(V1Error::of(V1Error::Case::emptyTranscript)) };
    const auto text = firebaseTrimmedNonEmpty(payload->result);
    if (!text)
        co_return Unexpected { polishV1Failure(V1Error::of(V1Error::Case::emptyResult)) };

    ExpressionPolishAudioServiceResult result;
    result.transcript = raw ? *raw : *canonical;
    result.rawTranscript = raw;
    result.canonicalTranscript = canonical;
    result.result = *text;
    result.targetLanguage = firebaseTrimmedNonEmpty(payload->targetLanguage);
    if (payload->hasTranscription)
        result.transcriptionRequiresConfirmation = payload->requiresConfirmation;
    result.reviewAlternativeTranscript = firebaseTrimmedNonEmpty(payload->reviewAlternativeTranscript);
    if (payload->cloudSTT)
        result.cloudSTT = FirebaseExpressionPolishCloudSTT::trimmed(*payload->cloudSTT);
    co_return result;
}

} // namespace venkal
