#include "markdown-converter/inert_html_fragment.h"
#include "markdown-converter/markdown_content_converter.h"
#include "tests/support/runner/build_tree.h"

#include "tests/support/runner/qt_test_printing.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>

namespace venkal {
namespace {

// One token as a short text: «text» for text, <name attrs> or </name> for tags, with the raw
// tag after "=" when it says more than the name.
QString describe(const InertHTMLFragment::Token& token)
{
    if (token.isText())
        return QStringLiteral("«%1»").arg(*token.text);
    QString out = token.closing ? QStringLiteral("</") : QStringLiteral("<");
    out += token.name;
    for (auto it = token.attributes.begin(); it != token.attributes.end(); ++it)
        out += QStringLiteral(" %1=%2").arg(it.key(), it.value());
    out += u'>';
    out += QStringLiteral(" raw=") + token.raw;
    return out;
}

QStringList describeAll(const QString& html)
{
    QStringList out;
    for (const auto& token : InertHTMLFragment::tokens(html))
        out.append(describe(token));
    return out;
}

QString joined(const QList<InertHTMLFragment::Token>& tokens)
{
    QString out;
    for (const auto& token : tokens)
        out += token.isText() ? *token.text : token.raw;
    return out;
}

struct TokenCase {
    const char16_t* html;
    QStringList expected;
};

TEST(InertHTMLFragment, TokensOfTheDocumentedExamples)
{
    const TokenCase cases[] = {
        { u"a<b>c</b>d", { "«a»", "<b> raw=<b>", "«c»", "</b> raw=</b>", "«d»" } },
        { u"x > y", { "«x > y»" } },
        { u"a < b", { "«a < b»" } },
        { u"a < b > c", { "«a »", "<> raw=< b >", "« c»" } },
        { u"<img alt='x>y' src=z>", { "<img alt=x>y src=z> raw=<img alt='x>y' src=z>" } },
        { u"<H1 CLASS=Intro>", { "<h1 class=Intro> raw=<H1 CLASS=Intro>" } },
        { u"<br/>", { "<br> raw=<br/>" } },
        { u"</ p>", { "</> raw=</ p>" } },
        { u"<!-- a=b -->", { "< a=b> raw=<!-- a=b -->" } },
        { u"<a href='x' href='y'>", { "<a href=y> raw=<a href='x' href='y'>" } },
        { u"<a title='1 &amp; 2'>", { "<a title=1 & 2> raw=<a title='1 &amp; 2'>" } },
        { u"<p", { "«<p»" } },
        { u"<script>if (a<b) go()</script>",
            { "<script> raw=<script>", "«if (a»", "<b> raw=<b) go()</script>" } },
        // The comment closes at the nearest close; "<!-->" is too short to be a comment and is a tag.
        { u"<!--x-->y-->", { "<> raw=<!--x-->", "«y-->»" } },
        { u"<!-->", { "<> raw=<!-->" } },
        // An unclosed quote stops the tag; the "<" stays text.
        { u"<a title=\"x>", { "«<a title=\"x>»" } },
        { u"<a b=\"1\"c='2'd=3>", { "<a b=1 c=2 d=3> raw=<a b=\"1\"c='2'd=3>" } },
        // Unicode names: word characters of any script, lower-cased.
        { u"<Ünï data-Ω=\"v\">", { "<ünï data-ω=v> raw=<Ünï data-Ω=\"v\">" } },
    };
    for (const auto& c : cases) {
        const QString html = QString::fromUtf16(c.html);
        EXPECT_EQ(describeAll(html), c.expected) << html.toStdString();
    }
}

TEST(InertHTMLFragment, EntitiesOfTheDocumentedExamples)
{
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        { u"&amp;lt;", u"&lt;" },
        { u"&#x41;&#66;", u"AB" },
        { u"&#xD800;", u"&#xD800;" },
        { u"&#1114112;", u"&#1114112;" },
        { u"&#99999999999;", u"&#99999999999;" },
        { u"&nbsp;", u"\u00A0" },
        { u"&#X41;&AMP;", u"&#X41;&AMP;" },
        { u"&lt;&gt;&quot;&apos;", u"<>\"'" },
        { u"&#x1F600;", u"\U0001F600" },
        { u"&#x00000041;", u"A" },
        { u"&copy; & &amp", u"&copy; & &amp" },
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(MarkdownContentConverter::entities(QString::fromUtf16(input)), QString::fromUtf16(expected))
            << QString::fromUtf16(input).toStdString();
    }
}

QStringList corpus()
{
    QStringList out {
        QStringLiteral("<<<>>><<\"'<'\"'>"),
        QStringLiteral("<a href=\"x>y\" title='a\"b'>t</a><b"),
        QStringLiteral("<!-- <p> --> <!-- open <b>x</b> -- > -->"),
        QStringLiteral("<!--<!--<!---->-->"),
        QStringLiteral("a<\"b>c\"<'d>'e>"),
        QStringLiteral("<p>caf\u00E9 \U0001F600 <span style=\"x\">\u00FC</span>"),
        QStringLiteral("<x\"unterminated <y> <z'also> >"),
        QStringLiteral("<table><tr><td colspan=2>a</td></tr></table>\r\n<br>\n"),
    };
    const QDir fixtures(venkal::testing::checkoutPath(QStringLiteral(VENKAL_MARKDOWN_FIXTURES)));
    for (const QString& name : fixtures.entryList({ QStringLiteral("*.html") }, QDir::Files, QDir::Name)) {
        QFile file(fixtures.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        out.append(QString::fromUtf8(file.readAll()));
    }
    return out;
}

// The scanner must find exactly the tag pattern's matches, and the tokens must always give the
// input back.
TEST(InertHTMLFragment, ScannerFindsThePatternsTokensAndRoundTrips)
{
    const QStringList inputs = corpus();
    ASSERT_GE(inputs.size(), 12);
    for (const QString& html : inputs) {
        const auto scanned = InertHTMLFragment::tokens(html);
        EXPECT_EQ(scanned, InertHTMLFragment::patternTokens(html)) << html.left(200).toStdString();
        EXPECT_EQ(joined(scanned), html);
    }
    // Every prefix of a tricky fragment: each cut leaves unclosed tags, quotes and comments.
    const QString tricky = QStringLiteral("<a href='x>\"y'>t<!-- c -->\"</a><b q=\"'\">u</b><!-->");
    for (qsizetype n = 0; n <= tricky.size(); ++n) {
        const QString html = tricky.left(n);
        const auto scanned = InertHTMLFragment::tokens(html);
        EXPECT_EQ(scanned, InertHTMLFragment::patternTokens(html)) << html.toStdString();
        EXPECT_EQ(joined(scanned), html);
    }
}

TEST(InertHTMLFragment, IllFormedTextStillRoundTrips)
{
    QString html = QStringLiteral("<p title=\"");
    html.append(QChar(0xD800));
    html.append(QStringLiteral("\">x"));
    html.append(QChar(0xDC00));
    html.append(QStringLiteral("</p>"));
    const auto tokens = InertHTMLFragment::tokens(html);
    EXPECT_EQ(joined(tokens), html);
    ASSERT_EQ(tokens.size(), 3);
    EXPECT_EQ(tokens[0].name, QStringLiteral("p"));
}

} // namespace
} // namespace venkal
