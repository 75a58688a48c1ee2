// What the Home page's data cost on the GUI thread with a long-used profile: 1,000 days of
// statistics buckets (two assistants a day), a savings ledger of 1,000 days and its full 256
// runs, and the full history of 240 entries.
//
// BM_HomeDictationAccounting: one delivered dictation's share, as the hub does it: a copy of
//   the statistics, the session recorded, the copy saved (encoded and written to the
//   defaults); then the run's savings booked (settled, the oldest run evicted, the ledger
//   encoded, written and read back). Budget: 5 ms.
// BM_HomeSavingsRecord: the savings share alone.
// BM_HomeStatisticsLoad: the load after an account change, with the current value stored
//   (decoded, completed from the 240 entries and saved back). Budget: 10 ms.
//
// Release figures: `cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=RelWithDebInfo
// -DVENKAL_BUILD_TESTS=OFF -DVENKAL_BUILD_BENCH=ON`, then build and run
// venkal_home_statistics_bench.
#include "app/assistants/history/expression_history_entry.h"
#include "app/assistants/text/expression_json_values.h"
#include "bench/bench_status.h"
#include "home/savings/home_savings_store.h"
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
    entry.agentID = agent;
    entry.flowKind = AgentFlowKind::input;
    entry.characterCount = 42;
    entry.recordingDurationSeconds = 6.5;
    entry.outputText = QStringLiteral("A sentence of a usual dictation.");
    return entry;
}

// 1,000 days that end today, each with a session of two assistants, and translation deliveries.
// Dates in UTC, as every stored value decodes them.
ExpressionAnalyticsSnapshot longUsedStatistics()
{
    ExpressionAnalyticsSnapshot snapshot = ExpressionAnalyticsSnapshot::empty();
    const QDate today = QDate::currentDate();
    for (int day = 999; day >= 0; --day) {
        const QDateTime noon = today.addDays(-day).startOfDay().addSecs(12 * 3600).toUTC();
        snapshot.record(benchEntry(noon, kBenchDictation));
        snapshot.record(benchEntry(noon.addSecs(60), kBenchTranslation));
    }
    return snapshot;
}

QList<ExpressionHistoryEntry> benchHistory()
{
    QList<ExpressionHistoryEntry> history;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < 240; ++i)
        history.append(benchEntry(now.addSecs(-600 * i), i % 2 ? kBenchDictation : kBenchTranslation));
    return history;
}

const QString kBenchAccount = QStringLiteral("firebase.bench.live");

// A ledger whose coverage began 1,000 days ago, with a day of totals for each of them and its
// full 256 runs, stored for the bench account.
void storeLongUsedSavings(UserDefaults& defaults)
{
    HomeSavingsStore::Snapshot ledger;
    const QDate today = QDate::currentDate();
    ledger.coverageStart = today.addDays(-1000).startOfDay().toUTC();
    for (int day = 999; day >= 0; --day) {
        const QDate date = today.addDays(-day);
        ledger.days.append({ date.toString(Qt::ISODate),
            { { HomeTimeSavingsFeature::aiDictation, 412.5 }, { HomeTimeSavingsFeature::voiceTranslation, 96.25 } }, 7,
            1 });
    }
    const QDateTime latest = QDateTime::currentDateTimeUtc().addSecs(-3600);
    for (int i = 255; i >= 0; --i) {
        HomeSavingsStore::Run run;
        run.idHash = HomeSavingsStore::idHash(QUuid::createUuid());
        run.completedAt = latest.addSecs(-300 * i);
        run.dayKey = HomeSavingsStore::dayKey(run.completedAt, QTimeZone::systemTimeZone());
        run.output = { 42, 0 };
        run.observedSeconds = 12.25;
        run.netSeconds = 50.75;
        ledger.runs.append(run);
    }
    defaults.set(HomeSavingsStore::storageKey(kBenchAccount), HomeSavingsStore::encode(ledger));
}

HomeSavingsV1::Observation deliveredDictation()
{
    HomeSavingsV1::Observation observation;
    observation.id = QUuid::createUuid();
    observation.completedAt = QDateTime::currentDateTimeUtc();
    observation.input = { 40, 0 };
    observation.output = { 42, 0 };
    observation.observedSeconds = 14.5;
    return observation;
}

void BM_HomeDictationAccounting(benchmark::State& state)
{
    const auto defaults = std::make_shared<InMemoryUserDefaults>();
    ExpressionAnalyticsStore store(defaults);
    storeLongUsedSavings(*defaults);
    HomeSavingsStore savings(defaults);
    savings.setNamespace(kBenchAccount);
    if (!savings.storageAvailable())
        venkal::bench::failCase("the stored savings did not load");
    const ExpressionAnalyticsSnapshot published = longUsedStatistics();
    const ExpressionHistoryEntry delivered = benchEntry(QDateTime::currentDateTimeUtc(), kBenchDictation);
    for (auto _ : state) {
        ExpressionAnalyticsSnapshot copy = published;
        copy.record(delivered);
        store.save(copy);
        savings.record(deliveredDictation());
        benchmark::DoNotOptimize(copy);
    }
    if (savings.snapshot()->runs.size() != HomeSavingsStore::runLimit)
        venkal::bench::failCase("the runs were not booked");
}
BENCHMARK(BM_HomeDictationAccounting)->Unit(benchmark::kMillisecond);

void BM_HomeSavingsRecord(benchmark::State& state)
{
    const auto defaults = std::make_shared<InMemoryUserDefaults>();
    storeLongUsedSavings(*defaults);
    HomeSavingsStore savings(defaults);
    savings.setNamespace(kBenchAccount);
    for (auto _ : state)
        savings.record(deliveredDictation());
    if (!savings.storageAvailable() || savings.snapshot()->runs.size() != HomeSavingsStore::runLimit)
        venkal::bench::failCase("the runs were not booked");
}
BENCHMARK(BM_HomeSavingsRecord)->Unit(benchmark::kMillisecond);


void BM_HomeStatisticsLoad(benchmark::State& state)
{
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    ExpressionAnalyticsStore store(defaults);
    store.save(longUsedStatistics());
    const QList<ExpressionHistoryEntry> history = benchHistory();
    for (auto _ : state) {
        const ExpressionAnalyticsSnapshot loaded = store.load(history);
        if (loaded.dailyBuckets.size() < 1000)
            venkal::bench::failCase("the stored statistics did not load");
        benchmark::DoNotOptimize(loaded);
    }
}
BENCHMARK(BM_HomeStatisticsLoad)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    const int status = venkal::bench::runSpecifiedBenchmarks();
    benchmark::Shutdown();
    return status;
}
