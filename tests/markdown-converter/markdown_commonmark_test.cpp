// What a CommonMark reader makes of the converter's Markdown: each case's output is read back by
// cmark (the reference implementation) and must say what the source meant. A case that only
// compared Markdown texts would pass literal asterisks that a reader leaves standing.
#include "markdown-converter/markdown_content_converter.h"

#include "insertion/selection/content_action_source_representation.h"
#include "tests/support/runner/qt_test_printing.h"

#include <cmark.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace venkal {
namespace {

QString readBack(const QString& markdown)
{
    const QByteArray utf8 = markdown.toUtf8();
    const std::unique_ptr<char, decltype(&std::free)> html(
        cmark_markdown_to_html(utf8.constData(), size_t(utf8.size()), CMARK_OPT_DEFAULT | CMARK_OPT_UNSAFE), &std::free);
    return QString::fromUtf8(html.get()).trimmed();
}

QString fromHTML(const QString& html)
{
    const auto result = MarkdownContentConverter::htmlResult(html, QStringLiteral("x"), true, true, false);
    EXPECT_TRUE(result);
    return result ? result->output : QString();
}

struct ReadBackCase {
    const char16_t* source;
    const char16_t* read;
};

TEST(MarkdownCommonMark, EmphasisFromHTMLReadsBackAsTheSourceMeantIt)
{
    const ReadBackCase cases[] = {
        // Punctuation inside the emphasis, a letter outside it: "*" could neither open nor close.
        { u"<i>(x)</i>y", u"<p><em>(x)</em>y</p>" },
        { u"a<b>.b</b>c", u"<p>a<strong>.b</strong>c</p>" },
        { u"<b>\"quoted\"</b>s", u"<p><strong>&quot;quoted&quot;</strong>s</p>" },
        { u"snake<b>_case</b>", u"<p>snake<strong>_case</strong></p>" },
        { u"<b>50%</b>off", u"<p><strong>50%</strong>off</p>" },
        { u"x<i>-y-</i>z", u"<p>x<em>-y-</em>z</p>" },
        // White space alone, or at an emphasis's edges.
        { u"x<b> </b>y", u"<p>x y</p>" },
        { u"<b>x </b>y", u"<p><strong>x</strong> y</p>" },
        { u"a<i> b</i>", u"<p>a <em>b</em></p>" },
        { u"<p>a <b> b </b> c</p>", u"<p>a  <strong>b</strong>  c</p>" },
        // Emphases that meet.
        { u"<i>a</i><i>b</i>", u"<p><em>ab</em></p>" },
        { u"<b>a</b><b>b</b>c", u"<p><strong>ab</strong>c</p>" },
        { u"<b><i>a</i></b><b><i>b</i></b>", u"<p><em><strong>ab</strong></em></p>" },
        { u"<b>a</b><i>b</i>", u"<p><strong>a</strong><em>b</em></p>" },
        { u"<b>x<i>.y</i></b>z", u"<p><strong>x<em>.y</em></strong>z</p>" },
        // The plain cases stay delimiters.
        { u"<b>bold</b> and <i>it</i>.", u"<p><strong>bold</strong> and <em>it</em>.</p>" },
        { u"(<b>x</b>)", u"<p>(<strong>x</strong>)</p>" },
        { u"<b>x</b>'s", u"<p><strong>x</strong>'s</p>" },
        { u"in<b>word</b>s", u"<p>in<strong>word</strong>s</p>" },
        { u"中<b>文</b>字", u"<p>中<strong>文</strong>字</p>" },
        { u"<b>a*b</b>", u"<p><strong>a*b</strong></p>" },
        // Across blocks, line breaks and cells.
        { u"<b><p>a</p><p>b</p></b>", u"<p><strong>a</strong></p>\n<p><strong>b</strong></p>" },
        { u"<ul><li><b>a</b></li><li>b</li></ul>", u"<ul>\n<li><strong>a</strong></li>\n<li>b</li>\n</ul>" },
        { u"<b>x<br>y</b>", u"<p><strong>x<br />\ny</strong></p>" },
        { u"<table><tr><th>A</th></tr><tr><td><b>(1)</b>x</td></tr></table>",
            u"<p>| A |\n| --- |\n| <strong>(1)</strong>x |</p>" },
        // Broken markup: an emphasis left open ends with the fragment; a stray closer is dropped.
        { u"<b>open", u"<p><strong>open</strong></p>" },
        { u"a</b>b", u"<p>ab</p>" },
        // Input that holds the converter's own marks is text.
        { u"a\uFDD2b", u"<p>a\uFFFDb</p>" },
        // Lists and rules.
        { u"<ol start=3><li>a</li><li>b</li></ol>", u"<ol start=\"3\">\n<li>a</li>\n<li>b</li>\n</ol>" },
        { u"<ol start='x'><li>a</li></ol>", u"<ol>\n<li>a</li>\n</ol>" },
        { u"<p>a</p><hr><p>b</p>", u"<p>a</p>\n<hr />\n<p>b</p>" },
        { u"a<hr>b", u"<p>a</p>\n<hr />\n<p>b</p>" },
    };
    for (const auto& [source, read] : cases) {
        const QString markdown = fromHTML(QString::fromUtf16(source));
        EXPECT_EQ(readBack(markdown), QString::fromUtf16(read)) << QString::fromUtf16(source).toStdString() << " gave " << markdown.toStdString();
    }
}

TEST(MarkdownCommonMark, RichTextParagraphsAndLineBreaksStayApart)
{
    const ReadBackCase cases[] = {
        { u"{\\rtf1 first\\par second}", u"<p>first</p>\n<p>second</p>" },
        { u"{\\rtf1 a\\line b\\par c}", u"<p>a<br />\nb</p>\n<p>c</p>" },
        { u"{\\rtf1 {\\b Title}\\par body {\\i it}.}", u"<p><strong>Title</strong></p>\n<p>body <em>it</em>.</p>" },
        { u"{\\rtf1 {\\b (1)}x {\\b a}{\\b b}}", u"<p><strong>(1)</strong>x <strong>ab</strong></p>" },
        { u"{\\rtf1 {\\b bold \\line more}}", u"<p><strong>bold</strong><br />\n<strong>more</strong></p>" },
    };
    for (const auto& [source, read] : cases) {
        ContentActionSourceRepresentation representation;
        representation.rawText = QStringLiteral("x");
        representation.richText = QString::fromUtf16(source).toUtf8();
        const QString markdown = MarkdownContentConverter::convert(representation, {}).output;
        EXPECT_EQ(readBack(markdown), QString::fromUtf16(read)) << QString::fromUtf16(source).toStdString() << " gave " << markdown.toStdString();
    }
}

} // namespace
} // namespace venkal
