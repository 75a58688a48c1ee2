// What keeping the assistants in order costs the hub on every workspace assignment.
//
// BM_WorkspaceNormalization: normalizing a workspace of 200 assistants (the four built-ins and
//   196 custom ones), with the built-in refresh of a start-up or language change: each record
//   given its kind's definition, normalized before and after. Budget: under 5 ms.
//
// Release figures: `cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=RelWithDebInfo
// -DVENKAL_BUILD_TESTS=OFF -DVENKAL_BUILD_BENCH=ON`, then build and run
// venkal_expression_workspace_normalization_bench.
#include "app/assistants/workspace/expression_workspace.h"
#include "bench/bench_status.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

namespace {

using namespace venkal;

ExpressionWorkspace benchWorkspace()
{
    ExpressionWorkspace workspace = ExpressionWorkspace::defaultWorkspace();
    for (int i = 0; i < 196; ++i) {
        ExpressionAgent agent = ExpressionAgent::newCustomDraft();
        agent.name = QStringLiteral("  Assistant %1 ").arg(i);
        agent.instructions = QStringLiteral("Write the release notes of week %1 in short lines.").arg(i);
        agent.sortOrder = i % 7 == 0 ? -1 : i;
        agent.shortcut = Hotkey { quint32(18 + i % 4), Hotkey::control };
        workspace.agents.append(agent);
    }
    return workspace;
}

void BM_WorkspaceNormalization(benchmark::State& state)
{
    const ExpressionWorkspace workspace = benchWorkspace();
    for (auto _ : state) {
        ExpressionWorkspace refreshed = workspace.normalized();
        for (ExpressionAgent& agent : refreshed.agents)
            agent = agent.applyingBuiltInDefinition(InterfaceLanguage::english);
        refreshed = refreshed.normalized();
        if (refreshed.agents.size() != 200)
            venkal::bench::failCase("the workspace lost assistants");
        benchmark::DoNotOptimize(refreshed);
    }
}
BENCHMARK(BM_WorkspaceNormalization)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    const int status = venkal::bench::runSpecifiedBenchmarks();
    benchmark::Shutdown();
    return status;
}
