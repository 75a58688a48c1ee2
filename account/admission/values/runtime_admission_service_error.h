#pragma once

#include "account/admission/values/runtime_admission_preparation_superseded.h"
#include "account/admission/values/runtime_admission_session_rejection.h"
#include "account/backend/exchange/backend_http_response.h"
#include "account/backend/update/venkal_update_info.h"
#include "account/signin/identity_operation_error.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

namespace venkal {

enum class InterfaceLanguage;

// The failure of an admission step. The backend's and the client's own cases (`server`,
// `updateRequired`, `invalidEndpoint`, `missingAuthentication`, `invalidResponse`,
// `invalidResponseBinding`) carry the diagnostic codes and user messages; beside them travel
// the cancellation (work cancelled, or no longer for the current account, installation,
// endpoint or generation), a transport failure of the exchange (a missed deadline is one of
// kind `timedOut`), a superseded bearer, and the ID token's own failure, each unchanged.
class RuntimeAdmissionServiceError {
public:
    enum class Kind {
        server,
        updateRequired,
        invalidEndpoint,
        missingAuthentication,
        invalidResponse,
        invalidResponseBinding,
        cancelled,
        transport,
        superseded,
        idToken,
    };

    static RuntimeAdmissionServiceError cancelled() { return RuntimeAdmissionServiceError(Kind::cancelled); }
    static RuntimeAdmissionServiceError invalidEndpoint() { return RuntimeAdmissionServiceError(Kind::invalidEndpoint); }
    static RuntimeAdmissionServiceError missingAuthentication()
    {
        return RuntimeAdmissionServiceError(Kind::missingAuthentication);
    }
    static RuntimeAdmissionServiceError invalidResponse() { return RuntimeAdmissionServiceError(Kind::invalidResponse); }
    static RuntimeAdmissionServiceError invalidResponseBinding()
    {
        return RuntimeAdmissionServiceError(Kind::invalidResponseBinding);
    }
    static RuntimeAdmissionServiceError server(int statusCode, QString code)
    {
        RuntimeAdmissionServiceError error(Kind::server);
        error.m_statusCode = statusCode;
        error.m_code = std::move(code);
        return error;
    }
    // The local unavailability: 503 "runtime_admission_unavailable".
    static RuntimeAdmissionServiceError unavailable() { return server(503, QStringLiteral("runtime_admission_unavailable")); }
    static RuntimeAdmissionServiceError updateRequired(VenkalUpdateInfo info)
    {
        RuntimeAdmissionServiceError error(Kind::updateRequired);
        error.m_updateInfo = std::move(info);
        return error;
    }
    static RuntimeAdmissionServiceError transport(BackendTransportError failure)
    {
        RuntimeAdmissionServiceError error(Kind::transport);
        error.m_transport = std::move(failure);
        return error;
    }
    // A deadline that passed: the transport's time-out, with no further detail.
    static RuntimeAdmissionServiceError timedOut()
    {
        return transport(BackendTransportError { BackendTransportError::Kind::timedOut, QString() });
    }
    static RuntimeAdmissionServiceError superseded(
        RuntimeAdmissionPreparationSuperseded reason = RuntimeAdmissionPreparationSuperseded::bearerChanged)
    {
        Q_UNUSED(reason);
        return RuntimeAdmissionServiceError(Kind::superseded);
    }
    static RuntimeAdmissionServiceError idToken(IdentityOperationError error)
    {
        RuntimeAdmissionServiceError result(Kind::idToken);
        result.m_idTokenError = std::move(error);
        return result;
    }
    // The server error of a rejection reason: its status and wire code.
    static RuntimeAdmissionServiceError rejection(RuntimeAdmissionSessionRejection reason);

    Kind kind() const { return m_kind; }
    // True for the cancellation, also when it came from the ID-token wait.
    bool isCancellation() const
    {
        return m_kind == Kind::cancelled || (m_idTokenError && m_idTokenError->isCancellation());
    }
    bool isTimedOut() const
    {
        return m_kind == Kind::transport && m_transport && m_transport->kind == BackendTransportError::Kind::timedOut;
    }
    bool isServer(int statusCode, const QString& code) const
    {
        return m_kind == Kind::server && m_statusCode == statusCode && m_code == code;
    }
    // The backend's HTTP status and error code of `server`; 0 and empty for the other kinds.
    int statusCode() const { return m_statusCode; }
    const QString& code() const { return m_code; }
    const std::optional<VenkalUpdateInfo>& updateInfo() const { return m_updateInfo; }
    const std::optional<BackendTransportError>& transportError() const { return m_transport; }
    const std::optional<IdentityOperationError>& idTokenError() const { return m_idTokenError; }

    // The code of logs and of the message choice: the server code when it is a known one,
    // else "runtime_admission_unknown_server_error"; a fixed code per other case.
    QString diagnosticCode() const;
    // Two lines for logs, "admission_error_type: <type>\nadmission_error_code: <code>".
    QString diagnosticDetail() const;
    // One of the six user messages in the language (English for a value outside the eight).
    QString message(InterfaceLanguage language) const;
    // The English message.
    QString localizedDescription() const;

    // The 28 codes the backend may send; any other code is reported as unknown.
    static const QSet<QString>& serverDiagnosticCodes();
    // A backend code as the client keeps it: itself when known, else
    // "runtime_admission_unknown_server_error".
    static QString normalizedServerCode(const QString& code);
    // `updateRequired` for a 426 answer whose JSON object carries the update verdict; none
    // for anything else.
    static std::optional<RuntimeAdmissionServiceError> updateRequirement(int statusCode, const QByteArray& body);

    // By case: status and code, update verdicts, transport kinds, ID-token error kinds.
    bool operator==(const RuntimeAdmissionServiceError& other) const;

private:
    explicit RuntimeAdmissionServiceError(Kind kind) : m_kind(kind) { }

    Kind m_kind;
    int m_statusCode = 0;
    QString m_code;
    std::optional<VenkalUpdateInfo> m_updateInfo;
    std::optional<BackendTransportError> m_transport;
    std::optional<IdentityOperationError> m_idTokenError;
};

} // namespace venkal
