#include "learning/dictionary/personal_term_selector.h"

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

constexpr int kSeededRecentTerms = 5;
constexpr int kOverlapPenalty = 15;
constexpr qint64 kWeekMsecs = 604'800LL * 1000;
constexpr qint64 kMonthMsecs = 2'592'000LL * 1000;
constexpr qint64 kQuarterMsecs = 7'776'000LL * 1000;

struct TermCandidate {
    const PersonalDictionaryEntry* entry = nullptr;
    // The term key, the domain (none when empty) and the last confirming application, as small
    // numbers: the picks compare them for every candidate again and again.
    int keyID = 0;
    int domainID = -1;
    int appID = -1;
    std::optional<QString> lastConfirmedAppIdentifier;
    std::optional<qint64> activityAgeMsecs;
    // Base, application, usage and recency: everything but the overlap with the chosen terms.
    int fixedScore = 0;
    qint64 lastUsedMsecs = std::numeric_limits<qint64>::min();
    QList<uint> scalars;
    QByteArray idBytes;
    bool learned = false;
};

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

bool sharesDomainOrApp(const TermCandidate& a, const TermCandidate& b)
{
    return (a.domainID >= 0 && a.domainID == b.domainID) || (a.appID >= 0 && a.appID == b.appID);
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
    return a.idBytes < b.idBytes;
}

// Picks the best remaining candidate again and again, scoring against what was picked so far,
// each term key once, until `limit` are chosen. Each candidate's overlap penalty grows as the
// terms it shares a domain or an application with are picked, so a pick costs one pass.
std::vector<const TermCandidate*> greedy(
    const std::vector<const TermCandidate*>& pool, std::vector<const TermCandidate*> seed, int limit, int keyCount)
{
    std::vector<const TermCandidate*> chosen = std::move(seed);
    std::vector<bool> usedKeys(std::size_t(keyCount), false);
    for (const TermCandidate* candidate : chosen)
        usedKeys[std::size_t(candidate->keyID)] = true;
    std::vector<int> penalty(pool.size(), 0);
    for (std::size_t index = 0; index < pool.size(); ++index) {
        for (const TermCandidate* other : chosen) {
            if (sharesDomainOrApp(*pool[index], *other))
                penalty[index] += kOverlapPenalty;
        }
    }
    std::vector<bool> taken(pool.size(), false);
    while (int(chosen.size()) < limit) {
        // A candidate whose term is chosen already would only be dropped when its turn came.
        std::optional<std::size_t> best;
        int bestScore = 0;
        for (std::size_t index = 0; index < pool.size(); ++index) {
            if (taken[index] || usedKeys[std::size_t(pool[index]->keyID)])
                continue;
            const int score = pool[index]->fixedScore - penalty[index];
            if (!best || termPrecedes(*pool[index], score, *pool[*best], bestScore)) {
                best = index;
                bestScore = score;
            }
        }
        if (!best)
            break;
        const TermCandidate* picked = pool[*best];
        taken[*best] = true;
        usedKeys[std::size_t(picked->keyID)] = true;
        chosen.push_back(picked);
        for (std::size_t index = 0; index < pool.size(); ++index) {
            if (!taken[index] && sharesDomainOrApp(*pool[index], *picked))
                penalty[index] += kOverlapPenalty;
        }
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

    QHash<QUuid, QList<const CorrectionLearningRecord*>> recordsByEntry;
    for (const CorrectionLearningRecord& record : evidence.records)
        recordsByEntry[record.entryID].append(&record);

    QHash<QString, int> keyIDs;
    QHash<QString, int> domainIDs;
    QHash<QString, int> appIDs;
    const auto idOf = [](QHash<QString, int>& ids, const QString& text) {
        return *ids.insert(text, ids.value(text, int(ids.size())));
    };
    std::vector<TermCandidate> candidates;
    candidates.reserve(std::size_t(entries.size()));
    for (const PersonalDictionaryEntry& entry : entries) {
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
        if (!isSelectablePersonalTerm(entry, entry.lastUsedAt, lastConfirmedAt, context.preferredInputLanguage, context.now))
            continue;
        std::optional<QDateTime> activity = entry.lastUsedAt;
        if (lastConfirmedAt && (!activity || *lastConfirmedAt > *activity))
            activity = lastConfirmedAt;
        if (activity)
            candidate.activityAgeMsecs = nowMsecs - activity->toMSecsSinceEpoch();
        const bool sameApp = context.currentAppIdentifier && candidate.lastConfirmedAppIdentifier
            && *context.currentAppIdentifier == *candidate.lastConfirmedAppIdentifier;
        candidate.fixedScore = baseScore(entry, confirmations) + (sameApp ? 40 : 0) + usageScore(entry.usageCount)
            + recencyScore(candidate.activityAgeMsecs);
        if (entry.lastUsedAt)
            candidate.lastUsedMsecs = entry.lastUsedAt->toMSecsSinceEpoch();
        candidate.keyID = idOf(keyIDs, PersonalTermKey::of(entry.preferred));
        if (!entry.domain.isEmpty())
            candidate.domainID = idOf(domainIDs, entry.domain);
        if (candidate.lastConfirmedAppIdentifier)
            candidate.appID = idOf(appIDs, *candidate.lastConfirmedAppIdentifier);
        candidate.scalars = entry.preferred.normalized(QString::NormalizationForm_C).toUcs4();
        // The canonical upper-case text of identifiers orders as their bytes do.
        candidate.idBytes = entry.id.toRfc4122();
        candidates.push_back(std::move(candidate));
    }

    std::vector<const TermCandidate*> recentLearned;
    for (const TermCandidate& candidate : candidates) {
        if (candidate.learned && candidate.activityAgeMsecs && *candidate.activityAgeMsecs <= kMonthMsecs)
            recentLearned.push_back(&candidate);
    }
    const std::vector<const TermCandidate*> seeded
        = greedy(recentLearned, {}, std::min(limit, kSeededRecentTerms), int(keyIDs.size()));
    QSet<QUuid> seededIDs;
    for (const TermCandidate* candidate : seeded)
        seededIDs.insert(candidate->entry->id);
    std::vector<const TermCandidate*> rest;
    for (const TermCandidate& candidate : candidates) {
        if (!seededIDs.contains(candidate.entry->id))
            rest.push_back(&candidate);
    }
    const std::vector<const TermCandidate*> chosen = greedy(rest, seeded, cap, int(keyIDs.size()));
    const std::vector<const TermCandidate*> ordered = greedy(chosen, {}, cap, int(keyIDs.size()));
    QStringList terms;
    for (const TermCandidate* candidate : ordered)
        terms.append(candidate->entry->preferred);
    return terms;
}

} // namespace venkal
