#pragma once

#include "app/actions/writing_check_states.h"
#include "app/localization/interface_language.h"

#include <QString>
#include <QStringList>

namespace venkal::WritingCheckSuggestionsLayout {

inline constexpr int rowVerticalPadding = 10;
inline constexpr int rowHorizontalPadding = 12;
inline constexpr int rowSpacing = 6;
// The copy button at the end of each row.
inline constexpr int rowCopySide = 28;

// One line per suggestion: "original → replacement", from the suggestion's "original" and
// "replacement" entries.
QStringList rowTexts(const WritingCheckResult& content);
// The rows stacked at a width, spacing included; 0 without suggestions.
int rowsHeight(const WritingCheckResult& content, int width);
// Shown when suggestions were left out.
QString incompleteNotice(InterfaceLanguage language);
int incompleteNoticeHeight(InterfaceLanguage language, int width);
// Shown without suggestions: nothing found, or (with some dropped) a request to review.
QString emptyStateText(int droppedCount, InterfaceLanguage language);
int emptyStateTextHeight(int droppedCount, InterfaceLanguage language, int width);

} // namespace venkal::WritingCheckSuggestionsLayout
