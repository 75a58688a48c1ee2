#include "voice-commands/backend/firebase_voice_workflow_service.h"

#include "account/backend/exchange/backend_request_address.h"
#include "account/backend/exchange/backend_value_readers.h"
#include "account/backend/upload/multipart_upload_temp_file.h"
#include "account/backend/upload/multipart_upload_writer.h"
#include "app/storage/raw_value_enum.h"
#include "dictation/routes/voice_route_error.h"
#include "platform/system/tasks/worker_thread_task.h"
#include "voice-commands/models/confirmation/voice_command_continuous_clock.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QLocale>
#include <QTimeZone>
#include <QTimer>
#include <QUrl>

#include <cmath>

namespace venkal {

namespace {

using Failure = VoiceCommandPreviewBackendFailure;
constexpr auto planKind = FirebaseAuthenticatedServiceKind::voiceWorkflowPlan;
const QString castPolicyScope = QString::fromLatin1(VoiceCommandConfirmationReceipt::castPolicyScope);

Failure cancelled()
{
    return Failure { Failure::Cancelled {} };
}

// The exchange's failure as this client passes it on: the cancellation, the broker's error, a
// time-out or another transfer failure without an HTTP answer.
Failure transferFailure(const VoiceRouteError& error, bool pastDeadline)
{
    switch (error.kind()) {
    case VoiceRouteError::Kind::cancelled:
        if (pastDeadline)
            return Failure { BackendTransportError { BackendTransportError::Kind::timedOut, QString() } };
        return cancelled();
    case VoiceRouteError::Kind::timedOut:
        return Failure { BackendTransportError { BackendTransportError::Kind::timedOut, QString() } };
    case VoiceRouteError::Kind::admission:
        if (const std::optional<RuntimeAdmissionServiceError>& admission = error.admissionError()) {
            // The broker only carried the exchange: an answer too large or none in time is the
            // planning request's own failure, and the user is told which.
            const std::optional<BackendTransportError>& transport = admission->transportError();
            if (transport
                && (transport->kind == BackendTransportError::Kind::timedOut
                    || transport->kind == BackendTransportError::Kind::responseTooLarge))
                return Failure { *transport };
            return Failure { *admission };
        }
        break;
    default:
        break;
    }
    return Failure { BackendTransportError { BackendTransportError::Kind::network, error.text() } };
}

// A failed answer: the plan service's structured refusal for a cast's "create_preview", the
// account-bound server error otherwise.
Failure statusFailure(FirebaseAuthenticatedServiceKind kind, int status, const QByteArray& body, bool structured)
{
    const std::optional<QString> text = BackendFunctionClient::utf8Text(body);
    const std::optional<VoiceCommandPreviewErrorPayload> payload
        = text ? VoiceCommandPreviewErrorPayload::decode(body) : std::nullopt;
    if (structured) {
        VoiceWorkflowPlanServiceError error;
        error.code = QStringLiteral("voice_command_preview_failed");
        if (payload) {
            if (auto code = firebaseTrimmedNonEmpty(payload->errorCode))
                error.code = *code;
            else if (auto fallback = firebaseTrimmedNonEmpty(payload->error))
                error.code = *fallback;
        }
        error.statusCode = status;
        error.retryable = status >= 500 && status <= 599;
        if (payload && payload->retryable)
            error.retryable = *payload->retryable;
        else if (payload && payload->extraRetryable)
            error.retryable = *payload->extraRetryable;
        if (payload)
            error.diagnosticID = payload->diagnosticID ? payload->diagnosticID : payload->extraDiagnosticID;
        return Failure { error };
    }
    const std::optional<QString> message = BackendFunctionClient::failureMessage(
        { payload ? payload->errorCode : std::nullopt, payload ? payload->error : std::nullopt }, text);
    return Failure { FirebaseAuthenticatedServiceError::serverError(
        kind, status, message.value_or(FirebaseVoiceWorkflowService::fallbackServerMessage(status)), text) };
}

std::optional<QJsonValue> parsedBody(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
}

// The reply's "server_time" tied to the request's two instants; the decoder's error when it is
// missing or not a number, `invalidPayload` when it cannot bound the server's clock.
Result<VoiceCommandServerTimeAnchor, Failure> confirmationTimeAnchor(const QByteArray& body,
    VoiceCommandContinuousInstant requestStartedAt, VoiceCommandContinuousInstant receivedAt)
{
    const std::optional<QJsonValue> parsed = parsedBody(body);
    if (!parsed || !parsed->isObject())
        return Unexpected { Failure { JsonDecodingError { JsonDecodingError::Kind::typeMismatch, QString(),
            QStringLiteral("Expected to decode an object but found something else."), QString() } } };
    auto serverTime = json::requiredValue(parsed->toObject(), QStringLiteral("server_time"), QString());
    if (!serverTime)
        return Unexpected { Failure { serverTime.error() } };
    auto seconds = json::readDouble(*serverTime, QStringLiteral("server_time"));
    if (!seconds)
        return Unexpected { Failure { seconds.error() } };
    const VoiceCommandServerTimeAnchor anchor { *seconds, requestStartedAt, receivedAt };
    if (!anchor.bounds(receivedAt))
        return Unexpected { Failure { VoiceCommandConfirmationResponseError::invalidPayload } };
    return anchor;
}

Failure authorizationFailed()
{
    return Failure { VoiceCommandPreviewUIError::authorizationFailed };
}

// What one operation's reply is read as and checked against.
struct ReplyContext {
    FirebaseVoiceWorkflowService::PreviewSurface surface;
    const PreviewEndpointPayload& sent;
    const QByteArray& body;
    VoiceCommandContinuousInstant requestStartedAt;
    VoiceCommandContinuousInstant receivedAt;

    bool isCast() const { return surface == FirebaseVoiceWorkflowService::PreviewSurface::contentCast; }
};

template <class Reply> Result<Reply, Failure> decodeJSONReply(const QByteArray& body)
{
    const std::optional<QJsonValue> parsed = parsedBody(body);
    if (!parsed)
        return Unexpected { Failure { FirebaseAuthenticatedServiceError::invalidResponse(planKind) } };
    auto decoded = Reply::decode(*parsed, QString());
    if (!decoded)
        return Unexpected { Failure { FirebaseAuthenticatedServiceError::invalidResponse(planKind) } };
    return std::move(*decoded);
}

template <class Reply> Result<Reply, Failure> readReply(const ReplyContext& context);

template <> Result<VoiceCommandPreviewPlan, Failure> readReply(const ReplyContext& context)
{
    auto plan = decodeJSONReply<VoiceCommandPreviewPlan>(context.body);
    if (!plan)
        return plan;
    if (plan->castContext.has_value() != context.isCast())
        return Unexpected { authorizationFailed() };
    if (context.sent.previewPlan && context.sent.previewPlan->castContext != plan->castContext)
        return Unexpected { authorizationFailed() };
    return plan;
}

template <> Result<VoiceCommandConfirmedPlan, Failure> readReply(const ReplyContext& context)
{
    auto plan = decodeJSONReply<VoiceCommandConfirmedPlan>(context.body);
    if (!plan)
        return plan;
    const bool scopeFits = context.isCast() ? plan->policyScope == castPolicyScope : !plan->policyScope.has_value();
    if (!scopeFits)
        return Unexpected { authorizationFailed() };
    auto anchor = confirmationTimeAnchor(context.body, context.requestStartedAt, context.receivedAt);
    if (!anchor)
        return Unexpected { anchor.error() };
    plan->serverTimeAnchor = *anchor;
    return plan;
}

template <> Result<VoiceCommandConfirmationValidationResponse, Failure> readReply(const ReplyContext& context)
{
    auto reply = decodeJSONReply<VoiceCommandConfirmationValidationResponse>(context.body);
    if (!reply || !reply->valid)
        return reply;
    auto anchor = confirmationTimeAnchor(context.body, context.requestStartedAt, context.receivedAt);
    if (!anchor)
        return Unexpected { anchor.error() };
    reply->serverTimeAnchor = *anchor;
    return reply;
}

template <> Result<VoiceCommandConfirmationStatusResponse, Failure> readReply(const ReplyContext& context)
{
    return decodeJSONReply<VoiceCommandConfirmationStatusResponse>(context.body);
}

template <> Result<VoiceCommandPreparedRequestCorrection, Failure> readReply(const ReplyContext& context)
{
    return decodeJSONReply<VoiceCommandPreparedRequestCorrection>(context.body);
}

template <> Result<StudioPreferenceOptionsResponse, Failure> readReply(const ReplyContext& context)
{
    return decodeJSONReply<StudioPreferenceOptionsResponse>(context.body);
}

bool isConfirmationOperation(const QString& operation)
{
    return operation == QLatin1String("confirm_preview") || operation == QLatin1String("confirmation_status")
        || operation == QLatin1String("validate_confirmation");
}

// The surface's rules on a request; false for one the client must not send.
bool applySurfaceRules(FirebaseVoiceWorkflowService::PreviewSurface surface, PreviewEndpointPayload& payload)
{
    if (surface == FirebaseVoiceWorkflowService::PreviewSurface::voice) {
        if (payload.previewPlan && payload.previewPlan->castContext)
            return false;
        return !(payload.confirmedPlan && payload.confirmedPlan->policyScope);
    }
    payload.entryPoint = QStringLiteral("content_cast");
    payload.clientCapabilities.removeAll(QStringLiteral("voice_command_preview_v1"));
    payload.clientCapabilities.append(QStringLiteral("content_cast_preview_v1"));
    if (payload.transcript)
        return false;
    if (payload.previewPlan && !(payload.previewPlan->castContext && payload.previewPlan->castContext->isValid()))
        return false;
    if (payload.confirmedPlan && payload.confirmedPlan->policyScope != castPolicyScope)
        return false;
    return payload.operation != QLatin1String("prepare_request_correction")
        && payload.operation != QLatin1String("accept_request_correction");
}


// The body file of a recording upload goes with the call, however it ends (the awaiting task
// destroyed included).
struct BodyFileRemoval {
    MultipartUploadTempFile file;
    ~BodyFileRemoval() { file.cleanup(); }
};

Failure bodyFileFailure(const MultipartUploadError& error)
{
    return Failure { BackendTransportError { BackendTransportError::Kind::bodyUnavailable,
        QStringLiteral("The request body %1 could not be written (%2).")
            .arg(QFileInfo(error.fileName).fileName(), error.description),
        false, error.errorNumber } };
}

// A record's JSON as the text of a form field; bytes that are not UTF-8 are replaced.
QString jsonFieldText(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes);
}

} // namespace

FirebaseVoiceWorkflowTimeouts FirebaseVoiceWorkflowTimeouts::effective(const std::optional<QString>& handedOrdinary, bool internalTestMode)
{
    FirebaseVoiceWorkflowTimeouts timeouts;
    if (!handedOrdinary || !internalTestMode)
        return timeouts;
    bool number = false;
    const qlonglong milliseconds = handedOrdinary->trimmed().toLongLong(&number);
    if (number && milliseconds > 0 && milliseconds <= timeouts.ordinary.count())
        timeouts.ordinary = std::chrono::milliseconds(milliseconds);
    return timeouts;
}

FirebaseVoiceWorkflowService::ConfirmationTransport::ConfirmationTransport(const QNetworkAccessManager* shared)
    : m_session(std::make_unique<QNetworkAccessManager>())
{
    if (shared)
        m_session->setProxy(shared->proxy());
    m_session->setTransferTimeout(int(std::chrono::milliseconds(std::chrono::seconds(15)).count()));
    m_session->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

FirebaseVoiceWorkflowService::ConfirmationTransport::~ConfirmationTransport() = default;

FirebaseVoiceWorkflowService::FirebaseVoiceWorkflowService(PreviewSurface surface, QNetworkAccessManager* session,
    std::shared_ptr<ConfirmationTransport> confirmationTransport, AgentRuntimeAdmission* admission,
    BackendFunctionClientOptions options, Timeouts timeouts)
    : m_surface(surface)
    , m_confirmationTransport(confirmationTransport ? std::move(confirmationTransport)
                                                    : std::make_shared<ConfirmationTransport>(session))
    , m_session(session)
    , m_ordinary(session, admission, QStringLiteral("voice_workflow_plan"), options)
    , m_confirmation(m_confirmationTransport->session(), admission, QStringLiteral("voice_workflow_plan"), options)
    , m_timeouts(timeouts)
{ }

FirebaseVoiceWorkflowService::~FirebaseVoiceWorkflowService() = default;

QString FirebaseVoiceWorkflowService::fallbackServerMessage(int statusCode)
{
    return QStringLiteral("Vozudi Ridi request failed (HTTP %1).").arg(statusCode);
}

QCoro::Task<Result<BackendHttpResponse, VoiceCommandPreviewBackendFailure>> FirebaseVoiceWorkflowService::exchangeJSON(
    QUrl endpoint, FirebaseAuthenticatedServiceKind kind, QByteArray payload, QString idToken,
    bool confirmationTransfer, CancellationToken task) const
{
    const BackendFunctionClient& chosen = confirmationTransfer ? m_confirmation : m_ordinary;
    // Read before anything else: an account switch from here on makes the broker refuse.
    const std::optional<QUuid> expectedGeneration = chosen.expectedGeneration();
    const std::chrono::milliseconds timeout = confirmationTransfer ? m_timeouts.confirmation : m_timeouts.ordinary;
    if (task.isCancelled())
        co_return Unexpected { cancelled() };
    const QString token = idToken.trimmed();
    if (token.isEmpty())
        co_return Unexpected { Failure { FirebaseAuthenticatedServiceError::missingAuthToken(kind) } };

    // The exchange stops on the caller's cancellation and, for a confirmation, at its deadline.
    CancellationToken exchangeCancellation;
    const CancellationToken::Registration forwarded = task.onCancel([exchangeCancellation] { exchangeCancellation.cancel(); });
    auto exchange = chosen.jsonExchange(endpoint, token, std::move(payload), timeout, expectedGeneration, exchangeCancellation);
    if (task.isCancelled())
        co_return Unexpected { cancelled() };

    // Other kinds than the planning function's never go through the broker.
    std::optional<BackendFunctionClient> direct;
    if (kind != planKind && chosen.admission())
        direct.emplace(confirmationTransfer ? m_confirmationTransport->session() : m_session.data(), nullptr,
            QStringLiteral("voice_workflow_plan"), chosen.options());
    const BackendFunctionClient& sender = direct ? *direct : chosen;

    auto pastDeadline = std::make_shared<bool>(false);
    QTimer deadline;
    if (confirmationTransfer) {
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, [pastDeadline, exchangeCancellation] {
            *pastDeadline = true;
            exchangeCancellation.cancel();
        });
        deadline.start(timeout);
    }
    auto sending = sender.send(std::move(exchange));
    auto answer = co_await std::move(sending);
    deadline.stop();
    if (!answer) {
        if (task.isCancelled())
            co_return Unexpected { cancelled() };
        co_return Unexpected { transferFailure(answer.error(), *pastDeadline) };
    }
    if (answer->statusCode <= 0)
        co_return Unexpected { Failure { FirebaseAuthenticatedServiceError::invalidResponse(kind) } };
    co_return std::move(*answer);
}

QCoro::Task<Result<QByteArray, VoiceCommandPreviewBackendFailure>> FirebaseVoiceWorkflowService::performJSONRequest(
    QUrl endpoint, FirebaseAuthenticatedServiceKind kind, QByteArray payload, QString idToken,
    bool confirmationTransfer, bool structuredPlanFailure, CancellationToken task) const
{
    auto exchanging = exchangeJSON(
        std::move(endpoint), kind, std::move(payload), std::move(idToken), confirmationTransfer, std::move(task));
    auto answer = co_await std::move(exchanging);
    if (!answer)
        co_return Unexpected { answer.error() };
    if (answer->isSuccess())
        co_return std::move(answer->body);
    co_return Unexpected { statusFailure(kind, answer->statusCode, answer->body, structuredPlanFailure) };
}

template <class Reply>
QCoro::Task<Result<Reply, VoiceCommandPreviewBackendFailure>> FirebaseVoiceWorkflowService::performPreviewRequest(
    PreviewEndpointPayload payload, QString idToken, CancellationToken task) const
{
    const PreviewSurface surface = m_surface;
    if (!applySurfaceRules(surface, payload))
        co_return Unexpected { authorizationFailed() };
    auto endpoint = firebaseResolvedAuthenticatedURL(m_ordinary.endpointText(), planKind);
    if (!endpoint)
        co_return Unexpected { Failure { endpoint.error() } };
    const VoiceCommandContinuousInstant requestStartedAt = voiceCommandContinuousNow();
    const bool confirmationTransfer = isConfirmationOperation(payload.operation);
    const bool structuredPlanFailure
        = surface == PreviewSurface::contentCast && payload.operation == QLatin1String("create_preview");
    auto sending = performJSONRequest(
        *endpoint, planKind, payload.toJson(), std::move(idToken), confirmationTransfer, structuredPlanFailure, task);
    auto body = co_await std::move(sending);
    if (!body)
        co_return Unexpected { body.error() };
    const VoiceCommandContinuousInstant receivedAt = voiceCommandContinuousNow();
    // A plan may be megabytes of JSON: it is read off the window's thread.
    auto reading = onWorkerThread([surface, payload = std::move(payload), received = std::move(*body), requestStartedAt, receivedAt] {
        return checkedReply<Reply>(surface, payload, received, requestStartedAt, receivedAt);
    });
    co_return co_await std::move(reading);
}

template <class Reply>
Result<Reply, VoiceCommandPreviewBackendFailure> FirebaseVoiceWorkflowService::checkedReply(PreviewSurface surface,
    const PreviewEndpointPayload& sent, const QByteArray& body, VoiceCommandContinuousInstant requestStartedAt,
    VoiceCommandContinuousInstant receivedAt)
{
    auto reply = readReply<Reply>(ReplyContext { surface, sent, body, requestStartedAt, receivedAt });
    if (!reply && sent.operation == QLatin1String("confirm_preview"))
        return Unexpected { Failure { VoiceCommandConfirmationResponseError::invalidPayload } };
    return reply;
}

template QCoro::Task<Result<VoiceCommandPreviewPlan, VoiceCommandPreviewBackendFailure>>
FirebaseVoiceWorkflowService::performPreviewRequest<VoiceCommandPreviewPlan>(
    PreviewEndpointPayload, QString, CancellationToken) const;
template QCoro::Task<Result<VoiceCommandConfirmedPlan, VoiceCommandPreviewBackendFailure>>
FirebaseVoiceWorkflowService::performPreviewRequest<VoiceCommandConfirmedPlan>(
    PreviewEndpointPayload, QString, CancellationToken) const;
template QCoro::Task<Result<VoiceCommandConfirmationValidationResponse, VoiceCommandPreviewBackendFailure>>
FirebaseVoiceWorkflowService::performPreviewRequest<VoiceCommandConfirmationValidationResponse>(
    PreviewEndpointPayload, QString, CancellationToken) const;
template QCoro::Task<Result<VoiceCommandConfirmationStatusResponse, VoiceCommandPreviewBackendFailure>>
FirebaseVoiceWorkflowService::performPreviewRequest<VoiceCommandConfirmationStatusResponse>(
    PreviewEndpointPayload, QString, CancellationToken) const;
template QCoro::Task<Result<VoiceCommandPreparedRequestCorrection, VoiceCommandPreviewBackendFailure>>
FirebaseVoiceWorkflowService::performPreviewRequest<VoiceCommandPreparedRequestCorrection>(
    PreviewEndpointPayload, QString, CancellationToken) const;
template QCoro::Task<Result<StudioPreferenceOptionsResponse, VoiceCommandPreviewBackendFailure>>
FirebaseVoiceWorkflowService::performPreviewRequest<StudioPreferenceOptionsResponse>(
    PreviewEndpointPayload, QString, CancellationToken) const;

template Result<VoiceCommandPreviewPlan, VoiceCommandPreviewBackendFailure> FirebaseVoiceWorkflowService::checkedReply<VoiceCommandPreviewPlan>(
    PreviewSurface, const PreviewEndpointPayload&, const QByteArray&, VoiceCommandContinuousInstant, VoiceCommandContinuousInstant);
template Result<VoiceCommandConfirmedPlan, VoiceCommandPreviewBackendFailure> FirebaseVoiceWorkflowService::checkedReply<VoiceCommandConfirmedPlan>(
    PreviewSurface, const PreviewEndpointPayload&, const QByteArray&, VoiceCommandContinuousInstant, VoiceCommandContinuousInstant);
template Result<VoiceCommandConfirmationValidationResponse, VoiceCommandPreviewBackendFailure> FirebaseVoiceWorkflowService::checkedReply<VoiceCommandConfirmationValidationResponse>(
    PreviewSurface, const PreviewEndpointPayload&, const QByteArray&, VoiceCommandContinuousInstant, VoiceCommandContinuousInstant);
template Result<VoiceCommandConfirmationStatusResponse, VoiceCommandPreviewBackendFailure> FirebaseVoiceWorkflowService::checkedReply<VoiceCommandConfirmationStatusResponse>(
    PreviewSurface, const PreviewEndpointPayload&, const QByteArray&, VoiceCommandContinuousInstant, VoiceCommandContinuousInstant);
template Result<VoiceCommandPreparedRequestCorrection, VoiceCommandPreviewBackendFailure> FirebaseVoiceWorkflowService::checkedReply<VoiceCommandPreparedRequestCorrection>(
    PreviewSurface, const PreviewEndpointPayload&, const QByteArray&, VoiceCommandContinuousInstant, VoiceCommandContinuousInstant);
template Result<StudioPreferenceOptionsResponse, VoiceCommandPreviewBackendFailure> FirebaseVoiceWorkflowService::checkedReply<StudioPreferenceOptionsResponse>(
    PreviewSurface, const PreviewEndpointPayload&, const QByteArray&, VoiceCommandContinuousInstant, VoiceCommandContinuousInstant);

auto FirebaseVoiceWorkflowService::listStudioPreferenceOptions(VoiceCommandCapabilitySnapshot snapshot, QString idToken,
    CancellationToken task) const -> QCoro::Task<Answer<StudioPreferenceOptionsResponse>>
{
    PreviewEndpointPayload payload;
    payload.operation = QStringLiteral("list_preference_options");
    payload.capabilitySnapshot = std::move(snapshot);
    return performPreviewRequest<StudioPreferenceOptionsResponse>(std::move(payload), std::move(idToken), std::move(task));
}

auto FirebaseVoiceWorkflowService::requalifyPreview(VoiceCommandPreviewPlan plan,
    VoiceCommandCapabilitySnapshot capabilitySnapshot, QList<VoiceCommandAppPreference> appPreferences,
    QString clientMutationID, QString idToken, CancellationToken task) -> QCoro::Task<Answer<VoiceCommandPreviewPlan>>
{
    PreviewEndpointPayload payload;
    payload.operation = QStringLiteral("requalify_preview");
    payload.capabilitySnapshot = std::move(capabilitySnapshot);
    payload.appPreferences = std::move(appPreferences);
    payload.previewPlan = std::move(plan);
    payload.clientMutationID = std::move(clientMutationID);
    return performPreviewRequest<VoiceCommandPreviewPlan>(std::move(payload), std::move(idToken), std::move(task));
}

auto FirebaseVoiceWorkflowService::confirm(VoiceCommandConfirmPreviewRequest request, QString idToken,
    CancellationToken task) -> QCoro::Task<Answer<VoiceCommandConfirmedPlan>>
{
    PreviewEndpointPayload payload;
    payload.operation = QStringLiteral("confirm_preview");
    payload.planID = request.basePlan.planID;
    payload.previewPlan = std::move(request.basePlan);
    payload.baseVersion = request.baseVersion;
    payload.mutations = std::move(request.mutations);
    payload.clientMutationID = std::move(request.clientMutationID);
    return performPreviewRequest<VoiceCommandConfirmedPlan>(std::move(payload), std::move(idToken), std::move(task));
}

auto FirebaseVoiceWorkflowService::confirmationStatus(QString planID, QString clientMutationID, QString idToken,
    CancellationToken task) -> QCoro::Task<Answer<bool>>
{
    PreviewEndpointPayload payload;
    payload.operation = QStringLiteral("confirmation_status");
    payload.planID = std::move(planID);
    payload.clientMutationID = std::move(clientMutationID);
    auto asking = performPreviewRequest<VoiceCommandConfirmationStatusResponse>(
        std::move(payload), std::move(idToken), std::move(task));
    auto reply = co_await std::move(asking);
    if (!reply)
        co_return Unexpected { reply.error() };
    co_return reply->accepted;
}

auto FirebaseVoiceWorkflowService::validateConfirmation(VoiceCommandConfirmedPlan plan, QString idToken,
    CancellationToken task) -> QCoro::Task<Answer<std::optional<VoiceCommandConfirmedPlan>>>
{
    PreviewEndpointPayload payload;
    payload.operation = QStringLiteral("validate_confirmation");
    payload.confirmedPlan = plan;
    auto asking = performPreviewRequest<VoiceCommandConfirmationValidationResponse>(
        std::move(payload), std::move(idToken), std::move(task));
    auto reply = co_await std::move(asking);
    if (!reply)
        co_return Unexpected { reply.error() };
    if (!reply->valid || !reply->serverTimeAnchor)
        co_return std::optional<VoiceCommandConfirmedPlan> {};
    plan.serverTimeAnchor = reply->serverTimeAnchor;
    co_return std::optional<VoiceCommandConfirmedPlan> { std::move(plan) };
}

auto FirebaseVoiceWorkflowService::prepareRequestCorrection(VoiceCommandPrepareRequestCorrection request,
    QString idToken, CancellationToken task) -> QCoro::Task<Answer<VoiceCommandPreparedRequestCorrection>>
{
    PreviewEndpointPayload payload;
    payload.operation = QStringLiteral("prepare_request_correction");
    payload.correctionText = request.text;
    payload.correctionOutcomeIDs = request.outcomeIDs;
    payload.correctionAttentionIDs = request.attentionIDs;
    payload.interfaceLanguage = rawValue(request.interfaceLanguage);
    payload.inputLanguage = request.sourceContext.inputLanguage;
    payload.currentDateTime = previewDateTime(request.sourceContext.referenceNow);
    payload.currentTimeZone = request.sourceContext.timeZoneIdentifier;
    payload.currentLocale = request.sourceContext.localeIdentifier;
    payload.capabilitySnapshot = std::move(request.capabilitySnapshot);
    payload.appPreferences = std::move(request.appPreferences);
    payload.previewPlan = std::move(request.basePlan);
    payload.mutations = std::move(request.mutations);
    payload.clientMutationID = std::move(request.clientMutationID);
    return performPreviewRequest<VoiceCommandPreparedRequestCorrection>(
        std::move(payload), std::move(idToken), std::move(task));
}

auto FirebaseVoiceWorkflowService::acceptRequestCorrection(VoiceCommandPendingRequestCorrection correction,
    QString idToken, CancellationToken task) -> QCoro::Task<Answer<VoiceCommandPreviewPlan>>
{
    PreviewEndpointPayload payload;
    payload.operation = QStringLiteral("accept_request_correction");
    payload.correctionCandidate = std::move(correction.prepared.candidate);
    payload.correctionReceipt = std::move(correction.prepared.receipt);
    payload.previewPlan = std::move(correction.basePlan);
    return performPreviewRequest<VoiceCommandPreviewPlan>(std::move(payload), std::move(idToken), std::move(task));
}

QStringList FirebaseVoiceWorkflowService::audioClientCapabilities()
{
    return { QStringLiteral("voice_command_preview_v1"), QStringLiteral("voice_command_capability_profiles_v1"),
        QStringLiteral("voice_command_validation_issues_v1"), QStringLiteral("voice_command_semantic_context_v1"),
        QStringLiteral("voice_command_source_inputs_v1"), QStringLiteral("voice_command_audio_v1") };
}

QString FirebaseVoiceWorkflowService::previewDateTime(const QDateTime& instant)
{
    return instant.toUTC().toString(Qt::ISODate);
}

QList<std::pair<QString, QString>> FirebaseVoiceWorkflowService::previewCreationFields(const QString& runID,
    InterfaceLanguage interfaceLanguage, const VoiceCommandCapabilitySnapshot& capabilitySnapshot,
    const QList<VoiceCommandAppPreference>& appPreferences, const VoiceCommandPreviewSourceContext& sourceContext)
{
    OrderedJsonArray preferences;
    for (const VoiceCommandAppPreference& preference : appPreferences)
        preferences.append(preference.encode());
    return {
        { QStringLiteral("entry_point"), QString::fromLatin1(PreviewEndpointPayload::voiceEntryPoint) },
        { QStringLiteral("operation"), QStringLiteral("create_preview") },
        { QStringLiteral("client_capabilities"),
            QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(audioClientCapabilities())).toJson(QJsonDocument::Compact)) },
        { QStringLiteral("run_id"), runID },
        { QStringLiteral("interface_language"), rawValue(interfaceLanguage) },
        { QStringLiteral("input_language"), sourceContext.inputLanguage },
        { QStringLiteral("current_datetime"), previewDateTime(sourceContext.referenceNow) },
        { QStringLiteral("current_time_zone"), sourceContext.timeZoneIdentifier },
        { QStringLiteral("current_locale"), sourceContext.localeIdentifier },
        { QStringLiteral("capability_snapshot"), jsonFieldText(capabilitySnapshot.encode().toJson()) },
        { QStringLiteral("app_preferences"), jsonFieldText(preferences.toJson()) },
    };
}

QCoro::Task<void> FirebaseVoiceWorkflowService::prewarmPlanEndpoint() const
{
    // A copy: the warm-up runs on its own and may outlive the caller's reference.
    const BackendFunctionClient client = m_ordinary;
    auto warming = client.prewarm(std::nullopt);
    co_await std::move(warming);
}

auto FirebaseVoiceWorkflowService::createPreview(QString filePath, QString runID, InterfaceLanguage interfaceLanguage,
    QString inputLanguage, VoiceCommandCapabilitySnapshot capabilitySnapshot,
    QList<VoiceCommandAppPreference> appPreferences, std::optional<VoiceCommandPreviewSourceContext> sourceContext,
    QString idToken, CancellationToken task) const -> QCoro::Task<Answer<VoiceCommandPreviewPlan>>
{
    if (m_surface == PreviewSurface::contentCast)
        co_return Unexpected { authorizationFailed() };
    const BackendFunctionClient client = m_ordinary;
    const std::optional<QUuid> expectedGeneration = client.expectedGeneration();
    auto endpoint = firebaseResolvedAuthenticatedURL(client.endpointText(), planKind);
    if (!endpoint)
        co_return Unexpected { Failure { endpoint.error() } };
    const VoiceCommandPreviewSourceContext context = sourceContext.value_or(VoiceCommandPreviewSourceContext {
        QDateTime::currentDateTimeUtc(), QString::fromUtf8(QTimeZone::systemTimeZoneId()), inputLanguage,
        QLocale::system().name() });

    const QString directory = client.options().temporaryDirectory;
    const BodyFileRemoval removal { directory.isEmpty()
            ? MultipartUploadTempFile::create(QStringLiteral("voice-command-preview-v1"))
            : MultipartUploadTempFile::create(QStringLiteral("voice-command-preview-v1"), directory) };
    const MultipartUploadTempFile& body = removal.file;
    {
        auto opened = MultipartUploadWriter::open(body);
        if (!opened)
            co_return Unexpected { bodyFileFailure(opened.error()) };
        MultipartUploadWriter& writer = **opened;
        for (const auto& [name, value] :
            previewCreationFields(runID, interfaceLanguage, capabilitySnapshot, appPreferences, context)) {
            if (auto written = writer.appendFormField(name, value); !written)
                co_return Unexpected { bodyFileFailure(written.error()) };
        }
        const QUrl fileURL = QUrl::fromLocalFile(filePath);
        if (auto written = writer.appendFilePart(QStringLiteral("audio"), fileURL, firebaseMIMEType(fileURL)); !written)
            co_return Unexpected { bodyFileFailure(written.error()) };
        if (auto finished = writer.finish(); !finished)
            co_return Unexpected { bodyFileFailure(finished.error()) };
    }
    if (task.isCancelled())
        co_return Unexpected { cancelled() };
    const QString token = idToken.trimmed();
    if (token.isEmpty())
        co_return Unexpected { Failure { FirebaseAuthenticatedServiceError::missingAuthToken(planKind) } };

    BackendFunctionClient::Exchange exchange { client.authorizedRequest(*endpoint, token, body.contentType()),
        QByteArray(), body.path(), m_timeouts.ordinary, expectedGeneration, task, false };
    auto sending = client.send(std::move(exchange));
    auto answer = co_await std::move(sending);
    if (!answer) {
        if (task.isCancelled())
            co_return Unexpected { cancelled() };
        co_return Unexpected { transferFailure(answer.error(), false) };
    }
    if (answer->statusCode <= 0)
        co_return Unexpected { Failure { FirebaseAuthenticatedServiceError::invalidResponse(planKind) } };
    if (!answer->isSuccess())
        co_return Unexpected { statusFailure(planKind, answer->statusCode, answer->body, true) };
    auto reading = onWorkerThread([received = std::move(answer->body)] { return decodeJSONReply<VoiceCommandPreviewPlan>(received); });
    auto plan = co_await std::move(reading);
    if (plan && plan->castContext)
        co_return Unexpected { authorizationFailed() };
    co_return plan;
}

} // namespace venkal
