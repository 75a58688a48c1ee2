#include "account/admission/values/task_authority_metadata.h"

#include "account/admission/client/admission_json_fields.h"
#include "account/admission/client/runtime_admission_timestamps.h"

#include <QJsonDocument>

#include <cmath>

namespace venkal {
namespace {

using AdmissionError = RuntimeAdmissionServiceError;

// 1 to 8192 bytes of ASCII letters, digits, "-", "." and "_".
bool isTaskAuthorityToken(const QString& token)
{
    if (token.isEmpty() || token.size() > TaskAuthorityMetadata::maximumTokenBytes)
        return false;
    for (const QChar character : token) {
        const char16_t c = character.unicode();
        const bool allowed = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')
            || c == u'-' || c == u'.' || c == u'_';
        if (!allowed)
            return false;
    }
    return true;
}

} // namespace

Result<TaskAuthorityAvailability, RuntimeAdmissionServiceError> TaskAuthorityMetadata::decode(const QByteArray& body,
    const RuntimeAdmissionSessionBinding& binding, const QString& bearerHash, const QDateTime& now,
    const AdmissionBackendHosts& hosts)
{
    const Unexpected<AdmissionError> invalid { AdmissionError::invalidResponse() };
    if (body.size() > maximumBytes)
        return invalid;
    if (!taskAuthoritySupports(binding.admissionEndpointIdentity, hosts))
        return invalid;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return invalid;
    const QJsonObject object = document.object();
    std::optional<QString> schemaVersion;
    std::optional<bool> reusable;
    std::optional<QString> token;
    std::optional<QString> securityExpiresText;
    std::optional<QString> issuedText;
    std::optional<double> refreshAfter;
    std::optional<QString> mode;
    std::optional<QString> reason;
    const bool readable = admission_json::optionalString(object, QStringLiteral("schema_version"), schemaVersion)
        && admission_json::optionalBool(object, QStringLiteral("reusable_authority_available"), reusable)
        && admission_json::optionalString(object, QStringLiteral("authority_token"), token)
        && admission_json::optionalString(object, QStringLiteral("security_expires_at"), securityExpiresText)
        && admission_json::optionalString(object, QStringLiteral("issued_at"), issuedText)
        && admission_json::optionalNumber(object, QStringLiteral("refresh_after_seconds"), refreshAfter)
        && admission_json::optionalString(object, QStringLiteral("admission_mode"), mode)
        && admission_json::optionalString(object, QStringLiteral("reason"), reason);
    if (!readable || !schemaVersion || !reusable || *schemaVersion != QLatin1String("task-authority-v1"))
        return invalid;

    if (!*reusable) {
        if (reason == QStringLiteral("disabled") && !token && !securityExpiresText && !issuedText && !refreshAfter
            && !mode)
            return TaskAuthorityAvailability::unavailable();
        return invalid;
    }

    if (!token || !isTaskAuthorityToken(*token) || !issuedText || !securityExpiresText)
        return invalid;
    const std::optional<QDateTime> issuedAt = taskAuthorityTimestamp(*issuedText);
    const std::optional<QDateTime> securityExpiresAt = taskAuthorityTimestamp(*securityExpiresText);
    if (!issuedAt || !securityExpiresAt)
        return invalid;
    if (*issuedAt > now || !(*securityExpiresAt > now))
        return invalid;
    const double lifetime = double(issuedAt->msecsTo(*securityExpiresAt)) / 1000.0;
    if (lifetime <= 0 || lifetime > maximumLifetimeSeconds)
        return invalid;
    if (!refreshAfter || !std::isfinite(*refreshAfter) || *refreshAfter < 0 || *refreshAfter > lifetime)
        return invalid;
    if (!mode || (*mode != QLatin1String("full_revalidation") && *mode != QLatin1String("authority_renewed")))
        return invalid;
    if (reason)
        return invalid;
    return TaskAuthorityAvailability::available(
        TaskAuthorityCredential { *token, *issuedAt, *securityExpiresAt, *refreshAfter, binding, bearerHash });
}

} // namespace venkal
