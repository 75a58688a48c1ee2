// Each ledger operation with 500 records on disk: one locked cycle of read, decode, prune,
// change, encode and atomic write. Budget: under 2 ms per operation.
#include "bench/bench_status.h"
#include "insertion/writeback/ledger/file_writeback_effect_ledger.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace venkal;

namespace {

struct LedgerBenchFile {
    QTemporaryDir dir;
    QDateTime now = QDateTime::currentDateTimeUtc();
    std::unique_ptr<FileWritebackEffectLedger> ledger;
    QUuid session = QUuid::createUuid();

    LedgerBenchFile()
    {
        ledger = std::make_unique<FileWritebackEffectLedger>(dir.filePath(QStringLiteral("Venkal/writeback-effect-ledger-v1.json")),
            [this] { return now; });
        for (quint64 g = 0; g < 500; ++g) {
            if (g % 2)
                ledger->markTerminal(DeliveryOutcome::insertedStrong(), { session, g });
            else
                ledger->beginEffect({ session, g });
        }
    }
};

void BM_LedgerLookupOf500(benchmark::State& state)
{
    LedgerBenchFile file;
    quint64 g = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(file.ledger->lookup({ file.session, g++ % 500 }));
}
BENCHMARK(BM_LedgerLookupOf500)->Unit(benchmark::kMicrosecond);

// Begin then terminal of a fresh key; the store grows from 500 to 700 records over the run.
void BM_LedgerBeginAndTerminalOf500(benchmark::State& state)
{
    LedgerBenchFile file;
    quint64 g = 1000;
    for (auto _ : state) {
        const WritebackEffectKey key { QUuid::createUuid(), g++ };
        benchmark::DoNotOptimize(file.ledger->beginEffect(key));
        benchmark::DoNotOptimize(file.ledger->markTerminal(DeliveryOutcome::writeUnverified(), key));
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_LedgerBeginAndTerminalOf500)->Unit(benchmark::kMicrosecond)->Iterations(200);

} // namespace

VENKAL_BENCHMARK_MAIN();
