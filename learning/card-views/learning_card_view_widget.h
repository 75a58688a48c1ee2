#pragma once

#include "app/learning/cards/learning_card.h"
#include "app/learning/cards/learning_card_history.h"
#include "app/learning/learning_card_reading.h"
#include "app/localization/interface_language.h"
#include "app/settings/translation_target_language.h"

#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace venkal {

class LearningCardSelectiveCopy;
class LearningCardSpeech;

// How card views report what the reader did (the host logs it; by default nothing).
using LearningCardReadingReport = std::function<void(
    DiscoverAnalytics::LearningCardAction, std::optional<DiscoverAnalytics::LearningCardAnchorSource>)>;

// What a card view shares with its host. A state whose getter is absent is kept by the view
// itself; `onResize` tells the host the view's height may have changed.
struct LearningCardViewHooks {
    std::function<bool()> originalExpansion;
    std::function<void(bool)> setOriginalExpansion;
    std::function<std::optional<int>()> selection;
    std::function<void(std::optional<int>)> setSelection;
    std::function<void()> onResize;
    LearningCardReadingReport report;
};

struct LearningCardViewInputs {
    LearningCard card;
    InterfaceLanguage language = InterfaceLanguage::english;
    std::optional<LearningCardContext> context;
    // Legacy and compact cards: the items' details and the text pair.
    bool showsDetails = false;
    // The reading layouts: their own collapsible source text.
    bool showsSelectiveFooter = false;
};

namespace learning_card_views {

// One card of any format: the reading layouts (selective, contrastive) with their labels in the
// language the user spoke, the legacy and compact cards drawn as headline, explanation and
// details. Object names follow the views' identifiers ("translation", "item-N",
// "learning-card-original"). `speech` null: the application's one reader.
QWidget* makeCardView(const LearningCardViewInputs& inputs, LearningCardViewHooks hooks, QWidget* parent,
    LearningCardSpeech* speech = nullptr);

// The host changed a state it keeps (the selection, the source's expansion): the view made by
// makeCardView or makeSourceFooter shows it.
void hostStateChanged(QWidget* view);

// The collapsible source text under a divider; `highlights` are marked by index and linked
// only when `onSelect` is given, which then gets the index of the chosen one.
QWidget* makeSourceFooter(const LearningCardContext& context, const QString& copyLanguageCode,
    LearningCardViewHooks hooks, const QStringList& highlights, std::function<void(int)> onSelect, QWidget* parent);

// Whether one of the read-aloud buttons under `root` is reading, or waiting for the voices to
// read with.
bool readsAloud(const QWidget& root);

// The play/stop button that reads `text` aloud in the target language's voice.
QWidget* makeSpeechButton(const QString& text, const std::optional<TranslationTargetLanguage>& targetLanguage,
    const QString& copyLanguageCode, LearningCardReadingReport report, QWidget* parent,
    LearningCardSpeech* speech = nullptr);

} // namespace learning_card_views

} // namespace venkal
