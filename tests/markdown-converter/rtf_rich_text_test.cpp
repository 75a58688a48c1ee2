#include "markdown-converter/markdown_content_converter.h"
#include "markdown-converter/rtf_styled_text_reader.h"

#include "insertion/selection/content_action_source_representation.h"

#include "tests/support/runner/qt_test_printing.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using StyledRun = RtfStyledTextReader::Run;
using Warning = LocalContentActionResult::Warning;

QList<StyledRun> runs(const QByteArray& rtf)
{
    const auto read = RtfStyledTextReader::read(rtf);
    EXPECT_TRUE(read) << rtf.toStdString();
    return read.value_or(QList<StyledRun>());
}

TEST(RtfStyledTextReader, ReadsRunsWithTheirTraitsAndLinks)
{
    struct Case {
        QByteArray rtf;
        QList<StyledRun> expected;
    };
    const Case cases[] = {
        { "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Helvetica;}}{\\colortbl;\\red0\\green0\\blue0;}\\f0 plain "
          "{\\b bold}\\b0  and \\i it\\i0\\par next}",
            { { "plain ", false, false, {} }, { "bold", true, false, {} }, { " and ", false, false, {} },
                { "it", false, true, {} }, { "\nnext", false, false, {} } } },
        { "{\\rtf1 \\b\\i x\\plain  y}", { { "x", true, true, {} }, { " y", false, false, {} } } },
        { "{\\rtf1 \\b1 a\\b0 b\\b2 c}", { { "a", true, false, {} }, { "b", false, false, {} }, { "c", true, false, {} } } },
        // \uN with its fallback skipped, negative values, and \ucN changing the count.
        { "{\\rtf1 caf\\u233?\\u-3913 ?{\\uc2\\u8212\\'97\\'97}x}",
            { { QString::fromUtf16(u"caf\u00E9\uF0B7\u2014x"), false, false, {} } } },
        { "{\\rtf1\\uc0 a\\u8364 b}", { { QString::fromUtf16(u"a\u20ACb"), false, false, {} } } },
        // \'hh in the document's code page.
        { "{\\rtf1\\ansi\\ansicpg1252 \\'93q\\'94 \\'e9}", { { QString::fromUtf16(u"\u201Cq\u201D \u00E9"), false, false, {} } } },
        { "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8}", { { QString::fromUtf16(u"\u041F\u0440\u0438"), false, false, {} } } },
        // Escaped characters, \line and \tab, and destinations that are not text.
        { "{\\rtf1 a\\{b\\}c\\\\d\\line e\\tab f{\\*\\generator x;}{\\pict\\pngblip 89504e47}{\\*\\unknown z}}",
            { { QString::fromUtf16(u"a{b}c\\d\u2028e\tf"), false, false, {} } } },
        // A HYPERLINK field: the result text carries the target.
        { "{\\rtf1 see {\\field{\\*\\fldinst{HYPERLINK \"https://example.com/a\"}}{\\fldrslt{\\ul\\b site}}} now}",
            { { "see ", false, false, {} }, { "site", true, false, QStringLiteral("https://example.com/a") },
                { " now", false, false, {} } } },
        { "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \\\\l \"top\"}{\\fldrslt up}}}",
            { { "up", false, false, QStringLiteral("#top") } } },
        { "{\\rtf1 {\\field{\\*\\fldinst PAGE}{\\fldrslt 3}}}", { { "3", false, false, {} } } },
        // \bin data is skipped whole, braces and all.
        { QByteArray("{\\rtf1 a{\\pict\\bin4 {}}\\}b}"), { { "ab", false, false, {} } } },
        // Unbalanced: what was read is kept.
        { "{\\rtf1 {\\b open", { { "open", true, false, {} } } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(runs(c.rtf), c.expected) << c.rtf.toStdString();
}

TEST(RtfStyledTextReader, RefusesWhatItCannotRead)
{
    EXPECT_FALSE(RtfStyledTextReader::read(QByteArray()));
    EXPECT_FALSE(RtfStyledTextReader::read("plain text"));
    EXPECT_FALSE(RtfStyledTextReader::read(" {\\rtf1 x}"));
    QByteArray deep = "{\\rtf1 ";
    deep += QByteArray(RtfStyledTextReader::maximumDepth + 1, '{');
    EXPECT_FALSE(RtfStyledTextReader::read(deep));
    QByteArray huge = "{\\rtf1 ";
    huge += QByteArray(RtfStyledTextReader::maximumSize, 'a');
    EXPECT_FALSE(RtfStyledTextReader::read(huge));
}

ContentActionSourceRepresentation richSource(const QByteArray& rtf)
{
    ContentActionSourceRepresentation source;
    source.rawText = QStringLiteral("raw");
    source.richText = rtf;
    return source;
}

TEST(MarkdownContentConverter, RichTextRunsBecomeMarkdown)
{
    const std::pair<QByteArray, const char16_t*> cases[] = {
        { "{\\rtf1 \\b\\i x}", u"***x***" },
        { "{\\rtf1 {\\b x} and {\\i y}}", u"**x**&#32;and *y*" },
        { "{\\rtf1 1. *a*\\par  b}", u"1\\. \\*a\\*\n\n&#32;b" },
        // A bold paragraph's run ends with its paragraph break: the emphasis closes before it.
        { "{\\rtf1 \\b Title \\par\\b0 body {\\i  spaced }}", u"**Title** \n\nbody &#32;*spaced* " },
        { "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"https://example.com\"}{\\fldrslt site}}}", u"[site](https://example.com)" },
        { "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"javascript:alert(1)\"}{\\fldrslt [x]}}}", u"\\[x\\]" },
    };
    for (const auto& [rtf, expected] : cases) {
        const auto result = MarkdownContentConverter::convert(richSource(rtf), {});
        EXPECT_EQ(result.output, QString::fromUtf16(expected)) << rtf.toStdString();
        EXPECT_EQ(result.warnings, QList<Warning> { Warning::unsupportedStructure });
        EXPECT_EQ(result.original, QStringLiteral("raw"));
    }
    const QByteArray linked = "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"https://example.com\"}{\\fldrslt site}}\\par b}";
    EXPECT_EQ(MarkdownContentConverter::convert(richSource(linked), { { QStringLiteral("preserve_links"), false } }).output,
        QStringLiteral("site\n\nb"));
    EXPECT_EQ(MarkdownContentConverter::convert(richSource(linked), { { QStringLiteral("line_breaks"), QStringLiteral("hard") } })
                  .output,
        QStringLiteral("[site](https://example.com)\n\nb"));
}

} // namespace
} // namespace venkal
