// A click on an exact-capture content action to its provider request, through the program's own
// content-action flow in a real hub: the create flow's destination check, the review, the gate's
// claim, the single processing task, the progress panel and the effect ledger's record opened
// (its atomic write and fsync) right before the request. The provider itself is a stand-in that
// answers at once, so what is measured is this program's share. Under 100 ms.
//
// BM_ExactCaptureClickToProviderRequest: from the submission of the action to the moment the
// provider request goes out, each run a new capture (the ledger grows by one record a run).
#include "bench/bench_status.h"
#include "tests/content-action-flows/content_action_flow_rig.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

namespace {

using namespace venkal;

void BM_ExactCaptureClickToProviderRequest(benchmark::State& state)
{
    venkal::testing::FlowRig rig;
    rig.start({ venkal::testing::connectorOf(VoiceWorkflowConnectorKind::appleNotes, QStringLiteral("Notes")) });
    QElapsedTimer clock;
    qint64 requestedAt = -1;
    rig.onProviderRequest = [&] { requestedAt = clock.nsecsElapsed(); };
    for (auto _ : state) {
        const ContentActionCreateRequest request
            = rig.request(VoiceWorkflowConnectorKind::appleNotes, QStringLiteral("Pick up the dry cleaning before noon"));
        requestedAt = -1;
        clock.start();
        venkal::testing::resultOf(rig.flow().startCreate(request), "the create");
        if (requestedAt < 0) {
            venkal::bench::failCase("no provider request went out");
            return;
        }
        state.SetIterationTime(double(requestedAt) / 1e9);
    }
    state.counters["writes"] = double(rig.written.size());
}

BENCHMARK(BM_ExactCaptureClickToProviderRequest)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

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
