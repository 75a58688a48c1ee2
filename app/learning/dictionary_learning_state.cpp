#include "app/learning/dictionary_learning_state.h"

#include "app/learning/correction_pair.h"
#include "app/learning/personal_term_key.h"

#include <algorithm>
#include <limits>

namespace venkal {

namespace {

bool isExpired(const DictionaryLearningPendingItem& item, const QDateTime& cutoff)
{
    return item.createdAt < cutoff;
}

QDateTime expiryCutoff(const QDateTime& now)
{
    return now.addSecs(-DictionaryLearningState::pendingLifetimeSeconds);
}

bool coveredByDictionary(const QString& preferredText, const QString& observedKey,
    const QList<PersonalDictionaryEntry>& entries)
{
    const QString preferredKey = PersonalTermKey::of(preferredText);
    for (const PersonalDictionaryEntry& entry : entries) {
        if (canonicalCorrectionText(entry.preferred) != preferredText)
            continue;
        if (observedKey == preferredKey)
            return true;
        if (entry.applicationMode != PersonalDictionaryApplicationMode::protectedTerm)
            continue;
        for (const QString& alias : entry.aliases) {
            if (PersonalTermKey::of(alias) == observedKey)
                return true;
        }
    }
    return false;
}

bool confirmedAlready(const DictionaryLearningPendingItem& item, const QString& preferredText,
    const QString& observedKey, const CorrectionLearningSnapshot& evidence)
{
    if (!item.dictationID)
        return false;
    return std::any_of(evidence.records.cbegin(), evidence.records.cend(), [&](const CorrectionLearningRecord& record) {
        return record.pair.preferred == preferredText && PersonalTermKey::of(record.pair.observed) == observedKey
            && record.confirmedDictationIDs && record.confirmedDictationIDs->contains(*item.dictationID);
    });
}

} // namespace

void DictionaryLearningState::deferCandidate(const CorrectionCandidate& candidate,
    DictionaryLearningPendingSource source, const std::optional<QString>& appIdentifier,
    const std::optional<QUuid>& dictationID, const QDateTime& now)
{
    const QString observedKey = PersonalTermKey::of(candidate.observed);
    const QString preferredKey = PersonalTermKey::of(candidate.preferred);
    pending.removeIf([&](const DictionaryLearningPendingItem& item) {
        return PersonalTermKey::of(item.observed) == observedKey && PersonalTermKey::of(item.preferred) == preferredKey;
    });
    pending.prepend({ QUuid::createUuid(), candidate.observed, candidate.preferred, candidate.kind, source, now,
        appIdentifier, dictationID });
    // Stable: among items of one time the newer insertion stays ahead.
    std::stable_sort(pending.begin(), pending.end(),
        [](const DictionaryLearningPendingItem& a, const DictionaryLearningPendingItem& b) {
            return a.createdAt > b.createdAt;
        });
    if (pending.size() > maxPendingItems)
        pending.resize(maxPendingItems);
}

std::optional<DictionaryLearningPendingItem> DictionaryLearningState::removePending(const QUuid& id)
{
    for (qsizetype index = 0; index < pending.size(); ++index) {
        if (pending.at(index).id == id)
            return pending.takeAt(index);
    }
    return std::nullopt;
}

void DictionaryLearningState::suppress(DictionaryLearningSuppressionKind kind, const std::optional<QString>& observed,
    const QString& preferred, const QDateTime& now)
{
    const QString preferredKey = PersonalTermKey::of(preferred);
    if (preferredKey.isEmpty())
        return;
    std::optional<QString> observedKey;
    if (kind != DictionaryLearningSuppressionKind::neverSuggest && observed)
        observedKey = PersonalTermKey::of(*observed);
    const bool known = std::any_of(suppressions.cbegin(), suppressions.cend(),
        [&](const DictionaryLearningSuppression& suppression) {
            return suppression.kind == kind && suppression.preferredKey == preferredKey
                && suppression.observedKey == observedKey;
        });
    if (!known)
        suppressions.append({ kind, preferredKey, observedKey, now });
}

void DictionaryLearningState::notePendingDemotion(const CorrectionPair& pair)
{
    if (!pendingDemotions.contains(pair))
        pendingDemotions.append(pair);
}

void DictionaryLearningState::settlePendingDemotion(const CorrectionPair& pair)
{
    pendingDemotions.removeAll(pair);
}

void DictionaryLearningState::clearSuggestionSuppressions(const QString& preferred)
{
    const QString preferredKey = PersonalTermKey::of(preferred);
    suppressions.removeIf([&](const DictionaryLearningSuppression& suppression) {
        return suppression.preferredKey == preferredKey
            && suppression.kind != DictionaryLearningSuppressionKind::promotionBlocked;
    });
}

void DictionaryLearningState::recordUsage(const QSet<QString>& termKeys, const QDateTime& now)
{
    for (const QString& key : termKeys) {
        if (key.isEmpty())
            continue;
        auto found = usageByTermKey.find(key);
        if (found == usageByTermKey.end())
            found = usageByTermKey.insert(key, { 0, now });
        if (found->count < std::numeric_limits<qint64>::max())
            ++found->count;
        found->lastUsedAt = std::max(found->lastUsedAt, now);
    }
}

void DictionaryLearningState::removeExpiredPending(const QDateTime& now)
{
    const QDateTime cutoff = expiryCutoff(now);
    pending.removeIf([&](const DictionaryLearningPendingItem& item) { return isExpired(item, cutoff); });
}

void DictionaryLearningState::prune(
    const QDateTime& now, const QList<PersonalDictionaryEntry>& entries, const CorrectionLearningSnapshot& evidence)
{
    const QDateTime cutoff = expiryCutoff(now);
    pending.removeIf([&](const DictionaryLearningPendingItem& item) {
        if (isExpired(item, cutoff))
            return true;
        const QString preferredText = canonicalCorrectionText(item.preferred);
        const QString observedKey = PersonalTermKey::of(item.observed);
        return coveredByDictionary(preferredText, observedKey, entries)
            || confirmedAlready(item, preferredText, observedKey, evidence);
    });
    QSet<QString> knownKeys;
    for (const PersonalDictionaryEntry& entry : entries)
        knownKeys.insert(PersonalTermKey::of(entry.preferred));
    for (auto usage = usageByTermKey.begin(); usage != usageByTermKey.end();)
        usage = knownKeys.contains(usage.key()) ? std::next(usage) : usageByTermKey.erase(usage);
}

QList<DictionaryLearningPendingItem> DictionaryLearningState::visiblePending(const QDateTime& now) const
{
    const QDateTime cutoff = expiryCutoff(now);
    QList<DictionaryLearningPendingItem> visible;
    std::copy_if(pending.cbegin(), pending.cend(), std::back_inserter(visible),
        [&](const DictionaryLearningPendingItem& item) { return !isExpired(item, cutoff); });
    return visible;
}

bool DictionaryLearningState::isSuppressed(const CorrectionCandidate& candidate) const
{
    const QString preferredKey = PersonalTermKey::of(candidate.preferred);
    const QString observedKey = PersonalTermKey::of(candidate.observed);
    return std::any_of(suppressions.cbegin(), suppressions.cend(), [&](const DictionaryLearningSuppression& s) {
        if (s.preferredKey != preferredKey)
            return false;
        if (s.kind == DictionaryLearningSuppressionKind::neverSuggest)
            return true;
        return s.kind == DictionaryLearningSuppressionKind::rejected && s.observedKey == observedKey;
    });
}

bool DictionaryLearningState::isPromotionBlocked(const CorrectionPair& pair) const
{
    const QString preferredKey = PersonalTermKey::of(pair.preferred);
    const QString observedKey = PersonalTermKey::of(pair.observed);
    return std::any_of(suppressions.cbegin(), suppressions.cend(), [&](const DictionaryLearningSuppression& s) {
        return s.kind == DictionaryLearningSuppressionKind::promotionBlocked && s.preferredKey == preferredKey
            && s.observedKey == observedKey;
    });
}

} // namespace venkal
