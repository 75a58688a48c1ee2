#pragma once

#include "app/assistants/history/expression_history_entry.h"
#include "app/learning/cards/learning_card_format.h"
#include "app/learning/learning_card_reading.h"
#include "app/localization/interface_language.h"
#include "app/settings/translation_target_language.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace venkal {

// The four shapes a learning card comes in.
enum class HistoryLearningCardCase { legacy, compact, selective, contrastive };

// What History reports and lays out of the card an outcome carries.
struct HistoryLearningCardSummary {
    HistoryLearningCardCase cardCase = HistoryLearningCardCase::legacy;
    // The card's items, any format flattened (a compact card gives one).
    int itemCount = 0;
    // The source-language text of each item of a contrastive card, in order; empty otherwise.
    QStringList contrastiveSources;

    bool operator==(const HistoryLearningCardSummary&) const = default;
};

// What History reads of an entry's learning-card outcome beyond whether its card is shown.
struct HistoryLearningCardOutcomeDetails {
    LearningCardFormat cardFormat = LearningCardFormat::legacyV1;
    std::optional<QString> explanationLanguageCode;
    std::optional<QString> companionDeliveryID;
    qint64 chars = 0;
    // Absent when the outcome carries no card.
    std::optional<HistoryLearningCardSummary> card;

    bool operator==(const HistoryLearningCardOutcomeDetails&) const = default;
};

// The text pair shown with a card, or the delivered translation that is read aloud.
struct HistoryLearningCardContext {
    QString source;
    QString translation;
    std::optional<QString> sourceLanguageCode;
    std::optional<TranslationTargetLanguage> targetLanguage;

    bool operator==(const HistoryLearningCardContext&) const = default;
};

// The state a card view and its source footer share with the sheet that shows them, and the
// sheet's reader of their reading actions.
struct HistoryLearningCardBindings {
    std::function<bool()> showsOriginal;
    std::function<void(bool)> setShowsOriginal;
    std::function<std::optional<int>()> selectedPoint;
    std::function<void(std::optional<int>)> setSelectedPoint;
    std::function<void(DiscoverAnalytics::LearningCardAction, std::optional<DiscoverAnalytics::LearningCardAnchorSource>)>
        report;
};

// The learning cards as History shows them: the outcome's details, the card's text pair, the
// selective copy's labels and the views of a card. The learning cards fill it; a list given
// none shows no card and no read-aloud button.
class HistoryLearningCardViews {
public:
    // The keys of the selective copy's labels that History uses.
    static constexpr int learningTipKey = 1;
    static constexpr int closeLearningTipKey = 9;
    static constexpr int openLearningTipsKey = 15;

    virtual ~HistoryLearningCardViews() = default;

    // None when the entry has no outcome.
    virtual std::optional<HistoryLearningCardOutcomeDetails> outcomeDetails(const ExpressionHistoryEntry& entry) const = 0;
    // The entry's learning-card text pair; none when the translation is blank.
    virtual std::optional<HistoryLearningCardContext> learningCardContext(const ExpressionHistoryEntry& entry) const = 0;
    // The label `key` of the selective copy in a language code; empty for a code without a table.
    virtual QString selectiveCopyText(const QString& languageCode, int key) const = 0;

    // The card of the entry, details shown, with its own source footer hidden.
    virtual QWidget* makeCardView(const ExpressionHistoryEntry& entry, InterfaceLanguage language,
        const std::optional<HistoryLearningCardContext>& context, HistoryLearningCardBindings bindings, QWidget* parent)
        = 0;
    // The collapsible source footer of the reading-layout formats; `onSelect` takes the index of
    // the highlight the user chose.
    virtual QWidget* makeSourceFooter(const HistoryLearningCardContext& context, const QString& copyLanguageCode,
        const QStringList& highlights, HistoryLearningCardBindings bindings, std::function<void(int)> onSelect,
        QWidget* parent)
        = 0;
    // The play/stop button that reads `text` aloud in the target language.
    virtual QWidget* makeSpeechButton(const QString& text, const std::optional<TranslationTargetLanguage>& targetLanguage,
        const QString& copyLanguageCode, QWidget* parent)
        = 0;
    // Stops any read-aloud in progress.
    virtual void stopSpeech() = 0;
};

// The cards as their entries keep them, drawn by the learning-card views; what History shows.
HistoryLearningCardViews& storedLearningCardViews();

// The language code of an interface language ("en", "es", "de", "fr", "pt", "zh", "ja", "ko").
QString historyLanguageCode(InterfaceLanguage language);

// The delivered translation of an entry as the read-aloud button speaks it: transcript and
// output, the outcome's explanation language, the entry's target language; none when the
// output is blank.
std::optional<HistoryLearningCardContext> deliveredTranslationContext(
    const ExpressionHistoryEntry& entry, const HistoryLearningCardViews* views);

} // namespace venkal
