#pragma once

#include "account/signin/identity_operation_error.h"
#include "dictation/polish/clients/backend_function_client.h"
#include "dictation/routes/smart_text_clients.h"

#include <QJsonObject>

namespace venkal {

// The client of the backend function "smart_translate", behind every text action. The only
// client that asks for a fresh ID token itself: once, when the backend refused the bearer.
class SmartTranslateBackendClient final : public FirebaseSmartTranslateService {
public:
    using IDTokenRefresher = std::function<QCoro::Task<Result<QString, IdentityOperationError>>(QString rejected)>;
    using Send = std::function<QCoro::Task<Result<BackendHttpResponse, VoiceRouteError>>(QString idToken)>;

    SmartTranslateBackendClient(QNetworkAccessManager* session, AgentRuntimeAdmission* admission,
        IDTokenRefresher idTokenRefresher, BackendFunctionClientOptions options = {});

    QCoro::Task<Result<FirebaseSmartTranslateResult, VoiceRouteError>> performRequest(
        RequestPayload payload, QString idToken, bool preservesVerifiedContent) override;
    // The same with the asking task's cancellation token, checked before every send.
    QCoro::Task<Result<FirebaseSmartTranslateResult, VoiceRouteError>> performRequest(
        RequestPayload payload, QString idToken, bool preservesVerifiedContent, CancellationToken cancellation) override;
    // Any JSON body, answered whatever its status (after at most one token refresh).
    QCoro::Task<Result<BackendHttpResponse, VoiceRouteError>> performRawRequest(
        QJsonObject payload, QString idToken, CancellationToken cancellation);
    // Sends once; when the answer is a bearer rejection and a refresher is set, asks for one
    // fresh token and sends once more with it (unless it is the same token).
    QCoro::Task<Result<BackendHttpResponse, VoiceRouteError>> sendWithSingleBearerRefresh(
        QString idToken, CancellationToken cancellation, Send send);
    QCoro::Task<void> prewarmEndpoint(std::optional<QString> idToken) override { return m_client.prewarm(idToken); }

    QCoro::Task<Result<OfficialActionResult, VoiceRouteError>> runOfficialAction(OfficialRequest request) override;
    QCoro::Task<std::optional<VoiceRouteError>> authorizeLocalAction(
        QString officialID, QString idToken, CancellationToken cancellation) override;

    // The local rules of an official request; the first that fails refuses it before anything
    // is sent.
    static bool officialRequestAllowed(const OfficialRequest& request);
    static QJsonObject officialRequestBody(const OfficialRequest& request);
    // A 2xx answer of an official action read under the contract of the requested version.
    static Result<OfficialActionResult, VoiceRouteError> officialAnswer(
        const OfficialRequest& request, const QByteArray& body);
    // Whether the approval answer approves exactly `officialID`; a missing or mistyped field is
    // a decoding error, not a refusal.
    static std::optional<VoiceRouteError> localAuthorizationOutcome(const QString& officialID, const QByteArray& body);
    static QString interfaceLanguageCode(InterfaceLanguage language);

    static QJsonObject requestBody(const RequestPayload& payload);
    static bool isFirebaseBearerRejection(int statusCode, const QByteArray& data);
    static bool isFirebaseBearerRejection(const VoiceRouteError& error);
    static FirebaseBuiltinAgentServiceError serverError(
        const BackendHttpResponse& response, const QStringList& backendHosts);

    static constexpr auto kind = FirebaseBuiltinAgentServiceKind::smartActions;

private:
    BackendFunctionClient m_client;
    IDTokenRefresher m_refresher;
};

} // namespace venkal
