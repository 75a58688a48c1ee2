#pragma once

#include "app/learning/translation_learning_feature.h"
#include "learning/cards/learning_card_presenter.h"
#include "learning/cards/learning_discover_reading.h"

#include <functional>
#include <memory>
#include <optional>

namespace venkal {

class AppState;

// The translation learning cards behind the hub's interface: the learning item, levels and
// format of the Discover state, and what becomes of an arrived card: logged, put on its
// history entry and counted when it is a card to show, then handed to the card HUD or kept
// for history only, its diagnostic recorded in internal test mode. GUI thread.
class TranslationLearningCardsFeature final : public TranslationLearningFeature {
public:
    struct Dependencies {
        // The stream that carries one card request; none: no card is asked for.
        std::function<std::shared_ptr<TranslationLearningStream>(const TranslationLearningOptions&)> makeStream;
        // Whether the stored catalog is the one a fetch confirmed in this run.
        std::function<bool()> catalogConfirmed;
    };

    TranslationLearningCardsFeature(AppState& hub, Dependencies dependencies);
    ~TranslationLearningCardsFeature() override;

    void setPresenter(LearningCardPresenter* presenter) { m_presenter = presenter; }
    // How the card HUD is made, on the first card it gets (its callbacks record the "shown"
    // diagnostic and send the interactions to analytics); none: cards live on their entries.
    using PresenterMaker = std::function<std::unique_ptr<LearningCardPresenter>(LearningCardPresenter::Callbacks)>;
    void setPresenterMaker(PresenterMaker make) { m_makePresenter = std::move(make); }
    void setStreamMaker(std::function<std::shared_ptr<TranslationLearningStream>(const TranslationLearningOptions&)> make)
    {
        m_dependencies.makeStream = std::move(make);
    }
    void stopSpeech();

    bool isLearningExtensionEnabled(const DiscoverState& discover) const override;
    QString learningCardLevel(TranslationTargetLanguage target, const DiscoverState& discover) const override;
    std::optional<QString> learningCardRequestFormat(const DiscoverState& discover) const override;
    // Against the configuration last seen (the catalog's confirmation included), which the
    // call then remembers.
    bool learningConfigurationChanged(const DiscoverState& before, const DiscoverState& after) const override;
    std::shared_ptr<TranslationLearningStream> makeStream(const TranslationLearningOptions& options) override;
    void learningCardsInvalidated() override;
    void learningCardsForgotten(const std::optional<QSet<QUuid>>& entryIDs) override;
    void receiveLearningCardOutcome(const LearningCardOutcome& outcome, const QUuid& entryID,
        const LearningCardRequest& request, const QDateTime& recordingStartedAt) override;

private:
    bool catalogConfirmed() const;
    LearningCardPresenter* madePresenter();
    void recordingChanged();
    void logOutcome(const LearningCardOutcome& outcome, const LearningCardRequest& request);
    void attach(const LearningCardOutcome& outcome, const QUuid& entryID, const LearningCardRequest& request);

    AppState& m_hub;
    Dependencies m_dependencies;
    LearningCardPresenter* m_presenter = nullptr;
    PresenterMaker m_makePresenter;
    std::unique_ptr<LearningCardPresenter> m_ownPresenter;
    // The context of the hub's notices, gone with the feature.
    std::unique_ptr<QObject> m_notices;
    mutable std::optional<learning_discover::LearningConfiguration> m_lastConfiguration;
};

} // namespace venkal
