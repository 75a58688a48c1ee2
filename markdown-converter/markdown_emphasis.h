#pragma once

#include <QString>

namespace venkal::MarkdownEmphasis {

// The renderers write these where an emphasis opens and closes, and resolved() decides what
// each becomes once the text on both sides is known: a "*" can only open before text and close
// after it (CommonMark's flanking rules), which a renderer cannot tell when it meets the tag.
// They are noncharacters, which no interchanged text holds; withoutMarks() replaces any that
// the input brings, before rendering.
inline constexpr char16_t emphasisOpen = 0xFDD0;
inline constexpr char16_t emphasisClose = 0xFDD1;
inline constexpr char16_t strongOpen = 0xFDD2;
inline constexpr char16_t strongClose = 0xFDD3;

bool isMark(QChar c);
QString withoutMarks(QString text);

// Markdown for marked text. Marks that pair up around visible text become "*" and "**" where a
// CommonMark reader reads them as emphasis, and the inline HTML "<em>", "<strong>" where it would
// not (next to punctuation inside a word: "a<b>.b</b>c"); white space at a pair's edges goes
// outside it, a pair closed and opened again at once is one pair, and a pair around white space
// alone, a closer without an opener or a pair that crosses another is left out, its text kept.
QString resolved(const QString& marked);

} // namespace venkal::MarkdownEmphasis
