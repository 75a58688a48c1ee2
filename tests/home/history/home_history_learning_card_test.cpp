#include "app/learning/cards/learning_card_history.h"
#include "app/learning/cards/learning_card_outcome.h"
#include "home/history/history_learning_card.h"
#include "home/history/history_sheet_window_size.h"
#include "home/history/home_history_learning_card_selection.h"
#include "home/history/home_history_learning_card_sheet_model.h"
#include "tests/home/history/history_list_fixtures.h"

#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using history_test::FakeLearningCards;
using Action = DiscoverAnalytics::LearningCardAction;
using Source = DiscoverAnalytics::LearningCardAnchorSource;

struct Event {
    QString name;
    QVariantMap parameters;
};

TEST(HomeHistoryLearningCardSelection, KeepsOnlyAnEntryWhoseCardIsStillDisplayable)
{
    FakeLearningCards cards;
    const ExpressionHistoryEntry withCard = history_test::entryAt("2026-03-01T10:00:00Z", home_test::kTranslationAgent, "Hola");
    const ExpressionHistoryEntry failed = history_test::entryAt("2026-03-01T10:01:00Z", home_test::kTranslationAgent, "Adiós");
    cards.give(withCard.id, HistoryLearningCardCase::compact, LearningCardFormat::compactV1);
    cards.outcomes.insert(failed.id, { false, true, true });
    const auto displayable = [&](const ExpressionHistoryEntry& entry) { return hasDisplayableLearningCard(entry, &cards); };
    const QList<ExpressionHistoryEntry> entries { withCard, failed };

    HomeHistoryLearningCardSelection none;
    none.reconcile(entries, displayable);
    EXPECT_FALSE(none.entryID);
    EXPECT_FALSE(none.entry(entries, displayable));

    HomeHistoryLearningCardSelection kept { withCard.id };
    kept.reconcile(entries, displayable);
    ASSERT_TRUE(kept.entry(entries, displayable));
    EXPECT_EQ(kept.entry(entries, displayable)->id, withCard.id);

    for (const QUuid& gone : { failed.id, QUuid::createUuid() }) {
        HomeHistoryLearningCardSelection selection { gone };
        EXPECT_FALSE(selection.entry(entries, displayable));
        selection.reconcile(entries, displayable);
        EXPECT_FALSE(selection.entryID);
    }
    // The entry's card was dropped after it was opened.
    cards.outcomes.remove(withCard.id);
    kept.reconcile(entries, displayable);
    EXPECT_FALSE(kept.entryID);
}

// The hub's list reads what each entry stores: a generated card that still has something to
// show counts; any other outcome is read but shown as none; a stored value that no longer
// decodes, or none at all, is no outcome.
TEST(StoredLearningCardReader, ReadsTheOutcomeEachEntryStores)
{
    LearningCardOutcome generated;
    generated.status = LearningCardStatus::generated;
    generated.cardFormat = LearningCardFormat::compactV1;
    generated.card = LearningCard(CompactLearningCard { QStringLiteral("looked it up"), QStringLiteral("nachsehen") });
    generated.chars = 21;
    generated.explanationLanguageCode = QStringLiteral("de");
    generated.explanationLanguageSelection = LearningCardExplanationSelection::source;
    LearningCardOutcome blank = generated;
    blank.cardFormat = LearningCardFormat::legacyV1;
    blank.card = LearningCard(LegacyLearningCard { QStringLiteral(" "), {} });
    LearningCardOutcome failed;
    failed.status = LearningCardStatus::failed;
    failed.failureReason = LearningCardFailureReason::providerTimeout;
    QJsonObject undecodable = generated.toJson();
    undecodable.insert(QStringLiteral("chars"), 99);

    struct Case {
        const char* name;
        std::optional<QJsonValue> stored;
        std::optional<HistoryLearningCardOutcome> expected;
    };
    const std::vector<Case> cases = {
        { "a generated displayable card", generated.toJson(), HistoryLearningCardOutcome { true, true, true } },
        { "a generated card with nothing to show", blank.toJson(), HistoryLearningCardOutcome { true, true, false } },
        { "a failed request", failed.toJson(), HistoryLearningCardOutcome { false, false, false } },
        { "a stored card that no longer decodes", QJsonValue(undecodable), std::nullopt },
        { "not an object", QJsonValue(QStringLiteral("card")), std::nullopt },
        { "no outcome", std::nullopt, std::nullopt },
    };
    const HistoryLearningCardReader& reader = storedLearningCardReader();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpressionHistoryEntry entry = history_test::entryAt("2026-03-01T10:00:00Z", home_test::kTranslationAgent, "Hola");
        if (c.stored) {
            // As a load reads the stored value.
            QJsonObject stored = entry.toJson();
            stored.insert(QStringLiteral("learningCard"), *c.stored);
            entry = ExpressionHistoryEntry::decode(stored).value();
        }
        EXPECT_EQ(reader.outcome(entry), c.expected);
        EXPECT_EQ(hasDisplayableLearningCard(entry, &reader), c.expected && c.expected->cardIsDisplayable);
    }
}

TEST(StoredLearningCardViews, ReadTheStoredCardAndItsLabelsByOrdinal)
{
    LearningCardOutcome generated;
    generated.status = LearningCardStatus::generated;
    generated.cardFormat = LearningCardFormat::contrastiveV3;
    ContrastiveLearningCard contrastive;
    contrastive.items = { ContrastiveLearningItem { QStringLiteral("expression"), QStringLiteral("Good morning"),
                              QStringLiteral("Buenos días"), QStringLiteral("A greeting"), std::nullopt, std::nullopt, std::nullopt },
        ContrastiveLearningItem { QStringLiteral("word"), QStringLiteral("friend"), QStringLiteral("amigo"),
            QStringLiteral("A person"), std::nullopt, std::nullopt, QStringLiteral("noun") } };
    generated.card = LearningCard(contrastive);
    generated.chars = contrastive.chars();
    generated.companionDeliveryID = QStringLiteral("delivery-1");
    generated.explanationLanguageCode = QStringLiteral("es");
    generated.explanationLanguageSelection = LearningCardExplanationSelection::source;
    ExpressionHistoryEntry entry = history_test::entryAt("2026-03-01T10:00:00Z", home_test::kTranslationAgent, "Good morning, friend");
    entry.learningCard = generated;

    HistoryLearningCardViews& views = storedLearningCardViews();
    const std::optional<HistoryLearningCardOutcomeDetails> details = views.outcomeDetails(entry);
    ASSERT_TRUE(details);
    EXPECT_EQ(details->cardFormat, LearningCardFormat::contrastiveV3);
    EXPECT_EQ(details->companionDeliveryID, QStringLiteral("delivery-1"));
    EXPECT_EQ(details->chars, contrastive.chars());
    ASSERT_TRUE(details->card);
    EXPECT_EQ(details->card->cardCase, HistoryLearningCardCase::contrastive);
    EXPECT_EQ(details->card->itemCount, 2);
    EXPECT_EQ(details->card->contrastiveSources, (QStringList { QStringLiteral("Buenos días"), QStringLiteral("amigo") }));
    EXPECT_FALSE(views.outcomeDetails(history_test::entryAt("2026-03-01T10:00:00Z", home_test::kTranslationAgent, "x")));

    // The ordinals 1, 9 and 15 name the first, ninth and fifteenth label.
    struct Case {
        int key;
        const char* code;
        QString text;
    };
    const Case cases[] = {
        { HistoryLearningCardViews::learningTipKey, "en", QStringLiteral("Learning tip") },
        { HistoryLearningCardViews::closeLearningTipKey, "en", QStringLiteral("Close learning tip") },
        { HistoryLearningCardViews::openLearningTipsKey, "it", QStringLiteral("Apri suggerimenti") },
        { 0, "en", QString() },
        { 25, "en", QString() },
        { 1, "EN", QString() },
    };
    for (const Case& c : cases)
        EXPECT_EQ(views.selectiveCopyText(QString::fromLatin1(c.code), c.key), c.text) << c.key << " " << c.code;

    QWidget host;
    const std::optional<HistoryLearningCardContext> context = views.learningCardContext(entry);
    ASSERT_TRUE(context);
    QWidget* card = views.makeCardView(entry, InterfaceLanguage::english, context, {}, &host);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->objectName(), QStringLiteral("learning-card-contrastive"));
    EXPECT_EQ(views.makeCardView(history_test::entryAt("2026-03-01T10:00:00Z", home_test::kTranslationAgent, "x"),
                  InterfaceLanguage::english, context, {}, &host),
        nullptr);
}

class LearningCardSheet : public ::testing::Test {
protected:
    std::unique_ptr<HomeHistoryLearningCardSheetModel> sheet(InterfaceLanguage language = InterfaceLanguage::english)
    {
        return std::make_unique<HomeHistoryLearningCardSheetModel>(entry, language, 560.0,
            [this](const QString& name, const QVariantMap& parameters) { events.append({ name, parameters }); }, &cards,
            [](const QString& english, InterfaceLanguage) { return QStringLiteral("catalog:") + english; });
    }

    FakeLearningCards cards;
    ExpressionHistoryEntry entry = history_test::entryAt("2026-03-01T10:00:00Z", home_test::kTranslationAgent, "Hola");
    QList<Event> events;
};

TEST_F(LearningCardSheet, TheFirstAnchorOfAPresentationIsReportedOnceAndOtherActionsEveryTime)
{
    cards.give(entry.id, HistoryLearningCardCase::contrastive, LearningCardFormat::contrastiveV3);
    cards.details[entry.id].companionDeliveryID = QStringLiteral("delivery-7");
    auto first = sheet();
    first->selectFooterHighlight(1);
    first->selectFooterHighlight(0);
    first->reportReading(Action::anchorSelected, Source::item);
    first->reportReading(Action::detailsExpanded);
    first->reportReading(Action::detailsExpanded);
    ASSERT_EQ(events.size(), 3);
    EXPECT_EQ(first->selectedPoint(), 0);
    EXPECT_EQ(events[0].name, QStringLiteral("translation_learning_card_interaction"));
    const QVariantMap expected { { "action", "anchor_selected" }, { "item_count", 2 },
        { "companion_delivery_id", "delivery-7" }, { "surface", "history" }, { "card_format", "contrastive_v3" },
        { "anchor_source", "original" } };
    EXPECT_EQ(events[0].parameters, expected);
    EXPECT_EQ(events[1].parameters.value("action"), QStringLiteral("details_expanded"));
    EXPECT_FALSE(events[1].parameters.contains("anchor_source"));

    // A new presentation reports its first anchor again; one without a source names none.
    auto second = sheet();
    second->reportReading(Action::anchorSelected);
    ASSERT_EQ(events.size(), 4);
    EXPECT_FALSE(events[3].parameters.contains("anchor_source"));
}

TEST_F(LearningCardSheet, SendsNothingWithoutACardAndLeavesOutAnAbsentDeliveryID)
{
    auto noOutcome = sheet();
    noOutcome->reportReading(Action::detailsExpanded);
    EXPECT_FALSE(noOutcome->showsCard());
    EXPECT_TRUE(events.isEmpty());

    cards.give(entry.id, HistoryLearningCardCase::compact, LearningCardFormat::compactV1);
    cards.details[entry.id].card.reset();
    sheet()->reportReading(Action::speechStarted);
    EXPECT_TRUE(events.isEmpty());

    cards.give(entry.id, HistoryLearningCardCase::compact, LearningCardFormat::compactV1);
    sheet()->reportReading(Action::speechStarted);
    ASSERT_EQ(events.size(), 1);
    EXPECT_FALSE(events[0].parameters.contains("companion_delivery_id"));
    EXPECT_EQ(events[0].parameters.value("card_format"), QStringLiteral("compact_v1"));
}

TEST_F(LearningCardSheet, TitleAndFooterFollowTheCardFormat)
{
    cards.contexts.insert(entry.id, { "Hello", "Hola", QStringLiteral("fr"), TranslationTargetLanguage::spanish });
    cards.give(entry.id, HistoryLearningCardCase::compact, LearningCardFormat::compactV1);
    auto compact = sheet(InterfaceLanguage::german);
    EXPECT_EQ(compact->title(), QStringLiteral("catalog:Learning card"));
    EXPECT_EQ(compact->closeLabel(), QStringLiteral("catalog:Close learning tip"));
    EXPECT_FALSE(compact->showsSourceFooter());
    EXPECT_EQ(sheet(InterfaceLanguage::chinese)->title(), QStringLiteral("学习卡片"));

    // A selective card is titled in its explanation language, whatever the interface's.
    cards.give(entry.id, HistoryLearningCardCase::selective, LearningCardFormat::selectiveV2);
    cards.details[entry.id].explanationLanguageCode = QStringLiteral("es");
    auto selective = sheet(InterfaceLanguage::korean);
    EXPECT_EQ(selective->title(), QStringLiteral("es#1"));
    EXPECT_EQ(selective->closeLabel(), QStringLiteral("es#9"));
    EXPECT_TRUE(selective->showsSourceFooter());
    EXPECT_EQ(selective->footerCopyLanguageCode(), QStringLiteral("fr"));
    EXPECT_TRUE(selective->footerHighlights().isEmpty());

    cards.give(entry.id, HistoryLearningCardCase::contrastive, LearningCardFormat::contrastiveV3);
    cards.contexts[entry.id].sourceLanguageCode.reset();
    auto contrastive = sheet(InterfaceLanguage::japanese);
    EXPECT_EQ(contrastive->title(), QStringLiteral("ja#1"));
    EXPECT_EQ(contrastive->footerCopyLanguageCode(), QStringLiteral("ja"));
    EXPECT_EQ(contrastive->footerHighlights(), (QStringList { "bonjour", "merci" }));

    // Without a context there is no footer to show.
    cards.contexts.clear();
    EXPECT_FALSE(sheet()->showsSourceFooter());
}

TEST(HistorySheetWindowSize, CapsAtThreeQuartersOfTheWindowAndFollowsItsResizes)
{
    EXPECT_EQ(HistorySheetWindowSize::cap(600), 450);
    EXPECT_EQ(HistorySheetWindowSize::cap(1000), 560);

    QWidget window;
    window.resize(400, 600);
    auto* list = new QWidget(&window);
    QList<qreal> caps;
    HistorySheetWindowSize probe(list, [&](qreal height) { caps.append(height); });
    window.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(probe.observedWindow(), &window);
    ASSERT_FALSE(caps.isEmpty());
    EXPECT_EQ(caps.last(), 450);
    window.resize(400, 400);
    QCoreApplication::processEvents();
    EXPECT_EQ(caps.last(), 300);

    probe.detach();
    const qsizetype before = caps.size();
    window.resize(400, 200);
    QCoreApplication::processEvents();
    EXPECT_EQ(caps.size(), before);
}

} // namespace
} // namespace venkal
