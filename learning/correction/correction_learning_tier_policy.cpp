#include "learning/correction/correction_learning_tier_policy.h"

#include "app/learning/personal_dictionary_merge_policy.h"
#include "learning/correction/correction_extraction.h"

#include <algorithm>

namespace venkal {

namespace {

bool containsDecimalDigit(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t scalar = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (QChar::category(scalar) == QChar::Number_DecimalDigit)
            return true;
    }
    return false;
}

// A learned contextual term that could take the candidate's observed text as an alias.
bool isLearnedContextualTermFor(const PersonalDictionaryEntry& entry, const QString& preferredKey)
{
    const QString entryKey = PersonalDictionaryEntry::termKey(entry.preferred);
    return !entryKey.isEmpty() && !entry.aliases.isEmpty()
        && std::none_of(entry.aliases.cbegin(), entry.aliases.cend(),
            [](const QString& alias) { return PersonalDictionaryEntry::termKey(alias).isEmpty(); })
        && entry.source == PersonalDictionaryEntrySource::correctionMemory
        && entry.applicationMode == PersonalDictionaryApplicationMode::contextualCandidate && entryKey == preferredKey;
}

} // namespace

CorrectionLearningTier CorrectionLearningTierPolicy::tier(const CorrectionCandidate& candidate,
    const QList<PersonalDictionaryEntry>& entries, const DictionaryLearningState& state)
{
    if (state.isSuppressed(candidate))
        return CorrectionLearningTier::suppressed;
    if (containsDecimalDigit(candidate.observed) || containsDecimalDigit(candidate.preferred))
        return CorrectionLearningTier::confirm;
    if (candidate.kind == CorrectionCandidateKind::orthographicPreference) {
        return CorrectionCaseShape::isLeadingCaseOnly(candidate.observed, candidate.preferred)
            ? CorrectionLearningTier::confirm
            : CorrectionLearningTier::autoSave;
    }
    const QString preferredKey = PersonalDictionaryEntry::termKey(candidate.preferred);
    const QString observedKey = PersonalDictionaryEntry::termKey(candidate.observed);
    for (const PersonalDictionaryEntry& entry : entries) {
        if (!isLearnedContextualTermFor(entry, preferredKey))
            continue;
        const bool known = std::any_of(entry.aliases.cbegin(), entry.aliases.cend(),
            [&](const QString& alias) { return PersonalDictionaryEntry::termKey(alias) == observedKey; });
        if (known)
            return CorrectionLearningTier::confirm;
        const PersonalDictionaryEntry extended = PersonalDictionaryEntry::make(entry.id, entry.preferred,
            QStringList { candidate.observed } + entry.aliases, entry.domain,
            PersonalDictionaryEntrySource::correctionMemory, PersonalDictionaryApplicationMode::contextualCandidate,
            entry.usageCount, entry.lastUsedAt);
        const PersonalDictionaryMergeDispositionKind disposition
            = PersonalDictionaryMergePolicy::upsert(extended, entries).disposition.kind;
        return disposition == PersonalDictionaryMergeDispositionKind::inserted
                || disposition == PersonalDictionaryMergeDispositionKind::updated
            ? CorrectionLearningTier::autoAlias
            : CorrectionLearningTier::confirm;
    }
    return CorrectionLearningTier::confirm;
}

CorrectionLearningSettlementRoute CorrectionLearningSettlementRouter::route(const QList<CorrectionCandidate>& candidates,
    const QList<PersonalDictionaryEntry>& entries, const DictionaryLearningState& state)
{
    CorrectionLearningSettlementRoute route;
    for (int index = 0; index < candidates.size(); ++index) {
        const CorrectionCandidate& candidate = candidates.at(index);
        switch (const CorrectionLearningTier tier = CorrectionLearningTierPolicy::tier(candidate, entries, state)) {
        case CorrectionLearningTier::suppressed:
            break;
        case CorrectionLearningTier::autoSave:
        case CorrectionLearningTier::autoAlias:
            route.automatic.append({ index, candidate, tier });
            break;
        case CorrectionLearningTier::confirm:
            if (!route.prompt)
                route.prompt = RoutedCorrectionCandidate { index, candidate, tier };
            else
                route.deferred.append(candidate);
            break;
        }
    }
    return route;
}

} // namespace venkal
