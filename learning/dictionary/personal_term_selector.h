#pragma once

#include "app/learning/correction_learning_snapshot.h"
#include "app/learning/personal_dictionary_entry.h"
#include "app/learning/personal_term_selection_context.h"

#include <QList>
#include <QStringList>

namespace venkal {

// Chooses the dictionary terms that go with an AI request as protected terms: at most 20
// preferred spellings, hand-entered protected terms first, learned terms once they were
// confirmed or recently used, and not too many of one domain or application. Pure; runs on
// the GUI thread at every recording start, so the evidence is indexed by entry once per call.
class PersonalTermSelector {
public:
    static constexpr int maxTerms = 20;

    // `entries` with the learned usage already applied; only the evidence's records are read.
    QStringList select(const QList<PersonalDictionaryEntry>& entries, const CorrectionLearningSnapshot& evidence,
        const PersonalTermSelectionContext& context, int limit) const;
};

} // namespace venkal
