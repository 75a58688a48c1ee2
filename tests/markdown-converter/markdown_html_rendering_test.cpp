#include "markdown-converter/markdown_content_converter.h"

#include "tests/support/runner/qt_test_printing.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Warning = LocalContentActionResult::Warning;

struct RenderCase {
    const char16_t* html;
    const char16_t* markdown;
    QList<Warning> warnings;
    const char16_t* original = u"x";
};

LocalContentActionResult render(const QString& html, const QString& original, bool links = true, bool images = true,
    bool hard = false)
{
    auto result = MarkdownContentConverter::htmlResult(html, original, links, images, hard);
    EXPECT_TRUE(result);
    return result ? *result : LocalContentActionResult {};
}

TEST(MarkdownHTMLRendering, PairsOfTheDocumentedExamples)
{
    const QString T = QStringLiteral("https://example.com/p?q=1");
    const RenderCase cases[] = {
        { u"<h2>Title</h2><p>Text</p>", u"## Title\n\nText", {} },
        { u"<p><b>x</b> and <i>y</i></p>", u"**x**&#32;and *y*", {} },
        { u"<ul><li>a</li><li>b<ol><li>c</li></ol></li></ul>", u"- a\n- b\n\n  1. c", {} },
        { u"<blockquote><p>a</p><p>b</p></blockquote>", u"> a\n> \n> b", {} },
        { u"<blockquote>a<blockquote>b</blockquote></blockquote>", u"> a\n> \n> > b", {} },
        { u"<table><tr><th>A</th><th>B</th></tr><tr><td>1</td><td>2</td></tr></table>",
            u"| A | B |\n| --- | --- |\n| 1 | 2 |", {} },
        { u"<table><tr><td><p>a</p></td><td>a<br>b</td></tr></table>", u"| a | a<br>b |\n| --- | --- |", {} },
        { u"<table><tr><td colspan=2>a</td></tr></table>", u"| a |\n| --- |", { Warning::unsupportedStructure } },
        { u"<pre><code>a`b</code></pre>", u"```\na`b\n```", {} },
        { u"<pre>x\n</pre>", u"```\nx\n```", {} },
        { u"<pre>a ``` b</pre>", u"````\na ``` b\n````", {} },
        { u"<code>a`b</code>", u"``a`b``", {} },
        { u"<code>`a</code>", u"`` `a ``", {} },
        { u"<code> a </code>", u"`  a  `", {} },
        { u"<code>  </code>", u"`  `", {} },
        { u"<code></code>", u"``", {} },
        { u"<code>&lt;b&gt; *x*</code>", u"`<b> *x*`", {} },
        { u"<table><tr><td><code>a|b</code></td></tr></table>", u"| a\\|b |\n| --- |",
            { Warning::unsupportedStructure } },
        { u"<table><tr><td><code>a</code></td></tr></table>", u"| `a` |\n| --- |", {} },
        { u"<a href='https://example.com/p?q=1'>site</a>", u"[site](https://example.com/p?q=1)", {} },
        { u"<a href='data:x'>site</a>", u"site", { Warning::unsafeReference } },
        { u"<a href='javascript:alert(1)'>go</a>", u"go", { Warning::unsafeReference } },
        { u"<a href='/relative'>r</a><a href='#frag'>f</a>", u"rf", { Warning::unsafeReference } },
        { u"<a name='x'>anchor</a>", u"anchor", {} },
        { u"<img src='https://example.com/p?q=1' alt='a*b'>", u"![a\\*b](https://example.com/p?q=1)", {} },
        { u"<img src='data:image/png;base64,AAAA' alt='pic'>", u"pic", { Warning::unsafeReference } },
        { u"&lt;b&gt;", u"\\<b\\>", {} },
        { u"<p>&amp;copy; ~~~</p>", u"\\&copy; \\~\\~\\~", {} },
        { u"<p>a<script>x()</script>b</p>", u"ab", { Warning::unsupportedStructure } },
        { u"<u>x</u>", u"x", { Warning::unsupportedStructure } },
        { u"<!--StartFragment-->x", u"x", { Warning::unsupportedStructure } },
        { u"<script>x</script>", u"x", { Warning::plainTextOnly, Warning::unsupportedStructure } },
        { u"<svg/>lost", u"x", { Warning::plainTextOnly, Warning::unsupportedStructure } },
        // The fallback's warnings join the rendering's, each once and sorted by raw value.
        { u"<script>x</script><img src='data:y'>", u"\\[a\\](data:x)",
            { Warning::plainTextOnly, Warning::unsafeReference, Warning::unsupportedStructure }, u"[a](data:x)" },
        { u"<style>p{}</style><iframe src='https://e.com'>i</iframe><object>o</object>ok", u"ok",
            { Warning::unsupportedStructure } },
        { u"a<br>", u"a  ", {} },
        // White space at the edges of an emphasis goes outside its markers, where a reader
        // still sees emphasis.
        { u"<b>Note: </b>text", u"**Note:** text", {} },
        { u"Hello<b> world</b>!", u"Hello&#32;**world**\\!", {} },
        { u"<i>a&nbsp;<b>b </b></i>", u"*a\u00A0**b*** ", {} },
        { u"<b>x<br></b>y", u"**x**  \ny", {} },
        { u"<b> </b>", u"&#32;", {} },
        { u"<table><tr><td><b>a<br></b></td></tr></table>", u"| **a<br>** |\n| --- |", {} },
        { u"<a href='https://example.com/p?q=1'>open", u"[open", { Warning::unsupportedStructure } },
        { u"<pre>code", u"```\ncode\n```", { Warning::unsupportedStructure } },
        { u"<pre>a<b>b</b></pre>", u"```\nab\n```", { Warning::unsupportedStructure } },
        { u"<code>a<i>b</i></code>", u"`ab`", { Warning::unsupportedStructure } },
        { u"<p>1. not a list</p><p> # not a heading</p>", u"1\\. not a list\n\n&#32;\\# not a heading", {} },
        { u"<div>*a* _b_ [c](d) `e` | f</div>", u"\\*a\\* \\_b\\_ \\[c\\](d\\) \\`e\\` \\| f", {} },
        { u"<h7>x</h7>", u"x", { Warning::unsupportedStructure } },
        { u"<li>loose</li>", u"- loose", {} },
        { u"", u"", {}, u"" },
    };
    for (const auto& c : cases) {
        const QString html = QString::fromUtf16(c.html);
        const auto result = render(html, QString::fromUtf16(c.original));
        EXPECT_EQ(result.output, QString::fromUtf16(c.markdown)) << html.toStdString();
        EXPECT_EQ(result.warnings, c.warnings) << html.toStdString();
        EXPECT_EQ(result.original, QString::fromUtf16(c.original));
    }
    Q_UNUSED(T);
}

TEST(MarkdownHTMLRendering, LinkAndImageSwitches)
{
    const QString html = QStringLiteral("<a href='https://example.com'>site</a> <img src='https://example.com/i.png' "
                                        "alt='i'><a href='data:x'>bad</a><img src='data:y' alt='b'>");
    auto result = render(html, QStringLiteral("x"), false, false);
    EXPECT_EQ(result.output, QStringLiteral("site&#32;ibadb"));
    // An unsafe target still warns when the switch is off.
    EXPECT_EQ(result.warnings, QList<Warning> { Warning::unsafeReference });
    result = render(html, QStringLiteral("x"), true, true);
    EXPECT_EQ(result.output, QStringLiteral("[site](https://example.com)&#32;![i](https://example.com/i.png)badb"));
}

TEST(MarkdownHTMLRendering, HardBreaksAtTheEnd)
{
    const auto result = render(QStringLiteral("<p>a\nb</p><pre>c\nd</pre>"), QStringLiteral("x"), true, true, true);
    EXPECT_EQ(result.output, QStringLiteral("a  \nb\n\n```\nc\nd\n```"));
}

TEST(MarkdownHTMLRendering, AQuoteOpenedInACellAfterItsBreakQuotesNothingBeyondTheOutput)
{
    const auto result = render(QStringLiteral("<table><tr><td>a<p></p><blockquote></td></blockquote></tr></table>"),
        QStringLiteral("x"));
    EXPECT_FALSE(result.output.isEmpty());
    EXPECT_TRUE(result.output.startsWith(QStringLiteral("| a")));
}

} // namespace
} // namespace venkal
