// The protected rewrite terms chosen for every recording's transcript, on the GUI thread: 1,000
// dictionary entries of both modes and a 2,000-character transcript that mentions some of
// them, 12 terms. One choice must stay under 3 ms.
#include "bench/bench_status.h"
#include "learning/dictionary/dictionary_relevance.h"

#include <benchmark/benchmark.h>

namespace {

using namespace venkal;

QList<PersonalDictionaryEntry> relevanceEntries()
{
    QList<PersonalDictionaryEntry> entries;
    for (int index = 0; index < 1000; ++index) {
        const QString preferred = index % 9 == 0 ? QStringLiteral("术语%1").arg(index) : QStringLiteral("Term%1 Name").arg(index);
        entries.append(PersonalDictionaryEntry::make(QUuid::createUuid(), preferred,
            { QStringLiteral("term %1 nam").arg(index) }, QString(),
            index % 2 ? PersonalDictionaryEntrySource::correctionMemory : PersonalDictionaryEntrySource::manual,
            index % 3 == 0 ? PersonalDictionaryApplicationMode::contextualCandidate : PersonalDictionaryApplicationMode::protectedTerm,
            index % 13));
    }
    return entries;
}

QString relevanceTranscript()
{
    QString transcript;
    for (int index = 0; transcript.size() < 2000; index += 37)
        transcript += QStringLiteral("we spoke about term %1 nam and other things today, ").arg(index);
    return transcript.left(2000);
}

void BM_ProtectedRewriteTerms(benchmark::State& state)
{
    const QList<PersonalDictionaryEntry> entries = relevanceEntries();
    const QString transcript = relevanceTranscript();
    for (auto _ : state) {
        const QStringList terms
            = DictionaryRelevance::protectedRewriteTerms(entries, transcript, TranslationTargetLanguage::english, 12);
        benchmark::DoNotOptimize(terms);
    }
}
BENCHMARK(BM_ProtectedRewriteTerms)->Unit(benchmark::kMillisecond);

} // namespace

VENKAL_BENCHMARK_MAIN();
