#pragma once

#include "app/actions/writing_suggestion.h"

#include <QList>
#include <QString>

namespace venkal {

// Whether writing-check suggestions describe exactly what stands in the checked text, and the
// text they make. Positions and lengths are UTF-16 code units; a range must lie on whole
// characters (a base with its marks, a surrogate pair, an emoji sequence). Pure and
// thread-safe; nothing fails, a suggestion that does not fit is left out.
struct WritingCheckApplier {
    struct Validated {
        QList<WritingSuggestion> suggestions; // kept, by ascending offset
        qsizetype dropped = 0;
    };

    // Keeps a suggestion of an accepted category ("spelling", "grammar", "punctuation") whose
    // non-empty `original` stands at its offset, on whole characters, after the end of the last
    // kept one; of overlapping suggestions the earlier (then the first given) wins.
    static Validated validated(const QList<WritingSuggestion>& suggestions, const QString& source);
    // The text with every applicable suggestion replaced, edits made from the end towards the
    // start so each offset still refers to the text as passed in.
    static QString apply(const QList<WritingSuggestion>& suggestions, const QString& text);
    // Both ends of the range (inside the text) on whole characters: no surrogate pair split,
    // no combining mark cut from its base.
    static bool liesOnWholeCharacters(const QString& text, qsizetype location, qsizetype length);
};

} // namespace venkal
