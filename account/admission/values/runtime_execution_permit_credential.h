#pragma once

#include "account/admission/values/runtime_admission_binding.h"

#include <QDateTime>
#include <QString>

class QDebug;

namespace venkal {

// An execution permit: admits one recording's request to one function, once. Memory only.
struct RuntimeExecutionPermitCredential {
    // The opaque permit token: a secret, never logged.
    QString token;
    QDateTime expiresAt;
    qint64 accessVersion = 0;
    RuntimeAdmissionBinding binding;

    bool operator==(const RuntimeExecutionPermitCredential&) const = default;
};

// Prints the type name only: "RuntimeExecutionPermitCredential(<redacted>)".
QDebug operator<<(QDebug debug, const RuntimeExecutionPermitCredential& credential);
QString redactedDescription(const RuntimeExecutionPermitCredential& credential);

} // namespace venkal
