#pragma once

#include "app/actions/writing_suggestion.h"
#include "app/localization/interface_language.h"

#include <QList>
#include <QString>

namespace venkal {

// Heights of the writing-check panel measured before anything is drawn, so the Smart Actions
// panel can be sized once and its suggestion list given a fixed height; and the detail line
// of a suggestion card, which the measure and the card share.
namespace WritingCheckLayout {

// The text wrapped at word boundaries to `width` in the Figtree face of the size and weight
// (the desktop weight scale), rounded up to whole pixels, never below one line.
qreal measuredHeight(const QString& text, qreal fontSize, double weight, qreal width);
// The dropped-suggestions notice line (12, medium).
qreal incompleteHeight(InterfaceLanguage language, qreal width);
// The category's label and the trimmed reason, " · " between them; either alone; or nothing.
QString detailText(const WritingSuggestion& suggestion, InterfaceLanguage language);
// Every suggestion's card stacked with 6 between them; 0 without suggestions.
qreal totalListHeight(const QList<WritingSuggestion>& suggestions, InterfaceLanguage language, qreal width);

// A side of a change as the card shows it: white space a reader could not see is marked (a space
// at either end or beside another as "␣", a tab as "⇥", a line break as "↵"), so a change that
// mends spacing never reads as the same text on both sides. A single space between words stays.
QString shownSide(const QString& text);
// The card's change line: the original, two spaces, an arrow, two spaces, the replacement, each
// side as shownSide() shows it.
QString changeLine(const WritingSuggestion& suggestion);

} // namespace WritingCheckLayout

} // namespace venkal
