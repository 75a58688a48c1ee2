#include "markdown-converter/markdown_emphasis.h"

#include <QHash>
#include <QList>
#include <QStringView>

#include <algorithm>
#include <optional>

namespace venkal::MarkdownEmphasis {

namespace {

// A piece of the marked text: a run of text, or one mark with the index of its partner.
struct Item {
    QString text;
    char16_t mark = 0;
    qsizetype partner = -1;
    bool html = false;
};

bool isStrong(char16_t mark) { return mark == strongOpen || mark == strongClose; }
bool isOpening(char16_t mark) { return mark == emphasisOpen || mark == strongOpen; }

// CommonMark's white space and punctuation (Unicode Zs, tab, line feed, form feed and carriage
// return; ASCII punctuation and the Unicode P categories). The start and end of the text count
// as white space.
bool isWhiteSpace(std::optional<QChar> c)
{
    if (!c)
        return true;
    return *c == u'\t' || *c == u'\n' || *c == u'\f' || *c == u'\r' || c->category() == QChar::Separator_Space;
}

bool isPunctuation(std::optional<QChar> c)
{
    if (!c)
        return false;
    const char16_t u = c->unicode();
    if (u < 128)
        return (u >= u'!' && u <= u'/') || (u >= u':' && u <= u'@') || (u >= u'[' && u <= u'`') || (u >= u'{' && u <= u'~');
    return c->isPunct();
}

bool leftFlanking(std::optional<QChar> before, std::optional<QChar> after)
{
    return !isWhiteSpace(after) && (!isPunctuation(after) || isWhiteSpace(before) || isPunctuation(before));
}

bool rightFlanking(std::optional<QChar> before, std::optional<QChar> after)
{
    return !isWhiteSpace(before) && (!isPunctuation(before) || isWhiteSpace(after) || isPunctuation(after));
}

// The length of the white space that text starts with (fromEnd: ends with), the renderers'
// character references for a space and a tab included.
qsizetype edgeWhiteSpace(QStringView text, bool fromEnd)
{
    qsizetype length = 0;
    while (length < text.size()) {
        const QStringView rest = fromEnd ? text.left(text.size() - length) : text.mid(length);
        const QChar c = fromEnd ? rest.back() : rest.front();
        if (isWhiteSpace(c)) {
            ++length;
        } else if (fromEnd ? rest.endsWith(u"&#32;") : rest.startsWith(u"&#32;")) {
            length += 5;
        } else if (fromEnd ? rest.endsWith(u"&#9;") : rest.startsWith(u"&#9;")) {
            length += 4;
        } else {
            break;
        }
    }
    return length;
}

bool visible(const QString& text) { return edgeWhiteSpace(text, false) < text.size(); }

QList<Item> split(const QString& marked)
{
    QList<Item> items;
    for (const QChar c : marked) {
        if (isMark(c)) {
            items.append(Item { {}, c.unicode() });
        } else {
            if (items.isEmpty() || items.last().mark)
                items.append(Item {});
            items.last().text.append(c);
        }
    }
    return items;
}

// Pairs each closer with the nearest opener of its kind; a closer without one, the openers it
// crosses and the openers left at the end lose their mark (an empty text item stays).
void pair(QList<Item>& items)
{
    QList<qsizetype> open;
    for (qsizetype i = 0; i < items.size(); ++i) {
        Item& item = items[i];
        if (!item.mark)
            continue;
        if (isOpening(item.mark)) {
            open.append(i);
            continue;
        }
        qsizetype depth = open.size() - 1;
        while (depth >= 0 && isStrong(items[open[depth]].mark) != isStrong(item.mark))
            --depth;
        if (depth < 0) {
            item.mark = 0;
            continue;
        }
        for (qsizetype crossed = depth + 1; crossed < open.size(); ++crossed)
            items[open[crossed]].mark = 0;
        item.partner = open[depth];
        items[open[depth]].partner = i;
        open.resize(depth);
    }
    for (const qsizetype i : open)
        items[i].mark = 0;
}

// A pair around white space alone is no emphasis: its marks go, and so do those inside it.
void dropEmpty(QList<Item>& items)
{
    QList<qsizetype> visibleBefore(items.size() + 1, 0);
    for (qsizetype i = 0; i < items.size(); ++i)
        visibleBefore[i + 1] = visibleBefore[i] + (!items[i].mark && visible(items[i].text) ? 1 : 0);
    for (qsizetype i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        if (item.mark && isOpening(item.mark) && visibleBefore[item.partner] == visibleBefore[i + 1]) {
            items[item.partner].mark = 0;
            items[i].mark = 0;
        }
    }
}

// The items without lost marks and empty texts, neighbouring texts joined, partners renumbered.
QList<Item> compacted(const QList<Item>& items)
{
    QList<Item> out;
    QList<qsizetype> index(items.size(), -1);
    for (qsizetype i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        if (item.mark) {
            index[i] = out.size();
            out.append(item);
        } else if (!item.text.isEmpty()) {
            if (out.isEmpty() || out.last().mark)
                out.append(Item {});
            out.last().text += item.text;
        }
    }
    for (Item& item : out) {
        if (item.mark)
            item.partner = index[item.partner];
    }
    return out;
}

// Between two visible texts stand the closers of what ends and the openers of what begins (a
// pair is never empty, and pairs nest), with white space among them. The white space goes
// between the closers and the openers, with the white space at the inner edges of the texts on
// both sides: "**" before or after white space opens or closes nothing.
QList<Item> arranged(const QList<Item>& items)
{
    QList<Item> out;
    QList<qsizetype> origin; // each item's index in items
    const auto put = [&](Item item, qsizetype from) {
        out.append(std::move(item));
        origin.append(from);
    };
    qsizetype i = 0;
    while (i < items.size()) {
        if (!items[i].mark && visible(items[i].text)) {
            put(items[i], i);
            ++i;
            continue;
        }
        QList<qsizetype> closers, openers;
        QString middle;
        qsizetype end = i;
        for (; end < items.size() && (items[end].mark || !visible(items[end].text)); ++end) {
            if (!items[end].mark)
                middle += items[end].text;
            else if (isOpening(items[end].mark))
                openers.append(end);
            else
                closers.append(end);
        }
        if (!closers.isEmpty() && !out.isEmpty() && !out.last().mark) {
            QString& before = out.last().text;
            const qsizetype trailing = edgeWhiteSpace(before, true);
            middle.prepend(before.right(trailing));
            before.chop(trailing);
        }
        const bool textAfter = end < items.size();
        QString after = textAfter ? items[end].text : QString();
        if (!openers.isEmpty()) {
            const qsizetype leading = edgeWhiteSpace(after, false);
            middle += after.left(leading);
            after.remove(0, leading);
        }
        for (const qsizetype c : closers)
            put(items[c], c);
        if (!middle.isEmpty())
            put(Item { middle }, -1);
        for (const qsizetype o : openers)
            put(items[o], o);
        if (textAfter)
            put(Item { after }, end);
        i = textAfter ? end + 1 : end;
    }
    QHash<qsizetype, qsizetype> position;
    for (qsizetype k = 0; k < out.size(); ++k) {
        if (out[k].mark)
            position.insert(origin[k], k);
    }
    for (qsizetype k = 0; k < out.size(); ++k) {
        if (out[k].mark)
            out[k].partner = position.value(items[origin[k]].partner);
    }
    return out;
}

// A closer and an opener of one kind that meet are one emphasis going on ("<i>a</i><i>b</i>"
// would otherwise give "*a**b*"); meeting pairs inside them join next.
QList<Item> joined(QList<Item> items)
{
    for (bool changed = true; changed;) {
        changed = false;
        for (qsizetype k = 0; k + 1 < items.size(); ++k) {
            Item& closer = items[k];
            Item& opener = items[k + 1];
            if (!closer.mark || !opener.mark || isOpening(closer.mark) || !isOpening(opener.mark)
                || isStrong(closer.mark) != isStrong(opener.mark)) {
                continue;
            }
            items[closer.partner].partner = opener.partner;
            items[opener.partner].partner = closer.partner;
            closer.mark = 0;
            opener.mark = 0;
            changed = true;
            ++k;
        }
        if (changed)
            items = compacted(items);
    }
    return items;
}

} // namespace

bool isMark(QChar c)
{
    const char16_t u = c.unicode();
    return u >= emphasisOpen && u <= strongClose;
}

QString withoutMarks(QString text)
{
    for (QChar& c : text) {
        if (isMark(c))
            c = QChar::ReplacementCharacter;
    }
    return text;
}

QString resolved(const QString& marked)
{
    if (std::none_of(marked.begin(), marked.end(), isMark))
        return marked;
    QList<Item> items = split(marked);
    pair(items);
    dropEmpty(items);
    items = joined(arranged(compacted(items)));

    // Delimiters first; a pair whose "*" would not open or close where it stands becomes inline
    // HTML, which changes its neighbours' surroundings too, so the check runs again. Each round
    // only turns pairs into HTML, which is always read as written; a few rounds settle any text.
    const auto written = [](const Item& item) -> QString {
        if (!item.mark)
            return item.text;
        if (item.html) {
            static const QString tags[] = { QStringLiteral("<em>"), QStringLiteral("</em>"), QStringLiteral("<strong>"),
                QStringLiteral("</strong>") };
            return tags[item.mark - emphasisOpen];
        }
        return isStrong(item.mark) ? QStringLiteral("**") : QStringLiteral("*");
    };
    const auto delimiter = [&](qsizetype k) { return items[k].mark && !items[k].html; };
    for (int round = 0;; ++round) {
        bool changed = false;
        for (qsizetype k = 0; k < items.size(); ++k) {
            if (!delimiter(k))
                continue;
            qsizetype first = k;
            while (first > 0 && delimiter(first - 1))
                --first;
            qsizetype last = k;
            while (last + 1 < items.size() && delimiter(last + 1))
                ++last;
            std::optional<QChar> before, after;
            if (first > 0)
                before = written(items[first - 1]).back();
            if (last + 1 < items.size())
                after = written(items[last + 1]).front();
            const bool fits = isOpening(items[k].mark) ? leftFlanking(before, after) : rightFlanking(before, after);
            if (!fits) {
                items[k].html = true;
                items[items[k].partner].html = true;
                changed = true;
            }
        }
        if (!changed)
            break;
        if (round == 8) {
            for (Item& item : items)
                item.html = item.mark != 0;
            break;
        }
    }
    QString out;
    out.reserve(marked.size() + 16);
    for (const Item& item : items)
        out += written(item);
    return out;
}

} // namespace venkal::MarkdownEmphasis
