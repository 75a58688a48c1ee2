#pragma once

#include "account/admission/values/runtime_admission_session_binding.h"

#include <QDateTime>
#include <QString>

#include <optional>

class QDebug;

namespace venkal {

// A task authority: a short-lived token bound to one session binding and to the ID token it
// was requested with; it admits requests in place of an admission session. Memory only.
struct TaskAuthorityCredential {
    // 1 to 8192 bytes of ASCII letters, digits, "-", "." and "_": a secret, never logged.
    QString token;
    QDateTime issuedAt;
    // Invalid at and after this instant; at most 900 s after `issuedAt`.
    QDateTime securityExpiresAt;
    // Renew this long after `issuedAt`; 0 renews only at `securityExpiresAt`.
    double refreshAfterSeconds = 0;
    RuntimeAdmissionSessionBinding binding;
    // The SHA-256 of the "Authorization" value of the ID token, 64 lowercase hex digits.
    QString bearerHash;

    bool operator==(const TaskAuthorityCredential&) const = default;

    // Binding equal, bearer hash equal (case-sensitive) and not yet at its security expiry.
    bool isValid(const RuntimeAdmissionSessionBinding& binding, const QString& bearerHash, const QDateTime& now) const;
    // Seconds until renewal is due, never negative: the earlier of the refresh moment and 45 s
    // before the security expiry; the security expiry itself for a refresh interval of 0 or a
    // lifetime of 45 s or less.
    double renewalDelay(const QDateTime& now) const;
};

// Prints the type name only: "TaskAuthorityCredential(<redacted>)".
QDebug operator<<(QDebug debug, const TaskAuthorityCredential& credential);
QString redactedDescription(const TaskAuthorityCredential& credential);

// What a task authority request yields: a credential, or the backend's word that none is to be
// had (no credential).
struct TaskAuthorityAvailability {
    std::optional<TaskAuthorityCredential> credential;

    static TaskAuthorityAvailability available(TaskAuthorityCredential credential) { return { std::move(credential) }; }
    static TaskAuthorityAvailability unavailable() { return {}; }
    bool isAvailable() const { return credential.has_value(); }
    bool operator==(const TaskAuthorityAvailability&) const = default;
};

} // namespace venkal
