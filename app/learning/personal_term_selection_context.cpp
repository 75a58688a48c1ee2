#include "app/learning/personal_term_selection_context.h"

#include "account/backend/text/grapheme_text.h"
#include "app/learning/personal_term_key.h"

namespace venkal {

namespace {

constexpr qint64 kSelectableLearnedWindowSeconds = 15'552'000; // 180 days
constexpr int kLongestSelectableTerm = 80;

} // namespace

bool isSelectablePersonalTerm(const PersonalDictionaryEntry& entry, const std::optional<QDateTime>& lastUsedAt,
    const std::optional<QDateTime>& lastConfirmedAt, ExpressionInputLanguage language, const QDateTime& now)
{
    const QString& preferred = entry.preferred;
    // A text of at most 80 UTF-16 units cannot hold more than 80 graphemes: only longer ones
    // need the boundary scan.
    if (preferred.isEmpty() || !PersonalTermKey::isValidEntry(preferred, entry.aliases)
        || (preferred.size() > kLongestSelectableTerm && GraphemeText::count(preferred) > kLongestSelectableTerm))
        return false;
    if (excludesEastAsianTerms(language) && PersonalTermKey::containsEastAsianScript(preferred))
        return false;
    if (entry.source == PersonalDictionaryEntrySource::correctionMemory) {
        std::optional<QDateTime> latest = lastUsedAt;
        if (lastConfirmedAt && (!latest || *lastConfirmedAt > *latest))
            latest = lastConfirmedAt;
        if (latest && *latest < now.addSecs(-kSelectableLearnedWindowSeconds))
            return false;
    }
    return true;
}

} // namespace venkal
