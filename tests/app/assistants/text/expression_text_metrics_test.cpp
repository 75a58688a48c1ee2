#include "app/assistants/text/expression_text_metrics.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <random>
#include <utility>

namespace venkal {
namespace {

TEST(ExpressionTextMetricsTest, CountsCJKCharactersAndWords)
{
    struct Case {
        const char* text;
        qint64 cjk;
        qint64 words;
    };
    const Case cases[] = {
        { " \n ", 0, 0 },
        { "你好 world", 2, 1 },
        { "hello, world", 0, 2 },
        { "well-known it\u2019s v1.2", 0, 3 },
        { "こんにちは世界 ok 안녕하세", 11, 1 },
        { "Venkal语音输入", 4, 1 },
        { "done. a - b", 0, 3 },
        // A character outside the basic plane is one unit.
        { "\U00020000x", 1, 1 },
    };
    for (const Case& c : cases) {
        const ExpressionTextMetrics::Breakdown breakdown = ExpressionTextMetrics::breakdown(QString::fromUtf8(c.text));
        EXPECT_EQ(breakdown.cjkUnitCount, c.cjk) << c.text;
        EXPECT_EQ(breakdown.wordCount, c.words) << c.text;
    }
}

std::pair<qint64, qint64> counts(const ExpressionTextMetrics::Breakdown& breakdown)
{
    return { breakdown.cjkUnitCount, breakdown.wordCount };
}

// The counts as the two patterns define them, matched over the whole text.
ExpressionTextMetrics::Breakdown patternBreakdown(const QString& text)
{
    static const QRegularExpression cjk(QStringLiteral("[\\p{Han}\\p{Hiragana}\\p{Katakana}\\p{Hangul}]"),
        QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression word(QStringLiteral("[\\p{L}\\p{N}]+(?:[._/'\\x{2019}\\-][\\p{L}\\p{N}]+)*"),
        QRegularExpression::UseUnicodePropertiesOption);
    ExpressionTextMetrics::Breakdown result;
    const QString trimmed = text.trimmed();
    QString rest = trimmed;
    for (QRegularExpressionMatchIterator matches = cjk.globalMatch(trimmed); matches.hasNext();) {
        const QRegularExpressionMatch match = matches.next();
        ++result.cjkUnitCount;
        for (qsizetype i = match.capturedStart(); i < match.capturedEnd(); ++i)
            rest[i] = QLatin1Char(' ');
    }
    for (QRegularExpressionMatchIterator words = word.globalMatch(rest); words.hasNext(); words.next())
        ++result.wordCount;
    return result;
}

TEST(ExpressionTextMetricsTest, CountsWhatThePatternsFindInTextsOfEveryKind)
{
    // Each character below the first counted script between letters, doubled, and next to
    // every joiner, so that each one is seen as a letter, a joiner and a break.
    for (char16_t unit = 1; unit < 0x1100; ++unit) {
        const QChar c(unit);
        for (const QString& text : { QStringLiteral("a") + c + QStringLiteral("b"), QString(c) + c,
                 QStringLiteral("x.") + c + QStringLiteral("'y-") + c + QStringLiteral("\u2019") })
            ASSERT_EQ(counts(ExpressionTextMetrics::breakdown(text)), counts(patternBreakdown(text))) << int(unit);
    }
    // Random texts of letters, digits, joiners at word ends and starts, marks, spaces, and the
    // characters on both sides of the first counted script, pairs and lone halves of surrogates.
    const QString alphabet = QStringLiteral("ab9Z \n\t._/'\u2019-,;!?\u00e9\u0301\u00b2\u0436\u0660\u02b0\u10ff\u1100\u4f60\u30a2\u3001");
    const QString supplementary = QStringLiteral("\U0001D400\U00020000");
    std::mt19937 random(168);
    for (int round = 0; round < 4000; ++round) {
        QString text;
        const int length = int(random() % 24);
        for (int i = 0; i < length; ++i) {
            const unsigned pick = random() % (alphabet.size() + 3);
            if (pick < unsigned(alphabet.size()))
                text += alphabet[pick];
            else if (pick == unsigned(alphabet.size()))
                text += supplementary.mid(2 * (random() % 2), 2);
            else if (pick == unsigned(alphabet.size()) + 1)
                text += supplementary[random() % supplementary.size()];
            else
                text += QStringLiteral("ab");
        }
        // Most texts stay below the counted scripts, as long dictations in most languages do.
        if (round % 4 != 0)
            text.removeIf([](QChar c) { return c.unicode() >= 0x1100; });
        ASSERT_EQ(counts(ExpressionTextMetrics::breakdown(text)), counts(patternBreakdown(text))) << text.toStdString();
    }
}

} // namespace
} // namespace venkal
