// The dispatch's own work for one step, the connector excluded (a writer that answers at once):
// the gate's checks and records, the effect claim and its terminal in the file ledger, the step
// and run ledgers rewritten whole with 50 runs and 400 step entries stored, and the close of the
// call. Under 5 ms per step.
#include "bench/bench_status.h"
#include "tests/voice-workflows/execution/execution_test_fixture.h"

#include <QApplication>
#include <QLoggingCategory>

#include <benchmark/benchmark.h>

using namespace venkal;
using namespace venkal::execution_test;
using namespace venkal::session_test;

namespace {

// 50 runs and 400 step entries of earlier runs, as a busy user's ledgers hold them.
void fillLedgers(Fixture& f)
{
    for (int run = 0; run < 50; ++run) {
        const QUuid runID = QUuid::createUuid();
        VoiceWorkflowRunEntry entry;
        entry.id = runID;
        entry.createdAt = entry.updatedAt = now;
        entry.status = VoiceWorkflowRunStatus::dispatched;
        f.store.append(entry);
        for (int step = 0; step < 8; ++step)
            f.record(runID, QStringLiteral("s%1").arg(step), step, VoiceWorkflowPlanStepLedgerStatus::dispatched,
                VoiceCommandEffectTerminal::created);
    }
}

// Arg 1: a contract run, whose write is claimed and settled in the effect ledger's file; arg 0: a
// plain run, which never touches that file.
void BM_DispatchOneStep(benchmark::State& state)
{
    Fixture f;
    fillLedgers(f);
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        VoiceWorkflowExecutionSession session
            = state.range(0) ? contractSession({ readyStep("a", 0) }) : legacySession({ readyStep("a", 0) });
        // A backend run of its own: every write is a new effect.
        session.response.runID = QStringLiteral("backend-run-%1").arg(++run);
        f.open(session);
        VoiceWorkflowExecutionCoordinator::DispatchOptions options;
        options.finalizesWorkflow = true;
        options.showsSuccessHUD = true;
        state.ResumeTiming();
        const auto outcome = venkal::testing::resultOf(f.coordinator->dispatchVoiceWorkflowPlanSteps(
            session.response.workflow.steps, session.response, session.runID, session.agentID, options));
        state.PauseTiming();
        if (!outcome.completed)
            venkal::bench::failCase("the step was not written");
        f.panels.setPendingVoiceWorkflowExecutionSession(nullptr);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DispatchOneStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("venkal.*=false"));
    benchmark::Initialize(&argc, argv);
    const int status = venkal::bench::runSpecifiedBenchmarks();
    benchmark::Shutdown();
    return status;
}
