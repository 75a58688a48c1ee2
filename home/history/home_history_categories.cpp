#include "home/history/home_history_categories.h"

#include "app/assistants/built_in_expression_agent_kind.h"
#include "app/localization/venkal_copy.h"
#include "home/history/history_entry_fields.h"
#include "home/history/history_learning_card.h"

namespace venkal {

namespace {

bool equalsPresent(const std::optional<QUuid>& agentID, const std::optional<QUuid>& field)
{
    return agentID && field && *agentID == *field;
}

// The fixed titles of the tabs that are not named after an assistant, per language.
struct FixedTitles {
    const char16_t* all;
    const char16_t* actions;
    const char16_t* intent;
    const char16_t* other;
};

FixedTitles fixedTitles(InterfaceLanguage language)
{
    switch (language) {
    case InterfaceLanguage::english:
        return { u"All", u"Smart Actions", u"Vozudi Ridi", u"Other" };
    case InterfaceLanguage::spanish:
        return { u"Todo", u"Acciones IA", u"Comandos de voz", u"Otros" };
    case InterfaceLanguage::german:
        return { u"Alle", u"KI-Aktionen", u"Sprachbefehle", u"Andere" };
    case InterfaceLanguage::french:
        return { u"Tout", u"Actions IA", u"Commande vocale", u"Autres" };
    case InterfaceLanguage::portuguese:
        return { u"Tudo", u"Ações IA", u"Comandos de voz", u"Outros" };
    case InterfaceLanguage::chinese:
        return { u"全部", u"智能操作", u"语音指令", u"其他" };
    case InterfaceLanguage::japanese:
        return { u"すべて", u"AIアクション", u"音声コマンド", u"その他" };
    case InterfaceLanguage::korean:
        return { u"전체", u"스마트 액션", u"음성 명령", u"기타" };
    }
    return fixedTitles(InterfaceLanguage::english);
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
    const FixedTitles fixed = fixedTitles(language);
    switch (category) {
    case HomeHistoryCategory::all:
        return QString::fromUtf16(fixed.all);
    case HomeHistoryCategory::dictation:
        return built_in_expression_agent_kind::defaultName(BuiltInExpressionAgentKind::messagePolish, language, catalog);
    case HomeHistoryCategory::actions:
        return QString::fromUtf16(fixed.actions);
    case HomeHistoryCategory::intent:
        return QString::fromUtf16(fixed.intent);
    case HomeHistoryCategory::translation:
        return built_in_expression_agent_kind::defaultName(BuiltInExpressionAgentKind::crossLanguage, language, catalog);
    case HomeHistoryCategory::other:
        return QString::fromUtf16(fixed.other);
    }
    return {};
}

QList<ExpressionHistoryEntry> filtered(const QList<ExpressionHistoryEntry>& entries, HomeHistoryCategory category,
    HomeHistoryTranslationSubcategory translationSubcategory, const HomeHistoryAgentIDs& agentIDs,
    const HistoryLearningCardReader* cards)
{
    const bool onlyCards = category == HomeHistoryCategory::translation
        && translationSubcategory == HomeHistoryTranslationSubcategory::learningCards;
    QList<ExpressionHistoryEntry> kept;
    for (const ExpressionHistoryEntry& entry : entries) {
        if (!matches(category, history_entry::agentID(entry), agentIDs))
            continue;
        if (onlyCards && !hasDisplayableLearningCard(entry, cards))
            continue;
        kept.append(entry);
    }
    return kept;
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
        return history_entry::agentID(entry) == agentIDs.translation && hasDisplayableLearningCard(entry, cards);
    });
}

} // namespace home_history_translation_subcategory

} // namespace venkal
