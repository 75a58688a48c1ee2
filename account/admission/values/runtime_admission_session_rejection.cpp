#include "account/admission/values/runtime_admission_session_rejection.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace venkal {
namespace {

constexpr RuntimeAdmissionSessionRejection kAllRejections[] = {
    RuntimeAdmissionSessionRejection::invalid,
    RuntimeAdmissionSessionRejection::expired,
    RuntimeAdmissionSessionRejection::revoked,
    RuntimeAdmissionSessionRejection::bindingMismatch,
    RuntimeAdmissionSessionRejection::accessStale,
};

} // namespace

QString runtimeAdmissionSessionRejectionCode(RuntimeAdmissionSessionRejection rejection)
{
    switch (rejection) {
    case RuntimeAdmissionSessionRejection::invalid:
        return QStringLiteral("runtime_credential_invalid");
    case RuntimeAdmissionSessionRejection::expired:
        return QStringLiteral("runtime_credential_expired");
    case RuntimeAdmissionSessionRejection::revoked:
        return QStringLiteral("runtime_session_revoked");
    case RuntimeAdmissionSessionRejection::bindingMismatch:
        return QStringLiteral("runtime_credential_binding_mismatch");
    case RuntimeAdmissionSessionRejection::accessStale:
        return QStringLiteral("runtime_access_stale");
    }
    return {};
}

int runtimeAdmissionSessionRejectionStatus(RuntimeAdmissionSessionRejection rejection)
{
    switch (rejection) {
    case RuntimeAdmissionSessionRejection::invalid:
    case RuntimeAdmissionSessionRejection::expired:
    case RuntimeAdmissionSessionRejection::revoked:
        return 401;
    case RuntimeAdmissionSessionRejection::bindingMismatch:
        return 403;
    case RuntimeAdmissionSessionRejection::accessStale:
        return 409;
    }
    return 0;
}

std::optional<RuntimeAdmissionSessionRejection> runtimeAdmissionSessionRejection(const QString& code)
{
    for (const auto rejection : kAllRejections) {
        if (runtimeAdmissionSessionRejectionCode(rejection) == code)
            return rejection;
    }
    return std::nullopt;
}

std::optional<RuntimeAdmissionSessionRejection> decodeRuntimeAdmissionSessionRejection(
    int statusCode, const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    const QJsonValue code = document.object().value(QStringLiteral("error_code"));
    // "error" may be any string or absent; a non-string "error_code" is a body that does not
    // decode.
    const QJsonValue error = document.object().value(QStringLiteral("error"));
    if (!code.isString() || !(error.isUndefined() || error.isNull() || error.isString()))
        return std::nullopt;
    const std::optional<RuntimeAdmissionSessionRejection> rejection = runtimeAdmissionSessionRejection(code.toString());
    if (!rejection || runtimeAdmissionSessionRejectionStatus(*rejection) != statusCode)
        return std::nullopt;
    return rejection;
}

} // namespace venkal
