// The personal dictionary on a long dictation: 2,000 characters of English with Chinese
// clauses, 500 protected entries of three terms each (the preferred spelling and two aliases),
// a few of which occur in the text. Correcting and validating the result must stay under 2 ms.
// The first call compiles the patterns; the loop measures what every later dictation costs.
#include "bench/bench_status.h"
#include "learning/dictionary/personal_dictionary_engine.h"

#include <benchmark/benchmark.h>

namespace {

using namespace venkal;

QList<PersonalDictionaryEntry> benchDictionary(int count)
{
    QList<PersonalDictionaryEntry> entries;
    entries.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString stem = QStringLiteral("Term%1x").arg(i);
        entries.append(PersonalDictionaryEntry::make(QUuid::createUuid(), stem + QStringLiteral("Cloud"),
            { QStringLiteral("term %1 x cloud").arg(i), QStringLiteral("turm%1 clowd").arg(i) }, {},
            PersonalDictionaryEntrySource::manual, PersonalDictionaryApplicationMode::protectedTerm));
    }
    // A few real-looking terms that the text does use.
    const std::pair<const char*, const char*> real[] = { { "GitHub", "git hub" }, { "Kubernetes", "cooper netties" },
        { "Visual Studio Code", "visual studio coat" }, { "飞书", "非书" } };
    for (const auto& [preferred, alias] : real) {
        entries.append(PersonalDictionaryEntry::make(QUuid::createUuid(), QString::fromUtf8(preferred),
            { QString::fromUtf8(alias) }, {}, PersonalDictionaryEntrySource::manual,
            PersonalDictionaryApplicationMode::protectedTerm));
    }
    return entries;
}

QString benchDictation(qsizetype characters)
{
    const QStringList pieces {
        QStringLiteral("we pushed the fix to git hub this morning and the review is open, "),
        QStringLiteral("then deploy it on cooper netties once term 42 x cloud is green. "),
        QStringLiteral("明天在非书上同步一下进度。"),
        QStringLiteral("Open it in visual studio coat 🎉 and check the logs before lunch; "),
        QStringLiteral("nothing else in this sentence needs a correction at all, really. "),
    };
    QString text;
    for (qsizetype i = 0; text.size() < characters; ++i)
        text += pieces[i % pieces.size()];
    text.truncate(characters);
    return text;
}

void personalDictionaryCorrectAndValidate(benchmark::State& state)
{
    const QList<PersonalDictionaryEntry> entries = benchDictionary(500);
    const QString text = benchDictation(2000);
    const PersonalDictionaryEngine engine;
    const PersonalDictionaryCorrectionResult warm = engine.applyCorrections(text, entries, std::nullopt);
    if (warm.corrections.isEmpty() || !engine.validatesCorrectionResult(text, warm))
        venkal::bench::failCase("the dictation was not corrected as expected");
    for (auto _ : state) {
        const PersonalDictionaryCorrectionResult result = engine.applyCorrections(text, entries, std::nullopt);
        bool valid = engine.validatesCorrectionResult(text, result);
        benchmark::DoNotOptimize(valid);
    }
}
BENCHMARK(personalDictionaryCorrectAndValidate)->Unit(benchmark::kMillisecond);

} // namespace

VENKAL_BENCHMARK_MAIN();
