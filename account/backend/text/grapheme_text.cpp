#include "account/backend/text/grapheme_text.h"

#include "account/backend/exchange/backend_request_address.h"

#include <QTextBoundaryFinder>

namespace venkal {

int GraphemeText::count(const QString& text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int graphemes = 0;
    while (finder.toNextBoundary() != -1)
        ++graphemes;
    return graphemes;
}

QString GraphemeText::prefix(const QString& text, int limit)
{
    if (limit <= 0)
        return QString();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int taken = 0;
    qsizetype end = 0;
    while (taken < limit) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1)
            return text;
        end = next;
        ++taken;
    }
    return text.left(end);
}

std::optional<QString> GraphemeText::bounded(const std::optional<QString>& text, int maximum)
{
    const auto trimmed = firebaseTrimmedNonEmpty(text);
    if (!trimmed)
        return std::nullopt;
    return prefix(*trimmed, maximum);
}

} // namespace venkal
