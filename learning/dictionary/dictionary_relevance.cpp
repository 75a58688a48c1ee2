#include "learning/dictionary/dictionary_relevance.h"

#include "app/learning/personal_term_key.h"
#include "learning/dictionary/personal_dictionary_engine.h"

#include <algorithm>

namespace venkal::DictionaryRelevance {

QList<PersonalDictionaryEntry> relevantDictionaryEntries(const QList<PersonalDictionaryEntry>& entries,
    const QString& text, const std::optional<TranslationTargetLanguage>& targetLanguage, qsizetype limit)
{
    if (text.trimmed().isEmpty() || limit <= 0)
        return {};
    const PersonalDictionaryWritingSystemPreference preference = inferWritingSystemPreference(text);
    struct Candidate {
        const PersonalDictionaryEntry* entry;
        qsizetype characters;
    };
    QList<Candidate> candidates;
    for (const PersonalDictionaryEntry& entry : entries) {
        if (PersonalTermKey::isValidEntry(entry.preferred, entry.aliases)
            && PersonalDictionaryEngine::passesScriptFilter(entry, preference, targetLanguage))
            candidates.append({ &entry, qsizetype(entry.preferred.toUcs4().size()) });
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.entry->usageCount != b.entry->usageCount)
            return a.entry->usageCount > b.entry->usageCount;
        return a.characters > b.characters;
    });
    QList<PersonalDictionaryEntry> relevant;
    const PersonalDictionaryTermOccurrences occurrences(text);
    for (const Candidate& candidate : candidates) {
        if (relevant.size() >= limit)
            break;
        const QStringList terms = PersonalDictionaryEngine::correctionTerms(*candidate.entry);
        const bool occurs
            = std::any_of(terms.cbegin(), terms.cend(), [&](const QString& term) { return occurrences.contains(term); });
        if (occurs)
            relevant.append(*candidate.entry);
    }
    return relevant;
}

QStringList protectedRewriteTerms(const QList<PersonalDictionaryEntry>& entries, const QString& text,
    const std::optional<TranslationTargetLanguage>& targetLanguage, qsizetype limit)
{
    QStringList terms;
    for (const PersonalDictionaryEntry& entry : relevantDictionaryEntries(entries, text, targetLanguage, limit)) {
        if (entry.applicationMode == PersonalDictionaryApplicationMode::protectedTerm && !terms.contains(entry.preferred))
            terms.append(entry.preferred);
    }
    return terms.mid(0, limit);
}

} // namespace venkal::DictionaryRelevance
