#include "app/assistants/text/expression_text_metrics.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace venkal {

ExpressionTextMetrics::Breakdown ExpressionTextMetrics::breakdown(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    // Unicode properties, so that \p classes and letters of every script are known.
    static const QRegularExpression cjk(QStringLiteral("[\\p{Han}\\p{Hiragana}\\p{Katakana}\\p{Hangul}]"),
        QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression word(QStringLiteral("[\\p{L}\\p{N}]+(?:[._/'\\x{2019}\\-][\\p{L}\\p{N}]+)*"),
        QRegularExpression::UseUnicodePropertiesOption);
    Breakdown result;
    QString rest = trimmed;
    QRegularExpressionMatchIterator cjkMatches = cjk.globalMatch(trimmed);
    while (cjkMatches.hasNext()) {
        const QRegularExpressionMatch match = cjkMatches.next();
        ++result.cjkUnitCount;
        // A supplementary-plane character is two units; each becomes one space per unit so
        // that the offsets of later matches stay valid.
        for (qsizetype i = match.capturedStart(); i < match.capturedEnd(); ++i)
            rest[i] = QLatin1Char(' ');
    }
    QRegularExpressionMatchIterator words = word.globalMatch(rest);
    while (words.hasNext()) {
        words.next();
        ++result.wordCount;
    }
    return result;
}

QString ExpressionTextMetrics::oneLinePreview(const QString& text, int limit)
{
    static const QRegularExpression whitespaceRun(
        QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    const QString folded = text.trimmed().replace(whitespaceRun, QStringLiteral(" "));

    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, folded);
    int count = 0;
    while (count < limit && graphemes.toNextBoundary() != -1)
        ++count;
    // Fewer than `limit` characters, or exactly that many with nothing after them: the whole text.
    const qsizetype cut = graphemes.position();
    if (count < limit || cut >= folded.size())
        return folded;
    return folded.left(cut) + QChar(0x2026);
}

} // namespace venkal
