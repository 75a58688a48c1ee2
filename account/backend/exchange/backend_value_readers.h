#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace venkal {

// An identifier from the backend as a UUID: the standard hyphenated form (any case, trimmed)
// or 32 bare hexadecimal digits; anything else is absent.
std::optional<QUuid> firebaseUUID(const QString& remoteID);

// Whether an RFC 3339 date-time may carry fractional seconds.
enum class RFC3339Fractions { allowed, refused };

// An RFC 3339 date-time ("2026-01-02T03:04:05.678Z", "...+08:00"), with fractional seconds
// unless they are refused; a date without a time or without a zone is absent. The result is in
// UTC.
std::optional<QDateTime> firebaseDate(
    const std::optional<QString>& text, RFC3339Fractions fractions = RFC3339Fractions::allowed);

// The content type of an upload by the file's extension (case-insensitive).
QString firebaseMIMEType(const QUrl& fileUrl);

} // namespace venkal
