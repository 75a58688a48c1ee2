// What a sync pass spends deciding, once both listings are in.
//
// BM_ReconciliationPlan: the plan over 200 local custom assistants (of every sync state) and
//   two listings of 200 records (the active one, and the lifecycle one where a tenth are
//   deleted and a tenth revived), with the pending removals resolved. Budget: under 2 ms
//   (release build: 0.88 ms).
//
// Release figures: `cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=RelWithDebInfo
// -DVENKAL_BUILD_TESTS=OFF -DVENKAL_BUILD_BENCH=ON`, then build and run
// venkal_expression_agent_reconciliation_bench.
#include "assistants/sync/expression_agent_remote_reconciliation_plan.h"
#include "bench/bench_status.h"

#include "app/assistants/agents/expression_agent_remote_sync_state.h"

#include <benchmark/benchmark.h>

namespace {

using namespace venkal;

struct ReconciliationInput {
    QList<ExpressionAgent> local;
    QList<FirebaseRemoteAgentRecord> active;
    QList<FirebaseRemoteAgentRecord> lifecycle;
    QSet<QUuid> pending;
};

ReconciliationInput reconciliationInput()
{
    ReconciliationInput input;
    for (int i = 0; i < 200; ++i) {
        ExpressionAgent agent = ExpressionAgent::newCustomDraft();
        agent.remoteSyncState = ExpressionAgentRemoteSyncState(i % 6);
        input.local.append(agent);
        FirebaseRemoteAgentRecord record;
        record.agentID = firebase_agent_wire::agentID(i % 2 == 0 ? agent.id : QUuid::createUuid());
        record.name = QStringLiteral("Remote %1").arg(i);
        record.status = QStringLiteral("active");
        input.active.append(record);
        record.status = i % 10 == 0 ? QStringLiteral("deleted") : QStringLiteral(" Active");
        input.lifecycle.append(record);
        if (i % 10 == 5)
            input.pending.insert(QUuid::createUuid());
    }
    return input;
}

void BM_ReconciliationPlan(benchmark::State& state)
{
    const ReconciliationInput input = reconciliationInput();
    for (auto _ : state) {
        const auto plan = ExpressionAgentRemoteReconciliationPlan::make(input.local, input.active, input.lifecycle, true);
        benchmark::DoNotOptimize(plan.resolvedPendingRemoteDeleteAgentIDs(input.pending));
        if (plan.mergedActiveRemoteAgents.isEmpty())
            venkal::bench::failCase("nothing was active");
        benchmark::DoNotOptimize(plan);
    }
}
BENCHMARK(BM_ReconciliationPlan)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const int status = venkal::bench::runSpecifiedBenchmarks();
    benchmark::Shutdown();
    return status;
}
