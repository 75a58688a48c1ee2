#pragma once

#include <QString>

namespace venkal {

// Small answers of the state hub that several features read: the application's version and
// build, whether this build offers Sign in with Apple, and a one-line preview of a text.

// "CFBundleShortVersionString" of the information dictionary, or "nil" when it is missing or
// not a string (diagnostics then show a visible placeholder rather than nothing).
QString runtimeAppVersionString();
// "CFBundleVersion" of the information dictionary, or "nil" likewise.
QString runtimeAppBuildString();

// "VenkalSupportsAppleSignIn" read as a real Boolean; missing or of another type is false.
bool appleSignInSupportedInCurrentBuild();

// The text with every run of white space folded to one space and both ends trimmed; when
// that is longer than 20 characters, its first 20 followed by "…". Characters are the ones a
// reader sees (grapheme clusters), so an emoji or a combined accent is never cut in half.
QString smartTranslatePreviewText(const QString& text);

} // namespace venkal
