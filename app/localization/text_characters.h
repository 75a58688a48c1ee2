#pragma once

#include <QString>

namespace venkal::TextCharacters {

// User-perceived characters (grapheme clusters), as the panels count them when they measure
// "the first 32 characters" or "characters × 7".
int count(const QString& text);
// The first `limit` characters of the text (all of it when shorter).
QString prefix(const QString& text, int limit);
// The text whole when it has at most `limit` characters, else its first `limit` and "…".
QString cutWithEllipsis(const QString& text, int limit);
// The text on one line: its runs of white space (line breaks too) one blank, none at its ends.
QString oneLine(const QString& text);

} // namespace venkal::TextCharacters
