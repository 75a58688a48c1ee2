// GUI-thread cost of what the application remembers of itself: an analytics event of 15
// parameters into the local log (the writing is the sink's thread's), the user properties, an
// error-center entry into a full log, and a save and reload of 50 pipeline profiles. Figures
// to read, never a pass or fail.

#include "account/signin/firebase_authenticated_user.h"
#include "app/analytics/analytics_log_sink.h"
#include "app/analytics/logging_analytics_service.h"
#include "app/assistants/expression_workspace.h"
#include "app/errors/error_center_log.h"
#include "app/recording/recording_session.h"
#include "app/settings/app_settings.h"
#include "app/storage/background_file_store.h"
#include "app/storage/scoped_file_data_store.h"
#include "diagnostics/telemetry/pipeline_diagnostics_store.h"
#include "platform/fake/in_memory_user_defaults.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace venkal {
namespace {

void BM_LogEventOfFifteenParameters(benchmark::State& state)
{
    QTemporaryDir dir;
    auto sink = std::make_shared<AnalyticsLogSink>(dir.filePath(QStringLiteral("analytics.jsonl")), 1 << 30);
    LoggingAnalyticsService analytics(sink);
    AnalyticsParameters parameters;
    for (int i = 0; i < 15; ++i)
        parameters.insert_or_assign(QStringLiteral("parameter_%1").arg(i),
            i % 3 == 0 ? AnalyticsValue(qint64(i)) : AnalyticsValue(QStringLiteral("value %1").arg(i)));
    for (auto _ : state)
        analytics.logEvent(QStringLiteral("voice_process_done"), parameters);
    state.SetItemsProcessed(state.iterations());
    sink->flush();
}

void BM_SyncUserProperties(benchmark::State& state)
{
    QTemporaryDir dir;
    auto sink = std::make_shared<AnalyticsLogSink>(dir.filePath(QStringLiteral("analytics.jsonl")), 1 << 30);
    LoggingAnalyticsService analytics(sink);
    const AppSettings settings;
    const ExpressionWorkspace workspace = ExpressionWorkspace::defaultWorkspace();
    for (auto _ : state)
        analytics.syncUserProperties(settings, workspace, PermissionSnapshot { true, true }, std::nullopt);
    state.SetItemsProcessed(state.iterations());
    sink->flush();
}

void BM_RecordAppErrorIntoAFullLog(benchmark::State& state)
{
    QTemporaryDir dir;
    const auto defaults = std::make_shared<InMemoryUserDefaults>();
    const auto files = std::make_shared<BackgroundFileStore>(dir.path(), std::chrono::milliseconds(300), QStringLiteral("bench"));
    ScopedFileDataStore errors(defaults, files);
    ScopedFileDataStore documents(defaults, files);
    ErrorCenterLog log(ErrorCenterLog::Environment { &errors, &documents, {}, {} });
    const QString detail(4096, QLatin1Char('d'));
    for (int i = 0; i < ErrorCenterLog::maximumEntryCount; ++i)
        log.recordAppError(QStringLiteral("title"), detail, QStringLiteral("voice_input"), std::nullopt, {});
    for (auto _ : state)
        log.recordAppError(QStringLiteral("title"), detail, QStringLiteral("voice_input"), std::nullopt,
            { { QStringLiteral("operation"), QStringLiteral("dictation") } });
    state.SetItemsProcessed(state.iterations());
    files->flushAll();
}

void BM_PipelineStoreSaveAndReloadOfFiftyProfiles(benchmark::State& state)
{
    const auto defaults = std::make_shared<InMemoryUserDefaults>();
    PipelineDiagnosticsStore store(defaults);
    for (int i = 0; i < 50; ++i) {
        PipelineDiagnosticsStats stats = PipelineDiagnosticsStats::fresh(QStringLiteral("speech"), QStringLiteral("rewrite %1").arg(i));
        stats.successfulRuns = i;
        store.save(stats, { QStringLiteral("speech"), QString(), QStringLiteral("rewrite %1").arg(i), QStringLiteral("v"), std::nullopt });
    }
    const PipelineDiagnosticsProfile current = PipelineDiagnosticsStore::currentProfile();
    PipelineDiagnosticsStats stats = PipelineDiagnosticsStats::fresh(current.speechModelName, current.rewriteModelName);
    for (auto _ : state) {
        stats.successfulRuns += 1;
        store.save(stats, current);
        benchmark::DoNotOptimize(store.load(current));
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_LogEventOfFifteenParameters)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SyncUserProperties)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordAppErrorIntoAFullLog)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PipelineStoreSaveAndReloadOfFiftyProfiles)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace venkal

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
