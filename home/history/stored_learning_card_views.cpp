#include "home/history/history_learning_card_views.h"

#include "app/learning/cards/learning_card_history.h"
#include "learning/card-views/learning_card_selective_copy.h"
#include "learning/card-views/learning_card_speech.h"
#include "learning/card-views/learning_card_view_widget.h"

#include <QPointer>
#include <QWidget>

namespace venkal {
namespace {

std::optional<LearningCardContext> storedViewsCardContext(const std::optional<HistoryLearningCardContext>& context)
{
    if (!context)
        return std::nullopt;
    return LearningCardContext { context->source, context->translation, context->sourceLanguageCode, context->targetLanguage };
}

LearningCardViewHooks storedViewsHooks(const HistoryLearningCardBindings& bindings)
{
    LearningCardViewHooks hooks;
    hooks.originalExpansion = bindings.showsOriginal;
    hooks.setOriginalExpansion = bindings.setShowsOriginal;
    hooks.selection = bindings.selectedPoint;
    hooks.setSelection = bindings.setSelectedPoint;
    hooks.report = bindings.report;
    return hooks;
}

// The cards as their history entries keep them, drawn by the learning-card views and read
// aloud by the application's one reader.
class StoredLearningCardViews final : public HistoryLearningCardViews {
public:
    std::optional<HistoryLearningCardOutcomeDetails> outcomeDetails(const ExpressionHistoryEntry& entry) const override
    {
        const std::optional<LearningCardOutcome>& stored = entry.learningCard.value();
        if (!stored)
            return std::nullopt;
        HistoryLearningCardOutcomeDetails details;
        details.cardFormat = stored->cardFormat;
        details.explanationLanguageCode = stored->explanationLanguageCode;
        details.companionDeliveryID = stored->companionDeliveryID;
        details.chars = stored->chars;
        if (stored->card) {
            HistoryLearningCardSummary summary;
            summary.cardCase = HistoryLearningCardCase(int(stored->card->format()));
            summary.itemCount = int(stored->card->items().size());
            if (const auto* contrastive = stored->card->as<ContrastiveLearningCard>()) {
                for (const ContrastiveLearningItem& item : contrastive->items)
                    summary.contrastiveSources.append(item.source);
            }
            details.card = summary;
        }
        return details;
    }

    std::optional<HistoryLearningCardContext> learningCardContext(const ExpressionHistoryEntry& entry) const override
    {
        const std::optional<LearningCardContext> context = LearningCardHistory::learningCardContext(entry);
        if (!context)
            return std::nullopt;
        return HistoryLearningCardContext { context->source, context->translation, context->sourceLanguageCode,
            context->targetLanguage };
    }

    QString selectiveCopyText(const QString& languageCode, int key) const override
    {
        // History names its labels by ordinal: the first label is 1.
        if (key < 1 || key > LearningCardSelectiveCopy::keyCount)
            return {};
        return LearningCardSelectiveCopy(languageCode).text(LearningCardSelectiveCopy::Key(key - 1));
    }

    QWidget* makeCardView(const ExpressionHistoryEntry& entry, InterfaceLanguage language,
        const std::optional<HistoryLearningCardContext>& context, HistoryLearningCardBindings bindings, QWidget* parent) override
    {
        const std::optional<LearningCardOutcome>& stored = entry.learningCard.value();
        if (!stored || !stored->card)
            return nullptr;
        const LearningCardViewInputs inputs { *stored->card, language, storedViewsCardContext(context), true, false };
        QWidget* view = learning_card_views::makeCardView(inputs, storedViewsHooks(bindings), parent);
        m_lastCard = view;
        return view;
    }

    QWidget* makeSourceFooter(const HistoryLearningCardContext& context, const QString& copyLanguageCode,
        const QStringList& highlights, HistoryLearningCardBindings bindings, std::function<void(int)> onSelect,
        QWidget* parent) override
    {
        QPointer<QWidget>* card = &m_lastCard;
        auto chosen = [card, onSelect = std::move(onSelect)](int index) {
            if (onSelect)
                onSelect(index);
            // The card above shows the point chosen in its source text.
            if (*card)
                learning_card_views::hostStateChanged(*card);
        };
        return learning_card_views::makeSourceFooter(*storedViewsCardContext(context), copyLanguageCode,
            storedViewsHooks(bindings), highlights, std::move(chosen), parent);
    }

    QWidget* makeSpeechButton(const QString& text, const std::optional<TranslationTargetLanguage>& targetLanguage,
        const QString& copyLanguageCode, QWidget* parent) override
    {
        return learning_card_views::makeSpeechButton(text, targetLanguage, copyLanguageCode, {}, parent);
    }

    void stopSpeech() override { LearningCardSpeech::shared().stop(); }

private:
    QPointer<QWidget> m_lastCard;
};

} // namespace

HistoryLearningCardViews& storedLearningCardViews()
{
    static StoredLearningCardViews views;
    return views;
}

} // namespace venkal
