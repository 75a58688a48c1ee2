#include "markdown-converter/inert_html_fragment.h"

#include "markdown-converter/markdown_content_converter.h"
#include "markdown-converter/well_formed_text.h"

#include <QRegularExpression>

#include <utility>
#include <vector>

namespace venkal::InertHTMLFragment {

namespace {

using Match = std::pair<qsizetype, qsizetype>; // start, end

// A comment to the nearest following comment close, or a "<" followed by quoted strings and
// characters other than a quote or ">", closed by ">".
const QRegularExpression& tagPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"RE(<!--[\s\S]*?-->|<(?:\"[^\"]*\"|'[^']*'|[^'\">])*>)RE"),
        QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

const QRegularExpression& attributePattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"RE(([\w:-]+)\s*=\s*(?:\"([^\"]*)\"|'([^']*)'|([^\s>]+)))RE"),
        QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

// The matches of the tag pattern, found in one pass. At each "<" the pattern tries the comment
// first, then the tag; both are decided here without rescanning: the next comment close is
// remembered as the starts move right, and the tag walk from a position has one outcome
// whichever "<" reached it, so each outcome is computed once.
std::vector<Match> scannedMatches(const QString& html)
{
    const qsizetype size = html.size();
    const QChar* s = html.constData();
    std::vector<Match> out;
    // The walk's outcome from a position at the top level of a tag: the index of its closing
    // ">", -1 when it never closes, -2 not yet known.
    std::vector<qsizetype> closeFrom;
    // The next double quote, single quote at or after each position (size when none).
    std::vector<qsizetype> nextDouble;
    std::vector<qsizetype> nextSingle;
    bool tablesBuilt = false;
    const auto buildTables = [&] {
        closeFrom.assign(size_t(size) + 1, -2);
        nextDouble.assign(size_t(size) + 1, size);
        nextSingle.assign(size_t(size) + 1, size);
        for (qsizetype i = size - 1; i >= 0; --i) {
            nextDouble[size_t(i)] = s[i] == u'"' ? i : nextDouble[size_t(i) + 1];
            nextSingle[size_t(i)] = s[i] == u'\'' ? i : nextSingle[size_t(i) + 1];
        }
        closeFrom[size_t(size)] = -1;
        tablesBuilt = true;
    };
    std::vector<qsizetype> path;
    const auto tagClose = [&](qsizetype from) {
        if (!tablesBuilt)
            buildTables();
        path.clear();
        qsizetype q = from;
        qsizetype result = -1;
        while (true) {
            if (closeFrom[size_t(q)] != -2) {
                result = closeFrom[size_t(q)];
                break;
            }
            path.push_back(q);
            const char16_t c = s[q].unicode();
            if (c == u'>') {
                result = q;
                break;
            }
            if (c == u'"' || c == u'\'') {
                const qsizetype close = (c == u'"' ? nextDouble : nextSingle)[size_t(q) + 1];
                if (close >= size) {
                    result = -1;
                    break;
                }
                q = close + 1;
            } else {
                q = q + 1;
            }
        }
        for (qsizetype p : path)
            closeFrom[size_t(p)] = result;
        return result;
    };
    const QString commentClose = QStringLiteral("-->");
    qsizetype nextClose = -2; // -2 unknown, -1 none left
    qsizetype cursor = 0;
    while (cursor < size) {
        const qsizetype start = html.indexOf(u'<', cursor);
        if (start < 0)
            break;
        qsizetype end = -1;
        if (start + 3 < size && s[start + 1] == u'!' && s[start + 2] == u'-' && s[start + 3] == u'-') {
            if (nextClose != -1 && nextClose < start + 4)
                nextClose = html.indexOf(commentClose, start + 4);
            if (nextClose >= 0)
                end = nextClose + 3;
        }
        if (end < 0) {
            const qsizetype close = tagClose(start + 1);
            if (close >= 0)
                end = close + 1;
        }
        if (end < 0) {
            cursor = start + 1;
            continue;
        }
        out.emplace_back(start, end);
        cursor = end;
    }
    return out;
}

std::vector<Match> patternMatches(const QString& html)
{
    std::vector<Match> out;
    auto it = tagPattern().globalMatch(html);
    while (it.hasNext()) {
        const auto match = it.next();
        out.emplace_back(match.capturedStart(0), match.capturedEnd(0));
    }
    return out;
}

// Letters and numbers, with the marks that combine with them into one character.
QString tagName(QStringView body)
{
    qsizetype end = 0;
    while (end < body.size()) {
        char32_t c = body[end].unicode();
        qsizetype width = 1;
        if (QChar::isHighSurrogate(c) && end + 1 < body.size() && body[end + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(body[end].unicode(), body[end + 1].unicode());
            width = 2;
        }
        const bool mark = QChar::isMark(c);
        if (!(QChar::isLetterOrNumber(c) || (mark && end > 0)))
            break;
        end += width;
    }
    return body.left(end).toString().toLower();
}

Token tagToken(const QString& tag)
{
    Token token;
    token.raw = tag;
    token.closing = tag.startsWith(QLatin1String("</"));
    token.name = tagName(QStringView(tag).mid(token.closing ? 2 : 1));
    const QString subject = wellFormedText(tag);
    auto it = attributePattern().globalMatch(subject);
    while (it.hasNext()) {
        const auto match = it.next();
        int group = 2;
        while (group <= 4 && match.capturedStart(group) < 0)
            ++group;
        if (group > 4)
            continue;
        token.attributes.insert(match.captured(1).toLower(), MarkdownContentConverter::entities(match.captured(group)));
    }
    return token;
}

QList<Token> tokensFrom(const QString& html, const std::vector<Match>& matches)
{
    QList<Token> out;
    qsizetype cursor = 0;
    for (const auto& [start, end] : matches) {
        if (cursor < start) {
            Token text;
            text.text = html.mid(cursor, start - cursor);
            out.append(std::move(text));
        }
        out.append(tagToken(html.mid(start, end - start)));
        cursor = end;
    }
    if (cursor < html.size()) {
        Token text;
        text.text = html.mid(cursor);
        out.append(std::move(text));
    }
    return out;
}

} // namespace

QList<Token> tokens(const QString& html)
{
    if (!attributePattern().isValid())
        return {};
    return tokensFrom(html, scannedMatches(html));
}

QList<Token> patternTokens(const QString& html)
{
    if (!tagPattern().isValid() || !attributePattern().isValid())
        return {};
    return tokensFrom(html, patternMatches(wellFormedText(html)));
}

} // namespace venkal::InertHTMLFragment
