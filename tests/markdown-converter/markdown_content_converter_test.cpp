#include "markdown-converter/markdown_content_converter.h"
#include "markdown-converter/markdown_conversion_task.h"

#include "app/catalog/official_catalog_parameter.h"
#include "insertion/selection/content_action_source_representation.h"

#include "tests/support/runner/qt_test_printing.h"

#include "tests/support/runner/test_wait.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Warning = LocalContentActionResult::Warning;

// The catalog hands over its chosen values as they are.
static_assert(std::is_same_v<MarkdownConversionParameters, std::map<QString, OfficialParameterValue>>);

ContentActionSourceRepresentation source(const QString& rawText, std::optional<QByteArray> html = std::nullopt,
    std::optional<QByteArray> richText = std::nullopt)
{
    ContentActionSourceRepresentation out;
    out.rawText = rawText;
    out.html = std::move(html);
    out.richText = std::move(richText);
    return out;
}

TEST(MarkdownContentConverter, EscapeOfTheDocumentedExamples)
{
    const std::tuple<const char16_t*, bool, const char16_t*> cases[] = {
        { u"  # x", true, u"&#32; \\# x" },
        { u"1. a", true, u"1\\. a" },
        { u"a-b", true, u"a\\-b" },
        { u"a-b", false, u"a-b" },
        { u"\\`*_[]<>|", false, u"\\\\\\`\\*\\_\\[\\]\\<\\>\\|" },
        { u"#+-=.)!", true, u"\\#\\+\\-\\=\\.\\)\\!" },
        { u"\tx\n y\n\tz", true, u"&#9;x\n&#32;y\n&#9;z" },
        // A carriage return and line feed are one character that starts no line.
        { u"a\r\n b", true, u"a\r\n b" },
        { u"a\r b", true, u"a\r b" },
        // Only the first character of a line gets a reference.
        { u"\n  x", true, u"\n&#32; x" },
        // Tildes (fences, strike-through) and an ampersand that would read as a reference.
        { u"~~~\n~~x~~", true, u"\\~\\~\\~\n\\~\\~x\\~\\~" },
        { u"&copy; &#169; &#x41; R&D &; &#; &#xZ; a&b c", true, u"\\&copy; \\&\\#169; \\&\\#x41; R&D &; &\\#; &\\#xZ; a&b c" },
        // A syntax character with a combining mark is escaped all the same.
        { u"*\u0301a*", true, u"\\*\u0301a\\*" },
        { u"\U0001F468\u200D\U0001F469 *", true, u"\U0001F468\u200D\U0001F469 \\*" },
    };
    for (const auto& [input, literalBlocks, expected] : cases) {
        EXPECT_EQ(MarkdownContentConverter::escape(QString::fromUtf16(input), literalBlocks),
            QString::fromUtf16(expected))
            << QString::fromUtf16(input).toStdString();
    }
}

TEST(MarkdownContentConverter, SafeURLOfTheDocumentedExamples)
{
    const std::pair<const char16_t*, bool> cases[] = {
        { u"", false },
        { u"/path", false },
        { u"#top", false },
        { u"relative/page.html", false },
        { u"javascript:alert(1)", false },
        { u"JavaScript:alert", false },
        { u"data:text/html,x", false },
        { u"file:///etc/passwd", false },
        { u"ftp://example.com/x", false },
        { u"https://example.com/a?b=c#d", true },
        { u"HTTPS://example.com", true },
        { u"http://example.com", true },
        { u"mailto:someone@example.com", true },
        { u"https://example.com/a b", false },
        { u"https://example.com/a_(b)", false },
        { u"https://example.com/\u00A0", false },
        { u"https://example.com/\u2028", false },
        { u"https://example.com/\u200B", false },
        { u"https://exa\u0001mple.com", false },
        { u"https://example.com/\t", false },
        { u"http://[::1", false },
        { u"https://example.com/%zz", false },
    };
    for (const auto& [target, safe] : cases) {
        EXPECT_EQ(MarkdownContentConverter::safeURL(QString::fromUtf16(target)), safe)
            << QString::fromUtf16(target).toStdString();
    }
}

TEST(MarkdownContentConverter, PlainTextNeutralisesUnsafeReferencesOutsideCode)
{
    const std::tuple<const char16_t*, const char16_t*, QList<Warning>> cases[] = {
        { u"see [site](https://example.com) now", u"see [site](https://example.com) now", { Warning::plainTextOnly } },
        { u"see [x](data:x) now", u"see \\[x\\](data:x) now", { Warning::plainTextOnly, Warning::unsafeReference } },
        { u"a <b> c", u"a \\<b\\> c", { Warning::plainTextOnly, Warning::unsafeReference } },
        { u"[a](<x>)", u"\\[a\\](\\<x\\>)", { Warning::plainTextOnly, Warning::unsafeReference } },
        { u"![i](javascript:x) and [j](#top)", u"!\\[i\\](javascript:x) and \\[j\\](#top)",
            { Warning::plainTextOnly, Warning::unsafeReference } },
        { u"[ref]: javascript:alert", u"\\[ref\\]: javascript:alert",
            { Warning::plainTextOnly, Warning::unsafeReference } },
        { u"   [ref]: https://example.com", u"   [ref]: https://example.com", { Warning::plainTextOnly } },
        { u"<https://example.com>", u"<https://example.com>", { Warning::plainTextOnly } },
        // White space is Unicode white space: the em space ends the target, which is safe.
        { u"[r]: https://example.com\u2003x", u"[r]: https://example.com\u2003x", { Warning::plainTextOnly } },
        { u"[r]:\u00A0data:x", u"\\[r\\]:\u00A0data:x", { Warning::plainTextOnly, Warning::unsafeReference } },
        // Code is left alone: a span, a fenced block, an indented line.
        { u"`[x](data:x)` and `<b>`", u"`[x](data:x)` and `<b>`", { Warning::plainTextOnly } },
        { u"```\n[x](data:x)\n```\n<b>", u"```\n[x](data:x)\n```\n\\<b\\>",
            { Warning::plainTextOnly, Warning::unsafeReference } },
        { u"    [x](data:x)\n\t<b>", u"    [x](data:x)\n\t<b>", { Warning::plainTextOnly } },
        // The code span sits on the second line: offsets run over the lines, CR LF included.
        { u"a\r\n`<b>` <c>", u"a\r\n`<b>` \\<c\\>", { Warning::plainTextOnly, Warning::unsafeReference } },
    };
    for (const auto& [input, output, warnings] : cases) {
        const QString text = QString::fromUtf16(input);
        const auto result = MarkdownContentConverter::convert(source(text), {});
        EXPECT_EQ(result.original, text);
        EXPECT_EQ(result.output, QString::fromUtf16(output)) << text.toStdString();
        EXPECT_EQ(result.warnings, warnings) << text.toStdString();
    }
}

TEST(MarkdownContentConverter, PathChoiceAndParameters)
{
    const QByteArray html = "<p>a<br>b <a href=\"https://example.com\">l</a></p>";
    const QByteArray rtf = "{\\rtf1\\ansi {\\b bold}}";
    // HTML wins over rich text.
    auto result = MarkdownContentConverter::convert(source(QStringLiteral("a b l"), html, rtf), {});
    EXPECT_EQ(result.output, QStringLiteral("a  \nb [l](https://example.com)"));
    EXPECT_TRUE(result.warnings.isEmpty());
    // HTML that is not UTF-8 falls through to rich text, then to plain text.
    result = MarkdownContentConverter::convert(source(QStringLiteral("bold"), QByteArray("<b>\xff</b>"), rtf), {});
    EXPECT_EQ(result.output, QStringLiteral("**bold**"));
    EXPECT_EQ(result.warnings, QList<Warning> { Warning::unsupportedStructure });
    result = MarkdownContentConverter::convert(source(QStringLiteral("x*"), QByteArray("\xc3\x28")), {});
    EXPECT_EQ(result.output, QStringLiteral("x*"));
    EXPECT_EQ(result.warnings, QList<Warning> { Warning::plainTextOnly });
    result = MarkdownContentConverter::convert(source(QStringLiteral("x"), std::nullopt, QByteArray("not rtf")), {});
    EXPECT_EQ(result.warnings, QList<Warning> { Warning::plainTextOnly });

    // Only the text "hard" turns hard breaks on; only the flag false turns links or images off.
    const QString twoLines = QStringLiteral("a\nb");
    EXPECT_EQ(MarkdownContentConverter::convert(source(twoLines), { { QStringLiteral("line_breaks"), true } }).output,
        twoLines);
    EXPECT_EQ(MarkdownContentConverter::convert(source(twoLines), { { QStringLiteral("line_breaks"), QStringLiteral("Hard") } })
                  .output,
        twoLines);
    EXPECT_EQ(MarkdownContentConverter::convert(source(twoLines), { { QStringLiteral("line_breaks"), QStringLiteral("hard") } })
                  .output,
        QStringLiteral("a  \nb"));
    const QByteArray linked = "<a href=\"https://example.com\">l</a><img src=\"https://example.com/i.png\" alt=\"i\">";
    EXPECT_EQ(MarkdownContentConverter::convert(source(QStringLiteral("l"), linked),
                  { { QStringLiteral("preserve_links"), QStringLiteral("false") } })
                  .output,
        QStringLiteral("[l](https://example.com)![i](https://example.com/i.png)"));
    EXPECT_EQ(MarkdownContentConverter::convert(source(QStringLiteral("l"), linked),
                  { { QStringLiteral("preserve_links"), false }, { QStringLiteral("preserve_images"), false } })
                  .output,
        QStringLiteral("li"));
}

TEST(MarkdownContentConverter, CodeThatCannotBePlacedGivesTheEscapedText)
{
    const QString text = QStringLiteral("a `\n` [x](data:y) #");
    const auto result = MarkdownContentConverter::convert(source(text), {});
    EXPECT_EQ(result.output, QStringLiteral("a \\`\n\\` \\[x\\](data:y\\) \\#"));
    EXPECT_EQ(result.warnings, (QList<Warning> { Warning::plainTextOnly, Warning::unsupportedStructure }));
    // Also when only the hard breaks meet it, on the HTML path.
    const auto html = MarkdownContentConverter::convert(source(text, QByteArray("<p>a <code>\n</code> b</p>")),
        { { QStringLiteral("line_breaks"), QStringLiteral("hard") } });
    EXPECT_EQ(html.output, QStringLiteral("a \\`\n\\` \\[x\\](data:y\\) \\#"));
    EXPECT_EQ(html.warnings, (QList<Warning> { Warning::plainTextOnly, Warning::unsupportedStructure }));
}

TEST(MarkdownContentConverter, TheTaskFormGivesTheSameResult)
{
    const auto input = source(QStringLiteral("x"), QByteArray("<h1>T</h1><a href='data:x'>l</a>"));
    const MarkdownConversionParameters parameters { { QStringLiteral("line_breaks"), QStringLiteral("hard") } };
    const auto expected = MarkdownContentConverter::convert(input, parameters);
    EXPECT_EQ(testing::resultOf(convertToMarkdownInBackground(input, parameters)), expected);
    EXPECT_EQ(expected.output, QStringLiteral("# T\n\nl"));
}

} // namespace
} // namespace venkal
