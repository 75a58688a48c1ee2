#pragma once

#include "app/learning/correction_candidate.h"
#include "app/learning/correction_learning_snapshot.h"
#include "app/learning/dictionary_learning_state.h"
#include "app/learning/personal_dictionary_entry.h"

#include <QList>
#include <QUuid>

#include <optional>

namespace venkal {

enum class DictionaryPromotionDecision {
    promote,
    // Switched off, not yet earned, or the entry is not a learned contextual candidate.
    ineligible,
    // The user reversed this pair's promotion before.
    blocked,
    // Promoting would clash with another entry, or the change cannot be formed.
    conflict,
};

// The dictionary and evidence a promotion or demotion leaves behind; the caller commits both
// together.
struct DictionaryPromotionChange {
    QList<PersonalDictionaryEntry> entries;
    CorrectionLearningSnapshot evidence;
    // The entry that now holds the moved pair.
    QUuid resultingEntryID;

    bool operator==(const DictionaryPromotionChange&) const = default;
};

// When a learned pair has earned replacement in every output (a protected term), and what
// promoting it back and forth changes. Pure; stores and commits nothing.
namespace DictionaryPromotionPolicy {

// `enabled` is the automatic-promotion switch as read for this decision.
DictionaryPromotionDecision decision(const CorrectionPair& pair, const QList<PersonalDictionaryEntry>& entries,
    const CorrectionLearningSnapshot& evidence, const DictionaryLearningState& state, bool enabled);
std::optional<DictionaryPromotionChange> promote(
    const CorrectionPair& pair, const QList<PersonalDictionaryEntry>& entries, const CorrectionLearningSnapshot& evidence);
// Turns a promoted pair back into a contextual candidate; never gated by the switch.
std::optional<DictionaryPromotionChange> demote(
    const CorrectionPair& pair, const QList<PersonalDictionaryEntry>& entries, const CorrectionLearningSnapshot& evidence);
// The promoted pair a new correction takes back (the user wrote a promoted term's alias over it).
std::optional<CorrectionPair> reversedPromotion(
    const CorrectionCandidate& candidate, const QList<PersonalDictionaryEntry>& entries);

} // namespace DictionaryPromotionPolicy

} // namespace venkal
