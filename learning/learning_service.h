#pragma once

#include "app/hub/hub_services.h"
#include "learning/dictionary/personal_term_selector.h"

#include <memory>

namespace venkal {

class CorrectionLearningStore;
class DictionaryLearningModel;
class DictionaryLearningStateStore;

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
    void cancelCorrectionLearningRuntime() override;
    void stopLearningCardSpeech() override { }
    void invalidateLearningCardRequests() override { }
    void recordDictionaryUsage(const QSet<QString>& termKeys, const QDateTime& at) override;
    QList<PersonalDictionaryEntry> applyingDictionaryUsage(const QList<PersonalDictionaryEntry>& entries) const override;
    QStringList selectPersonalTerms(const QList<PersonalDictionaryEntry>& entries,
        const PersonalTermSelectionContext& context, int limit) const override;
    std::unique_ptr<LearningCardRequests> makeLearningCardRequests(std::function<void()> onPresentationInvalidation,
        std::function<void(const QSet<QUuid>&)> onPendingChange) override;

    CorrectionLearningStore& evidenceStore() const { return *m_evidenceStore; }
    DictionaryLearningStateStore& learningStateStore() const { return *m_learningStateStore; }
    DictionaryLearningModel& dictionaryLearning() const { return *m_dictionaryLearning; }

private:
    // Steps 5 to 7 and 18: the dictionary normalized and sorted (saved back when that changed
    // it), the evidence, then the learning state pruned against both.
    void loadScopedData(const QDateTime& now);

    AppState* m_hub = nullptr;
    std::unique_ptr<CorrectionLearningStore> m_evidenceStore;
    std::unique_ptr<DictionaryLearningStateStore> m_learningStateStore;
    std::unique_ptr<DictionaryLearningModel> m_dictionaryLearning;
    PersonalTermSelector m_selector;
};

} // namespace venkal
