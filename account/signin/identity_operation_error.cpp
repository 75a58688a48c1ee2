#include "account/signin/identity_operation_error.h"

namespace venkal {

const QString IdentityOperationError::urlErrorDomain = QStringLiteral("venkal.url");
const QString IdentityOperationError::cancellationDomain = QStringLiteral("venkal.cancellation");
const QString IdentityOperationError::serviceErrorDomain = QStringLiteral("venkal.FirebaseAuthServiceError");
const QString IdentityOperationError::decodingErrorDomain = QStringLiteral("venkal.decoding");

IdentityOperationError IdentityOperationError::cancelled()
{
    IdentityOperationError error(Kind::cancelled);
    error.m_description = QStringLiteral("The operation was cancelled.");
    return error;
}

IdentityOperationError IdentityOperationError::url(int code, const QString& description)
{
    IdentityOperationError error(Kind::url);
    error.m_code = code;
    error.m_description = FirebaseAuthServiceError::sanitizedDiagnostic(description);
    return error;
}

IdentityOperationError IdentityOperationError::userAuthenticationRequired()
{
    return url(urlUserAuthenticationRequired, QStringLiteral("User authentication is required."));
}

IdentityOperationError IdentityOperationError::timedOut()
{
    return url(urlTimedOut, QStringLiteral("The request timed out."));
}

IdentityOperationError IdentityOperationError::anonymousSignInFailed(const QString& detail)
{
    return service(FirebaseAuthServiceError::withDetail(FirebaseAuthServiceError::Kind::anonymousSignInFailed, detail));
}

IdentityOperationError IdentityOperationError::service(FirebaseAuthServiceError serviceError)
{
    IdentityOperationError error(Kind::service);
    error.m_description = serviceError.englishMessage();
    error.m_code = static_cast<int>(serviceError.kind());
    error.m_service = std::move(serviceError);
    return error;
}

IdentityOperationError IdentityOperationError::identityClient(
    const QString& domain, int code, const QString& description, QVariantMap userInfo)
{
    IdentityOperationError error(Kind::identityClient);
    error.m_domain = domain;
    error.m_code = code;
    error.m_description = FirebaseAuthServiceError::sanitizedDiagnostic(description);
    for (auto it = userInfo.begin(); it != userInfo.end(); ++it)
        error.m_userInfo.insert(it.key(), FirebaseAuthServiceError::sanitizedDiagnostic(it.value().toString()));
    return error;
}

IdentityOperationError IdentityOperationError::decoding(const QString& description)
{
    IdentityOperationError error(Kind::decoding);
    error.m_code = 4864;  // the data is not in the expected form
    error.m_description = FirebaseAuthServiceError::sanitizedDiagnostic(description);
    return error;
}

QString IdentityOperationError::domain() const
{
    switch (m_kind) {
    case Kind::cancelled:
        return cancellationDomain;
    case Kind::url:
        return urlErrorDomain;
    case Kind::service:
        return serviceErrorDomain;
    case Kind::identityClient:
        return m_domain;
    case Kind::decoding:
        return decodingErrorDomain;
    }
    return {};
}

int IdentityOperationError::code() const
{
    return m_kind == Kind::cancelled ? 0 : m_code;
}

QString IdentityOperationError::typeName() const
{
    switch (m_kind) {
    case Kind::cancelled:
        return QStringLiteral("venkal.CancellationError");
    case Kind::url:
        return QStringLiteral("venkal.URLError");
    case Kind::service:
        return QStringLiteral("venkal.FirebaseAuthServiceError");
    case Kind::identityClient:
        return QStringLiteral("venkal.IdentityClientError");
    case Kind::decoding:
        return QStringLiteral("venkal.DecodingError");
    }
    return {};
}

QString IdentityOperationError::localizedDescription() const
{
    return m_description;
}

}  // namespace venkal
