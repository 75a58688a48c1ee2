// What a voice-workflow plan request costs the GUI thread before it leaves.
//
// BM_PlanningBodyWithTwoHundredTools: a resolution body with a catalog of 200 tools (each with a
//   schema, a description and two targets) and a base plan, built and encoded. The budget is 2 ms.
// BM_V2ToolCatalogThirtyConnectorsHundredTargets: the learned targets applied to the catalog of
//   30 connectors (4 tools each), 100 learned targets in a defaults document, a third of them
//   still valid; the executor's catalog itself is given. The budget is 10 ms.
//
// Release figures: `cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DVENKAL_BUILD_TESTS=OFF
// -DVENKAL_BUILD_BENCH=ON`, then build and run venkal_voice_workflow_planning_bench.
#include "bench/bench_status.h"
#include "platform/linux/json_user_defaults.h"
#include "voice-workflows/hub/voice_command_v2_tool_catalog.h"
#include "voice-workflows/planning/voice_workflow_planning_client.h"

#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

using namespace venkal;

VoiceWorkflowToolDescriptor benchTool(const QString& serverID, int index)
{
    VoiceWorkflowToolDescriptor tool;
    tool.serverID = serverID;
    tool.serverName = QStringLiteral("Server %1").arg(index);
    tool.toolName = QStringLiteral("server_%1.create_item").arg(index);
    tool.toolDescription = QStringLiteral("Creates one item with a title, a body and a due date in the chosen list.");
    tool.inputSchemaJSON = QStringLiteral(
        R"({"type":"object","properties":{"title":{"type":"string"},"body":{"type":"string"},"due":{"type":"string","format":"date-time"}},"required":["title"]})");
    tool.targetCatalog = QList<VoiceWorkflowToolTargetDescriptor> { { QStringLiteral("t1"), QStringLiteral("Inbox"), std::nullopt, true },
        { QStringLiteral("t2"), QStringLiteral("Work"), QStringLiteral("Shared"), false } };
    tool.localTargetBindings = { { QStringLiteral("t1"), QStringLiteral("inbox") }, { QStringLiteral("t2"), QStringLiteral("work") } };
    tool.localDestinationRevision = QStringLiteral("rev-1");
    return tool;
}

void BM_PlanningBodyWithTwoHundredTools(benchmark::State& state)
{
    VoiceWorkflowQuickCommandRequestContext context = TranscriptRequestPayload::requestContextNow({}, InterfaceLanguage::english, std::nullopt);
    for (int i = 0; i < 200; ++i)
        context.toolCatalog.append(benchTool(QUuid::createUuid().toString(QUuid::WithoutBraces), i));
    QJsonArray steps;
    for (int i = 0; i < 5; ++i)
        steps.append(QJsonObject { { "id", QStringLiteral("step-%1").arg(i) }, { "kind", "create_note" }, { "status", "ready" } });
    const QJsonObject workflow { { "plan_version", 1 }, { "mode", "multi" }, { "steps", steps } };
    VoiceWorkflowResolutionEvent event;
    event.runID = QStringLiteral("run-1");
    event.planID = QStringLiteral("plan-1");
    event.requestID = QStringLiteral("request-1");
    event.stepID = QStringLiteral("step-1");
    event.eventKind = VoiceWorkflowResolutionEventKind::submitCustom;
    event.customText = QStringLiteral("Friday at ten");
    auto snapshot = VoiceWorkflowJSONValue::decode(workflow, QString());
    if (snapshot)
        event.basePlan.value = *snapshot;
    const QString transcript = QStringLiteral("Put the meeting notes in my work list and remind me on Friday");
    for (auto _ : state) {
        QByteArray body = VoiceWorkflowPlanningClient::resolutionPayload(transcript, context, nullptr, event).toJson();
        benchmark::DoNotOptimize(body);
    }
}
BENCHMARK(BM_PlanningBodyWithTwoHundredTools)->Unit(benchmark::kMicrosecond);

void BM_V2ToolCatalogThirtyConnectorsHundredTargets(benchmark::State& state)
{
    QTemporaryDir folder;
    auto defaults = std::make_shared<JsonUserDefaults>(QStringLiteral("app.venkal.bench"), folder.path());
    VoiceCommandTargetPreferenceStore store(defaults);
    QList<VoiceWorkflowConnectorConfig> connectors;
    QList<VoiceWorkflowToolDescriptor> catalog;
    for (int i = 0; i < 30; ++i) {
        VoiceWorkflowConnectorConfig connector;
        connector.id = QUuid::createUuid();
        connector.kind = VoiceWorkflowConnectorKind::remoteMCP;
        connector.displayName = QStringLiteral("Server %1").arg(i);
        connector.endpointURLString = QStringLiteral("https://mcp%1.example.com/mcp").arg(i);
        connectors.append(connector);
        for (int t = 0; t < 4; ++t) {
            VoiceWorkflowToolDescriptor tool = benchTool(connector.id.toString(QUuid::WithoutBraces), i * 4 + t);
            tool.toolName = QStringLiteral("family_%1").arg(t);
            catalog.append(tool);
        }
    }
    QList<VoiceCommandTargetPreference> learnedTargets;
    for (int i = 0; i < 100; ++i) {
        const VoiceWorkflowConnectorConfig& connector = connectors.at(i % 30);
        const bool valid = i % 3 == 0;
        learnedTargets.append({ { QStringLiteral("uid-1"), QStringLiteral("live"), QStringLiteral("family_%1").arg(i % 4) },
            connector.id.toString(QUuid::WithoutBraces).toLower(),
            valid ? connector.endpointURLString : QStringLiteral("elsewhere-%1").arg(i), QStringLiteral("rev-1"),
            QDateTime::currentDateTimeUtc() });
    }
    const VoiceCommandLearnedTargets learned { QStringLiteral("uid-1"), QStringLiteral("live"), &store };
    for (auto _ : state) {
        state.PauseTiming();
        for (const VoiceCommandTargetPreference& each : learnedTargets)
            store.record(each.key, each.connectorInstanceID, each.targetContainerID, each.capabilityRevision, each.updatedAt);
        state.ResumeTiming();
        auto marked = applyLearnedVoiceCommandTargets(catalog, connectors, learned);
        benchmark::DoNotOptimize(marked);
    }
}
BENCHMARK(BM_V2ToolCatalogThirtyConnectorsHundredTargets)->Unit(benchmark::kMillisecond);

} // namespace

VENKAL_BENCHMARK_MAIN();
