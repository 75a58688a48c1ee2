// What a large history costs a start: 240 entries whose texts make a 50 MB document (a
// dictation of a long document, a translation of a whole page), the most the history keeps.
//
// BM_HistoryLoad: one load of the document through a new store (read, parse, decode, bound).
// BM_HistoryStartupRound: what the start-up sequence asks of the store: the first load, the
//   write-back of what loading repaired, and the load again once the account's scope is set
//   (the same key without an account), with the file store's queue drained at the end.
// BM_HubStartup/0 and /50: the whole hub start-up (AppState made, its History in, destroyed)
//   with no history and with the 50 MB one, the difference being the history's share; the
//   counter widest_gui_turn_ms is the longest the GUI thread was held in one turn meanwhile.
// BM_HubStartupDamaged/50: the same start-up on that History cut short at 40 MB, kept aside.
//
// Release figures: `cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=RelWithDebInfo
// -DVENKAL_BUILD_TESTS=OFF -DVENKAL_BUILD_BENCH=ON`, then build and run
// venkal_history_store_bench; docs/performance.md keeps the figures.
#include "app/assistants/history/expression_history_store.h"
#include "app/hub/app_state.h"
#include "app/storage/background_file_store.h"
#include "bench/bench_status.h"
#include "bench/history_bench_document.h"
#include "platform/fake/in_memory_secret_store.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/fake/scripted_desktop_session.h"
#include "platform/session/lifecycle_notices.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <limits>

#include <memory>

namespace {

using namespace venkal;

constexpr qsizetype kHistoryBenchEntries = ExpressionHistoryStore::maxEntries;

const QByteArray& historyBench50MegabyteDocument()
{
    static const QByteArray document = bench::historyDocumentOf(50);
    return document;
}

// A file store over a fresh folder holding the history document.
struct HistoryBenchFiles {
    explicit HistoryBenchFiles(const QByteArray& document)
        : files(std::make_shared<BackgroundFileStore>(folder.path() + QStringLiteral("/Store"),
              BackgroundFileStore::standardCoalescingDelay, BackgroundFileStore::standardQueueLabel()))
    {
        if (!document.isEmpty())
            files->writeVerified(document, ExpressionHistoryStore::storageKey());
    }
    QTemporaryDir folder;
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    std::shared_ptr<BackgroundFileStore> files;
};

void BM_HistoryLoad(benchmark::State& state)
{
    HistoryBenchFiles fixture(historyBench50MegabyteDocument());
    for (auto _ : state) {
        // A store answers a second load of the same file from what it read: each iteration
        // takes a new one, so that every figure is a read of the document.
        auto store = std::make_unique<ExpressionHistoryStore>(fixture.defaults, fixture.files);
        QList<ExpressionHistoryEntry> loaded = store->load();
        if (loaded.size() != kHistoryBenchEntries)
            venkal::bench::failCase("the history did not load whole");
        state.PauseTiming();
        loaded = {};
        store.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * historyBench50MegabyteDocument().size());
}
BENCHMARK(BM_HistoryLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HistoryStartupRound(benchmark::State& state)
{
    HistoryBenchFiles fixture(historyBench50MegabyteDocument());
    for (auto _ : state) {
        ExpressionHistoryStore store(fixture.defaults, fixture.files);
        const QList<ExpressionHistoryEntry> loaded = store.load();
        store.save(loaded);
        const QList<ExpressionHistoryEntry> reloaded = store.load();
        fixture.files->flushAll();
        if (reloaded.size() != kHistoryBenchEntries)
            venkal::bench::failCase("the history did not load whole");
    }
}
BENCHMARK(BM_HistoryStartupRound)->Unit(benchmark::kMillisecond)->UseRealTime();

// Hub start-ups over `document` (none: no History), each from the same files; `entries` is how
// many the History must hold once in. A damaged document is kept aside at each start as at a
// first one: between the starts the copy is taken away and the damaged file put back.
void hubStartups(benchmark::State& state, const QByteArray& document, qsizetype entries, bool damaged)
{
    HistoryBenchFiles fixture(document);
    LifecycleNotices lifecycle;
    qint64 widestTurn = 0;
    for (auto _ : state) {
        AppState::Environment env;
        env.defaults = fixture.defaults;
        env.secrets = std::make_shared<InMemorySecretStore>();
        env.preferredLanguages = [] { return QStringList { QStringLiteral("en-US") }; };
        env.files = fixture.files;
        env.lifecycle = &lifecycle;
        env.temporaryDirectory = fixture.folder.path();
        env.desktopSession = std::make_shared<ScriptedDesktopSession>();
        {
            QElapsedTimer turn;
            turn.start();
            AppState hub(std::move(env), HubServices {});
            widestTurn = std::max(widestTurn, turn.nsecsElapsed());
            // A large History comes in from its worker on a later turn: each turn until then is
            // one the window would wait for.
            while (hub.historyStore().isLoading()) {
                turn.restart();
                QCoreApplication::processEvents();
                widestTurn = std::max(widestTurn, turn.nsecsElapsed());
            }
            if (hub.recentExpressions().size() != entries)
                venkal::bench::failCase("the history did not load whole");
        }
        // What the start wrote goes to the disk outside the measure.
        state.PauseTiming();
        fixture.files->flushAll();
        if (damaged) {
            QDir store(fixture.files->directory());
            const QStringList copies = store.entryList({ QStringLiteral("*.corrupt-*") }, QDir::Files);
            if (copies.size() != 1 || QFileInfo(store.filePath(copies.first())).size() != document.size())
                venkal::bench::failCase("the damaged History was not kept aside whole");
            store.remove(copies.first());
            // The copy kept, the start wrote what it could read over the original.
            fixture.files->writeVerified(document, ExpressionHistoryStore::storageKey());
        }
        state.ResumeTiming();
    }
    state.counters["widest_gui_turn_ms"] = double(widestTurn) / 1e6;
}

void BM_HubStartup(benchmark::State& state)
{
    hubStartups(state, state.range(0) > 0 ? bench::historyDocumentOf(int(state.range(0))) : QByteArray(),
        state.range(0) > 0 ? kHistoryBenchEntries : 0, false);
}
BENCHMARK(BM_HubStartup)->Arg(0)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same start-up with the History decoded on the GUI thread, as every size once was: the
// widest turn to set beside BM_HubStartup's.
void BM_HubStartupDecodedInPlace(benchmark::State& state)
{
    ExpressionHistoryStore::setDecodingForTesting(std::numeric_limits<qsizetype>::max(), {});
    BM_HubStartup(state);
    ExpressionHistoryStore::setDecodingForTesting(ExpressionHistoryStore::decodedInPlaceBytes, {});
}
BENCHMARK(BM_HubStartupDecodedInPlace)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

// A start on the 50 MB History cut short at 40 MB (a full disk, a copy stopped half-way): the
// whole entries before the cut are the History, and the damaged file is kept aside whole first.
void BM_HubStartupDamaged(benchmark::State& state)
{
    const QByteArray whole = historyBench50MegabyteDocument();
    // Halfway through its 193rd entry, of 240 of one size.
    const QByteArray cut = whole.left(whole.size() * 385 / 480);
    hubStartups(state, cut, 192, true);
}
BENCHMARK(BM_HubStartupDamaged)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    const int status = venkal::bench::runSpecifiedBenchmarks();
    benchmark::Shutdown();
    return status;
}
