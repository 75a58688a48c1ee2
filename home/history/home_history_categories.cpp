#include "home/history/home_history_categories.h"

#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "app/localization/venkal_copy.h"
#include "app/assistants/history/expression_history_entry.h"
#include "app/assistants/history/history_entries_where.h"
#include "home/history/history_learning_card.h"

namespace venkal {

namespace {

bool equalsPresent(const std::optional<QUuid>& agentID, const std::optional<QUuid>& field)
{
    return agentID && field && *agentID == *field;
}

// The titles of the tabs that are not named after an assistant.
QString allTitle(InterfaceLanguage language)
{
    return interface_language::textInRow(language, { "All", "Todo", "Alle", "Tout", "Tudo", "全部", "すべて", "전체" });
}

QString actionsTitle(InterfaceLanguage language)
{
    return interface_language::textInRow(language,
        { "Smart Actions", "Acciones IA", "KI-Aktionen", "Actions IA", "Ações IA", "智能操作", "AIアクション", "스마트 액션" });
}

QString intentTitle(InterfaceLanguage language)
{
    return interface_language::textInRow(language, { "Vozudi Ridi", "Comandos de voz", "Sprachbefehle", "Commande vocale",
                                   "Comandos de voz", "语音指令", "音声コマンド", "음성 명령" });
}

QString otherTitle(InterfaceLanguage language)
{
    return interface_language::textInRow(language, { "Other", "Otros", "Andere", "Autres", "Outros", "其他", "その他", "기타" });
}

} // namespace

HomeHistoryAgentIDs HomeHistoryAgentIDs::builtIn()
{
    using built_in_expression_agent_kind::id;
    return { id(BuiltInExpressionAgentKind::messagePolish), id(BuiltInExpressionAgentKind::smartTranslate),
        id(BuiltInExpressionAgentKind::voiceWorkflow), id(BuiltInExpressionAgentKind::crossLanguage) };
}

namespace home_history_category {

bool matches(HomeHistoryCategory category, const std::optional<QUuid>& agentID, const HomeHistoryAgentIDs& ids)
{
    switch (category) {
    case HomeHistoryCategory::all:
        return true;
    case HomeHistoryCategory::dictation:
        return equalsPresent(agentID, ids.dictation);
    case HomeHistoryCategory::actions:
        return equalsPresent(agentID, ids.actions);
    case HomeHistoryCategory::intent:
        return equalsPresent(agentID, ids.intent);
    case HomeHistoryCategory::translation:
        return equalsPresent(agentID, ids.translation);
    case HomeHistoryCategory::other:
        return !equalsPresent(agentID, ids.dictation) && !equalsPresent(agentID, ids.actions)
            && !equalsPresent(agentID, ids.intent) && !equalsPresent(agentID, ids.translation);
    }
    return false;
}

QList<HomeHistoryCategory> available(const QList<std::optional<QUuid>>& agentIDs, const HomeHistoryAgentIDs& ids)
{
    QList<HomeHistoryCategory> offered;
    for (const HomeHistoryCategory category : allCases()) {
        if (category == HomeHistoryCategory::all) {
            offered.append(category);
            continue;
        }
        const bool hasMember = std::any_of(agentIDs.cbegin(), agentIDs.cend(),
            [&](const std::optional<QUuid>& agentID) { return matches(category, agentID, ids); });
        if (hasMember)
            offered.append(category);
    }
    return offered;
}

QString title(HomeHistoryCategory category, InterfaceLanguage language, const LocalizedTextLookup& catalog)
{
    switch (category) {
    case HomeHistoryCategory::all:
        return allTitle(language);
    case HomeHistoryCategory::dictation:
        return built_in_expression_agent_kind::defaultName(BuiltInExpressionAgentKind::messagePolish, language, catalog);
    case HomeHistoryCategory::actions:
        return actionsTitle(language);
    case HomeHistoryCategory::intent:
        return intentTitle(language);
    case HomeHistoryCategory::translation:
        return built_in_expression_agent_kind::defaultName(BuiltInExpressionAgentKind::crossLanguage, language, catalog);
    case HomeHistoryCategory::other:
        return otherTitle(language);
    }
    return {};
}

QList<ExpressionHistoryEntry> filtered(const QList<ExpressionHistoryEntry>& entries, HomeHistoryCategory category,
    HomeHistoryTranslationSubcategory translationSubcategory, const HomeHistoryAgentIDs& agentIDs,
    const HistoryLearningCardReader* cards)
{
    const bool onlyCards = category == HomeHistoryCategory::translation
        && translationSubcategory == HomeHistoryTranslationSubcategory::learningCards;
    return historyEntriesWhere(entries, [&](const ExpressionHistoryEntry& entry) {
        return matches(category, entry.agentID, agentIDs) && (!onlyCards || hasDisplayableLearningCard(entry, cards));
    });
}

} // namespace home_history_category

namespace home_history_translation_subcategory {

QString title(HomeHistoryTranslationSubcategory subcategory, InterfaceLanguage language, const LocalizedTextLookup& catalog)
{
    if (subcategory == HomeHistoryTranslationSubcategory::all)
        return home_history_category::title(HomeHistoryCategory::all, language, catalog);
    return VenkalCopy(language, catalog).text(QStringLiteral("学习卡片"), QStringLiteral("Learning cards"));
}

bool isAvailable(const QList<ExpressionHistoryEntry>& entries, const HomeHistoryAgentIDs& agentIDs,
    const HistoryLearningCardReader* cards)
{
    if (!agentIDs.translation)
        return false;
    return std::any_of(entries.cbegin(), entries.cend(), [&](const ExpressionHistoryEntry& entry) {
        return entry.agentID == agentIDs.translation && hasDisplayableLearningCard(entry, cards);
    });
}

} // namespace home_history_translation_subcategory

} // namespace venkal
