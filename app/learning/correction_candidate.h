#pragma once

#include <QString>

namespace venkal {

enum class CorrectionCandidateKind {
    // A word the user replaced by another in context.
    contextualCorrection,
    // A different spelling of the same term.
    orthographicPreference,
};

// One observed-to-preferred pair learned from the user's edit of inserted text.
struct CorrectionCandidate {
    QString observed;
    QString preferred;
    CorrectionCandidateKind kind = CorrectionCandidateKind::contextualCorrection;

    bool operator==(const CorrectionCandidate&) const = default;
};

}  // namespace venkal
