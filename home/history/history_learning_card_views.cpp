#include "home/history/history_learning_card_views.h"

#include "app/catalog/official_catalog.h"
#include "app/assistants/history/expression_history_entry.h"

namespace venkal {

QString historyLanguageCode(InterfaceLanguage language)
{
    return OfficialCatalog::languageCode(language);
}

std::optional<HistoryLearningCardContext> deliveredTranslationContext(
    const ExpressionHistoryEntry& entry, const HistoryLearningCardViews* views)
{
    const QString output = entry.outputText;
    if (output.trimmed().isEmpty())
        return std::nullopt;
    HistoryLearningCardContext context;
    context.source = entry.transcript;
    context.translation = output;
    if (views) {
        if (const auto outcome = views->outcomeDetails(entry))
            context.sourceLanguageCode = outcome->explanationLanguageCode;
    }
    context.targetLanguage = entry.translationTargetLanguage;
    return context;
}

} // namespace venkal
