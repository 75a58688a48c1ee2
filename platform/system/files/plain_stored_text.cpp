#include "platform/system/files/plain_stored_text.h"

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

} // namespace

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
    // Without the spaces at its edges, as Gnote keeps every title: the same in every store. A
    // byte order mark shows nothing either; one between a space and the edge would keep the
    // space, so both go together.
    const QString line = cleanedLine(storedBody(text));
    const auto edge = [](QChar c) { return c.isSpace() || c == QChar(0xFEFF); };
    qsizetype first = 0;
    qsizetype last = line.size();
    while (first < last && edge(line.at(first)))
        ++first;
    while (last > first && edge(line.at(last - 1)))
        --last;
    return line.mid(first, last - first);
}

} // namespace venkal::PlainStoredText
