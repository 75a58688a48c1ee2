#pragma once

#include "app/learning/correction_candidate.h"

#include <QList>

#include <variant>

namespace venkal {

// The verdict on a word fix in a history entry, before anything is stored.
struct HistoryWordCorrectionValidation {
    enum class Kind {
        // Acceptable: `candidates` holds what the correction engine extracted.
        ready,
        // The observed or the preferred text is empty after trimming.
        empty,
        // Both trimmed texts are equal.
        unchanged,
        // The observed text does not occur in the output on word boundaries.
        notInText,
        // It occurs, but the change yields no dictionary correction.
        inadmissible,
    };
    Kind kind = Kind::empty;
    QList<CorrectionCandidate> candidates;

    bool operator==(const HistoryWordCorrectionValidation&) const = default;
};

// The outcome of saving a word fix.
struct HistoryWordCorrectionResult {
    enum class Kind {
        // Refused with `validation` (never ready).
        invalid,
        saved,
        // Shown like `failed`.
        conflict,
        failed,
    };
    Kind kind = Kind::failed;
    HistoryWordCorrectionValidation validation;

    bool operator==(const HistoryWordCorrectionResult&) const = default;
};

} // namespace venkal
