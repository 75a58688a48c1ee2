#pragma once

#include "app/learning/correction_candidate.h"
#include "app/learning/dictionary_learning_state.h"
#include "app/learning/personal_dictionary_entry.h"

#include <QList>

#include <optional>

namespace venkal {

enum class CorrectionLearningTier {
    // Learn at once as a new or updated learned term.
    autoSave,
    // Learn at once as a further alias of an existing learned contextual term.
    autoAlias,
    // Ask the user, or defer the question to the review list.
    confirm,
    // The user suppressed this pair or its preferred term: drop it.
    suppressed,
};

struct RoutedCorrectionCandidate {
    // Position in the list given to the router, suppressed candidates counted: the candidate
    // index of its confirmation key.
    int index = 0;
    CorrectionCandidate candidate;
    CorrectionLearningTier tier = CorrectionLearningTier::confirm;

    bool operator==(const RoutedCorrectionCandidate&) const = default;
};

// One write-back's candidates split: learned at once, asked about (at most one), and left for
// the review list.
struct CorrectionLearningSettlementRoute {
    QList<RoutedCorrectionCandidate> automatic;
    std::optional<RoutedCorrectionCandidate> prompt;
    QList<CorrectionCandidate> deferred;

    bool operator==(const CorrectionLearningSettlementRoute&) const = default;
};

// Pure rules; they read their arguments and the current locale only.
namespace CorrectionLearningTierPolicy {
CorrectionLearningTier tier(const CorrectionCandidate& candidate, const QList<PersonalDictionaryEntry>& entries,
    const DictionaryLearningState& state);
} // namespace CorrectionLearningTierPolicy

namespace CorrectionLearningSettlementRouter {
CorrectionLearningSettlementRoute route(const QList<CorrectionCandidate>& candidates,
    const QList<PersonalDictionaryEntry>& entries, const DictionaryLearningState& state);
} // namespace CorrectionLearningSettlementRouter

} // namespace venkal
