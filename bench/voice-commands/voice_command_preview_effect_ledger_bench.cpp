// The preview effect ledger's transaction at the size a long-used ledger reaches.
//
// BM_TransactionOverFiveHundredReceipts: one locked transaction on a ledger of 500 receipts on
//   tmpfs (/dev/shm): take the lock, find the store unchanged by others, move one receipt on and
//   append its sealed record to the journal (the whole store is sealed again each time the journal
//   outgrows it). The key is at hand (its read from the secret store is not counted). The budget
//   is 5 ms.
// BM_ReadOnlyTransaction: the same without a change (a receipt read): nothing is written.
//
// Release figures: `cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DVENKAL_BUILD_TESTS=OFF
// -DVENKAL_BUILD_BENCH=ON`, then build and run venkal_voice_command_preview_effect_ledger_bench.
#include "bench/bench_status.h"
#include "voice-commands/effects/file_voice_command_preview_effect_ledger.h"
#include "voice-commands/recovery/voice_command_preview_recovery_key_provider.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

namespace {

using namespace venkal;
using PreviewLedger = FileVoiceCommandPreviewEffectLedger;

const QByteArray benchKey(32, 'b');

PreviewLedger::Receipts fiveHundredReceipts()
{
    PreviewLedger::Receipts receipts;
    for (int i = 0; i < 500; ++i) {
        const QString key = QStringLiteral("venkal.effect.v1:run-%1:outcome-%2:0f3c9a1e5b7d4c2a").arg(i / 5).arg(i);
        receipts.insert(key, VoiceCommandEffectReceipt { key, QStringLiteral("outcome-%1").arg(i), VoiceCommandEffectState::created,
                                 VoiceCommandAdapterFactCode::verified, QStringLiteral("x-apple-reminder://%1").arg(i),
                                 QStringLiteral("provider_object_verified"), 1, false, QStringLiteral("2026-03-14T09:00:00Z") });
    }
    return receipts;
}

struct BenchPreviewLedger {
    QTemporaryDir folder { QStringLiteral("/dev/shm/venkal-ledger-bench-XXXXXX") };
    PreviewLedger ledger { folder.filePath(QStringLiteral("ledger.json")), nullptr };
    QString movingKey;

    BenchPreviewLedger()
    {
        const PreviewLedger::Receipts receipts = fiveHundredReceipts();
        movingKey = receipts.lastKey();
        ledger.transactForTesting(benchKey, [&](PreviewLedger::Transaction& store) {
            for (const VoiceCommandEffectReceipt& receipt : receipts)
                store.put(receipt);
        });
    }
};

void BM_TransactionOverFiveHundredReceipts(benchmark::State& state)
{
    BenchPreviewLedger bench;
    qint64 attempt = 1;
    for (auto _ : state) {
        const auto outcome = bench.ledger.transactForTesting(benchKey, [&](PreviewLedger::Transaction& store) {
            VoiceCommandEffectReceipt moved = *store.find(bench.movingKey);
            moved.attempt = ++attempt;
            store.put(moved);
        });
        if (outcome.end != PreviewLedger::TransactionEnd::done)
            venkal::bench::failCase(qPrintable(outcome.cause));
    }
}
BENCHMARK(BM_TransactionOverFiveHundredReceipts)->Unit(benchmark::kMillisecond);

void BM_ReadOnlyTransaction(benchmark::State& state)
{
    BenchPreviewLedger bench;
    for (auto _ : state) {
        std::optional<VoiceCommandEffectReceipt> found;
        const auto outcome = bench.ledger.transactForTesting(
            benchKey, [&](PreviewLedger::Transaction& store) { found = *store.find(bench.movingKey); });
        benchmark::DoNotOptimize(found);
        if (outcome.end != PreviewLedger::TransactionEnd::done)
            venkal::bench::failCase(qPrintable(outcome.cause));
    }
}
BENCHMARK(BM_ReadOnlyTransaction)->Unit(benchmark::kMillisecond);

} // namespace

VENKAL_BENCHMARK_MAIN();
