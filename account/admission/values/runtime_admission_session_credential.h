#pragma once

#include "account/admission/values/runtime_admission_session_binding.h"

#include <QDateTime>
#include <QString>

class QDebug;

namespace venkal {

// An admission session issued by the backend for one identity and admission endpoint. The
// broker owns it; a recording may offer it again with its permit request. Memory only.
struct RuntimeAdmissionSessionCredential {
    // The opaque session token: a secret, never logged.
    QString token;
    // Unusable at and after this instant.
    QDateTime expiresAt;
    // Until when the backend regards the sign-in behind the session as fresh.
    QDateTime authFreshUntil;
    // The account's access version when the session was issued.
    qint64 accessVersion = 0;
    RuntimeAdmissionSessionBinding binding;
    // Delivered by the agent-session request or a verdict header, not with a permit; kept in a
    // slot of its own and handed out only where a batch session is allowed.
    bool batchOnly = false;

    bool operator==(const RuntimeAdmissionSessionCredential&) const = default;
};

// Prints the type name only: "RuntimeAdmissionSessionCredential(<redacted>)".
QDebug operator<<(QDebug debug, const RuntimeAdmissionSessionCredential& credential);
QString redactedDescription(const RuntimeAdmissionSessionCredential& credential);

} // namespace venkal
