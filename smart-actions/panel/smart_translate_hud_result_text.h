#pragma once

#include "smart-actions/panel/smart_processing_action.h"

#include <QString>

namespace venkal {

// The form in which the panel shows, measures and draws a result text. Everything counts in
// user-perceived characters (grapheme clusters): a bullet, a punctuation mark or a line break
// is one character whatever its encoded length. Pure and uncached.
namespace SmartTranslateHUDResultText {

// Line breaks as line feeds; and when the text holds an inline bullet list (at least two
// bullets, each at the start, after a line break or after sentence punctuation, and at least
// two non-empty items), an intro line followed by one "- " line per item.
QString normalizeInlineBulletList(const QString& text);

// Leading and trailing whitespace characters removed; a character is whitespace when its first
// scalar has the White_Space property (so a space carrying a combining mark goes with it).
QString trimmedWhitespace(const QString& text);

// The text as the result card shows it: summaries and explanations trimmed and normalized,
// every other action's text exactly as it came.
QString displayedText(const QString& translatedText, SmartProcessingAction action);

} // namespace SmartTranslateHUDResultText

} // namespace venkal
