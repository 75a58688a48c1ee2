#include "learning/dictionary/dictionary_learning_model.h"

#include "app/hub/hub_user_data_state.h"
#include "learning/dictionary/dictionary_learning_state_store.h"

namespace venkal {

DictionaryLearningModel::DictionaryLearningModel(HubUserDataState& userData, DictionaryLearningStateStore& store)
    : m_userData(userData)
    , m_store(store)
{
}

const DictionaryLearningState& DictionaryLearningModel::state() const
{
    return m_userData.dictionaryLearning();
}

void DictionaryLearningModel::setState(const DictionaryLearningState& state)
{
    m_userData.setDictionaryLearning(state);
}

void DictionaryLearningModel::reload(
    const QList<PersonalDictionaryEntry>& entries, const CorrectionLearningSnapshot& evidence, const QDateTime& now)
{
    const DictionaryLearningState loaded = m_store.load();
    DictionaryLearningState pruned = loaded;
    pruned.prune(now, entries, evidence);
    setState(pruned);
    if (pruned != loaded)
        m_store.write(pruned);
}

void DictionaryLearningModel::mutate(const QDateTime& now, const std::function<void(DictionaryLearningState&)>& edit)
{
    DictionaryLearningState working = state();
    working.removeExpiredPending(now);
    edit(working);
    if (working == state())
        return;
    setState(working);
    m_store.write(working);
}

} // namespace venkal
