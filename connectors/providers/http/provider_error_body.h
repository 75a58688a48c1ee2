#pragma once

#include <QByteArray>
#include <QString>

namespace venkal {

// The most of an error body that is kept.
inline constexpr qsizetype redactedHTTPErrorBodyLimit = 300;

// An HTTP error body as errors, messages and logs may carry it: its first 300 bytes as UTF-8
// (the empty text when they are not valid UTF-8, a character split by the cut included), with
// bearer tokens and the values of token, api key, password, secret and authorization fields
// replaced by "[redacted]". A quoted value that the cut leaves without its closing quote is
// redacted to the end as well, so a secret cut short never stays in the clear.
QString redactedHTTPErrorBody(const QByteArray& body);

} // namespace venkal
