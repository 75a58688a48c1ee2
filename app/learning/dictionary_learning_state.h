#pragma once

#include "app/learning/correction_candidate.h"
#include "app/learning/correction_learning_snapshot.h"
#include "app/learning/correction_pair.h"
#include "app/learning/dictionary_usage_matcher.h"
#include "app/learning/personal_dictionary_entry.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace venkal {

enum class DictionaryLearningPendingSource {
    // Seen by watching the user's edit after a delivery.
    observation,
    // Fixed in the history.
    history,
};

// One learned correction waiting in the dictionary manager for the user's review.
struct DictionaryLearningPendingItem {
    QUuid id;
    // Both texts exactly as the candidate carried them.
    QString observed;
    QString preferred;
    CorrectionCandidateKind kind = CorrectionCandidateKind::contextualCorrection;
    DictionaryLearningPendingSource source = DictionaryLearningPendingSource::observation;
    QDateTime createdAt;
    std::optional<QString> appIdentifier;
    std::optional<QUuid> dictationID;

    bool operator==(const DictionaryLearningPendingItem&) const = default;
};

enum class DictionaryLearningSuppressionKind {
    // The user dismissed this observed-to-preferred pair.
    rejected,
    // The user deleted a learned entry for this preferred term: no pair with it is suggested.
    neverSuggest,
    // The user reversed the promotion of this pair: it may be suggested, never promoted again.
    promotionBlocked,
};

struct DictionaryLearningSuppression {
    DictionaryLearningSuppressionKind kind = DictionaryLearningSuppressionKind::rejected;
    QString preferredKey;
    std::optional<QString> observedKey;
    QDateTime createdAt;

    bool operator==(const DictionaryLearningSuppression&) const = default;
};

// What the dictionary learned from corrections apart from its entries: the review list, the
// suppressions and the usage of its terms. Pure: the caller supplies every time, nothing here
// reads a clock, a file or a setting.
struct DictionaryLearningState {
    static constexpr int maxPendingItems = 50;
    // Pending items older than this are expired; one exactly this old is not.
    static constexpr qint64 pendingLifetimeSeconds = 2'592'000;

    qint64 schemaVersion = 1;
    // Newest first.
    QList<DictionaryLearningPendingItem> pending;
    // In order of creation.
    QList<DictionaryLearningSuppression> suppressions;
    QHash<QString, DictionaryTermUsage> usageByTermKey;
    // Pairs whose demotion back to a contextual candidate was asked (an undo, a reversal) and
    // whose save is not yet known to be done. Each is noted, with the pair's block, before the
    // demotion is saved: the dictionary and this state are two stores, and a kill between their
    // writes must leave the demotion to be finished at the next load, never a demoted pair
    // without its block.
    QList<CorrectionPair> pendingDemotions;

    static DictionaryLearningState empty() { return {}; }

    void deferCandidate(const CorrectionCandidate& candidate, DictionaryLearningPendingSource source,
        const std::optional<QString>& appIdentifier, const std::optional<QUuid>& dictationID, const QDateTime& now);
    std::optional<DictionaryLearningPendingItem> removePending(const QUuid& id);
    void suppress(DictionaryLearningSuppressionKind kind, const std::optional<QString>& observed,
        const QString& preferred, const QDateTime& now);
    void notePendingDemotion(const CorrectionPair& pair);
    void settlePendingDemotion(const CorrectionPair& pair);
    // Drops the rejected and never-suggest suppressions of the preferred term; promotion blocks stay.
    void clearSuggestionSuppressions(const QString& preferred);
    // Counts one use of every non-empty key; the count stops at the largest value instead of wrapping.
    void recordUsage(const QSet<QString>& termKeys, const QDateTime& now);
    void removeExpiredPending(const QDateTime& now);
    // At load: drops expired pending items, those the dictionary already covers and those whose
    // dictation is already among the pair's confirmations, and the usage of terms no entry has.
    void prune(const QDateTime& now, const QList<PersonalDictionaryEntry>& entries,
        const CorrectionLearningSnapshot& evidence);

    QList<DictionaryLearningPendingItem> visiblePending(const QDateTime& now) const;
    bool isSuppressed(const CorrectionCandidate& candidate) const;
    bool isPromotionBlocked(const CorrectionPair& pair) const;

    bool operator==(const DictionaryLearningState&) const = default;
};

} // namespace venkal
