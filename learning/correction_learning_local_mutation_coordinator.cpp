#include "learning/correction_learning_local_mutation_coordinator.h"

#include <QSet>

#include <algorithm>

namespace venkal {

QList<CorrectionLearningRecord> CorrectionLearningLocalMutationCoordinator::withdrawnConfirmations(
    const QList<CorrectionLearningRecord>& committed, const QList<CorrectionLearningRecord>& restored)
{
    QList<CorrectionLearningRecord> withdrawn;
    for (const CorrectionLearningRecord& record : committed) {
        const auto counterpart = std::find_if(restored.cbegin(), restored.cend(),
            [&](const CorrectionLearningRecord& other) {
                return other.entryID == record.entryID && other.pair == record.pair;
            });
        QSet<QUuid> kept;
        if (counterpart != restored.cend() && counterpart->confirmedDictationIDs) {
            for (const QUuid& id : *counterpart->confirmedDictationIDs)
                kept.insert(id);
        }
        QList<QUuid> taken;
        for (const QUuid& id : record.confirmedDictationIDs.value_or(QList<QUuid>()))
            if (!kept.contains(id))
                taken.append(id);
        if (taken.isEmpty())
            continue;
        CorrectionLearningRecord copy = record;
        copy.confirmedDictationIDs = std::move(taken);
        withdrawn.append(std::move(copy));
    }
    return withdrawn;
}

}  // namespace venkal
