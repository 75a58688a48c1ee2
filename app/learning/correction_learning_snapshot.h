#pragma once

#include "app/learning/correction_learning_record.h"

#include <QList>
#include <QtGlobal>

namespace venkal {

// The correction evidence of one account: one record per learned pair, and a revision that
// grows with every change.
struct CorrectionLearningSnapshot {
    QList<CorrectionLearningRecord> records;
    quint64 revision = 0;

    static CorrectionLearningSnapshot empty() { return {}; }

    bool operator==(const CorrectionLearningSnapshot&) const = default;
};

} // namespace venkal
