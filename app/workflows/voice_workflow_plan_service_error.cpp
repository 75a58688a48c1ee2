#include "app/workflows/voice_workflow_plan_service_error.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace venkal {
namespace {

// A key's text or Boolean: nothing when absent or null; false in `ok` for another type.
std::optional<QString> optionalTextField(const QJsonObject& object, const char* key, bool& ok)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString()) {
        ok = false;
        return std::nullopt;
    }
    return value.toString();
}

std::optional<bool> optionalFlag(const QJsonObject& object, const char* key, bool& ok)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isBool()) {
        ok = false;
        return std::nullopt;
    }
    return value.toBool();
}

bool isStableCode(const QString& code)
{
    if (code.isEmpty() || code.size() > 64)
        return false;
    for (const QChar c : code) {
        const char16_t u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_'))
            return false;
    }
    return true;
}

} // namespace

std::optional<VoiceWorkflowErrorPayload> VoiceWorkflowErrorPayload::decode(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    bool ok = true;
    VoiceWorkflowErrorPayload payload;
    payload.error = optionalTextField(object, "error", ok);
    payload.errorCode = optionalTextField(object, "error_code", ok);
    payload.message = optionalTextField(object, "message", ok);
    payload.retryable = optionalFlag(object, "retryable", ok);
    payload.diagnosticID = optionalTextField(object, "diagnostic_id", ok);
    const QJsonValue extra = object.value(QLatin1String("extra"));
    if (extra.isObject()) {
        payload.extra = Extra { optionalFlag(extra.toObject(), "retryable", ok),
            optionalTextField(extra.toObject(), "diagnostic_id", ok) };
    } else if (!extra.isUndefined() && !extra.isNull()) {
        ok = false;
    }
    if (!ok)
        return std::nullopt;
    return payload;
}

QString VoiceWorkflowErrorPayload::codeOr(const QString& fallback) const
{
    if (errorCode && !errorCode->trimmed().isEmpty())
        return errorCode->trimmed();
    if (error && !error->trimmed().isEmpty())
        return error->trimmed();
    return fallback;
}

std::optional<bool> VoiceWorkflowErrorPayload::retryableFlag() const
{
    if (retryable)
        return retryable;
    return extra ? extra->retryable : std::nullopt;
}

VoiceWorkflowPlanServiceError VoiceWorkflowPlanServiceError::fromFailureReply(int statusCode, const QByteArray& body)
{
    const VoiceWorkflowErrorPayload payload = VoiceWorkflowErrorPayload::decode(body).value_or(VoiceWorkflowErrorPayload {});
    VoiceWorkflowPlanServiceError error;
    error.code = payload.codeOr(QStringLiteral("voice_command_preview_failed"));
    error.statusCode = statusCode;
    error.retryable = payload.retryableFlag().value_or(statusCode >= 500 && statusCode <= 599);
    error.diagnosticID = payload.diagnosticID ? payload.diagnosticID : (payload.extra ? payload.extra->diagnosticID : std::nullopt);
    return error;
}

QString VoiceWorkflowPlanServiceError::stableCode() const
{
    const QString normal = voice_workflow_failure::normalizedCode(code);
    return isStableCode(normal) ? normal : rawValue(kind());
}

QString VoiceWorkflowPlanServiceError::analyticsCode() const
{
    const VoiceWorkflowOperationalFailureKind failure = kind();
    if (failure == VoiceWorkflowOperationalFailureKind::planSafetyRejected
        || failure == VoiceWorkflowOperationalFailureKind::planningUnavailable)
        return voice_workflow_failure::normalizedCode(code);
    return rawValue(failure);
}

std::optional<QString> VoiceWorkflowPlanServiceError::safeDiagnosticID() const
{
    if (!diagnosticID || diagnosticID->size() != 32)
        return std::nullopt;
    for (const QChar c : *diagnosticID) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f')))
            return std::nullopt;
    }
    return diagnosticID;
}

QString VoiceWorkflowPlanServiceError::diagnosticDetail() const
{
    QString detail = QStringLiteral("error_code: ") + stableCode() + QStringLiteral("\nfailure_kind: ") + rawValue(kind());
    if (const std::optional<QString> requestID = safeDiagnosticID())
        detail += QStringLiteral("\nrequest_id: ") + *requestID;
    return detail;
}

} // namespace venkal
