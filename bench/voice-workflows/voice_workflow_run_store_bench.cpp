// The run store at its limits (400 step entries, 50 runs, every change rewriting the whole
// ledger: each under 2 ms, the first read of a launch included) and the session's next effect on a five-step
// contract plan (under 0.5 ms). Release figures in docs/performance.md.
#include "bench/bench_status.h"
#include "platform/linux/json_user_defaults.h"
#include "tests/voice-workflows/session/session_test_plans.h"
#include "voice-workflows/runs/voice_workflow_run_store.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace venkal;

namespace {

struct FullStore {
    FullStore()
    {
        if (!folder.isValid())
            std::abort();
        defaults = std::make_shared<JsonUserDefaults>(QStringLiteral("app.venkal.bench"), folder.path());
        store = std::make_unique<VoiceWorkflowRunStore>(defaults);
        for (int run = 0; run < 50; ++run) {
            runs.append(QUuid::createUuid());
            store->append(VoiceWorkflowRunEntry { runs.last(), session_test::now, session_test::now,
                VoiceWorkflowRunStatus::dispatching, VoiceWorkflowIntentCategory::task, std::nullopt,
                QStringLiteral("create_task"), std::nullopt, std::nullopt, std::nullopt });
            for (int step = 0; step < 8; ++step)
                store->recordStepStatus(record(runs.last(), step, VoiceWorkflowPlanStepLedgerStatus::dispatched));
        }
    }

    VoiceWorkflowRunStore::StepRecord record(const QUuid& run, int step, VoiceWorkflowPlanStepLedgerStatus status)
    {
        VoiceWorkflowRunStore::StepRecord r;
        r.runID = run;
        r.backendRunID = QStringLiteral("backend-run");
        r.stepID = QStringLiteral("step-%1").arg(step);
        r.stepIndex = step;
        r.status = status;
        r.connectorID = session_test::connectorID;
        r.serverID = session_test::serverID;
        r.toolName = QStringLiteral("create_task");
        r.at = session_test::now.addSecs(step);
        return r;
    }

    QTemporaryDir folder;
    std::shared_ptr<JsonUserDefaults> defaults;
    std::unique_ptr<VoiceWorkflowRunStore> store;
    QList<QUuid> runs;
};

FullStore& full()
{
    static FullStore store;
    return store;
}

void BM_RecordStepStatus(benchmark::State& state)
{
    FullStore& f = full();
    int step = 0;
    for (auto _ : state)
        f.store->recordStepStatus(f.record(f.runs.at(step % 50), step % 8, VoiceWorkflowPlanStepLedgerStatus::dispatched)), ++step;
}
BENCHMARK(BM_RecordStepStatus)->Unit(benchmark::kMicrosecond);

void BM_AppendRun(benchmark::State& state)
{
    FullStore& f = full();
    int run = 0;
    for (auto _ : state) {
        f.store->append(VoiceWorkflowRunEntry { f.runs.at(run++ % 50), session_test::now, session_test::now,
            VoiceWorkflowRunStatus::dispatching, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
            std::nullopt });
    }
}
BENCHMARK(BM_AppendRun)->Unit(benchmark::kMicrosecond);

void BM_StepLedgerEntries(benchmark::State& state)
{
    FullStore& f = full();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.store->stepLedgerEntries(f.runs.at(17)));
}
BENCHMARK(BM_StepLedgerEntries)->Unit(benchmark::kMicrosecond);

void BM_PendingSteps(benchmark::State& state)
{
    FullStore& f = full();
    QList<VoiceWorkflowPlanStep> steps;
    for (int i = 0; i < 5; ++i)
        steps.append(session_test::readyStep(QStringLiteral("step-%1").arg(i), i));
    for (auto _ : state)
        benchmark::DoNotOptimize(f.store->pendingSteps(steps, f.runs.at(3)));
}
BENCHMARK(BM_PendingSteps)->Unit(benchmark::kMicrosecond);

void BM_ReconcileInterruptedRuns(benchmark::State& state)
{
    FullStore& f = full();
    for (auto _ : state) {
        // Each pass finds open runs again: the work of a real launch, not of an empty pass.
        state.PauseTiming();
        for (int run = 0; run < 5; ++run)
            f.store->recordStepStatus(f.record(f.runs.at(run), 0, VoiceWorkflowPlanStepLedgerStatus::dispatching));
        state.ResumeTiming();
        benchmark::DoNotOptimize(f.store->reconcileInterruptedRuns(session_test::now, "a", "b", "c"));
    }
}
BENCHMARK(BM_ReconcileInterruptedRuns)->Unit(benchmark::kMicrosecond);

// A launch: the first store of the process reads both ledgers cold, decodes them whole and
// writes the changed ones.
void BM_ReconcileInterruptedRunsAtLaunch(benchmark::State& state)
{
    FullStore& f = full();
    for (auto _ : state) {
        state.PauseTiming();
        for (int run = 0; run < 5; ++run)
            f.store->recordStepStatus(f.record(f.runs.at(run), 0, VoiceWorkflowPlanStepLedgerStatus::dispatching));
        VoiceWorkflowRunStore launched(f.defaults);
        state.ResumeTiming();
        benchmark::DoNotOptimize(launched.reconcileInterruptedRuns(session_test::now, "a", "b", "c"));
    }
}
BENCHMARK(BM_ReconcileInterruptedRunsAtLaunch)->Unit(benchmark::kMicrosecond);

void BM_FirstReadOfTheStepLedger(benchmark::State& state)
{
    FullStore& f = full();
    for (auto _ : state) {
        state.PauseTiming();
        auto launched = std::make_unique<VoiceWorkflowRunStore>(f.defaults);
        state.ResumeTiming();
        benchmark::DoNotOptimize(launched->loadStepLedger());
        state.PauseTiming();
        launched.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstReadOfTheStepLedger)->Unit(benchmark::kMicrosecond);

void BM_NextEffectFiveStepPlan(benchmark::State& state)
{
    using Policy = VoiceWorkflowOutcomeDispatchPolicy;
    const VoiceWorkflowExecutionSession session = session_test::contractSession({ session_test::readyStep("a", 0),
        session_test::readyStep("b", 1), session_test::readyStep("c", 2, Policy::barrier),
        session_test::readyStep("d", 3, Policy::barrier, { "c" }), session_test::readyStep("e", 4, Policy::barrier, { "c", "d" }) });
    const auto connectors = session_test::connectors();
    const VoiceWorkflowLedgerStatuses ledger { { "a", VoiceWorkflowPlanStepLedgerStatus::dispatched },
        { "b", VoiceWorkflowPlanStepLedgerStatus::dispatched }, { "c", VoiceWorkflowPlanStepLedgerStatus::dispatched } };
    for (auto _ : state) {
        VoiceWorkflowExecutionSession copy = session;
        benchmark::DoNotOptimize(copy.nextEffect(connectors, nullptr, ledger));
    }
}
BENCHMARK(BM_NextEffectFiveStepPlan)->Unit(benchmark::kMicrosecond);

} // namespace

VENKAL_BENCHMARK_MAIN();
