#pragma once

#include "account/signin/identity_operation_error.h"

#include <QString>

#include <optional>
#include <utility>

namespace venkal {

// The failure of an admission step: a recording's preparation that was superseded or
// cancelled, a function address with no admission endpoint, a reply bound to something else,
// the backend's refusal, or the failure of the ID token the step needed (kept unchanged).
class RuntimeAdmissionServiceError {
public:
    enum class Kind { cancelled, invalidEndpoint, invalidResponseBinding, server, idToken };

    // The standard cancellation: the work was cancelled or no longer belongs to the current
    // account, installation or endpoint.
    static RuntimeAdmissionServiceError cancelled() { return RuntimeAdmissionServiceError(Kind::cancelled); }
    static RuntimeAdmissionServiceError invalidEndpoint()
    {
        return RuntimeAdmissionServiceError(Kind::invalidEndpoint);
    }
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
    static RuntimeAdmissionServiceError idToken(IdentityOperationError error)
    {
        RuntimeAdmissionServiceError result(Kind::idToken);
        result.m_idTokenError = std::move(error);
        return result;
    }

    Kind kind() const { return m_kind; }
    // True for the standard cancellation, also when it came from the ID-token wait.
    bool isCancellation() const
    {
        return m_kind == Kind::cancelled || (m_idTokenError && m_idTokenError->isCancellation());
    }
    // The backend's HTTP status and error code; 0 and empty for the other kinds.
    int statusCode() const { return m_statusCode; }
    const QString& code() const { return m_code; }
    // The ID token's own failure, for `idToken`.
    const std::optional<IdentityOperationError>& idTokenError() const { return m_idTokenError; }

private:
    explicit RuntimeAdmissionServiceError(Kind kind) : m_kind(kind) { }

    Kind m_kind;
    int m_statusCode = 0;
    QString m_code;
    std::optional<IdentityOperationError> m_idTokenError;
};

} // namespace venkal
