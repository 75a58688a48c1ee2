// The on-device answers and the route resolver at the sizes a plan meets on the GUI thread.
//
// BM_SpokenClockAnswer: one spoken answer ("明天下午三点半") read into an instant of
//   Europe/Berlin, strict local resolution included. The budget is 100 µs.
// BM_SpokenClockOnly: the clock reader alone over a mix of forms, per answer.
// BM_ResolveFiveStepsTwentyConnectors: 5 steps (two with an ambiguous destination that a
//   remembered route settles, one bound, two by name) against 20 connectors and a store of 50
//   learned preferences in a defaults document. The budget is 1 ms.
//
// Release figures: `cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DVENKAL_BUILD_TESTS=OFF
// -DVENKAL_BUILD_BENCH=ON`, then build and run venkal_voice_workflow_routing_bench.
#include "bench/bench_status.h"
#include "platform/linux/json_user_defaults.h"
#include "voice-workflows/answers/voice_workflow_clock_parsing.h"
#include "voice-workflows/connectors/voice_workflow_connector_store.h"
#include "voice-workflows/connectors/voice_workflow_plan_step_resolver.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <QTimeZone>

namespace {

using namespace venkal;

void BM_SpokenClockAnswer(benchmark::State& state)
{
    const QTimeZone zone("Europe/Berlin");
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1772614800, Qt::UTC);
    const QString answer = QStringLiteral("明天下午三点半");
    for (auto _ : state) {
        auto instant = voice_workflow_clock::parseExplicitLocalDateTime(answer, zone, now, true);
        benchmark::DoNotOptimize(instant);
    }
}
BENCHMARK(BM_SpokenClockAnswer)->Unit(benchmark::kMicrosecond);

void BM_SpokenClockOnly(benchmark::State& state)
{
    const QStringList answers { QStringLiteral("下午三点半"), QStringLiteral("3:30 P.M."), QStringLiteral("午後3時半"),
        QStringLiteral("15 Uhr"), QStringLiteral("三点") };
    qsizetype index = 0;
    for (auto _ : state) {
        auto clock = voice_workflow_clock::parseExplicitClock(answers.at(index++ % answers.size()), QStringLiteral("afternoon"));
        benchmark::DoNotOptimize(clock);
    }
}
BENCHMARK(BM_SpokenClockOnly)->Unit(benchmark::kMicrosecond);

VoiceWorkflowCandidate route(const VoiceWorkflowConnectorConfig& connector, const QString& tool)
{
    VoiceWorkflowCandidate candidate;
    candidate.serverID = connector.id.toString(QUuid::WithoutBraces);
    candidate.toolName = tool;
    candidate.confirmationReasons = QStringList {};
    candidate.arguments = { { QStringLiteral("title"), QStringLiteral("Milk") } };
    return candidate;
}

void BM_ResolveFiveStepsTwentyConnectors(benchmark::State& state)
{
    QTemporaryDir folder;
    auto defaults = std::make_shared<JsonUserDefaults>(QStringLiteral("app.venkal.bench"), folder.path());
    QList<VoiceWorkflowConnectorConfig> connectors;
    for (int index = 0; index < 20; ++index) {
        VoiceWorkflowConnectorConfig connector;
        connector.id = QUuid::createUuid();
        connector.kind = static_cast<VoiceWorkflowConnectorKind>(index % 12);
        connector.displayName = QStringLiteral("Connector %1").arg(index);
        connectors.append(connector);
    }
    MCPIntentPreferenceStore preferences(defaults);
    for (int index = 0; index < 49; ++index)
        preferences.record(VoiceWorkflowIntentCategory::note, QStringLiteral("kind_%1").arg(index), QStringLiteral("server"), QStringLiteral("tool"));
    preferences.record(VoiceWorkflowIntentCategory::task, QStringLiteral("create_task"),
        connectors.at(7).id.toString(QUuid::WithoutBraces).toLower(), QStringLiteral("todoist.create_task"));

    QList<VoiceWorkflowPlanStep> steps;
    for (int index = 0; index < 5; ++index) {
        VoiceWorkflowPlanStep step;
        step.id = QStringLiteral("s%1").arg(index);
        step.kind = QStringLiteral("create_task");
        step.status = VoiceWorkflowPlanStepStatus::ready;
        step.needsClarification = false;
        step.isDispatchable = true;
        step.requiresConfirmation = false;
        step.target = { QStringLiteral("todoist"), QStringLiteral("Todoist"), QStringLiteral("todoist.create_task"), QString() };
        if (index < 2) {
            step.requiresConfirmation = true;
            step.confirmationReasons = { QStringLiteral("ambiguous_destination") };
            step.routeCandidates = { route(connectors.at(6), QStringLiteral("things.add_todo")),
                route(connectors.at(7), QStringLiteral("todoist.create_task")) };
        }
        steps.append(step);
    }
    for (auto _ : state) {
        auto resolved = VoiceWorkflowPlanStepResolver::resolve(steps, connectors, state.range(0) ? &preferences : nullptr, false);
        benchmark::DoNotOptimize(resolved);
    }
}
// 1: with the learned preferences, 0: without a store (the matching alone).
BENCHMARK(BM_ResolveFiveStepsTwentyConnectors)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace

VENKAL_BENCHMARK_MAIN();
