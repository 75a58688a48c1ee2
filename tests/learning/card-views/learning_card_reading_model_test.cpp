// What the card views compute before they draw: item links, the styled runs of the reading
// layouts (longest anchor first, a run styled once, the selected tint, grammar backing), the
// headline of the legacy and compact cards and the labels' language.

#include "learning/card-views/learning_card_reading_model.h"

#include "app/shell/tarvo_appearance_mode.h"
#include "app/shell/tarvo_palette.h"
#include "app/shell/tarvo_palette_values.h"

#include <QUrl>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using learning_card_reading::contrastiveColour;
using learning_card_reading::contrastiveHighlighted;
using learning_card_reading::itemIndex;
using learning_card_reading::MarkColour;
using learning_card_reading::markColour;
using learning_card_reading::selectiveHighlightedTranslation;

constexpr TarvoAppearanceMode kReadingMode = TarvoAppearanceMode::light;

struct StyledRun {
    int start;
    int length;
    QString link;
    QColor foreground;
    bool tinted;
};

QList<StyledRun> readingRuns(const QList<QTextLayout::FormatRange>& formats)
{
    QList<StyledRun> runs;
    for (const QTextLayout::FormatRange& range : formats) {
        runs.append({ range.start, range.length, range.format.isAnchor() ? range.format.anchorHref() : QString(),
            range.format.foreground().color(), range.format.hasProperty(QTextFormat::BackgroundBrush) });
    }
    return runs;
}

TEST(LearningCardReading, ItemLinksNameTheirIndex)
{
    struct Case {
        const char* url;
        std::optional<int> index;
    };
    const Case cases[] = {
        { "venkal-learning://item/2", 2 },
        { "venkal-learning://item/+2", 2 },
        { "venkal-learning://item/-1", -1 },
        { "venkal-learning://item/0", 0 },
        { "venkal-learning://item/x", std::nullopt },
        { "venkal-learning://item/", std::nullopt },
        { "venkal-learning://item/+", std::nullopt },
        { "venkal-learning://items/2", std::nullopt },
        { "https://item/2", std::nullopt },
        { "item/2", std::nullopt },
        { "venkal-learning://item/99999999999", std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(itemIndex(QUrl(QString::fromLatin1(c.url))), c.index) << c.url;
    EXPECT_EQ(itemIndex(learning_card_reading::itemLink(7)), 7);
}

TEST(LearningCardReading, ContrastiveAnchorsLongestFirstEachRunOnce)
{
    // 'take off' (item 1) is longer and owns the span; 'take' (item 0) is not styled inside it.
    const QList<StyledRun> runs
        = readingRuns(contrastiveHighlighted(QStringLiteral("please take off your shoes"),
            { QStringLiteral("take"), QStringLiteral("take off") }, std::nullopt, true, kReadingMode));
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0].start, 7);
    EXPECT_EQ(runs[0].length, 8);
    EXPECT_EQ(runs[0].link, QStringLiteral("venkal-learning://item/1"));
    EXPECT_EQ(runs[0].foreground, contrastiveColour(1, kReadingMode));

    // Equal lengths that overlap: the lower index wins; the other keeps its free occurrence.
    const QList<StyledRun> equal = readingRuns(contrastiveHighlighted(QStringLiteral("abc bcd bc"),
        { QStringLiteral("ab"), QStringLiteral("bc") }, std::nullopt, true, kReadingMode));
    ASSERT_EQ(equal.size(), 3);
    EXPECT_EQ(equal[0].start, 0);
    EXPECT_EQ(equal[0].link, QStringLiteral("venkal-learning://item/0"));
    EXPECT_EQ(equal[1].start, 4);
    EXPECT_EQ(equal[1].link, QStringLiteral("venkal-learning://item/1"));
    EXPECT_EQ(equal[2].start, 8);

    // Touching occurrences are one run; an anchor twice is styled twice with one link.
    const QList<StyledRun> whole = readingRuns(
        contrastiveHighlighted(QStringLiteral("aaaa"), { QStringLiteral("aa") }, std::nullopt, true, kReadingMode));
    ASSERT_EQ(whole.size(), 1);
    EXPECT_EQ(whole[0].length, 4);
    const QList<StyledRun> twice = readingRuns(
        contrastiveHighlighted(QStringLiteral("go on, go"), { QStringLiteral("go") }, std::nullopt, true, kReadingMode));
    ASSERT_EQ(twice.size(), 2);
    EXPECT_EQ(twice[0].link, twice[1].link);
}

TEST(LearningCardReading, ContrastiveSelectionTintsAndLinksAreOptional)
{
    const QString text = QStringLiteral("take it, leave it");
    const QStringList anchors { QStringLiteral("take"), QStringLiteral("leave") };
    const QList<StyledRun> selected = readingRuns(contrastiveHighlighted(text, anchors, 1, false, kReadingMode));
    ASSERT_EQ(selected.size(), 2);
    EXPECT_FALSE(selected[0].tinted);
    EXPECT_TRUE(selected[1].tinted);
    EXPECT_TRUE(selected[0].link.isEmpty()) << "unlinked when not asked";
    const auto formats = contrastiveHighlighted(text, anchors, 1, false, kReadingMode);
    EXPECT_NEAR(formats[1].format.background().color().alphaF(), 0.18, 0.01);
    EXPECT_EQ(formats[1].format.background().color().rgb(), contrastiveColour(1, kReadingMode).rgb());
    EXPECT_TRUE(formats[0].format.fontUnderline());

    // Exact matching only; a match that would split a letter from its combining accent is none.
    EXPECT_TRUE(contrastiveHighlighted(text, { QStringLiteral("Take") }, std::nullopt, true, kReadingMode).isEmpty());
    EXPECT_TRUE(contrastiveHighlighted(QStringLiteral("cafe\u0301"), { QStringLiteral("cafe") }, std::nullopt, true, kReadingMode)
                    .isEmpty());
    EXPECT_EQ(contrastiveColour(3, kReadingMode), contrastiveColour(0, kReadingMode)) << "the colours repeat by three";
}

SelectiveLearningCard readingSelectiveCard()
{
    SelectiveLearningCard card;
    card.items = {
        { QStringLiteral("phrase"), QStringLiteral("take off"), QStringLiteral("leave the ground"), std::nullopt, std::nullopt },
        { QStringLiteral("word"), QStringLiteral("take"), QStringLiteral("grab"), std::nullopt, QStringLiteral("verb") },
        { QStringLiteral("grammar"), QStringLiteral("and"), QStringLiteral("joins"), std::nullopt, std::nullopt },
    };
    return card;
}

TEST(LearningCardReading, SelectiveTranslationColoursWordsAndPhrasesAndBacksGrammarOnlyWhileChosen)
{
    const SelectiveLearningCard card = readingSelectiveCard();
    const LearningCardContext context { QStringLiteral("despega y toma"), QStringLiteral("take off and take"), QStringLiteral("es"),
        TranslationTargetLanguage::english };
    const QList<StyledRun> runs = readingRuns(selectiveHighlightedTranslation(card, context, std::nullopt, kReadingMode));
    ASSERT_EQ(runs.size(), 2) << "grammar is neither coloured nor linked";
    EXPECT_EQ(runs[0].start, 0);
    EXPECT_EQ(runs[0].length, 8);
    EXPECT_EQ(runs[0].foreground, markColour(MarkColour::teal, kReadingMode));
    EXPECT_EQ(runs[0].link, QStringLiteral("venkal-learning://item/0"));
    EXPECT_EQ(runs[1].start, 13) << "the word inside the phrase is skipped, its free occurrence kept";
    EXPECT_EQ(runs[1].foreground, markColour(MarkColour::blue, kReadingMode));
    EXPECT_EQ(runs[1].link, QStringLiteral("venkal-learning://item/1"));

    const auto withWord = selectiveHighlightedTranslation(card, context, 1, kReadingMode);
    EXPECT_FALSE(withWord[0].format.hasProperty(QTextFormat::BackgroundBrush));
    EXPECT_NEAR(withWord[1].format.background().color().alphaF(), 0.18, 0.01);

    const auto withGrammar = selectiveHighlightedTranslation(card, context, 2, kReadingMode);
    ASSERT_EQ(withGrammar.size(), 3);
    const QTextLayout::FormatRange& backing = withGrammar.last();
    EXPECT_EQ(backing.start, 9);
    EXPECT_EQ(backing.format.background().color(), TarvoPalette::valuesFor(kReadingMode).subtleSurface);
    EXPECT_TRUE(backing.format.fontUnderline());
    EXPECT_FALSE(backing.format.isAnchor());
    EXPECT_FALSE(backing.format.hasProperty(QTextFormat::ForegroundBrush));

    EXPECT_TRUE(selectiveHighlightedTranslation(card, std::nullopt, 1, kReadingMode).isEmpty());
    EXPECT_EQ(selectiveHighlightedTranslation(card, context, 9, kReadingMode).size(), 2) << "an index naming no item tints nothing";
}

TEST(LearningCardReading, HeadlinesOfLegacyAndCompactCards)
{
    const LearningCardItem first { QStringLiteral("phrase"), QStringLiteral("break a leg"), std::nullopt, std::nullopt,
        QStringLiteral("good luck") };
    const LearningCardContent legacy(LearningCard(LegacyLearningCard { QStringLiteral("why"), { first } }));
    EXPECT_EQ(legacy.expression, QStringLiteral("break a leg"));
    EXPECT_EQ(legacy.explanation, QStringLiteral("good luck"));
    EXPECT_TRUE(legacy.legacy);
    const LearningCardContent empty(LearningCard(LegacyLearningCard { QStringLiteral("why"), {} }));
    EXPECT_FALSE(empty.expression);
    EXPECT_EQ(empty.explanation, QStringLiteral("why"));
    const LearningCardContent compact(LearningCard(CompactLearningCard { QStringLiteral("a"), QStringLiteral("b") }));
    EXPECT_EQ(compact.expression, QStringLiteral("a"));
    EXPECT_FALSE(compact.legacy);
    const LearningCardContent reading(LearningCard(SelectiveLearningCard {}));
    EXPECT_FALSE(reading.expression);
    EXPECT_TRUE(reading.explanation.isEmpty());
}

TEST(LearningCardReading, LabelsFollowTheSpokenLanguageThenTheInterface)
{
    using learning_card_reading::copyLanguageCode;
    LearningCardContext context { QStringLiteral("ciao"), QStringLiteral("hello"), QStringLiteral("it"), std::nullopt };
    EXPECT_EQ(copyLanguageCode(context, InterfaceLanguage::english), QStringLiteral("it"));
    context.sourceLanguageCode.reset();
    EXPECT_EQ(copyLanguageCode(context, InterfaceLanguage::japanese), QStringLiteral("ja"));
    EXPECT_EQ(copyLanguageCode(std::nullopt, InterfaceLanguage::german), QStringLiteral("de"));

    ContrastiveLearningItem item;
    item.type = QStringLiteral("word");
    item.partOfSpeech = QStringLiteral("verb");
    EXPECT_EQ(learning_card_reading::contrastiveTypeSuffix(QStringLiteral("en"), item), QStringLiteral("  Word choice · verb"));
    item.type = QStringLiteral("expression");
    item.partOfSpeech.reset();
    EXPECT_EQ(learning_card_reading::contrastiveTypeSuffix(QStringLiteral("en"), item), QStringLiteral("  Natural phrasing"));
    const ContrastiveRegisterAlternative alternative { QStringLiteral("formal"), QStringLiteral("x") };
    EXPECT_TRUE(learning_card_reading::registerLabel(QStringLiteral("zh"), alternative).endsWith(QStringLiteral("：")));
    EXPECT_TRUE(learning_card_reading::registerLabel(QStringLiteral("ja"), alternative).endsWith(QStringLiteral("：")));
    EXPECT_EQ(learning_card_reading::registerLabel(QStringLiteral("en"), alternative), QStringLiteral("Other register · formal: "));
}

} // namespace
} // namespace venkal
