#pragma once

#include <QString>

namespace venkal {

// The form under which personal-dictionary texts are compared: trimmed, folded case- and
// accent-insensitively, with every run of white space, "_", "-", "." and "/" removed.
namespace PersonalTermKey {
QString of(const QString& text);
// A scalar of the Hangul, kana, CJK or CJK compatibility blocks (eight ranges, all in the
// basic plane).
bool isEastAsianScalar(char32_t scalar);
// At least one such scalar.
bool containsEastAsianScript(const QString& text);
// Whether the key of the text is empty, without building it where that can be avoided.
bool isEmptyKey(const QString& text);
// A dictionary entry the server can use: a non-empty preferred key, at least one alias, and
// every alias with a non-empty key.
bool isValidEntry(const QString& preferred, const QStringList& aliases);
} // namespace PersonalTermKey

} // namespace venkal
