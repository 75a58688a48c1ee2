#pragma once

#include "account/signin/firebase_auth_service_error.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace venkal {

// Any failure of a sign-in or ID-token operation: the service's own error, a transport
// (URL) error with its code, an error of the identity client, a reply that does not decode,
// or the cancellation that marks a result nobody may trust any more.
class IdentityOperationError {
public:
    enum class Kind { cancelled, url, service, identityClient, decoding };

    // Codes of the URL error domain that callers tell apart.
    static constexpr int urlCancelled = -999;
    static constexpr int urlUnknown = -1;
    static constexpr int urlTimedOut = -1001;
    static constexpr int urlCannotFindHost = -1003;
    static constexpr int urlCannotConnectToHost = -1004;
    static constexpr int urlNetworkConnectionLost = -1005;
    static constexpr int urlBadServerResponse = -1011;
    static constexpr int urlUserAuthenticationRequired = -1013;
    static constexpr int urlSecureConnectionFailed = -1200;

    static IdentityOperationError cancelled();
    static IdentityOperationError url(int code, const QString& description);
    static IdentityOperationError userAuthenticationRequired();
    static IdentityOperationError timedOut();
    static IdentityOperationError service(FirebaseAuthServiceError error);
    // The service's anonymousSignInFailed error with a diagnostic detail.
    static IdentityOperationError anonymousSignInFailed(const QString& detail);
    static IdentityOperationError identityClient(
        const QString& domain, int code, const QString& description, QVariantMap userInfo = {});
    static IdentityOperationError decoding(const QString& description);

    Kind kind() const { return m_kind; }
    bool isCancellation() const { return m_kind == Kind::cancelled; }
    bool isURLError(int code) const { return m_kind == Kind::url && m_code == code; }
    const std::optional<FirebaseAuthServiceError>& serviceError() const { return m_service; }
    bool isServiceError(FirebaseAuthServiceError::Kind kind) const { return m_service && m_service->kind() == kind; }

    QString domain() const;
    int code() const;
    // The type name, domain, code, description and user info of diagnostic texts; all of
    // them are already free of credentials.
    QString typeName() const;
    QString localizedDescription() const;
    const QVariantMap& userInfo() const { return m_userInfo; }

    static const QString urlErrorDomain;
    static const QString cancellationDomain;
    static const QString serviceErrorDomain;
    static const QString decodingErrorDomain;

private:
    IdentityOperationError(Kind kind)
        : m_kind(kind)
    {
    }

    Kind m_kind;
    int m_code = 0;
    QString m_domain;
    QString m_description;
    QVariantMap m_userInfo;
    std::optional<FirebaseAuthServiceError> m_service;
};

}  // namespace venkal
