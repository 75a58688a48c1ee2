#include "voice-lab/benchmark/benchmark_quality_evaluator.h"

#include "app/localization/character_classes.h"

#include <QHash>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <vector>

namespace venkal {

namespace {

bool isBenchmarkPunctuationOrSymbol(char32_t codePoint)
{
    switch (QChar::category(codePoint)) {
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
    case QChar::Symbol_Math:
    case QChar::Symbol_Currency:
    case QChar::Symbol_Modifier:
    case QChar::Symbol_Other:
        return true;
    default:
        return false;
    }
}

// Whether a code point can take part in a canonical composition or a grapheme cluster: it has
// a canonical decomposition, is a mark (non-spacing, spacing or enclosing), a format character
// (the zero-width joiner, prepended concatenation marks), or a conjoining Hangul jamo. A text
// without any is its own NFD and NFC, and each of its code points is a grapheme of its own.
bool combinesForBenchmark(char32_t codePoint)
{
    if (codePoint < 0xC0)
        return false;
    if ((codePoint >= 0x1100 && codePoint <= 0x11FF) || (codePoint >= 0xA960 && codePoint <= 0xA97F)
        || (codePoint >= 0xD7B0 && codePoint <= 0xD7FF))
        return true;
    switch (QChar::category(codePoint)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
        return true;
    default:
        return QChar::decompositionTag(codePoint) == QChar::Canonical;
    }
}

template <class Visit> void forEachCodePoint(const QString& text, Visit&& visit)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            visit(QChar::surrogateToUcs4(c, text.at(i + 1)), i, 2);
            ++i;
        } else {
            visit(char32_t(c.unicode()), i, 1);
        }
    }
}

bool anyCombinesForBenchmark(const QString& text)
{
    bool combines = false;
    forEachCodePoint(text, [&](char32_t codePoint, qsizetype, qsizetype) { combines = combines || combinesForBenchmark(codePoint); });
    return combines;
}

// Case and diacritic folding: the canonical decomposition without its non-spacing marks,
// composed again (so a Hangul syllable or a kana stays one character), then case-folded. A
// text where nothing decomposes or combines skips the round trip: both forms are the text.
QString foldedForBenchmark(const QString& text, bool combines)
{
    if (!combines)
        return text.toCaseFolded();
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString kept;
    kept.reserve(decomposed.size());
    forEachCodePoint(decomposed, [&](char32_t codePoint, qsizetype at, qsizetype width) {
        if (QChar::category(codePoint) != QChar::Mark_NonSpacing)
            kept.append(decomposed.constData() + at, width);
    });
    return kept.normalized(QString::NormalizationForm_C).toCaseFolded();
}

} // namespace

QStringList BenchmarkQualityEvaluator::tokens(const QString& text, BenchmarkTokenMode mode)
{
    const bool combines = anyCombinesForBenchmark(text);
    const QString folded = foldedForBenchmark(text, combines);
    QStringList result;
    if (mode == BenchmarkTokenMode::words) {
        const QString lowered = folded.toLower();
        qsizetype start = -1;
        forEachCodePoint(lowered, [&](char32_t codePoint, qsizetype at, qsizetype) {
            if (isLetterMarkOrNumber(codePoint)) {
                if (start < 0)
                    start = at;
            } else if (start >= 0) {
                result.append(lowered.mid(start, at - start));
                start = -1;
            }
        });
        if (start >= 0)
            result.append(lowered.mid(start));
        return result;
    }
    QString remainder;
    remainder.reserve(folded.size());
    forEachCodePoint(folded, [&](char32_t codePoint, qsizetype at, qsizetype width) {
        if (QChar::isSpace(codePoint) || isBenchmarkPunctuationOrSymbol(codePoint))
            return;
        remainder.append(folded.constData() + at, width);
    });
    if (remainder.isEmpty())
        return result;
    if (!combines && !anyCombinesForBenchmark(remainder)) {
        // Every code point is a grapheme of its own.
        result.reserve(remainder.size());
        forEachCodePoint(remainder, [&](char32_t, qsizetype at, qsizetype width) { result.append(QString(remainder.constData() + at, width)); });
        return result;
    }
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, remainder);
    qsizetype previous = 0;
    while (graphemes.toNextBoundary() > 0) {
        const qsizetype next = graphemes.position();
        result.append(remainder.mid(previous, next - previous));
        previous = next;
    }
    return result;
}

qint64 BenchmarkQualityEvaluator::editDistance(const QStringList& reference, const QStringList& hypothesis)
{
    if (reference.isEmpty())
        return hypothesis.size();
    if (hypothesis.isEmpty())
        return reference.size();
    // Tokens become small numbers first (equal texts, equal numbers), so the m x n loop compares
    // integers instead of strings.
    QHash<QString, int> numbers;
    numbers.reserve(reference.size() + hypothesis.size());
    const auto numbered = [&numbers](const QStringList& tokens) {
        std::vector<int> out;
        out.reserve(size_t(tokens.size()));
        for (const QString& token : tokens) {
            auto found = numbers.constFind(token);
            if (found == numbers.constEnd())
                found = numbers.insert(token, int(numbers.size()));
            out.push_back(*found);
        }
        return out;
    };
    const std::vector<int> ref = numbered(reference);
    const std::vector<int> hyp = numbered(hypothesis);
    const size_t n = hyp.size();
    std::vector<qint64> previous(n + 1);
    std::vector<qint64> current(n + 1);
    for (size_t j = 0; j <= n; ++j)
        previous[j] = qint64(j);
    for (size_t i = 1; i <= ref.size(); ++i) {
        current[0] = qint64(i);
        const int token = ref[i - 1];
        for (size_t j = 1; j <= n; ++j) {
            const qint64 cost = token == hyp[j - 1] ? 0 : 1;
            current[j] = std::min({ previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost });
        }
        std::swap(previous, current);
    }
    return previous[n];
}

std::optional<BenchmarkTranscriptionMetrics> BenchmarkQualityEvaluator::transcriptionMetrics(
    const QString& reference, const QString& hypothesis, BenchmarkTokenMode mode)
{
    if (reference.trimmed().isEmpty())
        return std::nullopt;
    const QStringList referenceTokens = tokens(reference, mode);
    const QStringList hypothesisTokens = tokens(hypothesis, mode);
    BenchmarkTranscriptionMetrics metrics;
    metrics.tokenMode = mode;
    metrics.editDistance = editDistance(referenceTokens, hypothesisTokens);
    metrics.referenceUnitCount = referenceTokens.size();
    metrics.hypothesisUnitCount = hypothesisTokens.size();
    metrics.errorRate = double(metrics.editDistance) / double(std::max<qint64>(metrics.referenceUnitCount, 1));
    return metrics;
}

} // namespace venkal
