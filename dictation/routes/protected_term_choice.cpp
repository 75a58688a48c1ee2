#include "dictation/routes/protected_term_choice.h"

#include "app/learning/personal_term_key.h"

#include <QSet>

namespace venkal::ProtectedTermChoice {

QList<PersonalTermsSelectionEntry> selectionEntries(const QList<PersonalDictionaryEntry>& entries)
{
    QList<PersonalTermsSelectionEntry> selection;
    selection.reserve(entries.size());
    for (const auto& entry : entries)
        selection.append({ entry, std::nullopt, std::nullopt });
    return selection;
}

QStringList inDictionaryOrder(
    const QList<PersonalDictionaryEntry>& entries, const PersonalTermSelectionContext& context, int limit)
{
    QStringList terms;
    QSet<QString> seen;
    for (const auto& entry : entries) {
        if (terms.size() >= limit)
            break;
        if (entry.applicationMode != PersonalDictionaryApplicationMode::protectedTerm)
            continue;
        if (!PersonalTermsSelectedEvent::isEligible(
                entry, std::nullopt, std::nullopt, context.preferredInputLanguage, context.now))
            continue;
        const QString term = entry.preferred.trimmed();
        const QString key = PersonalTermKey::of(term);
        if (term.isEmpty() || seen.contains(key))
            continue;
        seen.insert(key);
        terms.append(term);
    }
    return terms;
}

} // namespace venkal::ProtectedTermChoice
