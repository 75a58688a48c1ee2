// One extraction of an observed correction: two 4,096-character texts whose difference needs
// 24 token edits (twelve scattered one-word replacements; the run ends at the replacement
// limit). Extraction runs several times per observation off the GUI thread; one run must stay
// under 5 ms.
#include "bench/bench_status.h"
#include "learning/correction/correction_candidate_extractor.h"

#include <benchmark/benchmark.h>

namespace {

using namespace venkal;

CorrectionExtractionInput extractionInput()
{
    QStringList source;
    QStringList target;
    int length = 0;
    int index = 0;
    // Words of five letters and a space: 4,096 characters = 682 words and four more.
    while (length + 6 <= 4092) {
        const QString word = QStringLiteral("w%1").arg(index % 1000, 4, 10, QLatin1Char('0'));
        source.append(word);
        // Every 55th word replaced: twelve replacements, each a deletion and an insertion.
        target.append(index % 55 == 27 && index / 55 < 12 ? QStringLiteral("x%1").arg(index % 1000, 4, 10, QLatin1Char('0')) : word);
        length += 6;
        ++index;
    }
    QString inserted = source.join(QLatin1Char(' ')) + QStringLiteral(" end");
    QString current = target.join(QLatin1Char(' ')) + QStringLiteral(" end");
    inserted += QString(4096 - inserted.size(), QLatin1Char('.'));
    current += QString(4096 - current.size(), QLatin1Char('.'));
    return { inserted, current };
}

void BM_AnalyzeTwoFullTextsWith24TokenEdits(benchmark::State& state)
{
    const CorrectionExtractionInput input = extractionInput();
    if (input.insertedText.size() != 4096 || input.currentText.size() != 4096)
        venkal::bench::failCase("the texts are not 4,096 characters");
    const CorrectionExtractionResult once = CorrectionCandidateExtractor::analyze(input, true);
    if (!once.reason() || *once.reason() != CorrectionExtractionReason::rewrite)
        venkal::bench::failCase("the difference did not run to the replacement limit");
    for (auto _ : state) {
        CorrectionExtractionResult result = CorrectionCandidateExtractor::analyze(input, true);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_AnalyzeTwoFullTextsWith24TokenEdits)->Unit(benchmark::kMillisecond);

} // namespace

VENKAL_BENCHMARK_MAIN();
