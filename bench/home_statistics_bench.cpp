// What the Home page's statistics cost on the GUI thread with a long-used profile: 1,000 days
// of buckets (two assistants a day) and the full history of 240 entries.
//
// BM_HomeDictationAccounting: one delivered dictation's share, as the hub does it: a copy of
//   the statistics, the session recorded, the copy saved (encoded and written to the
//   defaults). Budget: 5 ms.
// BM_HomeStatisticsLoad: the load after an account change, with the current value stored
//   (decoded, completed from the 240 entries and saved back). Budget: 10 ms.
//
// Release figures: `cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=RelWithDebInfo
// -DVENKAL_BUILD_TESTS=OFF -DVENKAL_BUILD_BENCH=ON`, then build and run
// venkal_home_statistics_bench.
#include "app/assistants/expression_history_entry.h"
#include "app/assistants/expression_json_values.h"
#include "home/statistics/expression_analytics_store.h"
#include "platform/fake/in_memory_user_defaults.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <memory>

namespace {

using namespace venkal;

const QUuid kBenchDictation { QStringLiteral("A1E00001-4D2B-4A00-9000-000000000001") };
const QUuid kBenchTranslation { QStringLiteral("A1E00002-4D2B-4A00-9000-000000000002") };

ExpressionHistoryEntry benchEntry(const QDateTime& at, const QUuid& agent)
{
    ExpressionHistoryEntry entry;
    entry.id = QUuid::createUuid();
    entry.createdAt = at;
    entry.otherFields.insert(QStringLiteral("agentID"), expression_json::uuidValue(agent));
    entry.otherFields.insert(QStringLiteral("flowKind"), QStringLiteral("input"));
    entry.otherFields.insert(QStringLiteral("characterCount"), 42);
    entry.otherFields.insert(QStringLiteral("recordingDurationSeconds"), 6.5);
    entry.otherFields.insert(QStringLiteral("outputText"), QStringLiteral("A sentence of a usual dictation."));
    return entry;
}

// 1,000 days that end today, each with a session of two assistants, and translation deliveries.
ExpressionAnalyticsSnapshot longUsedStatistics()
{
    ExpressionAnalyticsSnapshot snapshot = ExpressionAnalyticsSnapshot::empty();
    const QDate today = QDate::currentDate();
    for (int day = 999; day >= 0; --day) {
        const QDateTime noon = today.addDays(-day).startOfDay().addSecs(12 * 3600);
        snapshot.record(benchEntry(noon, kBenchDictation));
        snapshot.record(benchEntry(noon.addSecs(60), kBenchTranslation));
    }
    return snapshot;
}

QList<ExpressionHistoryEntry> benchHistory()
{
    QList<ExpressionHistoryEntry> history;
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < 240; ++i)
        history.append(benchEntry(now.addSecs(-600 * i), i % 2 ? kBenchDictation : kBenchTranslation));
    return history;
}

void BM_HomeDictationAccounting(benchmark::State& state)
{
    ExpressionAnalyticsStore store(std::make_shared<InMemoryUserDefaults>());
    const ExpressionAnalyticsSnapshot published = longUsedStatistics();
    const ExpressionHistoryEntry delivered = benchEntry(QDateTime::currentDateTime(), kBenchDictation);
    for (auto _ : state) {
        ExpressionAnalyticsSnapshot copy = published;
        copy.record(delivered);
        store.save(copy);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_HomeDictationAccounting)->Unit(benchmark::kMillisecond);


void BM_HomeStatisticsLoad(benchmark::State& state)
{
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    ExpressionAnalyticsStore store(defaults);
    store.save(longUsedStatistics());
    const QList<ExpressionHistoryEntry> history = benchHistory();
    for (auto _ : state) {
        const ExpressionAnalyticsSnapshot loaded = store.load(history);
        if (loaded.dailyBuckets.size() < 1000)
            state.SkipWithError("the stored statistics did not load");
        benchmark::DoNotOptimize(loaded);
    }
}
BENCHMARK(BM_HomeStatisticsLoad)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
