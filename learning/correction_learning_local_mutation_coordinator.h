#pragma once

#include "app/learning/correction_learning_record.h"

#include <QList>

namespace venkal {

// Rules for taking back local learning mutations.
class CorrectionLearningLocalMutationCoordinator {
public:
    // The confirmations an undo takes back: for each committed record, in order, a copy that
    // keeps only the confirmed dictations its restored counterpart (same entry, equal pair)
    // lacks; records left with none are omitted.
    static QList<CorrectionLearningRecord> withdrawnConfirmations(
        const QList<CorrectionLearningRecord>& committed, const QList<CorrectionLearningRecord>& restored);
};

}  // namespace venkal
