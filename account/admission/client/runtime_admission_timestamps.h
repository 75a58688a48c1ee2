#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace venkal {

// The strict reader of the task authority's times: "yyyy-MM-ddTHH:mm:ss" followed by "Z" or
// "+00:00", nothing else (no fraction, no other offset, no blanks).
std::optional<QDateTime> taskAuthorityTimestamp(const QString& text);

// The lenient reader of the session and permit times: trimmed, an internet date-time with or
// without fractional seconds and with a required zone designator ("Z" or ±hh:mm).
std::optional<QDateTime> runtimeAdmissionDate(const std::optional<QString>& text);

// A credential string as the admission answers carry it, trimmed. Tokens become header values,
// so only visible ASCII (0x21-0x7E) is taken, at most 128 bytes; anything else gives none.
std::optional<QString> boundedCredential(const std::optional<QString>& text);

} // namespace venkal
