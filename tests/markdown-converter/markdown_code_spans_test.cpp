#include "markdown-converter/markdown_code_spans.h"
#include "markdown-converter/markdown_content_converter.h"

#include "tests/support/runner/qt_test_printing.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using MarkdownCodeSpans::Range;

struct RangeCase {
    const char16_t* text;
    QList<Range> expected;
};

TEST(MarkdownCodeSpans, RangesAreInputPositionsBetweenTheBacktickStrings)
{
    const RangeCase cases[] = {
        { u"no code here", {} },
        { u"a `b` c", { { 3, 1 } } },
        { u"x\r\n`y`", { { 4, 1 } } },
        { u"x\r`y`", { { 3, 1 } } },
        { u"\r\n\r\n`y` `zz`", { { 5, 1 }, { 9, 2 } } },
        // Double backticks around content that starts with a backtick: the range covers the
        // content between the two-backtick strings, the stripped spaces included.
        { u"`` `a ``", { { 2, 4 } } },
        { u"``a`b``", { { 2, 3 } } },
        // A span over a line break (CR LF) keeps the whole break inside.
        { u"`a\r\nb`", { { 1, 4 } } },
        // Content that starts with a line ending, and a continuation line's indentation.
        { u"`\nfoo`", { { 1, 4 } } },
        { u"x `\r\n  foo` y", { { 3, 7 } } },
        { u"`a ` `  b`", { { 1, 2 }, { 6, 3 } } },
        // Positions count UTF-16 units: the emoji before the span is two.
        { u"\U0001F600 `\u00E9`", { { 4, 1 } } },
        // Not code: an unclosed backtick string, code in a fenced block, a backslash escape.
        { u"a `b", {} },
        { u"```\n`x`\n```", {} },
        { u"\\`x`", {} },
        { u"    `indented code`", {} },
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const auto found = MarkdownCodeSpans::ranges(text);
        ASSERT_TRUE(found) << text.toStdString();
        EXPECT_EQ(*found, c.expected) << text.toStdString();
    }
}

TEST(MarkdownCodeSpans, ASpanTheParserCannotPlaceIsAFailure)
{
    // The content is only a line break: the parser reports a space that lies in no buffer.
    EXPECT_FALSE(MarkdownCodeSpans::ranges(QStringLiteral("a `\n` b")));
}

TEST(MarkdownCodeSpans, TooManyBracketsInOneParagraphIsAFailure)
{
    const qsizetype limit = MarkdownCodeSpans::maximumBracketsPerParagraph;
    const QString pair = QStringLiteral("[x] ");
    EXPECT_TRUE(MarkdownCodeSpans::ranges(pair.repeated(limit) + QStringLiteral("`c`")));
    EXPECT_FALSE(MarkdownCodeSpans::ranges(pair.repeated(limit + 1) + QStringLiteral("`c`")));
    // Blank lines end paragraphs: the same brackets in two paragraphs are read.
    const auto split = MarkdownCodeSpans::ranges(
        pair.repeated(limit) + QStringLiteral("\n \t\r\n") + pair.repeated(limit) + QStringLiteral("`c`"));
    ASSERT_TRUE(split);
    EXPECT_EQ(split->size(), 1);
}

TEST(MarkdownCodeSpans, FenceTracking)
{
    struct Step {
        const char16_t* line;
        bool fenceLine;
        std::optional<QString> state;
    };
    const std::vector<std::vector<Step>> walks {
        { { u"````", true, QStringLiteral("````") }, { u"```", true, QStringLiteral("````") },
            { u"  `````  ", true, std::nullopt } },
        { { u"```", true, QStringLiteral("```") }, { u"~~~", true, QStringLiteral("```") },
            { u"``` x", true, QStringLiteral("```") }, { u"```\t", true, std::nullopt } },
        { { u"``` x", true, QStringLiteral("```") } },
        { { u"``", false, std::nullopt }, { u"text ```", false, std::nullopt } },
        { { u"\u3000~~~~", true, QStringLiteral("~~~~") } },
    };
    for (const auto& walk : walks) {
        MarkdownCodeSpans::FenceState state;
        for (const auto& step : walk) {
            const QString line = QString::fromUtf16(step.line);
            EXPECT_EQ(MarkdownCodeSpans::trackFence(line, state), step.fenceLine) << line.toStdString();
            EXPECT_EQ(state, step.state) << line.toStdString();
        }
    }
}

TEST(MarkdownCodeSpans, HardBreaks)
{
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        { u"a\nb", u"a  \nb" },
        { u"a\nb\nc", u"a  \nb  \nc" },
        { u"a\n\nb", u"a\n\nb" },
        { u"a\n```\nx\ny\n```\nb", u"a\n```\nx\ny\n```\nb" },
        { u"a\n~~~\nx", u"a\n~~~\nx" },
        { u"a  \nb", u"a  \nb" },
        { u"a\\\nb", u"a\\\nb" },
        { u" a\nb", u" a\nb" },
        { u"\ta\nb", u"\ta\nb" },
        { u"x `a\nb` y\nz", u"x `a\nb` y  \nz" },
        { u"a\n   \nb", u"a\n   \nb" },
        { u"a\r\nb", u"a\r  \nb" },
    };
    for (const auto& [input, expected] : cases) {
        const auto broken = MarkdownContentConverter::hardBreaks(QString::fromUtf16(input));
        ASSERT_TRUE(broken) << QString::fromUtf16(input).toStdString();
        EXPECT_EQ(*broken, QString::fromUtf16(expected)) << QString::fromUtf16(input).toStdString();
    }
}

TEST(MarkdownCodeSpans, HardBreaksPassOnTheFailure)
{
    EXPECT_FALSE(MarkdownContentConverter::hardBreaks(QStringLiteral("a `\n` b\nc")));
}

} // namespace
} // namespace venkal
