#include "learning/learning_service.h"

#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/hub/scoped_user_data_reload.h"
#include "app/learning/dictionary_usage_matcher.h"
#include "app/learning/personal_dictionary_merge_policy.h"
#include "app/learning/personal_dictionary_store.h"
#include "learning/cards/learning_card_lifecycle.h"
#include "learning/cards/translation_learning_cards_feature.h"
#include "learning/correction/correction_learning_store.h"
#include "learning/correction_learning_operations.h"
#include "learning/correction_learning_presenter.h"
#include "learning/dictionary/dictionary_learning_model.h"
#include "learning/dictionary/dictionary_learning_state_store.h"
#include "learning/observation/correction_observation_runtime.h"

namespace venkal {

LearningService::LearningService() = default;

LearningService::~LearningService() = default;

void LearningService::attach(AppState& hub)
{
    m_hub = &hub;
    m_evidenceStore = std::make_unique<CorrectionLearningStore>(hub.standardDefaults());
    m_learningStateStore = std::make_unique<DictionaryLearningStateStore>(hub.standardDefaults(), hub.fileStore());
    m_dictionaryLearning = std::make_unique<DictionaryLearningModel>(hub.userData(), *m_learningStateStore);
    m_correctionLearning = std::make_unique<CorrectionLearningOperations>(hub, *m_evidenceStore, *m_dictionaryLearning);
    m_correctionLearning->setPresenter(m_presenter.get());
    m_correctionObservation = std::make_unique<CorrectionObservationRuntime>(hub, *m_correctionLearning);
    m_correctionLearning->setObservationCanceller([observation = m_correctionObservation.get()](
                                                      CorrectionObservationCancellationReason reason) {
        observation->cancel(reason);
    });
    TranslationLearningCardsFeature::Dependencies cards;
    // The program hands over the network stream; until then no card is asked for.
    cards.catalogConfirmed = [&hub] { return hub.services().catalog && hub.services().catalog->cachedCatalogConfirmed(); };
    m_translationLearning = std::make_unique<TranslationLearningCardsFeature>(hub, std::move(cards));
    hub.registerScopedStore(&m_evidenceStore->storage());
    hub.registerScopedStore(&m_learningStateStore->storage());
}

void LearningService::setCorrectionLearningPresenter(std::unique_ptr<CorrectionLearningPresenter> presenter)
{
    m_presenter = std::move(presenter);
    if (m_correctionLearning)
        m_correctionLearning->setPresenter(m_presenter.get());
}

void LearningService::loadScopedData(const QDateTime& now, bool purgesOrphanEvidence)
{
    if (!m_hub)
        return;
    HubUserDataState& userData = m_hub->userData();
    PersonalDictionaryStore& dictionary = m_hub->personalDictionaryStore();
    const QList<PersonalDictionaryEntry> loaded = dictionary.load();
    const QList<PersonalDictionaryEntry> sorted
        = scoped_user_data_reload::sortedPersonalDictionaryEntries(PersonalDictionaryMergePolicy::normalized(loaded));
    userData.setPersonalDictionaryEntries(sorted);
    if (purgesOrphanEvidence)
        m_correctionLearning->reloadCorrectionLearningEvidence(sorted);
    else
        userData.setCorrectionLearningSnapshot(m_evidenceStore->load());
    m_dictionaryLearning->reload(sorted, userData.correctionLearningSnapshot(), now);
    // The store reports a failed save itself.
    if (sorted != loaded)
        dictionary.saveReportingFailure(sorted);
    // After the sorted dictionary is saved, which would write over a demotion saved before it.
    m_correctionLearning->finishPendingDemotions();
}

void LearningService::loadAtStartup(const QDateTime& now)
{
    loadScopedData(now, false);
}

void LearningService::reloadScopedUserData(const QDateTime& now)
{
    loadScopedData(now, true);
}

void LearningService::cancelCorrectionLearningRuntime()
{
    cancelCorrectionLearningRuntime(CorrectionObservationCancellationReason::stale, true);
}

void LearningService::cancelCorrectionLearningRuntime(CorrectionObservationCancellationReason reason, bool clearsCandidate)
{
    if (m_correctionLearning)
        m_correctionLearning->cancelCorrectionLearningRuntime(reason, clearsCandidate);
}

std::shared_ptr<PostWritebackCorrectionObservationStarting> LearningService::correctionObservationStarter()
{
    return m_correctionObservation ? m_correctionObservation->correctionObservationStarter() : nullptr;
}

void LearningService::correctionLearningRecordingDidStart()
{
    if (m_correctionObservation)
        m_correctionObservation->recordingDidStart();
}

void LearningService::presentCorrectionLearningConsent(const QString& source)
{
    if (m_correctionLearning)
        m_correctionLearning->presentCorrectionLearningConsent(source);
}

void LearningService::handleCorrectionLearningCandidates(
    const CorrectionObservationIdentity& identity, const QList<CorrectionCandidate>& candidates)
{
    if (m_correctionLearning && !candidates.isEmpty())
        m_correctionLearning->handleCorrectionLearningCandidates(identity, candidates);
}

HistoryWordCorrectionResult LearningService::saveHistoryWordCorrection(
    const QUuid& entryID, const QString& observed, const QString& preferred)
{
    if (!m_correctionLearning)
        return { HistoryWordCorrectionResult::Kind::failed, {} };
    return m_correctionLearning->saveHistoryWordCorrection(entryID, observed, preferred);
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

void LearningService::stopLearningCardSpeech()
{
    if (m_translationLearning)
        m_translationLearning->stopSpeech();
}

TranslationLearningFeature* LearningService::translationLearning()
{
    return m_translationLearning.get();
}

std::unique_ptr<LearningCardRequests> LearningService::makeLearningCardRequests(
    std::function<void()> onPresentationInvalidation, std::function<void(const QSet<QUuid>&)> onPendingChange)
{
    return std::make_unique<LearningCardLifecycle>(std::move(onPresentationInvalidation), std::move(onPendingChange));
}

} // namespace venkal
