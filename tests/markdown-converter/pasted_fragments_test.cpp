// Fragments as browsers, office suites and mail programs put them on the clipboard, checked
// for what must hold of any output rather than against a stored copy of it: the Markdown a
// reader parses out of the output has no raw HTML but the table cells' "<br>", every link and
// image target passes the URL rule, and its text is the fragment's visible text, so no literal
// character turned into syntax.

#include "markdown-converter/inert_html_fragment.h"
#include "markdown-converter/markdown_content_converter.h"
#include "markdown-converter/rtf_styled_text_reader.h"
#include "tests/support/runner/build_tree.h"

#include "insertion/selection/content_action_source_representation.h"

#include "tests/support/runner/qt_test_printing.h"

#include <gtest/gtest.h>

#include <md4c.h>

#include <QDir>
#include <QFile>

namespace venkal {
namespace {

using Warning = LocalContentActionResult::Warning;

struct ParsedMarkdown {
    QString text;
    QStringList targets;
    QStringList rawHtml;
    int htmlBlocks = 0;
};

QString attribute(const MD_ATTRIBUTE& value)
{
    return QString::fromUtf8(value.text, qsizetype(value.size));
}

// What a Markdown reader (with tables) sees in the output.
ParsedMarkdown parse(const QString& markdown)
{
    ParsedMarkdown parsed;
    MD_PARSER parser {};
    parser.flags = MD_FLAG_TABLES;
    parser.enter_block = [](MD_BLOCKTYPE type, void*, void* user) {
        if (type == MD_BLOCK_HTML)
            ++static_cast<ParsedMarkdown*>(user)->htmlBlocks;
        return 0;
    };
    parser.leave_block = [](MD_BLOCKTYPE, void*, void*) { return 0; };
    parser.enter_span = [](MD_SPANTYPE type, void* detail, void* user) {
        auto* out = static_cast<ParsedMarkdown*>(user);
        if (type == MD_SPAN_A)
            out->targets.append(attribute(static_cast<MD_SPAN_A_DETAIL*>(detail)->href));
        else if (type == MD_SPAN_IMG)
            out->targets.append(attribute(static_cast<MD_SPAN_IMG_DETAIL*>(detail)->src));
        return 0;
    };
    parser.leave_span = [](MD_SPANTYPE, void*, void*) { return 0; };
    parser.text = [](MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* user) {
        auto* out = static_cast<ParsedMarkdown*>(user);
        const QString piece = QString::fromUtf8(text, qsizetype(size));
        if (type == MD_TEXT_HTML)
            out->rawHtml.append(piece);
        else if (type == MD_TEXT_ENTITY)
            // Only the references the converter writes itself ("&#32;", "&#9;") may be there;
            // any other came from literal text and must not match the visible text.
            out->text += piece == u"&#32;" || piece == u"&#9;" ? MarkdownContentConverter::entities(piece)
                                                               : QStringLiteral("<reference %1>").arg(piece);
        else if (type != MD_TEXT_BR && type != MD_TEXT_SOFTBR)
            out->text += piece;
        return 0;
    };
    const QByteArray utf8 = markdown.toUtf8();
    EXPECT_EQ(md_parse(utf8.constData(), MD_SIZE(utf8.size()), &parser, &parsed), 0);
    return parsed;
}

// Text compared without white space, and without the pipes and hyphens of table rows that
// white space between cells can break apart.
QString comparable(const QString& text)
{
    QString out;
    for (QChar c : text) {
        if (!c.isSpace() && c != u'|' && c != u'-')
            out.append(c);
    }
    return out;
}

// The fragment's visible text: its text outside dropped elements, references decoded, with
// the alternative text of its images.
QString visibleText(const QString& html)
{
    QString out;
    QStringList skip;
    for (const auto& token : InertHTMLFragment::tokens(html)) {
        const QString& name = token.name;
        if (!token.isText() && (name == u"script" || name == u"style" || name == u"iframe" || name == u"object"
                                   || name == u"svg")) {
            if (!token.closing)
                skip.append(name);
            else if (!skip.isEmpty() && skip.last() == name)
                skip.removeLast();
            continue;
        }
        if (!skip.isEmpty())
            continue;
        if (token.isText())
            out += MarkdownContentConverter::entities(*token.text);
        else if (name == u"img")
            out += token.attributes.value(QStringLiteral("alt"));
    }
    return out;
}

QByteArray fixture(const QString& name)
{
    QFile file(QDir(venkal::testing::checkoutPath(QStringLiteral(VENKAL_MARKDOWN_FIXTURES))).filePath(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

void expectInert(const LocalContentActionResult& result, const std::string& name)
{
    const ParsedMarkdown parsed = parse(result.output);
    EXPECT_EQ(parsed.htmlBlocks, 0) << name;
    for (const QString& html : parsed.rawHtml)
        EXPECT_EQ(html, QStringLiteral("<br>")) << name;
    for (const QString& target : parsed.targets)
        EXPECT_TRUE(MarkdownContentConverter::safeURL(target)) << name << ": " << target.toStdString();
}

struct HtmlFixture {
    const char* name;
    QList<Warning> warnings;
    int targets;
};

TEST(PastedFragments, HtmlFromBrowsersOfficeSuitesAndMail)
{
    const HtmlFixture fixtures[] = {
        { "browser_article.html", { Warning::unsafeReference, Warning::unsupportedStructure }, 2 },
        { "browser_code_page.html", { Warning::unsafeReference, Warning::unsupportedStructure }, 2 },
        { "office_writer.html", { Warning::unsupportedStructure }, 0 },
        { "mail_message.html", { Warning::unsafeReference, Warning::unsupportedStructure }, 2 },
        { "webmail_reply.html", { Warning::unsafeReference, Warning::unsupportedStructure }, 2 },
        { "spreadsheet_cells.html", { Warning::unsupportedStructure }, 0 },
        { "hostile_fragment.html", { Warning::unsafeReference, Warning::unsupportedStructure }, 0 },
    };
    for (const auto& f : fixtures) {
        const QByteArray bytes = fixture(QString::fromLatin1(f.name));
        ContentActionSourceRepresentation source;
        source.rawText = QStringLiteral("plain");
        source.html = bytes;
        const auto result = MarkdownContentConverter::convert(source, {});
        const QString html = QString::fromUtf8(bytes);
        EXPECT_EQ(result.warnings, f.warnings) << f.name;
        expectInert(result, f.name);
        const ParsedMarkdown parsed = parse(result.output);
        EXPECT_EQ(parsed.targets.size(), f.targets) << f.name << "\n" << result.output.toStdString();
        EXPECT_EQ(comparable(parsed.text), comparable(visibleText(html))) << f.name << "\n" << result.output.toStdString();
    }
}

TEST(PastedFragments, RichTextFromOfficeSuitesAndMail)
{
    const std::tuple<const char*, int, QStringList> fixtures[] = {
        { "wordpad_note.rtf", 1,
            { QString::fromUtf16(u"\u00DCbersicht"), QString::fromUtf16(u"Stra\u00DFe"), QString::fromUtf16(u"\u201EZitat\u201C"),
                QString::fromUtf16(u"\u20AC 5"), QStringLiteral("[b\u00f6se]") } },
        { "office_document.rtf", 1,
            { QStringLiteral("Meeting <notes> [draft]"), QString::fromUtf16(u"\u2014\u2019 no later!"),
                QString::fromUtf16(u"\u65E5\u672C"), QStringLiteral("parens") } },
        { "mail_rich.rtf", 1, { QStringLiteral("Hi team,\n\nplease see "), QStringLiteral("Sent from my laptop") } },
    };
    for (const auto& [name, targets, texts] : fixtures) {
        const QByteArray bytes = fixture(QString::fromLatin1(name));
        const auto runs = RtfStyledTextReader::read(bytes);
        ASSERT_TRUE(runs) << name;
        QString text;
        for (const auto& run : *runs)
            text += run.text;
        for (const QString& expected : texts)
            EXPECT_TRUE(text.contains(expected)) << name << ": " << expected.toStdString() << "\n" << text.toStdString();
        // Nothing of the tables, pictures or field instructions leaks into the text.
        EXPECT_FALSE(text.contains(QStringLiteral("Calibri")) || text.contains(QStringLiteral("HYPERLINK"))
            || text.contains(QStringLiteral("0100090000")) || text.contains(QStringLiteral("Normal;")))
            << name << "\n" << text.toStdString();

        ContentActionSourceRepresentation source;
        source.rawText = QStringLiteral("plain");
        source.richText = bytes;
        const auto result = MarkdownContentConverter::convert(source, {});
        EXPECT_EQ(result.warnings, QList<Warning> { Warning::unsupportedStructure }) << name;
        expectInert(result, name);
        const ParsedMarkdown parsed = parse(result.output);
        EXPECT_EQ(parsed.targets.size(), targets) << name << "\n" << result.output.toStdString();
        EXPECT_EQ(comparable(parsed.text), comparable(text)) << name << "\n" << result.output.toStdString();
    }
}

} // namespace
} // namespace venkal
