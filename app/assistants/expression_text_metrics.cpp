#include "app/assistants/expression_text_metrics.h"

#include <QRegularExpression>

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

} // namespace venkal
