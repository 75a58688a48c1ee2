#include "smart-actions/panel/smart_translate_hud_result_text.h"

#include <gtest/gtest.h>

namespace venkal {
namespace smart_translate_hud_result_text_test {

TEST(SmartTranslateHUDResultTextTest, InlineBulletListsAcrossExamplesAndEdges)
{
    struct Row {
        const char* input;
        const char* output;
    };
    const Row rows[] = {
        { "Key points: - fast. - cheap.", "Key points:\n- fast.\n- cheap." },
        // The second dash follows a letter: one marker only.
        { "Key points: - fast - cheap", "Key points: - fast - cheap" },
        { "* a\n* b", "- a\n- b" },
        { "要点：• 快。• 省。", "要点：\n- 快。\n- 省。" },
        { "a\r\nb", "a\nb" },
        { "a\rb\r\n", "a\nb\n" },
        { "- only one item", "- only one item" },
        { "- \n- x", "- \n- x" },
        // Numbered lists are no bullet lists.
        { "Steps: 1. one. 2. two.", "Steps: 1. one. 2. two." },
        // A bullet followed by a line break: its content starts on the next line.
        { "Intro.\n-\n  first\n- second", "Intro.\n- first\n- second" },
        // Only spaces or tabs back to the start, or back to a line break.
        { " \t- a\n   - b", "- a\n- b" },
        // "•" glued to its text is no bullet.
        { "List: •a. •b.", "List: •a. •b." },
        // Glued dashes and a dash at the very end never count.
        { "A well-known tool. - one. - two -", "A well-known tool.\n- one.\n- two -" },
        // A blank intro is dropped; text after the last bullet belongs to the last item.
        { "   \n- a\n- b and more.", "- a\n- b and more." },
        // Full-width question mark and semicolon separate items.
        { "问题？- 一；- 二", "问题？\n- 一；\n- 二" },
        // A bullet inside an item starts the next item.
        { "Points: - one: - two", "Points:\n- one:\n- two" },
        { "", "" },
    };
    for (const Row& row : rows)
        EXPECT_EQ(SmartTranslateHUDResultText::normalizeInlineBulletList(QString::fromUtf8(row.input)),
            QString::fromUtf8(row.output))
            << row.input;
}

TEST(SmartTranslateHUDResultTextTest, CountsGraphemeClustersNotCodeUnits)
{
    // An emoji of several code units after punctuation, and a bullet carrying a combining mark
    // (one character that is not a bullet).
    EXPECT_EQ(SmartTranslateHUDResultText::normalizeInlineBulletList(
                  QString::fromUtf8("Go 👍🏽. - a 👍🏽. - b")),
        QString::fromUtf8("Go 👍🏽.\n- a 👍🏽.\n- b"));
    EXPECT_EQ(SmartTranslateHUDResultText::normalizeInlineBulletList(QString::fromUtf8("x. -\u0301 a. -\u0301 b")),
        QString::fromUtf8("x. -\u0301 a. -\u0301 b"));
    // A no-break space counts as whitespace after the bullet.
    EXPECT_EQ(SmartTranslateHUDResultText::normalizeInlineBulletList(QString::fromUtf8("x. -\u00A0a. -\u00A0b")),
        QString::fromUtf8("x.\n- a.\n- b"));
}

TEST(SmartTranslateHUDResultTextTest, DisplayedTextTrimsOnlySummariesAndExplanations)
{
    const QString text = QStringLiteral("\n\n  Key points: - fast. - cheap.  \n");
    EXPECT_EQ(SmartTranslateHUDResultText::displayedText(text, SmartProcessingAction::summarize),
        QStringLiteral("Key points:\n- fast.\n- cheap."));
    EXPECT_EQ(SmartTranslateHUDResultText::displayedText(text, SmartProcessingAction::explain),
        QStringLiteral("Key points:\n- fast.\n- cheap."));
    for (const SmartProcessingAction action : { SmartProcessingAction::translate, SmartProcessingAction::rewrite,
             SmartProcessingAction::saveToNotes, SmartProcessingAction::voiceCommand })
        EXPECT_EQ(SmartTranslateHUDResultText::displayedText(text, action), text);
}

} // namespace smart_translate_hud_result_text_test
} // namespace venkal
