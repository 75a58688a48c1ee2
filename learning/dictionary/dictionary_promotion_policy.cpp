#include "learning/dictionary/dictionary_promotion_policy.h"

#include "app/learning/correction_pair.h"
#include "app/learning/personal_dictionary_merge_policy.h"
#include "app/learning/personal_term_key.h"

#include <QSet>

#include <algorithm>
#include <limits>

namespace venkal::DictionaryPromotionPolicy {

namespace {

bool isLearned(const PersonalDictionaryEntry& entry)
{
    return entry.source == PersonalDictionaryEntrySource::correctionMemory;
}

bool holdsAliasKey(const PersonalDictionaryEntry& entry, const QString& key)
{
    return std::any_of(entry.aliases.cbegin(), entry.aliases.cend(),
        [&](const QString& alias) { return PersonalTermKey::of(alias) == key; });
}

const CorrectionLearningRecord* firstRecordOf(const CorrectionPair& pair, const CorrectionLearningSnapshot& evidence)
{
    const auto found = std::find_if(evidence.records.cbegin(), evidence.records.cend(),
        [&](const CorrectionLearningRecord& record) { return record.pair == pair; });
    return found == evidence.records.cend() ? nullptr : &*found;
}

const PersonalDictionaryEntry* entryWithID(const QList<PersonalDictionaryEntry>& entries, const QUuid& id)
{
    const auto found = std::find_if(
        entries.cbegin(), entries.cend(), [&](const PersonalDictionaryEntry& entry) { return entry.id == id; });
    return found == entries.cend() ? nullptr : &*found;
}

// The aliases of a rebuilt entry: normalized, else the preferred term alone.
QStringList promotionAliases(const QStringList& aliases, const QString& preferred)
{
    const QStringList normalized = PersonalDictionaryEntry::normalizeAliases(aliases);
    if (normalized.isEmpty() && !preferred.isEmpty())
        return { preferred };
    return normalized;
}

std::optional<DictionaryPromotionChange> move(const CorrectionPair& pair, const PersonalDictionaryEntry& source,
    PersonalDictionaryApplicationMode target, const QList<PersonalDictionaryEntry>& entries,
    const CorrectionLearningSnapshot& evidence)
{
    const QString observedKey = PersonalTermKey::of(pair.observed);
    const QString preferredKey = PersonalTermKey::of(source.preferred);
    QStringList kept;
    for (const QString& alias : source.aliases) {
        const QString key = PersonalTermKey::of(alias);
        if (key != observedKey && key != preferredKey)
            kept.append(alias);
    }
    const bool otherEvidence = std::any_of(evidence.records.cbegin(), evidence.records.cend(),
        [&](const CorrectionLearningRecord& record) { return record.entryID == source.id && !(record.pair == pair); });
    QList<PersonalDictionaryEntry> rest;
    for (const PersonalDictionaryEntry& entry : entries) {
        if (entry.id != source.id)
            rest.append(entry);
    }
    const QString preferred = source.preferred.trimmed();
    const QString domain = source.domain.trimmed();
    if (!kept.isEmpty() || otherEvidence) {
        PersonalDictionaryEntry staying = source;
        staying.preferred = preferred;
        staying.domain = domain;
        staying.aliases = promotionAliases(kept, preferred);
        rest.append(staying);
    }
    PersonalDictionaryEntry moved = source;
    moved.id = QUuid::createUuid();
    moved.preferred = preferred;
    moved.domain = domain;
    moved.aliases = promotionAliases({ pair.observed }, preferred);
    moved.source = PersonalDictionaryEntrySource::correctionMemory;
    moved.applicationMode = target;

    const PersonalDictionaryMergeResult merged = PersonalDictionaryMergePolicy::upsert(moved, rest);
    const PersonalDictionaryMergeDispositionKind kind = merged.disposition.kind;
    if ((kind != PersonalDictionaryMergeDispositionKind::inserted && kind != PersonalDictionaryMergeDispositionKind::updated)
        || !merged.resolvedEntry)
        return std::nullopt;
    if (evidence.revision == std::numeric_limits<quint64>::max())
        return std::nullopt;
    CorrectionLearningSnapshot changed = evidence;
    for (CorrectionLearningRecord& record : changed.records) {
        if (record.pair == pair)
            record.entryID = merged.resolvedEntry->id;
    }
    ++changed.revision;
    return DictionaryPromotionChange { merged.entries, changed, merged.resolvedEntry->id };
}

} // namespace

DictionaryPromotionDecision decision(const CorrectionPair& pair, const QList<PersonalDictionaryEntry>& entries,
    const CorrectionLearningSnapshot& evidence, const DictionaryLearningState& state, bool enabled)
{
    if (!enabled)
        return DictionaryPromotionDecision::ineligible;
    const CorrectionLearningRecord* record = firstRecordOf(pair, evidence);
    if (!record)
        return DictionaryPromotionDecision::ineligible;
    const QList<QUuid> dictations = record->confirmedDictationIDs.value_or(QList<QUuid> {});
    if (QSet<QUuid>(dictations.cbegin(), dictations.cend()).size() < 2)
        return DictionaryPromotionDecision::ineligible;
    const PersonalDictionaryEntry* entry = entryWithID(entries, record->entryID);
    if (!entry || !isLearned(*entry) || entry->applicationMode != PersonalDictionaryApplicationMode::contextualCandidate)
        return DictionaryPromotionDecision::ineligible;
    const QString observedKey = PersonalTermKey::of(pair.observed);
    if (!holdsAliasKey(*entry, observedKey))
        return DictionaryPromotionDecision::ineligible;
    if (state.isPromotionBlocked(pair))
        return DictionaryPromotionDecision::blocked;
    const QString preferredKey = PersonalTermKey::of(entry->preferred);
    for (const PersonalDictionaryEntry& other : entries) {
        if (other.id == entry->id)
            continue;
        if (PersonalTermKey::of(other.preferred) == observedKey)
            return DictionaryPromotionDecision::conflict;
        if (!holdsAliasKey(other, observedKey))
            continue;
        if (other.applicationMode == PersonalDictionaryApplicationMode::protectedTerm
            || PersonalTermKey::of(other.preferred) != preferredKey)
            return DictionaryPromotionDecision::conflict;
    }
    return promote(pair, entries, evidence) ? DictionaryPromotionDecision::promote : DictionaryPromotionDecision::conflict;
}

std::optional<DictionaryPromotionChange> promote(
    const CorrectionPair& pair, const QList<PersonalDictionaryEntry>& entries, const CorrectionLearningSnapshot& evidence)
{
    const CorrectionLearningRecord* record = firstRecordOf(pair, evidence);
    if (!record)
        return std::nullopt;
    const PersonalDictionaryEntry* entry = entryWithID(entries, record->entryID);
    if (!entry || entry->applicationMode != PersonalDictionaryApplicationMode::contextualCandidate)
        return std::nullopt;
    return move(pair, *entry, PersonalDictionaryApplicationMode::protectedTerm, entries, evidence);
}

std::optional<DictionaryPromotionChange> demote(
    const CorrectionPair& pair, const QList<PersonalDictionaryEntry>& entries, const CorrectionLearningSnapshot& evidence)
{
    const QString observedKey = PersonalTermKey::of(pair.observed);
    const QString preferredKey = PersonalTermKey::of(pair.preferred);
    for (const PersonalDictionaryEntry& entry : entries) {
        if (isLearned(entry) && entry.applicationMode == PersonalDictionaryApplicationMode::protectedTerm
            && PersonalTermKey::of(entry.preferred) == preferredKey && holdsAliasKey(entry, observedKey))
            return move(pair, entry, PersonalDictionaryApplicationMode::contextualCandidate, entries, evidence);
    }
    return std::nullopt;
}

std::optional<CorrectionPair> reversedPromotion(
    const CorrectionCandidate& candidate, const QList<PersonalDictionaryEntry>& entries)
{
    const QString observedKey = PersonalTermKey::of(candidate.observed);
    const QString preferredKey = PersonalTermKey::of(candidate.preferred);
    if (observedKey == preferredKey)
        return std::nullopt;
    for (const PersonalDictionaryEntry& entry : entries) {
        if (!isLearned(entry) || entry.applicationMode != PersonalDictionaryApplicationMode::protectedTerm
            || PersonalTermKey::of(entry.preferred) != observedKey || !holdsAliasKey(entry, preferredKey))
            continue;
        const auto alias = std::find_if(entry.aliases.cbegin(), entry.aliases.cend(),
            [&](const QString& text) { return PersonalTermKey::of(text) == preferredKey; });
        return CorrectionPair(alias != entry.aliases.cend() ? *alias : candidate.preferred, entry.preferred);
    }
    return std::nullopt;
}

} // namespace venkal::DictionaryPromotionPolicy
