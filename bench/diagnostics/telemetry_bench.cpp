// GUI-thread cost of what the application remembers of itself: an analytics event of 15
// parameters into the local log (the writing is the sink's thread's), the user properties, an
// error-center entry into a full log, and a save and reload of 50 pipeline profiles. Figures
// to read, never a pass or fail. Also the two main-thread watchdogs: the GUI thread's share of
// one answered probe, and the whole process's CPU while they watch an idle application.

#include "account/signin/firebase_authenticated_user.h"
#include "app/analytics/analytics_log_sink.h"
#include "app/analytics/logging_analytics_service.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/errors/error_center_log.h"
#include "app/recording/recording_session.h"
#include "app/settings/app_settings.h"
#include "app/storage/background_file_store.h"
#include "app/storage/scoped_file_data_store.h"
#include "bench/bench_status.h"
#include "diagnostics/telemetry/pipeline_diagnostics_store.h"
#include "diagnostics/watchdog/app_responsiveness_watchdog.h"
#include "platform/fake/in_memory_user_defaults.h"

#include <QCoreApplication>
#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <ctime>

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

double cpuSeconds(clockid_t clock)
{
    timespec now {};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The application of this program: it times the delivery of every queued call made to the
// application object, which is what a watchdog probe is, so the probe's own work (its weak
// lock and the answer it queues back) is measured apart from the event loop's wake-up.
class ProbeTimingApplication final : public QCoreApplication {
public:
    using QCoreApplication::QCoreApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (receiver != this || event->type() != QEvent::MetaCall)
            return QCoreApplication::notify(receiver, event);
        const double started = threadCpuSecondsNow();
        const bool handled = QCoreApplication::notify(receiver, event);
        probeSeconds += threadCpuSecondsNow() - started;
        ++probes;
        return handled;
    }

    static double threadCpuSecondsNow()
    {
        timespec now {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    }

    double probeSeconds = 0;
    quint64 probes = 0;
};

// The GUI thread's CPU for each probe it answers (the probe's queued call and the answer it
// queues back), the watchdog probing as often as it can. The time is the whole turn of the
// event loop that runs the probe; "probe_us" is the probe's own work inside it.
void BM_WatchdogProbeOnTheGuiThread(benchmark::State& state)
{
    auto* application = static_cast<ProbeTimingApplication*>(QCoreApplication::instance());
    const double probeSecondsAtStart = application->probeSeconds;
    const quint64 probesAtStart = application->probes;
    QTemporaryDir dir;
    AppResponsivenessWatchdog watchdog({ 0.001, 5.0 }, dir.filePath(QStringLiteral("responsiveness.json")), [](const AppResponsivenessRecord&) {});
    watchdog.start();
    for (auto _ : state) {
        const quint64 before = watchdog.answeredProbes();
        double spent = 0;
        QElapsedTimer waited;
        waited.start();
        while (watchdog.answeredProbes() == before && waited.elapsed() < 5000) {
            const double slice = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
            // Sleeping in the event loop until the probe arrives costs nothing; running it does.
            QCoreApplication::eventDispatcher()->processEvents(QEventLoop::WaitForMoreEvents);
            spent += cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - slice;
        }
        state.SetIterationTime(spent);
    }
    watchdog.stopNow();
    const quint64 probes = application->probes - probesAtStart;
    // What reading the thread's clock twice costs (a system call each), taken off each probe.
    constexpr int clockPairs = 10000;
    double clockSeconds = 0;
    for (int i = 0; i < clockPairs; ++i) {
        const double started = ProbeTimingApplication::threadCpuSecondsNow();
        clockSeconds += ProbeTimingApplication::threadCpuSecondsNow() - started;
    }
    const double probeSeconds = probes ? (application->probeSeconds - probeSecondsAtStart) / double(probes) : 0.0;
    state.counters["probe_us"] = 1e6 * std::max(0.0, probeSeconds - clockSeconds / clockPairs);
    state.counters["clock_us"] = 1e6 * clockSeconds / clockPairs;
}

// The process's CPU, as a share of one core, over three seconds of an idle event loop with the
// heartbeat (1 s) and the stall monitor (0.1 s) both running, as the application runs them.
void BM_WatchdogsOverAnIdleApplication(benchmark::State& state)
{
    QTemporaryDir dir;
    const auto ignore = [](const AppResponsivenessRecord&) {};
    AppResponsivenessWatchdog heartbeat({ 1.0, 5.0 }, dir.filePath(QStringLiteral("responsiveness.json")), ignore);
    AppResponsivenessWatchdog stall({ 0.1, 0.25 }, dir.filePath(QStringLiteral("stall.json")), ignore);
    heartbeat.start();
    stall.start();
    for (auto _ : state) {
        const double cpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        QElapsedTimer wall;
        wall.start();
        QEventLoop idle;
        QTimer::singleShot(3000, &idle, &QEventLoop::quit);
        idle.exec();
        state.counters["core_percent"] = 100.0 * (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu) / (double(wall.elapsed()) / 1000.0);
    }
    stall.stopNow();
    heartbeat.stopNow();
}

BENCHMARK(BM_LogEventOfFifteenParameters)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SyncUserProperties)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordAppErrorIntoAFullLog)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PipelineStoreSaveAndReloadOfFiftyProfiles)->Unit(benchmark::kMicrosecond);
// Each iteration waits for the next probe (a millisecond apart) and measures microseconds of it:
// run until the measured time filled the library's half second, a repetition took half a
// minute. A thousand probes give a steady median.
BENCHMARK(BM_WatchdogProbeOnTheGuiThread)->UseManualTime()->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WatchdogsOverAnIdleApplication)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace venkal

int main(int argc, char** argv)
{
    venkal::ProbeTimingApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    const int status = venkal::bench::runSpecifiedBenchmarks();
    benchmark::Shutdown();
    return status;
}
