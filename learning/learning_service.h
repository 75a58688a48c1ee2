#pragma once

#include "app/hub/hub_services.h"
#include "learning/dictionary/personal_term_selector.h"

#include <memory>

namespace venkal {

class CorrectionLearningOperations;
class CorrectionLearningPresenter;
class CorrectionLearningStore;
class CorrectionObservationRuntime;
class DictionaryLearningModel;
class DictionaryLearningStateStore;
class TranslationLearningCardsFeature;

// The learning feature as the hub sees it: loads the personal dictionary, the correction
// evidence and the dictionary learning state at start-up and for every account, records the
// usage of dictionary terms, and chooses the protected terms of AI requests. Made by the
// program, attached to the hub while the hub is being made; GUI thread only.
class LearningService final : public LearningHubService {
public:
    LearningService();
    ~LearningService() override;

    void attach(AppState& hub) override;
    void loadAtStartup(const QDateTime& now) override;
    void reloadScopedUserData(const QDateTime& now) override;
    // At termination: as for a stale runtime, the waiting question and the card go too.
    void cancelCorrectionLearningRuntime() override;
    void cancelCorrectionLearningRuntime(CorrectionObservationCancellationReason reason, bool clearsCandidate) override;
    std::shared_ptr<PostWritebackCorrectionObservationStarting> correctionObservationStarter() override;
    void correctionLearningRecordingDidStart() override;
    void presentCorrectionLearningConsent(const QString& source) override;
    void handleCorrectionLearningCandidates(
        const CorrectionObservationIdentity& identity, const QList<CorrectionCandidate>& candidates) override;
    HistoryWordCorrectionResult saveHistoryWordCorrection(
        const QUuid& entryID, const QString& observed, const QString& preferred) override;
    void stopLearningCardSpeech() override;
    void invalidateLearningCardRequests() override { }
    void recordDictionaryUsage(const QSet<QString>& termKeys, const QDateTime& at) override;
    QList<PersonalDictionaryEntry> applyingDictionaryUsage(const QList<PersonalDictionaryEntry>& entries) const override;
    QStringList selectPersonalTerms(const QList<PersonalDictionaryEntry>& entries,
        const PersonalTermSelectionContext& context, int limit) const override;
    std::unique_ptr<LearningCardRequests> makeLearningCardRequests(std::function<void()> onPresentationInvalidation,
        std::function<void(const QSet<QUuid>&)> onPendingChange) override;
    TranslationLearningFeature* translationLearning() override;

    CorrectionLearningStore& evidenceStore() const { return *m_evidenceStore; }
    DictionaryLearningStateStore& learningStateStore() const { return *m_learningStateStore; }
    DictionaryLearningModel& dictionaryLearning() const { return *m_dictionaryLearning; }
    // The hub's operations of correction learning and the dictionary manager; made by attach.
    CorrectionLearningOperations& correctionLearning() const { return *m_correctionLearning; }
    // The observation of written fields; made by attach.
    CorrectionObservationRuntime& correctionObservation() const { return *m_correctionObservation; }
    // The translation learning cards; made by attach.
    TranslationLearningCardsFeature& translationLearningCards() const { return *m_translationLearning; }
    // The card and the dictionary manager window, handed over by the program; kept for the
    // service's life.
    void setCorrectionLearningPresenter(std::unique_ptr<CorrectionLearningPresenter> presenter);

private:
    // Steps 5 to 7 and 18: the dictionary normalized and sorted (saved back when that changed
    // it), the evidence (after an account change with the orphans of other entries purged),
    // then the learning state pruned against both, and the demotions it notes as unfinished saved.
    void loadScopedData(const QDateTime& now, bool purgesOrphanEvidence);

    AppState* m_hub = nullptr;
    std::unique_ptr<CorrectionLearningStore> m_evidenceStore;
    std::unique_ptr<DictionaryLearningStateStore> m_learningStateStore;
    std::unique_ptr<DictionaryLearningModel> m_dictionaryLearning;
    PersonalTermSelector m_selector;
    std::unique_ptr<CorrectionLearningPresenter> m_presenter;
    std::unique_ptr<CorrectionLearningOperations> m_correctionLearning;
    std::unique_ptr<CorrectionObservationRuntime> m_correctionObservation;
    std::unique_ptr<TranslationLearningCardsFeature> m_translationLearning;
};

} // namespace venkal
