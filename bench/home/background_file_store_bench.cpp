// The cost of a document write on the caller's thread: a burst of writes of a large
// document must not cost the GUI thread more than a lock and a map entry per write.
#include "app/storage/background_file_store.h"
#include "bench/bench_status.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using venkal::BackgroundFileStore;

// About 100 KB of JSON, shaped like a history document.
QJsonObject hundredKilobyteDocument()
{
    QJsonArray entries;
    int index = 0;
    while (QJsonDocument(QJsonObject { { QStringLiteral("entries"), entries } }).toJson(QJsonDocument::Compact).size()
        < 100 * 1024) {
        entries.append(QJsonObject {
            { QStringLiteral("id"), QStringLiteral("6F1C2D3E-4B5A-4C6D-8E9F-%1").arg(index, 12, 10, QLatin1Char('0')) },
            { QStringLiteral("text"),
                QStringLiteral("A dictated sentence that was polished and inserted, number %1.").arg(index) },
            { QStringLiteral("createdAt"), 787000000.0 + index },
            { QStringLiteral("durationMs"), 1200 + index },
        });
        ++index;
    }
    return QJsonObject { { QStringLiteral("entries"), entries } };
}

// A burst of 10,000 writes on the calling thread, as from the GUI thread; the flushes run
// meanwhile on the store's own queue.
void burstOfWrites(benchmark::State& state, int keyCount)
{
    QTemporaryDir folder;
    BackgroundFileStore store(folder.path() + QStringLiteral("/Store"), BackgroundFileStore::standardCoalescingDelay,
        BackgroundFileStore::standardQueueLabel());
    const QJsonObject document = hundredKilobyteDocument();
    QStringList keys;
    for (int k = 0; k < keyCount; ++k)
        keys.append(QStringLiteral("venkal.expression-history.v1.session.firebase.uid%1.live").arg(k));
    int next = 0;
    for (auto _ : state) {
        store.write(document, keys[next]);
        if (++next == keyCount)
            next = 0;
    }
    state.SetItemsProcessed(state.iterations());
    store.flushAll(); // outside the timed loop
}

void BM_WriteBurstOneKey(benchmark::State& state)
{
    burstOfWrites(state, 1);
}
void BM_WriteBurstSixteenKeys(benchmark::State& state)
{
    burstOfWrites(state, 16);
}

BENCHMARK(BM_WriteBurstOneKey)->Iterations(10000)->Repetitions(5)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_WriteBurstSixteenKeys)->Iterations(10000)->Repetitions(5)->Unit(benchmark::kNanosecond);

} // namespace

VENKAL_BENCHMARK_MAIN();
