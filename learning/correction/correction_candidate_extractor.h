#pragma once

#include "learning/correction/correction_extraction.h"

namespace venkal {

// Decides whether the user's edit of written text is a learnable correction: one word or short
// phrase replaced by another. Rewrites, pure additions and deletions, sentence-sized changes,
// numbers, code and addresses are refused. Counts user-perceived characters. Pure and without
// state: any thread, concurrently with itself.
namespace CorrectionCandidateExtractor {

inline constexpr int maximumCharacters = 4096;
inline constexpr int maximumTokenEdits = 24;
inline constexpr int maximumReplacements = 3;

// `dropsInsertionCaseArtifacts`: a change of only the first letter's case at the very start of
// the written text is taken for an artefact of the insertion (the observation passes true, the
// history word fix false).
CorrectionExtractionResult analyze(const CorrectionExtractionInput& input, bool dropsInsertionCaseArtifacts);

} // namespace CorrectionCandidateExtractor

} // namespace venkal
