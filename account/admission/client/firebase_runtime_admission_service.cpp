#include "account/admission/client/firebase_runtime_admission_service.h"

#include "account/admission/client/admission_json_fields.h"
#include "account/admission/values/agent_runtime_admission_metadata.h"
#include "account/admission/client/runtime_admission_endpoint_url.h"
#include "account/admission/client/runtime_admission_redirect_guard.h"
#include "account/admission/client/runtime_admission_timestamps.h"
#include "account/admission/values/task_authority_metadata.h"
#include "account/backend/exchange/backend_request_address.h"
#include "account/backend/exchange/device_identity_headers.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>

namespace venkal {
namespace {

using AdmissionError = RuntimeAdmissionServiceError;
using ExchangeResult = Result<BackendHttpResponse, RuntimeAdmissionServiceError>;

// The request frame every admission request shares: POST to the versioned address, the
// bearer, the device identity headers, then this binding's installation.
QNetworkRequest admissionFrameRequest(const QUrl& url, const QString& idToken, const QString& installationID,
    double timeoutSeconds, bool noStore)
{
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", QByteArrayLiteral("Bearer ") + idToken.toUtf8());
    venkalApplyDeviceIdentityHeaders(request, installationID);
    request.setRawHeader("X-Venkal-Installation-ID", installationID.toUtf8());
    request.setRawHeader("Content-Type", "application/json");
    if (noStore)
        request.setRawHeader("Cache-Control", "no-store");
    RuntimeAdmissionRedirectGuard::guard(request, noStore);
    request.setTransferTimeout(int(timeoutSeconds * 1000));
    return request;
}

// The code of a failure answer: "error_code", else "error" (each trimmed, when not blank),
// else "runtime_admission_failed"; a code outside the known set is reported as unknown.
// `strict`: an answer whose two fields are not strings is unreadable as a whole.
QString admissionFailureCode(const QByteArray& body, bool strict)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonObject object = document.isObject() ? document.object() : QJsonObject();
    std::optional<QString> errorCode;
    std::optional<QString> error;
    if (strict) {
        if (!admission_json::optionalString(object, QStringLiteral("error_code"), errorCode)
            || !admission_json::optionalString(object, QStringLiteral("error"), error)) {
            errorCode.reset();
            error.reset();
        }
    } else {
        const QJsonValue codeValue = object.value(QStringLiteral("error_code"));
        const QJsonValue errorValue = object.value(QStringLiteral("error"));
        if (codeValue.isString())
            errorCode = codeValue.toString();
        if (errorValue.isString())
            error = errorValue.toString();
    }
    QString code = QStringLiteral("runtime_admission_failed");
    if (const auto trimmed = firebaseTrimmedNonEmpty(errorCode))
        code = *trimmed;
    else if (const auto trimmedError = firebaseTrimmedNonEmpty(error))
        code = *trimmedError;
    return AdmissionError::normalizedServerCode(code);
}

// The untrimmed "error_code" of a failure answer, when it is a string.
std::optional<QString> admissionRawErrorCode(const QByteArray& body, bool strict)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    std::optional<QString> errorCode;
    std::optional<QString> error;
    if (strict
        && !admission_json::optionalString(document.object(), QStringLiteral("error"), error))
        return std::nullopt;
    if (!admission_json::optionalString(document.object(), QStringLiteral("error_code"), errorCode))
        return std::nullopt;
    return errorCode;
}

QByteArray admissionJsonBody(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

bool isHostileAdmissionSize(const AdmissionError& error)
{
    return error.kind() == AdmissionError::Kind::transport && error.transportError()
        && error.transportError()->kind == BackendTransportError::Kind::responseTooLarge;
}

} // namespace

FirebaseRuntimeAdmissionService::FirebaseRuntimeAdmissionService() = default;

FirebaseRuntimeAdmissionService::FirebaseRuntimeAdmissionService(
    QNetworkAccessManager* session, AdmissionBackendHosts hosts, double timeoutSeconds, Clock now)
    : m_session(session), m_hosts(std::move(hosts)), m_timeoutSeconds(timeoutSeconds), m_now(std::move(now))
{
    if (!m_now)
        m_now = [] { return QDateTime::currentDateTimeUtc(); };
}

QCoro::Task<FirebaseRuntimeAdmissionService::SessionAvailabilityResult>
FirebaseRuntimeAdmissionService::prepareAgentSession(const RuntimeAdmissionSessionBinding& bindingArgument,
    const std::optional<RuntimeAdmissionSessionCredential>& reusableArgument, const QString& idTokenArgument,
    const std::optional<QString>& clientVersionArgument, SessionRejectionHandler onSessionRejected,
    CancellationToken cancellation)
{
    // Copies: the caller's values need not outlive the first suspension.
    const RuntimeAdmissionSessionBinding binding = bindingArgument;
    const std::optional<RuntimeAdmissionSessionCredential> reusableSession = reusableArgument;
    const QString rawIDToken = idTokenArgument;
    const std::optional<QString> rawClientVersion = clientVersionArgument;

    if (cancellation.isCancelled())
        co_return Unexpected { AdmissionError::cancelled() };
    const std::optional<QString> idToken = firebaseTrimmedNonEmpty(rawIDToken);
    const std::optional<QString> clientVersion = firebaseTrimmedNonEmpty(rawClientVersion);
    if (!idToken || !clientVersion)
        co_return Unexpected { AdmissionError::missingAuthentication() };

    const QUrl endpoint(binding.admissionEndpointIdentity, QUrl::StrictMode);
    const QStringList pieces = endpoint.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QString last = pieces.isEmpty() ? QString() : pieces.last();
    if (!endpoint.isValid() || !isAdmissionTransportScheme(endpoint)
        || (last != QLatin1String("runtime_admission") && last != QLatin1String("runtime_admission_test")))
        co_return Unexpected { AdmissionError::invalidEndpoint() };
    const std::optional<QUrl> url
        = venkalVersionedBackendURL(endpoint.toString(QUrl::FullyEncoded), venkalBackendRequestVersion());
    if (!url)
        co_return Unexpected { AdmissionError::invalidEndpoint() };
    if (reusableSession && reusableSession->binding != binding)
        co_return Unexpected { AdmissionError::invalidResponseBinding() };

    QJsonObject body { { QStringLiteral("version"), *clientVersion }, { QStringLiteral("mode"), QStringLiteral("agent_session_v1") } };
    if (reusableSession)
        body.insert(QStringLiteral("session_token"), reusableSession->token);
    RuntimeAdmissionExchange exchange {
        admissionFrameRequest(*url, *idToken, binding.installationID, m_timeoutSeconds, true),
        QByteArrayLiteral("POST"), admissionJsonBody(body), std::nullopt };

    auto sending = RuntimeAdmissionRedirectGuard::send(m_session, std::move(exchange), maximumAnswerBytes, cancellation);
    const ExchangeResult answer = co_await std::move(sending);
    if (cancellation.isCancelled())
        co_return Unexpected { AdmissionError::cancelled() };
    if (!answer)
        co_return Unexpected { isHostileAdmissionSize(answer.error()) ? AdmissionError::invalidResponse() : answer.error() };
    const BackendHttpResponse& response = answer.value();

    if (response.statusCode != 200) {
        if (auto update = AdmissionError::updateRequirement(response.statusCode, response.body))
            co_return Unexpected { *update };
        if (reusableSession && onSessionRejected) {
            if (const auto rejection = decodeRuntimeAdmissionSessionRejection(response.statusCode, response.body))
                onSessionRejected(*rejection);
        }
        const std::optional<QString> rawCode = admissionRawErrorCode(response.body, true);
        if (!reusableSession && response.statusCode == 400
            && (rawCode == QStringLiteral("invalid_runtime_admission_request")
                || rawCode == QStringLiteral("unsupported_runtime_admission_mode")))
            co_return AgentRuntimeSessionAvailability::unavailable();
        co_return Unexpected { AdmissionError::server(response.statusCode, admissionFailureCode(response.body, true)) };
    }

    const auto metadata = AgentRuntimeAdmissionMetadata::payload(response.body);
    if (!metadata)
        co_return Unexpected { metadata.error() };
    if (!metadata->reusableSessionAvailable)
        co_return Unexpected { AdmissionError::invalidResponse() };
    if (*metadata->reusableSessionAvailable) {
        auto credential = AgentRuntimeAdmissionMetadata::decode(response.body, binding, m_now());
        if (!credential)
            co_return Unexpected { credential.error() };
        co_return AgentRuntimeSessionAvailability::available(std::move(credential.value()));
    }
    const bool knownReason = metadata->reason == QStringLiteral("disabled")
        || metadata->reason == QStringLiteral("full_revalidation_required");
    if (knownReason && !metadata->sessionToken && !metadata->sessionExpiresAt && !metadata->authFreshUntil
        && !metadata->accessVersion && !metadata->admissionMode)
        co_return AgentRuntimeSessionAvailability::unavailable();
    co_return Unexpected { AdmissionError::invalidResponse() };
}

QCoro::Task<FirebaseRuntimeAdmissionService::PreparationResult> FirebaseRuntimeAdmissionService::prepare(
    const QUrl& generationEndpointArgument, const RuntimeAdmissionBinding& bindingArgument,
    const std::optional<RuntimeAdmissionSessionCredential>& reusableArgument, const QString& idTokenArgument,
    const std::optional<QString>& clientVersionArgument, SessionRejectionHandler onSessionRejected,
    CancellationToken cancellation)
{
    const QUrl generationEndpointURL = generationEndpointArgument;
    const RuntimeAdmissionBinding binding = bindingArgument;
    const std::optional<RuntimeAdmissionSessionCredential> reusableSession = reusableArgument;
    const QString rawIDToken = idTokenArgument;
    const std::optional<QString> rawClientVersion = clientVersionArgument;

    if (cancellation.isCancelled())
        co_return Unexpected { AdmissionError::cancelled() };
    const std::optional<QString> idToken = firebaseTrimmedNonEmpty(rawIDToken);
    const std::optional<QString> clientVersion = firebaseTrimmedNonEmpty(rawClientVersion);
    if (!idToken || !clientVersion)
        co_return Unexpected { AdmissionError::missingAuthentication() };

    const Result<QUrl, AdmissionError> endpoint = runtimeAdmissionEndpointURL(generationEndpointURL, binding.endpointScope);
    if (!endpoint || endpoint->toString(QUrl::FullyEncoded) != binding.admissionEndpointIdentity)
        co_return Unexpected { AdmissionError::invalidEndpoint() };
    const std::optional<QUrl> url
        = venkalVersionedBackendURL(endpoint->toString(QUrl::FullyEncoded), venkalBackendRequestVersion());
    if (!url)
        co_return Unexpected { AdmissionError::invalidEndpoint() };
    if (reusableSession) {
        const RuntimeAdmissionSessionBinding& offered = reusableSession->binding;
        if (offered.accountNamespace != binding.accountNamespace || offered.installationID != binding.installationID
            || offered.admissionEndpointIdentity != binding.admissionEndpointIdentity
            || !(reusableSession->expiresAt > m_now()))
            co_return Unexpected { AdmissionError::invalidResponseBinding() };
    }

    QJsonObject body {
        { QStringLiteral("version"), *clientVersion },
        { QStringLiteral("endpoint_scope"), runtimeAdmissionFunctionName(binding.endpointScope) },
        { QStringLiteral("recording_id"), binding.recordingID.toString(QUuid::WithoutBraces).toLower() },
    };
    if (reusableSession)
        body.insert(QStringLiteral("session_token"), reusableSession->token);
    RuntimeAdmissionExchange exchange {
        admissionFrameRequest(*url, *idToken, binding.installationID, m_timeoutSeconds, false),
        QByteArrayLiteral("POST"), admissionJsonBody(body), std::nullopt };
    if (cancellation.isCancelled())
        co_return Unexpected { AdmissionError::cancelled() };

    auto sending = RuntimeAdmissionRedirectGuard::send(m_session, std::move(exchange), maximumAnswerBytes, cancellation);
    const ExchangeResult answer = co_await std::move(sending);
    if (cancellation.isCancelled())
        co_return Unexpected { AdmissionError::cancelled() };
    if (!answer)
        co_return Unexpected { isHostileAdmissionSize(answer.error()) ? AdmissionError::invalidResponseBinding() : answer.error() };
    const BackendHttpResponse& response = answer.value();

    if (!response.isSuccess()) {
        if (auto update = AdmissionError::updateRequirement(response.statusCode, response.body))
            co_return Unexpected { *update };
        if (reusableSession && onSessionRejected) {
            if (const auto rejection = decodeRuntimeAdmissionSessionRejection(response.statusCode, response.body))
                onSessionRejected(*rejection);
        }
        co_return Unexpected { AdmissionError::server(response.statusCode, admissionFailureCode(response.body, true)) };
    }

    const Unexpected<AdmissionError> refused { AdmissionError::invalidResponseBinding() };
    const QJsonDocument document = QJsonDocument::fromJson(response.body);
    if (!document.isObject())
        co_return refused;
    const QJsonObject object = document.object();
    std::optional<QString> schemaVersion, sessionToken, sessionExpiresAt, authFreshUntil, executionPermit,
        permitExpiresAt, recordingID, endpointScope, admissionMode;
    std::optional<qint64> accessVersion;
    std::optional<qint64> totalMilliseconds;
    bool readable = admission_json::optionalString(object, QStringLiteral("schema_version"), schemaVersion)
        && admission_json::optionalString(object, QStringLiteral("session_token"), sessionToken)
        && admission_json::optionalString(object, QStringLiteral("session_expires_at"), sessionExpiresAt)
        && admission_json::optionalString(object, QStringLiteral("auth_fresh_until"), authFreshUntil)
        && admission_json::optionalString(object, QStringLiteral("execution_permit"), executionPermit)
        && admission_json::optionalString(object, QStringLiteral("permit_expires_at"), permitExpiresAt)
        && admission_json::optionalString(object, QStringLiteral("recording_id"), recordingID)
        && admission_json::optionalString(object, QStringLiteral("endpoint_scope"), endpointScope)
        && admission_json::optionalInteger(object, QStringLiteral("access_version"), accessVersion)
        && admission_json::optionalString(object, QStringLiteral("admission_mode"), admissionMode);
    const QJsonValue timings = object.value(QStringLiteral("timings"));
    if (timings.isObject())
        readable = readable && admission_json::optionalInteger(timings.toObject(), QStringLiteral("total_ms"), totalMilliseconds);
    else if (!timings.isUndefined() && !timings.isNull())
        readable = false;
    if (!readable || schemaVersion != QStringLiteral("runtime-admission-v1"))
        co_return refused;
    if (recordingID != binding.recordingID.toString(QUuid::WithoutBraces).toLower()
        || endpointScope != runtimeAdmissionFunctionName(binding.endpointScope))
        co_return refused;
    const std::optional<QString> session = boundedCredential(sessionToken);
    const std::optional<QString> permit = boundedCredential(executionPermit);
    const std::optional<QDateTime> sessionExpiry = runtimeAdmissionDate(sessionExpiresAt);
    const std::optional<QDateTime> authFresh = runtimeAdmissionDate(authFreshUntil);
    const std::optional<QDateTime> permitExpiry = runtimeAdmissionDate(permitExpiresAt);
    const std::optional<QString> mode = firebaseTrimmedNonEmpty(admissionMode);
    if (!session || !permit || !sessionExpiry || !authFresh || !permitExpiry || !accessVersion || *accessVersion < 1
        || !mode)
        co_return refused;
    const QDateTime now = m_now();
    if (!(*sessionExpiry > now) || !(*authFresh > now) || !(*permitExpiry > now) || *permitExpiry > *sessionExpiry
        || *permitExpiry > *authFresh)
        co_return refused;

    RuntimeAdmissionPreparation preparation;
    preparation.session = RuntimeAdmissionSessionCredential { *session, *sessionExpiry, *authFresh, *accessVersion,
        RuntimeAdmissionSessionBinding { binding.accountNamespace, binding.installationID, binding.admissionEndpointIdentity },
        false };
    preparation.permit = RuntimeExecutionPermitCredential { *permit, *permitExpiry, *accessVersion, binding };
    preparation.admissionMode = *mode;
    preparation.totalMilliseconds = totalMilliseconds && *totalMilliseconds >= 1 ? *totalMilliseconds : 0;
    co_return preparation;
}

QCoro::Task<FirebaseRuntimeAdmissionService::AuthorityAvailabilityResult>
FirebaseRuntimeAdmissionService::prepareTaskAuthority(const RuntimeAdmissionSessionBinding& bindingArgument,
    const std::optional<TaskAuthorityCredential>& previousArgument, const QString& idTokenArgument,
    const std::optional<QString>& clientVersionArgument, CancellationToken cancellation)
{
    const RuntimeAdmissionSessionBinding binding = bindingArgument;
    const std::optional<TaskAuthorityCredential> previous = previousArgument;
    const QString idToken = idTokenArgument;
    const std::optional<QString> rawClientVersion = clientVersionArgument;

    const QUrl endpoint(binding.admissionEndpointIdentity, QUrl::StrictMode);
    if (!endpoint.isValid() || !taskAuthoritySupports(binding.admissionEndpointIdentity, m_hosts))
        co_return Unexpected { AdmissionError::invalidEndpoint() };
    const std::optional<QUrl> url
        = venkalVersionedBackendURL(endpoint.toString(QUrl::FullyEncoded), venkalBackendRequestVersion());
    if (!url)
        co_return Unexpected { AdmissionError::invalidEndpoint() };
    const std::optional<QString> clientVersion = firebaseTrimmedNonEmpty(rawClientVersion);
    if (!clientVersion || idToken.isEmpty())
        co_return Unexpected { AdmissionError::invalidEndpoint() };
    if (previous && previous->binding != binding)
        co_return Unexpected { AdmissionError::invalidEndpoint() };

    QJsonObject body { { QStringLiteral("mode"), QStringLiteral("task_authority_v1") },
        { QStringLiteral("version"), *clientVersion } };
    if (previous)
        body.insert(QStringLiteral("authority_token"), previous->token);
    RuntimeAdmissionExchange exchange { admissionFrameRequest(*url, idToken, binding.installationID, m_timeoutSeconds, true),
        QByteArrayLiteral("POST"), admissionJsonBody(body), std::nullopt };
    if (cancellation.isCancelled())
        co_return Unexpected { AdmissionError::cancelled() };

    const QUrl requestURL = exchange.request.url();
    auto sending = RuntimeAdmissionRedirectGuard::send(
        m_session, std::move(exchange), TaskAuthorityMetadata::maximumBytes, cancellation);
    const ExchangeResult answer = co_await std::move(sending);
    if (cancellation.isCancelled())
        co_return Unexpected { AdmissionError::cancelled() };
    if (!answer)
        co_return Unexpected { isHostileAdmissionSize(answer.error()) ? AdmissionError::invalidResponse() : answer.error() };
    const BackendHttpResponse& response = answer.value();
    if (response.body.size() > TaskAuthorityMetadata::maximumBytes)
        co_return Unexpected { AdmissionError::invalidResponse() };
    if (response.url != requestURL)
        co_return Unexpected { AdmissionError::invalidResponseBinding() };

    if (!response.isSuccess()) {
        if (auto update = AdmissionError::updateRequirement(response.statusCode, response.body))
            co_return Unexpected { *update };
        const QString code = admissionFailureCode(response.body, false);
        if (!previous && response.statusCode == 400
            && admissionRawErrorCode(response.body, false) == QStringLiteral("unsupported_runtime_admission_mode"))
            co_return TaskAuthorityAvailability::unavailable();
        co_return Unexpected { AdmissionError::server(response.statusCode, code) };
    }
    co_return TaskAuthorityMetadata::decode(response.body, binding, taskAuthorityBearerHash(idToken), m_now(), m_hosts);
}

} // namespace venkal
