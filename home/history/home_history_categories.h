#pragma once

#include "app/assistants/history/expression_history_entry.h"
#include "app/home/home_history_category.h"
#include "app/localization/interface_language.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace venkal {

class HistoryLearningCardReader;

// The assistants whose runs have a History tab of their own. A field is absent when the
// owner of the list has no such assistant; that tab then has no members. Made by the list's
// owner and passed down unchanged.
struct HomeHistoryAgentIDs {
    std::optional<QUuid> dictation;
    std::optional<QUuid> actions;
    std::optional<QUuid> intent;
    std::optional<QUuid> translation;

    // The fixed identifiers of the built-in assistants, as the full-history sheet uses them.
    static HomeHistoryAgentIDs builtIn();

    bool operator==(const HomeHistoryAgentIDs&) const = default;
};

namespace home_history_category {

// The tabs in the order they are offered.
constexpr auto allCases() { return venkal::allCases<HomeHistoryCategory>(); }

// Whether a run of the assistant `agentID` (absent for none) belongs to the tab. `all` takes
// everything, a named tab its assistant's runs, `other` whatever no present field names.
bool matches(HomeHistoryCategory category, const std::optional<QUuid>& agentID, const HomeHistoryAgentIDs& ids);

// The tabs worth offering for these runs' assistants (one per entry or activity; duplicates
// and absent ones allowed): `all`, and every other tab that at least one of them belongs to,
// in declaration order.
QList<HomeHistoryCategory> available(const QList<std::optional<QUuid>>& agentIDs, const HomeHistoryAgentIDs& ids);

// The tab's title. The dictation and translation tabs carry the built-in assistants' names.
QString title(HomeHistoryCategory category, InterfaceLanguage language, const LocalizedTextLookup& catalog = {});

// The entries of the tab, in their order. Within the translation tab the learning-cards
// sub-tab keeps only entries with a displayable card; elsewhere the sub-tab is ignored.
QList<ExpressionHistoryEntry> filtered(const QList<ExpressionHistoryEntry>& entries, HomeHistoryCategory category,
    HomeHistoryTranslationSubcategory translationSubcategory, const HomeHistoryAgentIDs& agentIDs,
    const HistoryLearningCardReader* cards);

} // namespace home_history_category

namespace home_history_translation_subcategory {

constexpr auto allCases() { return venkal::allCases<HomeHistoryTranslationSubcategory>(); }

QString title(
    HomeHistoryTranslationSubcategory subcategory, InterfaceLanguage language, const LocalizedTextLookup& catalog = {});

// Whether the learning-cards sub-tab is worth offering: some voice-translation entry has a
// displayable card.
bool isAvailable(const QList<ExpressionHistoryEntry>& entries, const HomeHistoryAgentIDs& agentIDs,
    const HistoryLearningCardReader* cards);

} // namespace home_history_translation_subcategory

} // namespace venkal
