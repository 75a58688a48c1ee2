#pragma once

#include "app/settings/translation_target_language.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace venkal {

struct DiscoverState;
struct LearningCardOutcome;
struct LearningCardRequest;
struct TranslationLearningOptions;
class TranslationLearningStream;

// What the hub's learning-card lifecycle needs of the translation learning feature: the
// learning extension's settings in the Discover state, the response stream a card arrives on,
// and what becomes of a card that arrived (history, counts, the card panel). A hub without the
// feature asks for no card.
class TranslationLearningFeature {
public:
    virtual ~TranslationLearningFeature() = default;

    // The official learning extension is added, enabled and does not need re-adding.
    virtual bool isLearningExtensionEnabled(const DiscoverState& discover) const = 0;
    // The learning level stored for the target language; "beginner" when none is.
    virtual QString learningCardLevel(TranslationTargetLanguage target, const DiscoverState& discover) const = 0;
    // The card format to request; none when the cached catalog names none.
    virtual std::optional<QString> learningCardRequestFormat(const DiscoverState& discover) const = 0;
    // The learning configuration differs between the two states: the extension, the levels,
    // the requested format or the catalog's flags.
    virtual bool learningConfigurationChanged(const DiscoverState& before, const DiscoverState& after) const = 0;
    virtual std::shared_ptr<TranslationLearningStream> makeStream(const TranslationLearningOptions& options) = 0;
    // Every request was dropped: the card panel lets go of its cards.
    virtual void learningCardsInvalidated() = 0;
    // The outcomes of these entries (none: all) were forgotten: their cards leave the panel.
    virtual void learningCardsForgotten(const std::optional<QSet<QUuid>>& entryIDs) { (void)entryIDs; }
    // A card's outcome for a history entry that may still receive it, after the hub stored it;
    // `recordingStartedAt` dates the card among the others waiting.
    virtual void receiveLearningCardOutcome(const LearningCardOutcome& outcome, const QUuid& entryID,
        const LearningCardRequest& request, const QDateTime& recordingStartedAt) = 0;
};

} // namespace venkal
