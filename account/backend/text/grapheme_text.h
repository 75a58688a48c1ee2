#pragma once

#include <QString>

#include <optional>

namespace venkal {

// Character counts as a user sees them: grapheme clusters (an emoji with its modifiers, a
// letter with its combining marks), never UTF-16 units.
namespace GraphemeText {
int count(const QString& text);
// The first `limit` graphemes (all of them when there are fewer; nothing for a limit <= 0).
QString prefix(const QString& text, int limit);
// Trimmed of white space and line breaks; absent when nothing is left; else its first
// `maximum` graphemes.
std::optional<QString> bounded(const std::optional<QString>& text, int maximum);
} // namespace GraphemeText

} // namespace venkal
