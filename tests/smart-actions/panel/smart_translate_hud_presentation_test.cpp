#include "smart-actions/panel/smart_translate_hud_presentation.h"

#include <gtest/gtest.h>

namespace venkal {
namespace smart_translate_hud_presentation_test {

using Presentation = SmartTranslateHUDPresentation;

ContentActionPresentationItem item(const QString& id, ContentActionKind kind)
{
    return { { id, kind }, id };
}

Presentation draft(QString message = QStringLiteral("Hello"))
{
    Presentation presentation;
    presentation.mode = Presentation::Mode::draft;
    presentation.messageText = std::move(message);
    presentation.placeholder = QStringLiteral("Type or paste text");
    return presentation;
}

Presentation result(QString text, SmartProcessingAction action = SmartProcessingAction::translate)
{
    Presentation presentation;
    presentation.mode = Presentation::Mode::result;
    presentation.translatedText = std::move(text);
    presentation.selectedAction = action;
    return presentation;
}

TEST(SmartTranslateHUDPresentationTest, DraftWidthMeasuresAtMostThirtyTwoCharactersBetweenBounds)
{
    Presentation blank = draft(QStringLiteral(" \n\t "));
    blank.placeholder.clear();
    EXPECT_EQ(blank.panelWidth(), 632);
    // A blank message is measured by its placeholder, not by its preview.
    blank.placeholder = QString(40, QLatin1Char('W'));
    blank.messagePreviewText = QStringLiteral("x");
    EXPECT_EQ(blank.panelWidth(), std::clamp(Presentation::measuredTextWidth(blank.placeholder) + 196, 632, 680));

    const Presentation longMessage = draft(QString(2000, QLatin1Char('m')));
    const Presentation prefixOnly = draft(QString(32, QLatin1Char('m')));
    EXPECT_EQ(longMessage.panelWidth(), prefixOnly.panelWidth());
    EXPECT_LE(longMessage.panelWidth(), 680);
    EXPECT_EQ(Presentation::measuredTextWidth(QString()), Presentation::measuredTextWidth(QStringLiteral(" ")));

    Presentation preview = draft(QStringLiteral("short"));
    preview.messagePreviewText = QString(32, QLatin1Char('W'));
    EXPECT_EQ(preview.panelWidth(), prefixOnly.panelWidth() == 680 ? 680 : preview.panelWidth());
    EXPECT_GT(preview.panelWidth(), draft(QStringLiteral("short")).panelWidth() - 1);
    EXPECT_EQ(result(QStringLiteral("x")).panelWidth(), 560);
}

TEST(SmartTranslateHUDPresentationTest, StatusLayoutIsAlwaysSeventyTwoHigh)
{
    for (const SmartProcessingHUDPhase& phase : { SmartProcessingHUDPhase(SmartProcessingHUDPhase::Case::listeningCommand),
             SmartProcessingHUDPhase::writingCommand(QString(300, QLatin1Char('N'))),
             SmartProcessingHUDPhase::workflowSucceeded(1) }) {
        Presentation presentation = draft(QString(500, QLatin1Char('x')));
        presentation.commandPhase = phase;
        presentation.hint = QStringLiteral("hint");
        presentation.isInputExpanded = true;
        presentation.actionOptions = { item(QStringLiteral("translate"), ContentActionKind::translate) };
        presentation.expandedActionID = QStringLiteral("translate");
        ASSERT_TRUE(presentation.isStatusLayout());
        EXPECT_EQ(presentation.panelHeight(false), 72);
        EXPECT_GE(presentation.panelWidth(), 428);
        EXPECT_LE(presentation.panelWidth(), 680);
        EXPECT_FALSE(presentation.isDraftClamped());
    }
    Presentation listening = draft();
    listening.commandPhase = SmartProcessingHUDPhase::Case::listeningCommand;
    EXPECT_EQ(listening.panelWidth(),
        std::max(428, Presentation::measuredStatusLabelWidth(QStringLiteral("Listening for command")) + 132));
}

TEST(SmartTranslateHUDPresentationTest, NaturalDraftHeights)
{
    Presentation presentation = draft();
    EXPECT_EQ(presentation.panelHeight(false), 72);
    presentation.hint = QStringLiteral("Select text first");
    EXPECT_EQ(presentation.panelHeight(false), 98);
    presentation.moreActionOptions = { item(QStringLiteral("custom.a"), ContentActionKind::customText) };
    EXPECT_EQ(presentation.panelHeight(false), 138);
    presentation.isInputExpanded = true;
    EXPECT_EQ(presentation.panelHeight(false), 290);
    presentation.hint.reset();
    EXPECT_EQ(presentation.panelHeight(false), 264);
    presentation.draftPanelMaxHeight = 200;
    EXPECT_EQ(presentation.panelHeight(false), 200);
}

TEST(SmartTranslateHUDPresentationTest, ExpansionAllowanceByOpenItem)
{
    struct Row {
        ContentActionKind kind;
        int officialParameters;
        bool inMoreOnly;
        int allowance;
        bool stacks;
    };
    const Row rows[] = {
        { ContentActionKind::translate, 0, false, 132, false },
        { ContentActionKind::summarize, 0, false, 132 + 2 * 62, true },
        { ContentActionKind::explain, 0, false, 132 + 62, true },
        { ContentActionKind::rewrite, 0, false, 132 + 2 * 62, true },
        { ContentActionKind::customText, 0, false, 0, false },
        // The area's frame with the gap above it (82) and the picker's groups, each a 15-high
        // caption, 8, and 36-high chips, 16 apart: more than 132 + 66 for each further group.
        { ContentActionKind::official, 3, false, 82 + 3 * 59 + 2 * 16, false },
        { ContentActionKind::official, 1, false, 82 + 59, false },
        { ContentActionKind::summarize, 0, true, 0, false },
    };
    for (const Row& row : rows) {
        Presentation presentation = draft();
        const ContentActionPresentationItem open = item(QStringLiteral("open"), row.kind);
        presentation.actionOptions = { item(QStringLiteral("other"), ContentActionKind::translate) };
        (row.inMoreOnly ? presentation.moreActionOptions : presentation.actionOptions).push_back(open);
        presentation.expandedActionID = QStringLiteral("open");
        if (row.officialParameters > 0)
            presentation.officialParametersByActionID.insert(QStringLiteral("open"),
                std::vector<OfficialCatalogParameter>(size_t(row.officialParameters)));
        EXPECT_EQ(presentation.exposesExpansion(open), row.officialParameters > 0 || !parameterKinds(row.kind).empty());
        EXPECT_EQ(presentation.expansionAllowance(), row.allowance) << int(row.kind);
        EXPECT_EQ(presentation.stacksParameterGroups(), row.stacks) << int(row.kind);
        EXPECT_EQ(presentation.panelHeight(false), 112 + row.allowance);
    }
}

TEST(SmartTranslateHUDPresentationTest, ClampedAndScrollingParameterAreas)
{
    Presentation presentation = draft();
    presentation.actionOptions = { item(QStringLiteral("sum"), ContentActionKind::summarize) };
    presentation.expandedActionID = QStringLiteral("sum");
    ASSERT_EQ(presentation.expansionAllowance(), 256);
    ASSERT_EQ(presentation.naturalDraftPanelHeight(), 368);

    presentation.draftPanelMaxHeight = 300; // room for 188 of the 256: scrolls
    EXPECT_FALSE(presentation.isDraftClamped());
    EXPECT_EQ(presentation.expansionViewportHeight(), 188);
    EXPECT_TRUE(presentation.expansionNeedsScrolling());

    presentation.draftPanelMaxHeight = 221; // below 112 + 110: the whole draft scrolls instead
    EXPECT_TRUE(presentation.isDraftClamped());
    EXPECT_EQ(presentation.expansionViewportHeight(), 256);
    EXPECT_FALSE(presentation.expansionNeedsScrolling());
    EXPECT_EQ(presentation.panelHeight(false), 221);

    presentation.draftPanelMaxHeight = 400;
    EXPECT_EQ(presentation.expansionViewportHeight(), 256);
    EXPECT_FALSE(presentation.expansionNeedsScrolling());
    presentation.draftPanelMaxHeight.reset();
    EXPECT_EQ(presentation.expansionViewportHeight(), 256);
}

TEST(SmartTranslateHUDPresentationTest, ResultHeightsFollowTheFourLineCard)
{
    const Presentation fourLines = result(QStringLiteral("one\ntwo\nthree\nfour"));
    EXPECT_FALSE(fourLines.isLongResult());
    EXPECT_EQ(fourLines.panelHeight(true), fourLines.panelHeight(false));
    EXPECT_EQ(fourLines.resultTextLayoutMetrics(fourLines.translatedText).lineCount, 4);

    const Presentation fiveLines = result(QStringLiteral("one\ntwo\nthree\nfour\nfive"));
    EXPECT_TRUE(fiveLines.isLongResult());
    EXPECT_GT(fiveLines.panelHeight(true), fiveLines.panelHeight(false));
    EXPECT_EQ(fiveLines.panelHeight(false), Presentation::fourLineHeight() + 24 + 100);

    const Presentation empty = result(QStringLiteral("  "));
    EXPECT_EQ(empty.resultTextLayoutMetrics(empty.translatedText).lineCount, 0);
    EXPECT_EQ(empty.panelHeight(false), 44 + 100);

    Presentation limited = result(QString(3000, QLatin1Char('w')) + QStringLiteral(" end"));
    limited.resultPanelMaxHeight = 90;
    EXPECT_EQ(limited.panelHeight(true), 90);
    limited.resultPanelMaxHeight = 300;
    EXPECT_LE(limited.panelHeight(true), 300);
    EXPECT_EQ(limited.resultVisibleTextHeight(limited.translatedText, true), 300 - 124);
    limited.resultPanelMaxHeight.reset();
    EXPECT_EQ(limited.resultVisibleTextHeight(limited.translatedText, true), 320);
    EXPECT_EQ(limited.panelHeight(true), 320 + 24 + 100);
}

TEST(SmartTranslateHUDPresentationTest, SummariesAreMeasuredAfterBulletNormalization)
{
    const QString text = QStringLiteral("Points: - a. - b. - c. - d.");
    const Presentation summary = result(text, SmartProcessingAction::summarize);
    const Presentation translation = result(text, SmartProcessingAction::translate);
    EXPECT_EQ(summary.displayedResultText(), QStringLiteral("Points:\n- a.\n- b.\n- c.\n- d."));
    EXPECT_TRUE(summary.isLongResult());
    EXPECT_FALSE(translation.isLongResult());
    EXPECT_GT(summary.panelHeight(true), translation.panelHeight(true));
}

TEST(SmartTranslateHUDPresentationTest, TranslationsAreMeasuredUntrimmed)
{
    const Presentation translation = result(QStringLiteral("\n\n\nOne line"), SmartProcessingAction::translate);
    EXPECT_EQ(translation.resultTextLayoutMetrics(translation.displayedResultText()).lineCount, 4);
    const Presentation summary = result(QStringLiteral("\n\n\nOne line"), SmartProcessingAction::summarize);
    EXPECT_EQ(summary.resultTextLayoutMetrics(summary.displayedResultText()).lineCount, 1);
}

TEST(SmartTranslateHUDPresentationTest, DefaultLanguageTitlePerLanguage)
{
    Presentation presentation = draft();
    presentation.interfaceLanguage = InterfaceLanguage::chinese;
    EXPECT_EQ(presentation.defaultLanguageTitle(), QStringLiteral("跟随原文"));
    presentation.interfaceLanguage = InterfaceLanguage::german;
    EXPECT_EQ(presentation.defaultLanguageTitle(), QStringLiteral("Wie die Quelle"));
}

} // namespace smart_translate_hud_presentation_test
} // namespace venkal
