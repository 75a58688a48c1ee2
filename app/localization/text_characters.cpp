#include "app/localization/text_characters.h"

#include <QRegularExpression>
#include <QStringList>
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

QString cutWithEllipsis(const QString& text, int limit)
{
    const QString kept = prefix(text, limit);
    return kept.size() == text.size() ? text : kept + QString::fromUtf8("…");
}

QString oneLine(const QString& text)
{
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    return text.split(whiteSpace, Qt::SkipEmptyParts).join(QLatin1Char(' '));
}

} // namespace venkal::TextCharacters
