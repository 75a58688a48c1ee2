#include "smart-actions/panel/smart_translate_hud_result_text.h"

#include <QTextBoundaryFinder>

#include <vector>

namespace venkal::SmartTranslateHUDResultText {

namespace {

// The text cut into grapheme clusters: character i spans [bounds[i], bounds[i + 1]).
class Characters {
public:
    explicit Characters(const QString& text) : m_text(text)
    {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        m_bounds.push_back(0);
        while (finder.toNextBoundary() > 0)
            m_bounds.push_back(int(finder.position()));
        if (m_bounds.back() != text.size())
            m_bounds.push_back(int(text.size()));
    }

    int count() const { return int(m_bounds.size()) - 1; }
    int start(int index) const { return m_bounds[size_t(index)]; }
    char32_t firstScalar(int index) const
    {
        const int at = start(index);
        const QChar c = m_text.at(at);
        if (c.isHighSurrogate() && at + 1 < m_text.size() && m_text.at(at + 1).isLowSurrogate())
            return QChar::surrogateToUcs4(c, m_text.at(at + 1));
        return c.unicode();
    }
    QStringView view(int index) const { return QStringView(m_text).mid(start(index), start(index + 1) - start(index)); }
    QString slice(int from, int to) const { return m_text.mid(start(from), start(to) - start(from)); }

    bool isWhitespace(int index) const { return QChar::isSpace(firstScalar(index)); }
    bool isLineBreak(int index) const
    {
        const char32_t scalar = firstScalar(index);
        return (scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85 || scalar == 0x2028 || scalar == 0x2029;
    }
    bool isBullet(int index) const
    {
        const QStringView character = view(index);
        return character == u"-" || character == u"*" || character == u"\u2022";
    }
    bool isSentencePunctuation(int index) const
    {
        const QStringView character = view(index);
        return character.size() == 1 && QStringView(u".\u3002!\uFF01?\uFF1F;\uFF1B:\uFF1A").contains(character.front());
    }

private:
    const QString& m_text;
    std::vector<int> m_bounds;
};

struct BulletMarker {
    int markerStart = 0;
    int contentStart = 0;
};

bool followsItemBoundary(const Characters& characters, int position)
{
    for (int back = position - 1; back >= 0; --back) {
        if (characters.isWhitespace(back)) {
            if (characters.isLineBreak(back))
                return true;
            continue;
        }
        return characters.isSentencePunctuation(back);
    }
    return true;
}

std::vector<BulletMarker> bulletMarkers(const Characters& characters)
{
    std::vector<BulletMarker> markers;
    const int end = characters.count();
    int position = 0;
    while (position < end) {
        const int next = position + 1;
        // A dash glued to a word ("well-known") or ending the text is no bullet.
        if (!characters.isBullet(position) || next == end || !characters.isWhitespace(next)
            || !followsItemBoundary(characters, position)) {
            ++position;
            continue;
        }
        int content = next;
        while (content < end && characters.isWhitespace(content))
            ++content;
        markers.push_back({ position, content });
        // The item is scanned too: a bullet inside it can start the next item.
        position = content;
    }
    return markers;
}

QString trimmedSlice(const Characters& characters, int from, int to)
{
    while (from < to && characters.isWhitespace(from))
        ++from;
    while (to > from && characters.isWhitespace(to - 1))
        --to;
    return characters.slice(from, to);
}

} // namespace

QString trimmedWhitespace(const QString& text)
{
    const Characters characters(text);
    return trimmedSlice(characters, 0, characters.count());
}

QString normalizeInlineBulletList(const QString& text)
{
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    const Characters characters(normalized);
    const std::vector<BulletMarker> markers = bulletMarkers(characters);
    if (markers.size() < 2)
        return normalized;

    const QString intro = trimmedSlice(characters, 0, markers.front().markerStart);
    QStringList items;
    for (size_t i = 0; i < markers.size(); ++i) {
        const int end = i + 1 < markers.size() ? markers[i + 1].markerStart : characters.count();
        const QString item = trimmedSlice(characters, markers[i].contentStart, end);
        if (!item.isEmpty())
            items.append(QStringLiteral("- ") + item);
    }
    if (items.size() < 2)
        return normalized;
    const QString list = items.join(QLatin1Char('\n'));
    return intro.isEmpty() ? list : intro + QLatin1Char('\n') + list;
}

QString displayedText(const QString& translatedText, SmartProcessingAction action)
{
    if (action == SmartProcessingAction::summarize || action == SmartProcessingAction::explain)
        return normalizeInlineBulletList(trimmedWhitespace(translatedText));
    return translatedText;
}

} // namespace venkal::SmartTranslateHUDResultText
