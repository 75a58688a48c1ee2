// The voice-workflow plan on the hot path of a run: decoding a planning answer and checking its
// contracts (the three-step fixture, under 1 ms), and encoding a resolution event whose base
// plan is a served body of about 200 KB (under 5 ms). Release figures in docs/performance.md.
#include "bench/bench_status.h"
#include "voice-workflows/plan/voice_workflow_plan_contract.h"
#include "voice-workflows/plan/voice_workflow_plan_response.h"
#include "voice-workflows/plan/voice_workflow_resolution_event.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace venkal;

namespace {

QByteArray threeStepPlan()
{
    QFile file(QStringLiteral(VENKAL_VOICE_WORKFLOW_FIXTURES "/three_step_plan.json"));
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    return file.readAll();
}

// The fixture with its served body grown past 200 KB by members the client keeps but does not
// model (as a backend trace would be).
QByteArray largePlan(qsizetype* bodyBytes)
{
    QJsonObject document = QJsonDocument::fromJson(threeStepPlan()).object();
    QJsonObject workflow = document.value("workflow").toObject();
    QJsonArray trace;
    for (int i = 0; i < 1800; ++i)
        trace.append(QJsonObject { { "sequence", 9007199254740993LL + i }, { "stage", QStringLiteral("stage-%1").arg(i) },
            { "latency", 0.25 * i }, { "note", QStringLiteral("kept verbatim for the resolution event %1").arg(i) } });
    workflow.insert("backend_trace", trace);
    document.insert("workflow", workflow);
    *bodyBytes = QJsonDocument(workflow).toJson(QJsonDocument::Compact).size();
    return QJsonDocument(document).toJson(QJsonDocument::Compact);
}

void decodeAndCheckThreeStepPlan(benchmark::State& state)
{
    const QByteArray document = threeStepPlan();
    for (auto _ : state) {
        const auto response = VoiceWorkflowPlanResponse::decode(document);
        if (!response || response->quickCommandPlanContractIssue() || !response->hasValidAuthoritativeTextV8Contract())
            std::abort();
        benchmark::DoNotOptimize(response);
    }
}
BENCHMARK(decodeAndCheckThreeStepPlan)->Unit(benchmark::kMicrosecond);

void encodeEventWithLargeBasePlan(benchmark::State& state)
{
    qsizetype bodyBytes = 0;
    const auto response = VoiceWorkflowPlanResponse::decode(largePlan(&bodyBytes));
    if (!response)
        std::abort();
    const VoiceWorkflowResolutionRequest& request = response->workflow.resolutionRequests.first();
    const VoiceWorkflowResolutionOption& option = request.options.first();
    for (auto _ : state) {
        const QByteArray encoded
            = VoiceWorkflowResolutionEvent::selecting(request, option, response->basePlanSnapshot).toJson();
        benchmark::DoNotOptimize(encoded.constData());
    }
    state.counters["base_plan_bytes"] = double(bodyBytes);
}
BENCHMARK(encodeEventWithLargeBasePlan)->Unit(benchmark::kMicrosecond);

} // namespace

VENKAL_BENCHMARK_MAIN();
