#pragma once

#include "account/admission/client/runtime_admission_redirect_guard.h"
#include "account/admission/values/runtime_admission_service_error.h"
#include "account/backend/exchange/backend_http_response.h"
#include "account/backend/services/firebase_backend_model.h"
#include "account/backend/services/firebase_backend_timing.h"
#include "account/backend/services/firebase_builtin_agent_service_error.h"
#include "app/settings/builtin_model_secrets.h"
#include "dictation/routes/voice_route_error.h"
#include "platform/system/tasks/cancellation_token.h"
#include "platform/system/tasks/result.h"

#include <QByteArray>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace venkal {

class AgentRuntimeAdmission;
class JsonFieldReader;

// How an AI function client reaches its function; every member has a working default.
struct BackendFunctionClientOptions {
    BackendOrigins origins = BackendOrigins::compiledIn();
    // Decides whether the test endpoint can be used; without one it cannot.
    std::optional<QVariantMap> infoDictionary;
    // Read at every call: the test endpoint is used while it answers true.
    std::function<bool()> internalTestMode;
    // The installation identifier of the device identity headers, asked per request.
    std::function<QString()> installationIdentifier;
    // Seconds of system uptime, for the client timing marks.
    std::function<double()> uptime;
    // Where body files are written; the system's temporary folder by default.
    QString temporaryDirectory;
};

// The part the smart reply, smart translate, professional assistant and voice translation
// clients share: the function's endpoint for the current mode, the bearer and device identity
// headers, and one exchange, through the admission broker when the hub has one and directly
// otherwise. Redirects are never followed (every request carries the ID token) and answers are
// capped, as for the polish clients.
class BackendFunctionClient {
public:
    using Options = BackendFunctionClientOptions;

    // `session` and `admission` (may be null) must outlive the client.
    BackendFunctionClient(
        QNetworkAccessManager* session, AgentRuntimeAdmission* admission, QString functionName, Options options);

    // The function's endpoint text in the current mode; empty when this build names none.
    QString endpointText() const;
    AgentRuntimeAdmission* admission() const { return m_admission; }
    QNetworkAccessManager* session() const;
    const Options& options() const { return m_options; }
    double uptime() const { return m_options.uptime(); }
    // The generation the broker must still have when the request goes out; none without one.
    std::optional<QUuid> expectedGeneration() const;

    // "Authorization: Bearer <token>" (the token already trimmed) and the device identity headers.
    void applyCredentials(QNetworkRequest& request, const QString& trimmedToken) const;
    // A request to the function with those headers and the body's content type.
    QNetworkRequest authorizedRequest(const QUrl& url, const QString& trimmedToken, const QByteArray& contentType) const;

    struct Exchange {
        QNetworkRequest request;
        QByteArray body; // JSON requests
        QString bodyFile; // multipart requests: the body is streamed from this file
        std::chrono::milliseconds timeout { 0 };
        std::optional<QUuid> expectedGeneration;
        CancellationToken cancellation;
        // The recording uploads go through the broker only when it holds a task authority
        // that covers the function; the text requests whenever there is a broker.
        bool brokerNeedsTaskAuthority = false;
        // Sends the exchange instead of the session (the learning stream of a voice translation);
        // through the broker it is the admitted request's transport.
        std::function<QCoro::Task<Result<BackendHttpResponse, RuntimeAdmissionServiceError>>(
            RuntimeAdmissionExchange request, QNetworkAccessManager* session)>
            transport;
    };
    // A JSON body, sent only while the broker still has `expectedGeneration`.
    Exchange jsonExchange(const QUrl& url, const QString& trimmedToken, QByteArray body, std::chrono::milliseconds timeout,
        std::optional<QUuid> expectedGeneration, CancellationToken cancellation) const;
    // The answer whatever its status; transport, admission and cancellation failures as the
    // routes report them.
    QCoro::Task<Result<BackendHttpResponse, VoiceRouteError>> send(Exchange exchange) const;

    // A bodiless OPTIONS request with an 8-second limit that opens the connection early; the
    // bearer only when a token is given. Nothing is reported.
    QCoro::Task<void> prewarm(std::optional<QString> idToken) const;

    // The hosts whose answers may contribute runtime diagnostics.
    QStringList backendHosts() const;

    // The body as UTF-8 text; absent when it is not valid UTF-8.
    static std::optional<QString> utf8Text(const QByteArray& bytes);

    // The answer's body as a JSON object; none when it is not one.
    static std::optional<QJsonObject> answerObject(const QByteArray& body);
    // The fields beside its own that a text function's answer may carry. Read strictly, as
    // the function's own fields are: a key of the wrong type fails the reader.
    struct AnswerFields {
        std::optional<QString> error;
        std::optional<QString> message;
        std::optional<FirebaseBackendTiming> timing;
        std::optional<FirebaseBackendModel> model;
    };
    static AnswerFields answerFields(JsonFieldReader& reader);
    // What a failed answer is reported with: the first of the body's fields that is not blank
    // (trimmed), else the body's own text when it is not blank.
    static std::optional<QString> failureMessage(
        std::initializer_list<std::optional<QString>> fields, const std::optional<QString>& bodyText);
    // A failed answer of a built-in function: that message, else "<feature> request failed
    // (HTTP <status>).", with the answer's text and runtime diagnostics.
    FirebaseBuiltinAgentServiceError serverError(FirebaseBuiltinAgentServiceKind kind, const BackendHttpResponse& response,
        std::initializer_list<std::optional<QString>> fields, const QString& feature) const;

private:
    QPointer<QNetworkAccessManager> m_session;
    AgentRuntimeAdmission* m_admission = nullptr;
    QString m_functionName;
    Options m_options;
};

} // namespace venkal
