#pragma once

#include "app/learning/dictionary_learning_state.h"

#include <QDateTime>

#include <functional>

namespace venkal {

class DictionaryLearningStateStore;
class HubUserDataState;

// The one way the dictionary learning state changes: it is published in the hub's user data
// (`dictionaryLearning`), and every change that changed something is written back through the
// store. GUI thread only; the write itself runs later on the file store's queue, under the
// account key of the moment it was asked for.
class DictionaryLearningModel {
public:
    DictionaryLearningModel(HubUserDataState& userData, DictionaryLearningStateStore& store);

    const DictionaryLearningState& state() const;
    // Publishes without writing.
    void setState(const DictionaryLearningState& state);

    // Loads the account's state, prunes it against the dictionary and the evidence, publishes
    // it, and writes it back only when pruning removed something.
    void reload(const QList<PersonalDictionaryEntry>& entries, const CorrectionLearningSnapshot& evidence,
        const QDateTime& now);
    // Expires old pending items, applies the edit, and publishes and writes only when the
    // state changed.
    void mutate(const QDateTime& now, const std::function<void(DictionaryLearningState&)>& edit);

private:
    HubUserDataState& m_userData;
    DictionaryLearningStateStore& m_store;
};

} // namespace venkal
