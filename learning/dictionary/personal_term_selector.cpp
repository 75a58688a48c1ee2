#include "learning/dictionary/personal_term_selector.h"

#include "account/backend/grapheme_text.h"
#include "app/learning/personal_term_key.h"
#include "learning/correction/correction_learning_policy_gate.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace venkal {

namespace {

constexpr int kLongestSelectedTerm = 80;
constexpr int kSeededRecentTerms = 5;
constexpr int kOverlapPenalty = 15;
constexpr qint64 kStaleLearnedMsecs = 15'552'000LL * 1000;
constexpr qint64 kWeekMsecs = 604'800LL * 1000;
constexpr qint64 kMonthMsecs = 2'592'000LL * 1000;
constexpr qint64 kQuarterMsecs = 7'776'000LL * 1000;

struct TermCandidate {
    const PersonalDictionaryEntry* entry = nullptr;
    QString termKey;
    std::optional<QString> lastConfirmedAppIdentifier;
    std::optional<qint64> activityAgeMsecs;
    // Base, application, usage and recency: everything but the overlap with the chosen terms.
    int fixedScore = 0;
    qint64 lastUsedMsecs = std::numeric_limits<qint64>::min();
    QList<uint> scalars;
    QString idText;
    bool learned = false;
};

bool excludesEastAsianTerms(ExpressionInputLanguage language)
{
    switch (language) {
    case ExpressionInputLanguage::automatic:
    case ExpressionInputLanguage::chinese:
    case ExpressionInputLanguage::japanese:
    case ExpressionInputLanguage::korean:
        return false;
    default:
        return true;
    }
}

int baseScore(const PersonalDictionaryEntry& entry, qint64 confirmations)
{
    const bool manualProtected = entry.source == PersonalDictionaryEntrySource::manual
        && entry.applicationMode == PersonalDictionaryApplicationMode::protectedTerm;
    if (confirmations >= 2)
        return manualProtected ? 160 : 60;
    if (confirmations == 1)
        return manualProtected ? 130 : 30;
    return manualProtected ? 100 : 0;
}

int usageScore(qint64 usageCount)
{
    const double uses = double(std::max<qint64>(usageCount, 0));
    return std::min(20, int(std::trunc(5.0 * std::log2(uses + 1.0))));
}

int recencyScore(const std::optional<qint64>& ageMsecs)
{
    if (!ageMsecs)
        return 0;
    if (*ageMsecs <= kWeekMsecs)
        return 20;
    if (*ageMsecs <= kMonthMsecs)
        return 10;
    if (*ageMsecs <= kQuarterMsecs)
        return 5;
    return 0;
}

int overlapWith(const TermCandidate& candidate, const std::vector<const TermCandidate*>& chosen)
{
    int penalty = 0;
    for (const TermCandidate* other : chosen) {
        const bool sharesDomain = !candidate.entry->domain.isEmpty() && candidate.entry->domain == other->entry->domain;
        const bool sharesApp = candidate.lastConfirmedAppIdentifier && other->lastConfirmedAppIdentifier
            && *candidate.lastConfirmedAppIdentifier == *other->lastConfirmedAppIdentifier;
        if (sharesDomain || sharesApp)
            penalty += kOverlapPenalty;
    }
    return penalty;
}

// Whether a (scored `scoreA`) goes before b (scored `scoreB`).
bool termPrecedes(const TermCandidate& a, int scoreA, const TermCandidate& b, int scoreB)
{
    if (scoreA != scoreB)
        return scoreA > scoreB;
    if (a.lastUsedMsecs != b.lastUsedMsecs)
        return a.lastUsedMsecs > b.lastUsedMsecs;
    if (a.scalars != b.scalars)
        return std::lexicographical_compare(a.scalars.cbegin(), a.scalars.cend(), b.scalars.cbegin(), b.scalars.cend());
    return a.idText < b.idText;
}

// Picks the best remaining candidate again and again, scoring against what was picked so far,
// each term key once, until `limit` are chosen.
std::vector<const TermCandidate*> greedy(
    std::vector<const TermCandidate*> pool, std::vector<const TermCandidate*> seed, int limit)
{
    std::vector<const TermCandidate*> chosen = std::move(seed);
    QSet<QString> usedKeys;
    for (const TermCandidate* candidate : chosen)
        usedKeys.insert(candidate->termKey);
    while (int(chosen.size()) < limit && !pool.empty()) {
        // A candidate whose term is chosen already would only be dropped when its turn came.
        std::erase_if(pool, [&](const TermCandidate* candidate) { return usedKeys.contains(candidate->termKey); });
        if (pool.empty())
            break;
        std::size_t best = 0;
        int bestScore = pool[0]->fixedScore - overlapWith(*pool[0], chosen);
        for (std::size_t index = 1; index < pool.size(); ++index) {
            const int score = pool[index]->fixedScore - overlapWith(*pool[index], chosen);
            if (termPrecedes(*pool[index], score, *pool[best], bestScore)) {
                best = index;
                bestScore = score;
            }
        }
        chosen.push_back(pool[best]);
        usedKeys.insert(pool[best]->termKey);
        pool.erase(pool.begin() + std::ptrdiff_t(best));
    }
    return chosen;
}

} // namespace

QStringList PersonalTermSelector::select(const QList<PersonalDictionaryEntry>& entries,
    const CorrectionLearningSnapshot& evidence, const PersonalTermSelectionContext& context, int limit) const
{
    if (limit < 1)
        return {};
    const int cap = std::min(limit, maxTerms);
    const qint64 nowMsecs = context.now.toMSecsSinceEpoch();
    const bool dropEastAsian = excludesEastAsianTerms(context.preferredInputLanguage);

    QHash<QUuid, QList<const CorrectionLearningRecord*>> recordsByEntry;
    for (const CorrectionLearningRecord& record : evidence.records)
        recordsByEntry[record.entryID].append(&record);

    std::vector<TermCandidate> candidates;
    candidates.reserve(std::size_t(entries.size()));
    for (const PersonalDictionaryEntry& entry : entries) {
        if (!entry.isValid() || entry.preferred.isEmpty() || GraphemeText::count(entry.preferred) > kLongestSelectedTerm)
            continue;
        if (dropEastAsian && PersonalTermKey::containsEastAsianScript(entry.preferred))
            continue;
        TermCandidate candidate;
        candidate.entry = &entry;
        candidate.learned = entry.source == PersonalDictionaryEntrySource::correctionMemory;
        qint64 confirmations = 0;
        std::optional<QDateTime> lastConfirmedAt;
        if (candidate.learned) {
            for (const CorrectionLearningRecord* record : recordsByEntry.value(entry.id)) {
                if (!CorrectionLearningEvidenceCompatibility::isCompatible(*record, entry))
                    continue;
                confirmations = std::max(confirmations, record->confirmationCount);
                if (!lastConfirmedAt || record->lastConfirmedAt > *lastConfirmedAt) {
                    lastConfirmedAt = record->lastConfirmedAt;
                    candidate.lastConfirmedAppIdentifier = record->lastConfirmedAppIdentifier;
                }
            }
        }
        std::optional<QDateTime> activity = entry.lastUsedAt;
        if (lastConfirmedAt && (!activity || *lastConfirmedAt > *activity))
            activity = lastConfirmedAt;
        if (activity)
            candidate.activityAgeMsecs = nowMsecs - activity->toMSecsSinceEpoch();
        if (candidate.learned && candidate.activityAgeMsecs && *candidate.activityAgeMsecs > kStaleLearnedMsecs)
            continue;
        const bool sameApp = context.currentAppIdentifier && candidate.lastConfirmedAppIdentifier
            && *context.currentAppIdentifier == *candidate.lastConfirmedAppIdentifier;
        candidate.fixedScore = baseScore(entry, confirmations) + (sameApp ? 40 : 0) + usageScore(entry.usageCount)
            + recencyScore(candidate.activityAgeMsecs);
        if (entry.lastUsedAt)
            candidate.lastUsedMsecs = entry.lastUsedAt->toMSecsSinceEpoch();
        candidate.termKey = PersonalTermKey::of(entry.preferred);
        candidate.scalars = entry.preferred.normalized(QString::NormalizationForm_C).toUcs4();
        candidate.idText = entry.id.toString(QUuid::WithoutBraces).toUpper();
        candidates.push_back(std::move(candidate));
    }

    std::vector<const TermCandidate*> recentLearned;
    for (const TermCandidate& candidate : candidates) {
        if (candidate.learned && candidate.activityAgeMsecs && *candidate.activityAgeMsecs <= kMonthMsecs)
            recentLearned.push_back(&candidate);
    }
    const std::vector<const TermCandidate*> seeded
        = greedy(std::move(recentLearned), {}, std::min(limit, kSeededRecentTerms));
    QSet<QUuid> seededIDs;
    for (const TermCandidate* candidate : seeded)
        seededIDs.insert(candidate->entry->id);
    std::vector<const TermCandidate*> rest;
    for (const TermCandidate& candidate : candidates) {
        if (!seededIDs.contains(candidate.entry->id))
            rest.push_back(&candidate);
    }
    const std::vector<const TermCandidate*> chosen = greedy(std::move(rest), seeded, cap);
    const std::vector<const TermCandidate*> ordered = greedy(chosen, {}, cap);
    QStringList terms;
    for (const TermCandidate* candidate : ordered)
        terms.append(candidate->entry->preferred);
    return terms;
}

} // namespace venkal
