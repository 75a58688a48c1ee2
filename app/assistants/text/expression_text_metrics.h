#pragma once

#include <QString>
#include <QtGlobal>

namespace venkal {

// How much text a result holds, in the units usage statistics and the history count:
// CJK characters one by one, every other script by words.
namespace ExpressionTextMetrics {

struct Breakdown {
    qint64 cjkUnitCount = 0;
    qint64 wordCount = 0;

    bool operator==(const Breakdown&) const = default;
};

// Han, Hiragana, Katakana and Hangul characters; then words (runs of letters and digits,
// joined by one of . _ / ' ’ -) in the rest of the trimmed text.
Breakdown breakdown(const QString& text);

// The text on one line: both ends trimmed, every run of white space folded to one space;
// when that is longer than `limit` characters, its first `limit` followed by "…".
// Characters are the ones a reader sees (grapheme clusters), so an emoji or a combined
// accent is never cut in half.
QString oneLinePreview(const QString& text, int limit);

} // namespace ExpressionTextMetrics

} // namespace venkal
