#include "app/localization/text_characters.h"

#include <QTextBoundaryFinder>

namespace venkal::TextCharacters {

int count(const QString& text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int characters = 0;
    while (finder.toNextBoundary() > 0)
        ++characters;
    return characters;
}

QString prefix(const QString& text, int limit)
{
    if (limit <= 0)
        return QString();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int characters = 0;
    qsizetype boundary = 0;
    while (characters < limit && (boundary = finder.toNextBoundary()) > 0)
        ++characters;
    return characters < limit ? text : text.left(boundary);
}

} // namespace venkal::TextCharacters
