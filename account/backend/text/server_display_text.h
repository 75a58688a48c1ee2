#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace venkal {

// Texts that come from a server (its messages, its error bodies) before they reach the user or
// a diagnostics view: control characters would break the layout or forge lines, and an
// unbounded body would flood the HUD and the error center.
namespace ServerDisplayText {

inline constexpr qsizetype maximumMessageLength = 300;
inline constexpr qsizetype maximumDetailLength = 2000;
// Error bodies longer than this are not parsed as JSON: no backend error object is that large,
// and parsing one would only spend memory on hostile input. They read as plain text.
inline constexpr qsizetype maximumParsedErrorBodyLength = 1024 * 1024;

// Line breaks and tabs become spaces, every other control character is dropped; the text is
// cut at `maximumLength` characters (never inside a surrogate pair) and ends with "…" when cut.
QString sanitized(const QString& text, qsizetype maximumLength);
inline QString message(const QString& text)
{
    return sanitized(text, maximumMessageLength);
}
inline QString detail(const QString& text)
{
    return sanitized(text, maximumDetailLength);
}

// A URL as diagnostics may show it: user name and password removed, the values of query items
// that may carry a credential replaced by "REDACTED", the rest percent-encoded.
QString redactedUrl(const QUrl& url);

} // namespace ServerDisplayText

} // namespace venkal
