#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace venkal {

// Why the backend refused an offered admission session. Each reason comes with one HTTP
// status only.
enum class RuntimeAdmissionSessionRejection {
    invalid,
    expired,
    revoked,
    bindingMismatch,
    accessStale,
};

// The wire code ("runtime_credential_invalid", ...) and the one status it is accepted with.
QString runtimeAdmissionSessionRejectionCode(RuntimeAdmissionSessionRejection rejection);
int runtimeAdmissionSessionRejectionStatus(RuntimeAdmissionSessionRejection rejection);
// Exact, case-sensitive match of a wire code.
std::optional<RuntimeAdmissionSessionRejection> runtimeAdmissionSessionRejection(const QString& code);
// The rejection an error answer carries: its "error_code" (untrimmed) names a reason and the
// status is that reason's own; none for anything else, never a failure.
std::optional<RuntimeAdmissionSessionRejection> decodeRuntimeAdmissionSessionRejection(
    int statusCode, const QByteArray& body);

} // namespace venkal
