#pragma once

#include "app/localization/interface_language.h"
#include "app/workflows/voice_workflow_operational_failure_kind.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace venkal {

// The error body of a failed "voice_workflow_plan" call. Every key is optional (absent or null
// leaves the field empty); a body of any other shape is no payload at all.
struct VoiceWorkflowErrorPayload {
    struct Extra {
        std::optional<bool> retryable;
        std::optional<QString> diagnosticID;
    };
    std::optional<QString> error;
    std::optional<QString> errorCode;
    std::optional<QString> message;
    std::optional<bool> retryable;
    std::optional<Extra> extra;
    std::optional<QString> diagnosticID;

    static std::optional<VoiceWorkflowErrorPayload> decode(const QByteArray& body);
    // "error_code" if it holds more than white space, else "error", else `fallback`; trimmed.
    QString codeOr(const QString& fallback) const;
    // The top-level "retryable", else the one inside "extra".
    std::optional<bool> retryableFlag() const;
};

// The planning service's refusal of a voice workflow or preview request.
struct VoiceWorkflowPlanServiceError {
    QString code; // trimmed, case kept
    int statusCode = 0;
    bool retryable = false;
    std::optional<QString> diagnosticID; // exactly as received

    // From a failure reply's status and body: the body's code, else "voice_command_preview_failed";
    // retryable as the body says, else for 5xx; the request identifier as the body gives it.
    static VoiceWorkflowPlanServiceError fromFailureReply(int statusCode, const QByteArray& body);

    VoiceWorkflowOperationalFailureKind kind() const { return voice_workflow_failure::classify(code, statusCode); }
    // The normalized code when it is 1-64 of [a-z0-9_], else the kind's raw value.
    QString stableCode() const;
    // The normalized code for the two planning kinds, else the kind's raw value.
    QString analyticsCode() const;
    // The identifier when it is exactly 32 lower-case hexadecimal digits.
    std::optional<QString> safeDiagnosticID() const;
    // "error_code: …", "failure_kind: …" and, when safe, "request_id: …", one per line.
    QString diagnosticDetail() const;
    QString message(InterfaceLanguage language) const { return voice_workflow_failure::message(kind(), language); }
    // Always the English text.
    QString errorDescription() const { return message(InterfaceLanguage::english); }

    bool operator==(const VoiceWorkflowPlanServiceError&) const = default;
};

} // namespace venkal
