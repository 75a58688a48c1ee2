#include "markdown-converter/inert_html_fragment.h"
#include "markdown-converter/markdown_content_converter.h"
#include "markdown-converter/markdown_emphasis.h"

#include "insertion/selection/content_action_source_representation.h"

#include <QSet>

#include <algorithm>

namespace venkal::MarkdownContentConverter {

namespace {

using Warning = LocalContentActionResult::Warning;
using InertHTMLFragment::Token;

bool isDroppedElement(const QString& name)
{
    return name == QLatin1String("script") || name == QLatin1String("style") || name == QLatin1String("iframe")
        || name == QLatin1String("object") || name == QLatin1String("svg");
}

int headingLevel(const QString& name)
{
    if (name.size() == 2 && name[0] == u'h' && name[1] >= u'1' && name[1] <= u'6')
        return name[1].unicode() - u'0';
    return 0;
}

QString inCell(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    text.replace(QLatin1String("\n"), QLatin1String("<br>"));
    return text;
}

qsizetype longestBacktickRun(const QString& text)
{
    qsizetype longest = 0;
    qsizetype run = 0;
    for (QChar c : text) {
        run = c == u'`' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// One walk over the tokens, with the few stacks and flags that remember the open structure.
class Renderer {
public:
    Renderer(bool preserveLinks, bool preserveImages) : m_links(preserveLinks), m_images(preserveImages) {}

    void render(const QList<Token>& tokens)
    {
        for (const Token& token : tokens) {
            if (token.isText())
                text(*token.text);
            else
                tag(token);
        }
        if (m_inPreformatted) {
            finishCode(true);
            m_warnings.insert(Warning::unsupportedStructure);
        } else if (m_inCode) {
            finishCode(false);
            m_warnings.insert(Warning::unsupportedStructure);
        }
        // An emphasis the fragment leaves open ends with it, as in a browser.
        if (!m_reopenEmphasis) {
            for (qsizetype i = m_emphases.size() - 1; i >= 0; --i)
                m_output += m_emphases[i] ? MarkdownEmphasis::strongClose : MarkdownEmphasis::emphasisClose;
        }
        m_output = MarkdownEmphasis::resolved(m_output);
        qsizetype from = 0;
        while (from < m_output.size() && m_output[from] == u'\n')
            ++from;
        m_output.remove(0, from);
        while (m_output.endsWith(u'\n'))
            m_output.chop(1);
        if (!m_skip.isEmpty() || !m_linkTargets.isEmpty())
            m_warnings.insert(Warning::unsupportedStructure);
    }

    QString& output() { return m_output; }
    QSet<Warning>& warnings() { return m_warnings; }

private:
    bool cellOpen() const { return m_cellStart.has_value(); }

    void line(int n)
    {
        if (!cellOpen()) {
            if (m_output.isEmpty())
                return;
            breakEmphasis();
            int trailing = 0;
            for (qsizetype i = m_output.size() - 1;
                 i >= 0 && (m_output[i] == u'\n' || MarkdownEmphasis::isMark(m_output[i])) && trailing < n; --i) {
                if (m_output[i] == u'\n')
                    ++trailing;
            }
            for (; trailing < n; ++trailing)
                m_output.append(u'\n');
            return;
        }
        if (m_output.size() > *m_cellStart && !m_output.endsWith(QLatin1String("<br>"))) {
            m_output.append(QLatin1String("<br>"));
            m_lineBreakPending = true;
        }
    }

    // An emphasis cannot go on over a block's end or a cell's: it is closed there and opened
    // again before the next inline content, after the next block's own markers ("- ", "> ").
    void breakEmphasis()
    {
        if (m_reopenEmphasis || m_emphases.isEmpty())
            return;
        for (qsizetype i = m_emphases.size() - 1; i >= 0; --i)
            m_output += m_emphases[i] ? MarkdownEmphasis::strongClose : MarkdownEmphasis::emphasisClose;
        m_reopenEmphasis = true;
    }

    void inlineContent()
    {
        if (!m_reopenEmphasis)
            return;
        for (const bool strong : std::as_const(m_emphases))
            m_output += strong ? MarkdownEmphasis::strongOpen : MarkdownEmphasis::emphasisOpen;
        m_reopenEmphasis = false;
    }

    void finishCode(bool block)
    {
        if (!block)
            inlineContent();
        const qsizetype longest = longestBacktickRun(m_code);
        if (block && !cellOpen()) {
            const QString fence(std::max<qsizetype>(longest + 1, 3), u'`');
            m_output += fence + u'\n' + m_code;
            if (!m_code.endsWith(u'\n'))
                m_output += u'\n';
            m_output += fence;
        } else if (!block
            && (!cellOpen() || (!m_code.contains(u'\n') && !m_code.contains(u'\r') && !m_code.contains(u'|')))) {
            const QString delimiter(longest + 1, u'`');
            const bool spaced = m_code.startsWith(u'`') || m_code.endsWith(u'`')
                || (m_code.startsWith(u' ') && m_code.endsWith(u' ')
                    && std::any_of(m_code.begin(), m_code.end(), [](QChar c) { return c != u' '; }));
            const QString spacer = spaced ? QStringLiteral(" ") : QString();
            m_output += delimiter + spacer + m_code + spacer + delimiter;
        } else {
            m_output += inCell(escape(m_code, true));
            m_warnings.insert(Warning::unsupportedStructure);
        }
        m_code.clear();
    }

    void text(const QString& text)
    {
        if (!m_skip.isEmpty())
            return;
        const QString decoded = entities(text);
        if (!decoded.isEmpty())
            m_lineBreakPending = false;
        if (m_inPreformatted || m_inCode) {
            m_code += decoded;
            return;
        }
        if (!decoded.isEmpty())
            inlineContent();
        QString md = escape(decoded, true);
        if (cellOpen())
            md = inCell(std::move(md));
        m_output += md;
    }

    void emphasis(bool strong, bool closing)
    {
        if (!closing) {
            inlineContent();
            m_emphases.append(strong);
            m_output += strong ? MarkdownEmphasis::strongOpen : MarkdownEmphasis::emphasisOpen;
            return;
        }
        // A closer ends the nearest open emphasis of its kind; a stray one is left out.
        const qsizetype open = m_emphases.lastIndexOf(strong);
        if (open < 0)
            return;
        m_emphases.remove(open);
        if (!m_reopenEmphasis)
            m_output += strong ? MarkdownEmphasis::strongClose : MarkdownEmphasis::emphasisClose;
    }

    void tag(const Token& token)
    {
        const QString& name = token.name;
        const bool closing = token.closing;
        if (isDroppedElement(name)) {
            if (closing) {
                if (!m_skip.isEmpty() && m_skip.last() == name)
                    m_skip.removeLast();
            } else {
                m_skip.append(name);
            }
            m_warnings.insert(Warning::unsupportedStructure);
            return;
        }
        if (!m_skip.isEmpty())
            return;
        if (m_inPreformatted) {
            if (name == QLatin1String("code"))
                return;
            if (name != QLatin1String("pre")) {
                m_warnings.insert(Warning::unsupportedStructure);
                return;
            }
        } else if (m_inCode && name != QLatin1String("code")) {
            m_warnings.insert(Warning::unsupportedStructure);
            return;
        }
        const auto& attributes = token.attributes;
        if (name == QLatin1String("html") || name == QLatin1String("body") || name == QLatin1String("span")
            || name == QLatin1String("thead") || name == QLatin1String("tbody")) {
            return;
        }
        if (name == QLatin1String("p") || name == QLatin1String("div")) {
            line(2);
        } else if (const int level = headingLevel(name)) {
            line(2);
            if (!closing)
                m_output += QString(level, u'#') + u' ';
        } else if (name == QLatin1String("strong") || name == QLatin1String("b")) {
            emphasis(true, closing);
        } else if (name == QLatin1String("em") || name == QLatin1String("i")) {
            emphasis(false, closing);
        } else if (name == QLatin1String("br")) {
            m_output += cellOpen() ? QStringLiteral("<br>") : QStringLiteral("  \n");
            m_lineBreakPending = false;
        } else if (name == QLatin1String("blockquote")) {
            if (!closing) {
                line(2);
                m_quoteStarts.append(m_output.size());
            } else {
                closeQuote();
            }
        } else if (name == QLatin1String("ul") || name == QLatin1String("ol")) {
            line(2);
            if (!closing)
                m_lists.append(List { name == QLatin1String("ol"), listStart(attributes) });
            else if (!m_lists.isEmpty())
                m_lists.removeLast();
        } else if (name == QLatin1String("li")) {
            line(1);
            if (!closing) {
                if (m_lists.size() > 1)
                    m_output += QStringLiteral("  ").repeated(m_lists.size() - 1);
                if (!m_lists.isEmpty() && m_lists.last().ordered)
                    m_output += QString::number(m_lists.last().number()) + QStringLiteral(". ");
                else
                    m_output += QStringLiteral("- ");
            }
        } else if (name == QLatin1String("hr")) {
            if (cellOpen()) {
                m_warnings.insert(Warning::unsupportedStructure);
            } else {
                line(2);
                m_output += QStringLiteral("---");
                line(2);
            }
        } else if (name == QLatin1String("pre")) {
            if (!closing) {
                line(2);
                m_code.clear();
                m_inPreformatted = true;
            } else {
                finishCode(true);
                line(2);
                m_inPreformatted = false;
            }
        } else if (name == QLatin1String("code")) {
            if (!closing) {
                m_code.clear();
                m_inCode = true;
            } else {
                m_inCode = false;
                finishCode(false);
            }
        } else if (name == QLatin1String("a")) {
            link(token);
        } else if (name == QLatin1String("img")) {
            image(attributes);
        } else if (name == QLatin1String("table")) {
            line(2);
            m_separatorWritten = false;
        } else if (name == QLatin1String("tr")) {
            if (!closing) {
                line(1);
                m_cellIndex = 0;
                m_rowCells = 0;
            } else {
                rowEnd();
            }
        } else if (name == QLatin1String("td") || name == QLatin1String("th")) {
            cell(closing);
            if (attributes.contains(QStringLiteral("colspan")) || attributes.contains(QStringLiteral("rowspan")))
                m_warnings.insert(Warning::unsupportedStructure);
        } else {
            m_warnings.insert(Warning::unsupportedStructure);
        }
    }

    // An ordered list's first number: "start" as HTML reads it, where a Markdown reader can
    // take it (at most nine digits).
    static int listStart(const QMap<QString, QString>& attributes)
    {
        bool ok = false;
        const int start = attributes.value(QStringLiteral("start")).trimmed().toInt(&ok);
        return ok && start >= 0 && start <= 999'999'999 - 10'000 ? start : 1;
    }

    void closeQuote()
    {
        if (m_quoteStarts.isEmpty())
            return;
        // A quote opened in a cell right after a line-rule "<br>" that the cell's end took back
        // can start beyond the output: it then quotes nothing.
        const qsizetype start = std::min(m_quoteStarts.takeLast(), m_output.size());
        QString tail = m_output.mid(start);
        while (tail.endsWith(u'\n'))
            tail.chop(1);
        QStringList lines = tail.split(u'\n');
        for (QString& line : lines)
            line.prepend(QLatin1String("> "));
        m_output.truncate(start);
        m_output += lines.join(u'\n');
        line(2);
    }

    void link(const Token& token)
    {
        if (token.closing) {
            if (m_linkTargets.isEmpty())
                return;
            const auto target = m_linkTargets.takeLast();
            if (target)
                m_output += QStringLiteral("](") + *target + u')';
            return;
        }
        const auto href = token.attributes.constFind(QStringLiteral("href"));
        if (href == token.attributes.constEnd()) {
            m_linkTargets.append(std::nullopt);
        } else if (!safeURL(*href)) {
            m_warnings.insert(Warning::unsafeReference);
            m_linkTargets.append(std::nullopt);
        } else if (!m_links) {
            m_linkTargets.append(std::nullopt);
        } else {
            inlineContent();
            m_linkTargets.append(*href);
            m_output += u'[';
        }
    }

    void image(const QMap<QString, QString>& attributes)
    {
        const QString alt = escape(attributes.value(QStringLiteral("alt")), true);
        const auto src = attributes.constFind(QStringLiteral("src"));
        const bool safe = src != attributes.constEnd() && safeURL(*src);
        if (!alt.isEmpty() || (m_images && safe))
            inlineContent();
        if (m_images && safe) {
            m_output += QStringLiteral("![") + alt + QStringLiteral("](") + *src + u')';
            return;
        }
        m_output += alt;
        if (src != attributes.constEnd() && !safe)
            m_warnings.insert(Warning::unsafeReference);
    }

    void rowEnd()
    {
        breakEmphasis();
        m_output += QLatin1String(" |");
        line(1);
        if (!m_separatorWritten) {
            m_output += u'|' + QStringLiteral(" --- |").repeated(m_rowCells);
            line(1);
            m_cellIndex = m_rowCells;
            m_separatorWritten = true;
        }
    }

    void cell(bool closing)
    {
        if (!closing) {
            breakEmphasis();
            m_output += m_cellIndex == 0 ? QStringLiteral("| ") : QStringLiteral(" | ");
            ++m_cellIndex;
            m_cellStart = m_output.size();
            m_lineBreakPending = false;
            m_rowCells = m_cellIndex;
            return;
        }
        if (cellOpen() && m_lineBreakPending && m_output.size() > *m_cellStart
            && m_output.endsWith(QLatin1String("<br>"))) {
            m_output.chop(4);
        }
        m_cellStart.reset();
    }

    const bool m_links;
    const bool m_images;
    QString m_output;
    QSet<Warning> m_warnings;
    QStringList m_skip;
    QList<std::optional<QString>> m_linkTargets;
    // The open lists, innermost last. An ordered list from 1 numbers every item 1: a reader
    // numbers them itself, and only a "1." can start a list right after a paragraph. One that
    // starts elsewhere numbers its items on from there, its first number being the reader's start.
    struct List {
        bool ordered = false;
        int start = 1;
        int items = 0;
        int number() { return start == 1 ? 1 : start + items++; }
    };
    QList<List> m_lists;
    QList<qsizetype> m_quoteStarts;
    QString m_code;
    bool m_inPreformatted = false;
    bool m_inCode = false;
    std::optional<qsizetype> m_cellStart;
    bool m_lineBreakPending = false;
    int m_cellIndex = 0;
    int m_rowCells = 0;
    bool m_separatorWritten = false;
    // The open emphases, outermost first (true: strong), and whether they were closed at a
    // block's end and are still to be opened again.
    QList<bool> m_emphases;
    bool m_reopenEmphasis = false;
};

} // namespace

Result<LocalContentActionResult, MarkdownCodeSpans::SourcePositionFailure> htmlResult(const QString& html,
    const QString& original, bool preserveLinks, bool preserveImages, bool hard)
{
    Renderer renderer(preserveLinks, preserveImages);
    renderer.render(InertHTMLFragment::tokens(MarkdownEmphasis::withoutMarks(html)));
    QString output = std::move(renderer.output());
    QSet<Warning> warnings = std::move(renderer.warnings());
    if (output.isEmpty() && !original.isEmpty()) {
        // Nothing of the markup survived: the plain text stands in for it.
        ContentActionSourceRepresentation plain;
        plain.rawText = original;
        plain.sourceKind = ContentActionSourceKind::manualText;
        const LocalContentActionResult fallback = convert(plain, {});
        output = fallback.output;
        for (const Warning warning : fallback.warnings)
            warnings.insert(warning);
        warnings.insert(Warning::unsupportedStructure);
    }
    if (hard) {
        auto broken = hardBreaks(output);
        if (!broken)
            return Unexpected { broken.error() };
        output = std::move(*broken);
    }
    QList<Warning> sorted(warnings.begin(), warnings.end());
    std::sort(sorted.begin(), sorted.end(), [](Warning a, Warning b) { return rawValue(a) < rawValue(b); });
    return LocalContentActionResult { original, output, sorted };
}

} // namespace venkal::MarkdownContentConverter
