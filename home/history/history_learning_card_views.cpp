#include "home/history/history_learning_card_views.h"

#include "home/history/history_entry_fields.h"

namespace venkal {

QString historyLanguageCode(InterfaceLanguage language)
{
    switch (language) {
    case InterfaceLanguage::english: return QStringLiteral("en");
    case InterfaceLanguage::spanish: return QStringLiteral("es");
    case InterfaceLanguage::german: return QStringLiteral("de");
    case InterfaceLanguage::french: return QStringLiteral("fr");
    case InterfaceLanguage::portuguese: return QStringLiteral("pt");
    case InterfaceLanguage::chinese: return QStringLiteral("zh");
    case InterfaceLanguage::japanese: return QStringLiteral("ja");
    case InterfaceLanguage::korean: return QStringLiteral("ko");
    }
    return QStringLiteral("en");
}

std::optional<HistoryLearningCardContext> deliveredTranslationContext(
    const ExpressionHistoryEntry& entry, const HistoryLearningCardViews* views)
{
    const QString output = history_entry::outputText(entry);
    if (output.trimmed().isEmpty())
        return std::nullopt;
    HistoryLearningCardContext context;
    context.source = history_entry::transcript(entry);
    context.translation = output;
    if (views) {
        if (const auto outcome = views->outcomeDetails(entry))
            context.sourceLanguageCode = outcome->explanationLanguageCode;
    }
    context.targetLanguage = entry.translationTargetLanguage();
    return context;
}

} // namespace venkal
