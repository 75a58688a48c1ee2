#include "app/assistants/text/expression_text_metrics.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace venkal {

namespace {

// Below U+1100 (the first Hangul Jamo) no character is in the four scripts counted one by one,
// and none is a surrogate.
constexpr char16_t firstScriptCountedAlone = 0x1100;

bool joinsWordParts(char16_t unit)
{
    return unit == u'.' || unit == u'_' || unit == u'/' || unit == u'\'' || unit == u'\u2019' || unit == u'-';
}

// The words the pattern below finds, counted in one pass over a text that holds no character
// counted alone. Every History load counts the output of every entry again: at the bound of
// long dictations that is millions of words, and a match object for each took most of the
// load. QChar's letters and digits are the pattern's \p{L} and \p{N} for every character.
qint64 wordsBelowCountedScripts(QStringView text)
{
    qint64 words = 0;
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        if (!QChar::isLetterOrNumber(text[i].unicode())) {
            ++i;
            continue;
        }
        ++words;
        for (;;) {
            while (i < size && QChar::isLetterOrNumber(text[i].unicode()))
                ++i;
            if (i + 1 < size && joinsWordParts(text[i].unicode()) && QChar::isLetterOrNumber(text[i + 1].unicode()))
                ++i;
            else
                break;
        }
    }
    return words;
}

} // namespace

ExpressionTextMetrics::Breakdown ExpressionTextMetrics::breakdown(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    if (std::all_of(trimmed.cbegin(), trimmed.cend(), [](QChar c) { return c.unicode() < firstScriptCountedAlone; }))
        return { 0, wordsBelowCountedScripts(trimmed) };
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
