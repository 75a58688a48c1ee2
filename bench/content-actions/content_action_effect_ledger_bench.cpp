// The content-action effect ledger at the size a long-used ledger reaches, on the GUI thread's
// path: every operation takes the lock and reads the store; a change appends the records it
// changed to the journal beside it (flushed to the disk), folded into the store once it outgrew it.
//
// BM_LookupOverTwoThousandRecords: a lookup on a ledger of 2,000 records. Budget 5 ms.
// BM_LookupAfterAnotherCopyWrote: the same when another copy changed the file since (decoded again).
// BM_BeginAndMarkTerminalOverTwoThousandRecords: a begin followed by its markTerminal, two
//   flushed writes. Budget 20 ms each (median).
//
// Release figures: `cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DVENKAL_BUILD_TESTS=OFF
// -DVENKAL_BUILD_BENCH=ON`, then build and run venkal_content_action_effect_ledger_bench.
#include "bench/bench_status.h"
#include "content-actions/ledger/content_action_effect_ledger.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

namespace {

using namespace venkal;
using Ledger = FileContentActionEffectLedger;

const QDateTime kNow(QDate(2026, 12, 19), QTime(12, 0), QTimeZone::utc());

ContentActionEffectKey keyFor(const QUuid& run)
{
    return *ContentActionEffectKey::make(QStringLiteral("account"), QStringLiteral("live"), run,
        QStringLiteral("5f0c3a1e-7b7d-4c2a-9e1f-0a1b2c3d4e5f"), QStringLiteral("obsidian_vault:5f0c3a1e"),
        QStringLiteral("3b5d5c3712955042212316173ccf37be800000000000000000000000deadbeef"));
}

ContentActionEffectMetadata metadata()
{
    return { QUuid::createUuid(), VoiceWorkflowConnectorKind::obsidianVault, kNow.addDays(-3), QUuid::createUuid(), kNow.addSecs(-60) };
}

struct BenchLedger {
    QTemporaryDir folder;
    QString path = folder.filePath(QStringLiteral("Venkal/content-action-effect-ledger-v1.json"));
    Ledger ledger { path, [] { return kNow; } };
    QUuid sampleRun;

    BenchLedger()
    {
        Ledger::Records records;
        for (int i = 0; i < 2000; ++i) {
            const QUuid run = QUuid::createUuid();
            const ContentActionEffectKey key = keyFor(run);
            const double at = 819374400.0 - i;
            records.insert(key.storageKey(), Ledger::Record { key, metadata(), Ledger::State::terminal,
                                                 ContentActionEffectTerminal::created, std::nullopt, std::nullopt, at, at });
            sampleRun = run;
        }
        ledger.lookup(keyFor(sampleRun));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(Ledger::encodeStore(records));
    }
};

void BM_LookupOverTwoThousandRecords(benchmark::State& state)
{
    BenchLedger bench;
    const ContentActionEffectKey key = keyFor(bench.sampleRun);
    for (auto _ : state) {
        const ContentActionEffectLookup found = bench.ledger.lookup(key);
        benchmark::DoNotOptimize(found);
        if (found.kind != ContentActionEffectLookupKind::terminal)
            venkal::bench::failCase("the record is missing");
    }
}
BENCHMARK(BM_LookupOverTwoThousandRecords)->Unit(benchmark::kMillisecond);

void BM_LookupAfterAnotherCopyWrote(benchmark::State& state)
{
    BenchLedger bench;
    Ledger other { bench.path, [] { return kNow; } };
    const ContentActionEffectKey key = keyFor(bench.sampleRun);
    for (auto _ : state) {
        state.PauseTiming();
        other.begin(keyFor(QUuid::createUuid()), metadata());
        state.ResumeTiming();
        const ContentActionEffectLookup found = bench.ledger.lookup(key);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_LookupAfterAnotherCopyWrote)->Unit(benchmark::kMillisecond);

void BM_BeginAndMarkTerminalOverTwoThousandRecords(benchmark::State& state)
{
    BenchLedger bench;
    for (auto _ : state) {
        const ContentActionEffectKey key = keyFor(QUuid::createUuid());
        if (bench.ledger.begin(key, metadata()).kind != ContentActionEffectBeginResultKind::issued
            || !bench.ledger.markTerminal(ContentActionEffectTerminal::created, std::nullopt, key))
            venkal::bench::failCase("the ledger refused");
    }
}
BENCHMARK(BM_BeginAndMarkTerminalOverTwoThousandRecords)->Unit(benchmark::kMillisecond)->ComputeStatistics("median", [](const std::vector<double>& v) {
    std::vector<double> sorted = v;
    std::sort(sorted.begin(), sorted.end());
    return sorted[sorted.size() / 2];
});

} // namespace

VENKAL_BENCHMARK_MAIN();
