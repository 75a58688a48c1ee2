// The cost of resolving an interface text: views resolve their texts on every redraw, so a
// lookup must stay far below a frame, and the one-time build must not delay the first window.
#include "app/localization/venkal_copy.h"
#include "app/localization/venkal_localization_catalog.h"
#include "bench/bench_status.h"

#include <benchmark/benchmark.h>

namespace {

using venkal::InterfaceLanguage;
using venkal::LocalizedCatalogList;
using venkal::VenkalCopy;
using venkal::VenkalLocalizationCatalog;

// A single-line text with no exact entry and no specific template: the whole scan runs and
// ends at a catch-all template. Fresh copies each time, as a use site builds its text.
void ruleTWithoutExactEntry(benchmark::State& state, const char* english)
{
    (void)VenkalLocalizationCatalog::shared();
    const QString text = QString::fromUtf8(english);
    const VenkalCopy copy(InterfaceLanguage::german);
    for (auto _ : state) {
        QString shown = copy.text(QString(), QString(text.constData(), text.size()));
        benchmark::DoNotOptimize(shown);
    }
}
BENCHMARK_CAPTURE(ruleTWithoutExactEntry, plainSentence, "Meeting notes for the quarterly planning review")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ruleTWithoutExactEntry, middleDotPair, "Quarterly planning · Meeting notes")
    ->Unit(benchmark::kMicrosecond);

void ruleTExactHit(benchmark::State& state)
{
    (void)VenkalLocalizationCatalog::shared();
    const QString text = QStringLiteral("Turn on assistive technologies, then choose Retry registration.");
    const VenkalCopy copy(InterfaceLanguage::japanese);
    for (auto _ : state) {
        QString shown = copy.text(QString(), QString(text.constData(), text.size()));
        benchmark::DoNotOptimize(shown);
    }
}
BENCHMARK(ruleTExactHit)->Unit(benchmark::kMicrosecond);

// The whole first-use build: reading both lists, the maps, the pattern compilations, the sort.
void buildCatalog(benchmark::State& state)
{
    for (auto _ : state) {
        VenkalLocalizationCatalog catalog(LocalizedCatalogList::generated(), LocalizedCatalogList::manual());
        benchmark::DoNotOptimize(catalog);
    }
}
BENCHMARK(buildCatalog)->Unit(benchmark::kMillisecond);

} // namespace

VENKAL_BENCHMARK_MAIN();
