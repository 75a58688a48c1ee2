#include "platform/system/files/plain_stored_text.h"

#include <QTextBoundaryFinder>

namespace venkal::PlainStoredText {

namespace {

enum class Kind { kept, lineEnd, dropped };

Kind characterKindOf(char16_t u)
{
    if (u == u'\t' || u == u'\n')
        return Kind::kept;
    if (u == u'\r' || u == 0x0B || u == 0x0C || u == 0x85 || u == 0x2028 || u == 0x2029)
        return Kind::lineEnd;
    if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0xFFFE || u == 0xFFFF)
        return Kind::dropped;
    return Kind::kept;
}

// Unicode's default ignorable code points: what a renderer without a glyph for it draws as
// nothing.
bool isDefaultIgnorable(char32_t u)
{
    static constexpr struct {
        char32_t first;
        char32_t last;
    } ranges[] = { { 0x00AD, 0x00AD }, { 0x034F, 0x034F }, { 0x061C, 0x061C }, { 0x115F, 0x1160 }, { 0x17B4, 0x17B5 },
        { 0x180B, 0x180F }, { 0x200B, 0x200F }, { 0x202A, 0x202E }, { 0x2060, 0x206F }, { 0x3164, 0x3164 }, { 0xFE00, 0xFE0F },
        { 0xFEFF, 0xFEFF }, { 0xFFA0, 0xFFA0 }, { 0xFFF0, 0xFFF8 }, { 0x1BCA0, 0x1BCA3 }, { 0x1D173, 0x1D17A },
        { 0xE0000, 0xE0FFF } };
    for (const auto& range : ranges) {
        if (u < range.first)
            return false;
        if (u <= range.last)
            return true;
    }
    return false;
}

bool isDirectionMark(QChar c)
{
    return c == QChar(0x200E) || c == QChar(0x200F) || c == QChar(0x061C);
}

char32_t scalarAt(const QString& text, qsizetype at)
{
    const QChar c = text.at(at);
    if (c.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(c, text.at(at + 1));
    return c.unicode();
}

} // namespace

QString trimmed(const QString& text, QStringView alsoAtEdges)
{
    const auto shows = [&](char32_t u) {
        return !QChar::isSpace(u) && !isDefaultIgnorable(u) && !(u <= 0xFFFF && alsoAtEdges.contains(QChar(char16_t(u))));
    };
    qsizetype begin = -1;
    qsizetype end = 0;
    for (qsizetype at = 0; at < text.size();) {
        const char32_t u = scalarAt(text, at);
        const qsizetype next = at + (QChar::requiresSurrogates(u) ? 2 : 1);
        if (shows(u)) {
            if (begin < 0)
                begin = at;
            end = next;
        }
        at = next;
    }
    if (begin < 0)
        return {};
    // What extends the last visible character is part of it, as the grapheme it ends.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    graphemes.setPosition(end);
    if (!graphemes.isAtBoundary())
        end = graphemes.toNextBoundary();
    // A direction mark against the text orders the punctuation beside it: it stays.
    while (end < text.size() && isDirectionMark(text.at(end)))
        ++end;
    while (begin > 0 && isDirectionMark(text.at(begin - 1)))
        --begin;
    return text.mid(begin, end - begin);
}

bool needsCleaning(const QString& text)
{
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate()) {
            if (i + 1 >= size || !text.at(i + 1).isLowSurrogate())
                return true;
            ++i;
            continue;
        }
        if (c.isLowSurrogate() || characterKindOf(c.unicode()) != Kind::kept)
            return true;
    }
    return false;
}

QString cleaned(const QString& text)
{
    if (!needsCleaning(text))
        return text;
    QString out;
    out.reserve(text.size());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate()) {
            if (i + 1 < size && text.at(i + 1).isLowSurrogate()) {
                out.append(c);
                out.append(text.at(++i));
            }
            continue;
        }
        if (c.isLowSurrogate())
            continue;
        switch (characterKindOf(c.unicode())) {
        case Kind::kept:
            out.append(c);
            break;
        case Kind::lineEnd:
            // CR LF is one line end, not two.
            if (c == u'\r' && i + 1 < size && text.at(i + 1) == u'\n')
                ++i;
            out.append(u'\n');
            break;
        case Kind::dropped:
            break;
        }
    }
    return out;
}

QString cleanedLine(const QString& text)
{
    QString line = cleaned(text);
    for (QChar& c : line) {
        if (c == u'\n' || c == u'\t')
            c = u' ';
    }
    return line;
}

QString storedBody(const QString& text)
{
    QString body = cleaned(text);
    body.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
    });
    // Composed: Gnote composes what it keeps, so one text in every store is the composed one.
    return body.normalized(QString::NormalizationForm_C);
}

QString storedTitle(const QString& text)
{
    // Without what shows nothing at its edges, as Gnote keeps every title without its spaces: the
    // same in every store, and a title of nothing visible is no title.
    return trimmed(cleanedLine(storedBody(text)));
}

} // namespace venkal::PlainStoredText
