// The effect loop with a writer that answers at once: one pass of the loop's own work (reading
// the session and the ledger, the next effect, storing the session) under 1 ms, and a five-step
// run from its first pass to its final status panel under 20 ms (Release). Release figures in
// docs/performance.md.
#include "bench/bench_status.h"
#include "tests/voice-workflows/execution/execution_test_fixture.h"

#include <QApplication>
#include <QLoggingCategory>

#include <benchmark/benchmark.h>

using namespace venkal;
using namespace venkal::execution_test;
using namespace venkal::session_test;

namespace {

VoiceWorkflowExecutionSession fiveSteps()
{
    return contractSession({ readyStep("a", 0), readyStep("b", 1), readyStep("c", 2), readyStep("d", 3), readyStep("e", 4) });
}

// A pass that writes nothing: a step waits for its confirmation, so the loop reads, decides,
// stores and opens the panel.
void BM_LoopPass(benchmark::State& state)
{
    Fixture f;
    VoiceWorkflowPlanStep waiting = readyStep("a", 0);
    waiting.requiresConfirmation = true;
    const VoiceWorkflowExecutionSession session = legacySession({ waiting, readyStep("b", 1) });
    for (auto _ : state) {
        f.coordinator->storeSession(session);
        f.advance(session.runID);
    }
}
BENCHMARK(BM_LoopPass)->Unit(benchmark::kMicrosecond);

void BM_FiveStepRunToFinalHUD(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto f = std::make_unique<Fixture>();
        const VoiceWorkflowExecutionSession session = fiveSteps();
        f->open(session);
        state.ResumeTiming();
        f->advance(session.runID);
        benchmark::DoNotOptimize(f->hud.currentPresentation());
        state.PauseTiming();
        if (f->writer->writes.size() != 5 || f->pending())
            venkal::bench::failCase("the run did not finish");
        f.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FiveStepRunToFinalHUD)->Unit(benchmark::kMillisecond);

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
