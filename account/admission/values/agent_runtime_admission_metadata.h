#pragma once

#include "account/admission/values/runtime_admission_service_error.h"
#include "account/admission/values/runtime_admission_session_binding.h"
#include "account/admission/values/runtime_admission_session_credential.h"
#include "platform/system/tasks/result.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace venkal {

// The answer of an agent-session request, also carried by the verdict header
// "X-Venkal-Agent-Admission" of admitted responses. At most 1024 bytes.
struct AgentRuntimeAdmissionMetadata {
    static constexpr qsizetype maximumBytes = 1024;

    QString schemaVersion;
    std::optional<QString> sessionToken;
    std::optional<QString> sessionExpiresAt;
    std::optional<QString> authFreshUntil;
    std::optional<qint64> accessVersion;
    std::optional<QString> admissionMode;
    std::optional<bool> reusableSessionAvailable;
    std::optional<QString> reason;

    // The metadata of at most 1024 bytes of JSON with "schema_version" "agent-admission-v1";
    // `invalidResponse` for anything else.
    static Result<AgentRuntimeAdmissionMetadata, RuntimeAdmissionServiceError> payload(const QByteArray& data);
    // The batch-only session the metadata grants for the binding: a 43-byte URL-safe token,
    // readable times, an access version of at least 1, a known admission mode, a session
    // expiry after `now` and an auth-fresh time no later than it. `invalidResponse` otherwise.
    static Result<RuntimeAdmissionSessionCredential, RuntimeAdmissionServiceError> decode(
        const QByteArray& data, const RuntimeAdmissionSessionBinding& binding, const QDateTime& now);
};

} // namespace venkal
