#pragma once

#include "app/learning/correction_pair.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace venkal {

// The confirmation evidence of one learned pair and the dictionary entry it fed.
struct CorrectionLearningRecord {
    QUuid entryID;
    CorrectionPair pair;
    qint64 confirmationCount = 0;
    QDateTime lastConfirmedAt;
    std::optional<QString> lastConfirmedAppIdentifier;
    // The dictations that confirmed the pair; none in records written before they were kept.
    std::optional<QList<QUuid>> confirmedDictationIDs;

    bool operator==(const CorrectionLearningRecord&) const = default;
};

}  // namespace venkal
