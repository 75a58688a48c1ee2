#include "learning/learning_service.h"

#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/hub/scoped_user_data_reload.h"
#include "app/learning/dictionary_usage_matcher.h"
#include "app/learning/personal_dictionary_merge_policy.h"
#include "app/learning/personal_dictionary_store.h"
#include "learning/cards/learning_card_lifecycle.h"
#include "learning/correction/correction_learning_store.h"
#include "learning/dictionary/dictionary_learning_model.h"
#include "learning/dictionary/dictionary_learning_state_store.h"

namespace venkal {

LearningService::LearningService() = default;

LearningService::~LearningService() = default;

void LearningService::attach(AppState& hub)
{
    m_hub = &hub;
    m_evidenceStore = std::make_unique<CorrectionLearningStore>(hub.standardDefaults());
    m_learningStateStore = std::make_unique<DictionaryLearningStateStore>(hub.standardDefaults(), hub.fileStore());
    m_dictionaryLearning = std::make_unique<DictionaryLearningModel>(hub.userData(), *m_learningStateStore);
    hub.registerScopedStore(&m_evidenceStore->storage());
    hub.registerScopedStore(&m_learningStateStore->storage());
}

void LearningService::loadScopedData(const QDateTime& now)
{
    if (!m_hub)
        return;
    HubUserDataState& userData = m_hub->userData();
    PersonalDictionaryStore& dictionary = m_hub->personalDictionaryStore();
    const QList<PersonalDictionaryEntry> loaded = dictionary.load();
    const QList<PersonalDictionaryEntry> sorted
        = scoped_user_data_reload::sortedPersonalDictionaryEntries(PersonalDictionaryMergePolicy::normalized(loaded));
    userData.setPersonalDictionaryEntries(sorted);
    userData.setCorrectionLearningSnapshot(m_evidenceStore->load());
    m_dictionaryLearning->reload(sorted, userData.correctionLearningSnapshot(), now);
    // The store reports a failed save itself.
    if (sorted != loaded)
        dictionary.saveReportingFailure(sorted);
}

void LearningService::loadAtStartup(const QDateTime& now)
{
    loadScopedData(now);
}

void LearningService::reloadScopedUserData(const QDateTime& now)
{
    loadScopedData(now);
}

void LearningService::cancelCorrectionLearningRuntime()
{
    // The observation of corrections is not part of this build; its gate starts afresh.
    if (m_hub)
        m_hub->userData().setCorrectionLearningPolicy(CorrectionLearningPolicy::empty());
}

void LearningService::recordDictionaryUsage(const QSet<QString>& termKeys, const QDateTime& at)
{
    if (!m_hub || termKeys.isEmpty())
        return;
    m_dictionaryLearning->mutate(
        m_hub->currentTime(), [&](DictionaryLearningState& state) { state.recordUsage(termKeys, at); });
}

QList<PersonalDictionaryEntry> LearningService::applyingDictionaryUsage(const QList<PersonalDictionaryEntry>& entries) const
{
    if (!m_hub)
        return entries;
    return DictionaryUsageMatcher::applying(m_hub->userData().dictionaryLearning().usageByTermKey, entries);
}

QStringList LearningService::selectPersonalTerms(
    const QList<PersonalDictionaryEntry>& entries, const PersonalTermSelectionContext& context, int limit) const
{
    const CorrectionLearningSnapshot evidence
        = m_hub ? m_hub->userData().correctionLearningSnapshot() : CorrectionLearningSnapshot::empty();
    return m_selector.select(entries, evidence, context, limit);
}

std::unique_ptr<LearningCardRequests> LearningService::makeLearningCardRequests(
    std::function<void()> onPresentationInvalidation, std::function<void(const QSet<QUuid>&)> onPendingChange)
{
    return std::make_unique<LearningCardLifecycle>(std::move(onPresentationInvalidation), std::move(onPendingChange));
}

} // namespace venkal
