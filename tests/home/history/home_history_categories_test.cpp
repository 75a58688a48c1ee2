#include "home/history/history_learning_card.h"
#include "home/history/home_history_categories.h"
#include "tests/home/home_test_entries.h"

#include <QHash>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Category = HomeHistoryCategory;
using Subcategory = HomeHistoryTranslationSubcategory;
using home_test::kActionsAgent;
using home_test::kDictationAgent;
using home_test::kTranslationAgent;

const QUuid kIntentAgent { QStringLiteral("A1E00005-4D2B-4A00-9000-000000000005") };
const QUuid kCustomAgent { QStringLiteral("0D0D0D0D-1111-4222-8333-944455556666") };

ExpressionHistoryEntry entryOf(const std::optional<QUuid>& agentID)
{
    return home_test::historyEntry(QDateTime::currentDateTimeUtc(), 3, 1, agentID);
}

// Outcomes by entry, as the learning cards would read them.
class ScriptedCards final : public HistoryLearningCardReader {
public:
    std::optional<HistoryLearningCardOutcome> outcome(const ExpressionHistoryEntry& entry) const override
    {
        const auto found = outcomes.constFind(entry.id);
        return found == outcomes.cend() ? std::nullopt : std::optional<HistoryLearningCardOutcome>(*found);
    }
    QHash<QUuid, HistoryLearningCardOutcome> outcomes;
};

TEST(HomeHistoryCategories, MembershipFollowsTheAssistantIdentifierAlone)
{
    const HomeHistoryAgentIDs ids = HomeHistoryAgentIDs::builtIn();
    struct Case {
        const char* name;
        std::optional<QUuid> agentID;
        QList<Category> memberOf;
    };
    const QList<Case> cases {
        { "no assistant", std::nullopt, { Category::all, Category::other } },
        { "a custom assistant", kCustomAgent, { Category::all, Category::other } },
        { "AI dictation", kDictationAgent, { Category::all, Category::dictation } },
        { "smart actions", kActionsAgent, { Category::all, Category::actions } },
        { "voice commands", kIntentAgent, { Category::all, Category::intent } },
        { "voice translation", kTranslationAgent, { Category::all, Category::translation } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<Category> memberOf;
        for (const Category category : home_history_category::allCases()) {
            if (home_history_category::matches(category, c.agentID, ids))
                memberOf.append(category);
        }
        EXPECT_EQ(memberOf, c.memberOf);
    }

    // Without any named assistant every run is `other`, and no named tab has members.
    const HomeHistoryAgentIDs none;
    EXPECT_TRUE(home_history_category::matches(Category::other, kDictationAgent, none));
    EXPECT_FALSE(home_history_category::matches(Category::dictation, kDictationAgent, none));
    // An identifier named twice belongs to both tabs.
    const HomeHistoryAgentIDs doubled { kDictationAgent, std::nullopt, std::nullopt, kDictationAgent };
    EXPECT_TRUE(home_history_category::matches(Category::dictation, kDictationAgent, doubled));
    EXPECT_TRUE(home_history_category::matches(Category::translation, kDictationAgent, doubled));
    EXPECT_FALSE(home_history_category::matches(Category::other, kDictationAgent, doubled));
}

TEST(HomeHistoryCategories, OffersAllAndEveryTabWithAMemberInDeclarationOrder)
{
    const HomeHistoryAgentIDs ids = HomeHistoryAgentIDs::builtIn();
    using home_history_category::available;
    EXPECT_EQ(available({}, ids), QList<Category> { Category::all });
    EXPECT_EQ(available({ kTranslationAgent }, ids), (QList<Category> { Category::all, Category::translation }));
    EXPECT_EQ(available({ kTranslationAgent, std::nullopt, kDictationAgent, kDictationAgent }, ids),
        (QList<Category> { Category::all, Category::dictation, Category::translation, Category::other }));
    EXPECT_EQ(available({ kDictationAgent }, HomeHistoryAgentIDs {}), (QList<Category> { Category::all, Category::other }));
}

TEST(HomeHistoryCategories, RawValuesAreExactAndCaseSensitive)
{
    EXPECT_EQ(fromRawValue<Category>(u"translation"), Category::translation);
    EXPECT_EQ(fromRawValue<Category>(u"Translation"), std::nullopt);
    EXPECT_EQ(rawValue(Category::intent), QStringLiteral("intent"));
    EXPECT_EQ(rawValue(Subcategory::learningCards), QStringLiteral("learningCards"));
}

TEST(HomeHistoryCategories, TitlesPerLanguage)
{
    using home_history_category::title;
    EXPECT_EQ(title(Category::dictation, InterfaceLanguage::english), QStringLiteral("AI Dictation"));
    EXPECT_EQ(title(Category::translation, InterfaceLanguage::english), QStringLiteral("Voice Translation"));
    EXPECT_EQ(title(Category::intent, InterfaceLanguage::english), QStringLiteral("Vozudi Ridi"));
    EXPECT_EQ(title(Category::intent, InterfaceLanguage::portuguese), title(Category::intent, InterfaceLanguage::spanish));
    EXPECT_EQ(title(Category::actions, InterfaceLanguage::german), QStringLiteral("KI-Aktionen"));
    EXPECT_EQ(title(Category::other, InterfaceLanguage::korean), QStringLiteral("기타"));
    EXPECT_EQ(home_history_translation_subcategory::title(Subcategory::all, InterfaceLanguage::japanese),
        QStringLiteral("すべて"));
    EXPECT_EQ(home_history_translation_subcategory::title(Subcategory::learningCards, InterfaceLanguage::chinese),
        QStringLiteral("学习卡片"));
    const LocalizedTextLookup catalog = [](const QString& english, InterfaceLanguage) -> std::optional<QString> {
        return english == QLatin1String("Learning cards") ? std::optional<QString>(QStringLiteral("Lernkarten"))
                                                          : std::nullopt;
    };
    EXPECT_EQ(home_history_translation_subcategory::title(Subcategory::learningCards, InterfaceLanguage::german, catalog),
        QStringLiteral("Lernkarten"));
}

// The learning-cards sub-tab narrows only the translation tab, and only to entries whose
// generated outcome carries a card that can be shown.
TEST(HomeHistoryCategories, TheLearningCardsSubTabKeepsOnlyDisplayableCards)
{
    const HomeHistoryAgentIDs ids = HomeHistoryAgentIDs::builtIn();
    const ExpressionHistoryEntry withCard = entryOf(kTranslationAgent);
    const ExpressionHistoryEntry notDisplayable = entryOf(kTranslationAgent);
    const ExpressionHistoryEntry noCard = entryOf(kTranslationAgent);
    const ExpressionHistoryEntry notGenerated = entryOf(kTranslationAgent);
    const ExpressionHistoryEntry dictation = entryOf(kDictationAgent);
    ScriptedCards cards;
    cards.outcomes = { { withCard.id, { true, true, true } }, { notDisplayable.id, { true, true, false } },
        { noCard.id, { true, false, false } }, { notGenerated.id, { false, true, true } },
        { dictation.id, { true, true, true } } };
    const QList<ExpressionHistoryEntry> entries { dictation, withCard, notDisplayable, noCard, notGenerated };

    using home_history_category::filtered;
    EXPECT_EQ(filtered(entries, Category::translation, Subcategory::learningCards, ids, &cards),
        QList<ExpressionHistoryEntry> { withCard });
    EXPECT_EQ(filtered(entries, Category::translation, Subcategory::all, ids, &cards),
        (QList<ExpressionHistoryEntry> { withCard, notDisplayable, noCard, notGenerated }));
    EXPECT_EQ(filtered(entries, Category::dictation, Subcategory::learningCards, ids, &cards),
        QList<ExpressionHistoryEntry> { dictation });
    EXPECT_EQ(filtered(entries, Category::all, Subcategory::learningCards, ids, &cards), entries);
    // A tab that lists every entry is the list itself, shared: rows are made from it on every
    // rebuild, and a copy is 2 KB an entry.
    EXPECT_TRUE(filtered(entries, Category::all, Subcategory::all, ids, &cards).isSharedWith(entries));
    EXPECT_FALSE(filtered(entries, Category::translation, Subcategory::all, ids, &cards).isSharedWith(entries));
    // Without a reader, no entry has a card.
    EXPECT_TRUE(filtered(entries, Category::translation, Subcategory::learningCards, ids, nullptr).isEmpty());

    using home_history_translation_subcategory::isAvailable;
    EXPECT_TRUE(isAvailable(entries, ids, &cards));
    EXPECT_FALSE(isAvailable({ dictation, notDisplayable, noCard }, ids, &cards));
    EXPECT_FALSE(isAvailable(entries, ids, nullptr));
    EXPECT_FALSE(isAvailable({}, ids, &cards));
    HomeHistoryAgentIDs noTranslation = ids;
    noTranslation.translation.reset();
    EXPECT_FALSE(isAvailable(entries, noTranslation, &cards));
}

} // namespace
} // namespace venkal
