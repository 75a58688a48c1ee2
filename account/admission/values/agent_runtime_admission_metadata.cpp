#include "account/admission/values/agent_runtime_admission_metadata.h"

#include "account/admission/client/admission_json_fields.h"
#include "account/admission/client/runtime_admission_timestamps.h"

#include <QJsonDocument>

namespace venkal {
namespace {

using AdmissionError = RuntimeAdmissionServiceError;

// Exactly 43 bytes of the unpadded URL-safe Base64 alphabet (the encoding of 32 bytes).
bool isAgentSessionToken(const QString& token)
{
    if (token.size() != 43)
        return false;
    for (const QChar character : token) {
        const char16_t c = character.unicode();
        const bool allowed = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')
            || c == u'-' || c == u'_';
        if (!allowed)
            return false;
    }
    return true;
}

} // namespace

Result<AgentRuntimeAdmissionMetadata, RuntimeAdmissionServiceError> AgentRuntimeAdmissionMetadata::payload(
    const QByteArray& data)
{
    if (data.size() > maximumBytes)
        return Unexpected { AdmissionError::invalidResponse() };
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isObject())
        return Unexpected { AdmissionError::invalidResponse() };
    const QJsonObject object = document.object();
    AgentRuntimeAdmissionMetadata metadata;
    std::optional<QString> schema;
    const bool readable = admission_json::optionalString(object, QStringLiteral("schema_version"), schema)
        && admission_json::optionalString(object, QStringLiteral("session_token"), metadata.sessionToken)
        && admission_json::optionalString(object, QStringLiteral("session_expires_at"), metadata.sessionExpiresAt)
        && admission_json::optionalString(object, QStringLiteral("auth_fresh_until"), metadata.authFreshUntil)
        && admission_json::optionalInteger(object, QStringLiteral("access_version"), metadata.accessVersion)
        && admission_json::optionalString(object, QStringLiteral("admission_mode"), metadata.admissionMode)
        && admission_json::optionalBool(
            object, QStringLiteral("reusable_session_available"), metadata.reusableSessionAvailable)
        && admission_json::optionalString(object, QStringLiteral("reason"), metadata.reason);
    if (!readable || !schema || *schema != QLatin1String("agent-admission-v1"))
        return Unexpected { AdmissionError::invalidResponse() };
    metadata.schemaVersion = *schema;
    return metadata;
}

Result<RuntimeAdmissionSessionCredential, RuntimeAdmissionServiceError> AgentRuntimeAdmissionMetadata::decode(
    const QByteArray& data, const RuntimeAdmissionSessionBinding& binding, const QDateTime& now)
{
    const Result<AgentRuntimeAdmissionMetadata, AdmissionError> read = payload(data);
    if (!read)
        return Unexpected { read.error() };
    const AgentRuntimeAdmissionMetadata& metadata = read.value();
    if (!metadata.sessionToken || !isAgentSessionToken(*metadata.sessionToken))
        return Unexpected { AdmissionError::invalidResponse() };
    const std::optional<QDateTime> expiresAt = runtimeAdmissionDate(metadata.sessionExpiresAt);
    const std::optional<QDateTime> authFreshUntil = runtimeAdmissionDate(metadata.authFreshUntil);
    if (!expiresAt || !authFreshUntil)
        return Unexpected { AdmissionError::invalidResponse() };
    static const QStringList modes {
        QStringLiteral("full_revalidation"), QStringLiteral("session_hit"), QStringLiteral("auth_refreshed") };
    if (!metadata.accessVersion || *metadata.accessVersion < 1 || !metadata.admissionMode
        || !modes.contains(*metadata.admissionMode))
        return Unexpected { AdmissionError::invalidResponse() };
    if (!(*expiresAt > now) || *authFreshUntil > *expiresAt)
        return Unexpected { AdmissionError::invalidResponse() };
    return RuntimeAdmissionSessionCredential {
        *metadata.sessionToken, *expiresAt, *authFreshUntil, *metadata.accessVersion, binding, true };
}

} // namespace venkal
