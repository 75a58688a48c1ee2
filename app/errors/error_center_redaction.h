#pragma once

#include <QString>

namespace venkal {

// A diagnostic text as the error center and the sign-in debug panel may keep it: credentials
// of URLs (user info, credential-like query values) and of the text itself (API keys,
// tokens, bearer credentials, signed tokens) replaced, each line capped at the length that
// the sign-in diagnostics use. Line breaks stay, so multi-line server details keep their
// shape. Applying it to its own result changes nothing, so a text that was already made safe
// upstream can pass through it again.
QString redactedDiagnosticText(const QString& text);

} // namespace venkal
