// The remote MCP client's own work at the sizes it meets, without a network:
//
// BM_ContentActionPlanningRequest: a content-action planning request built whole: the tool
// catalog of three remote servers answered from their cached listings (ten tools each) and the
// request body around it. Must stay under 20 ms.
// BM_EventStreamWithThirtyMiBBeforeTheReply: an event stream of 30 MiB of notifications before
// the reply, fed in 16 KiB chunks through the reader the way the exchange feeds it (the events
// read are let go). Must stay under 1 s; the counter held_MiB (the most bytes held at once) must
// stay under 8.
// BM_AdmissionOfFiveHundredListedTools: a tools/list reply of 500 tools read and admitted (the
// name rules and the schema check). Must stay under 5 ms.
// Timings are reported, never judged.

#include "app/workflows/voice_workflow_connector_config.h"
#include "bench/bench_status.h"
#include "connectors/executor/mcp_client_manager.h"
#include "connectors/remote-mcp/remote_mcp_reply.h"
#include "connectors/remote-mcp/remote_mcp_rules.h"
#include "connectors/remote-mcp/remote_mcp_runtime_store.h"
#include "voice-workflows/connectors/connected_app_credential_reading.h"
#include "voice-workflows/connectors/voice_workflow_tool_catalog.h"
#include "voice-workflows/planning/voice_workflow_transcript_request_payload.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTimeZone>

#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace venkal {
namespace {

class NoCredentials final : public ConnectedAppCredentialReading {
public:
    QCoro::Task<std::optional<QString>> loadSecret(QUuid) override { co_return std::nullopt; }
};

QString benchToolSchema()
{
    return QStringLiteral(R"({"properties":{"content":{"type":"string"},"title":{"type":"string"}},"required":["title"],"type":"object"})");
}

// The result of a task that finishes without suspending, as a catalog answered from cache does.
template <class T> std::optional<T> finishedResult(QCoro::Task<T> task)
{
    std::optional<T> result;
    auto keep = [](QCoro::Task<T> running, std::optional<T>& into) -> QCoro::Task<void> { into = co_await std::move(running); };
    QCoro::Task<void> waiting = keep(std::move(task), result);
    return result;
}

void BM_ContentActionPlanningRequest(benchmark::State& state)
{
    QNetworkAccessManager network;
    MCPClientManager manager(&network, std::make_shared<NoCredentials>(), {});
    QList<VoiceWorkflowConnectorConfig> connectors;
    for (int server = 0; server < 3; ++server) {
        VoiceWorkflowConnectorConfig connector;
        connector.id = QUuid::createUuid();
        connector.kind = VoiceWorkflowConnectorKind::remoteMCP;
        connector.displayName = QStringLiteral("Server %1").arg(server);
        connector.endpointURLString = QStringLiteral("https://mcp%1.example.com/mcp").arg(server);
        connector.isEnabled = true;
        connector.updatedAt = QDateTime::fromSecsSinceEpoch(1'790'000'000 + server, QTimeZone::utc());
        QList<VoiceWorkflowToolDescriptor> tools;
        for (int tool = 0; tool < 10; ++tool) {
            VoiceWorkflowToolDescriptor descriptor;
            descriptor.serverID = connector.id.toString(QUuid::WithoutBraces).toLower();
            descriptor.serverName = connector.displayName;
            descriptor.toolName = QStringLiteral("create_note_%1").arg(tool);
            descriptor.toolDescription = QStringLiteral("Creates one note in the notebook the user named.");
            descriptor.inputSchemaJSON = benchToolSchema();
            descriptor.safetyPolicy = VoiceWorkflowActionSafetyPolicy::externalUnknown;
            tools.append(descriptor);
        }
        manager.remoteRuntimeStore()->recordToolCatalog(connector.id, tools, QDateTime::currentDateTimeUtc());
        connectors.append(connector);
    }
    const QString source = QString(1500, QLatin1Char('s'));
    for (auto _ : state) {
        std::optional<QList<VoiceWorkflowToolDescriptor>> catalog = finishedResult(manager.toolCatalog(connectors, false));
        if (!catalog || catalog->size() != 30) {
            venkal::bench::failCase("the cached catalog did not answer at once with its thirty tools");
            return;
        }
        TranscriptRequestPayload payload;
        payload.command = QStringLiteral("Turn this into a note");
        payload.sourceText = source;
        payload.entryPoint = QString::fromLatin1(TranscriptRequestPayload::contentActionsEntryPoint);
        payload.toolCatalog = std::move(*catalog);
        payload.currentDateTime = TranscriptRequestPayload::requestDateTime(QDateTime::currentDateTime());
        payload.currentTimeZone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
        payload.currentLocale = QStringLiteral("en_US");
        payload.appContext = VoiceWorkflowAppContext {};
        benchmark::DoNotOptimize(payload.toJson());
    }
}
BENCHMARK(BM_ContentActionPlanningRequest)->Unit(benchmark::kMillisecond);

void BM_EventStreamWithThirtyMiBBeforeTheReply(benchmark::State& state)
{
    const QByteArray notification
        = "event: message\r\ndata: {\"jsonrpc\":\"2.0\",\"method\":\"notifications/progress\",\"params\":{\"progress\":1,\"note\":\""
        + QByteArray(400, 'n') + "\"}}\r\n\r\n";
    QByteArray stream;
    while (stream.size() < 30LL * 1024 * 1024)
        stream.append(notification);
    stream.append("data: {\"jsonrpc\":\"2.0\",\"id\":\"wanted\",\"result\":{\"tools\":[]}}\r\n\r\n");
    const RemoteMCPReplyReader reader(QStringLiteral("wanted"), false);
    constexpr qsizetype chunk = 16 * 1024;
    qsizetype mostHeld = 0;
    for (auto _ : state) {
        QByteArray held;
        qsizetype resumeAt = 0;
        bool released = false;
        bool answered = false;
        for (qsizetype at = 0; at < stream.size() && !answered; at += chunk) {
            held.append(stream.constData() + at, std::min(chunk, stream.size() - at));
            mostHeld = std::max(mostHeld, held.size());
            if (const auto read = reader.read("text/event-stream", held, false, &resumeAt, !released)) {
                answered = read->hasValue();
                break;
            }
            held.remove(0, resumeAt);
            released = released || resumeAt > 0;
            resumeAt = 0;
        }
        if (!answered) {
            venkal::bench::failCase("the reply was not read");
            return;
        }
    }
    state.counters["held_MiB"] = double(mostHeld) / (1024.0 * 1024.0);
    state.SetBytesProcessed(int64_t(state.iterations()) * stream.size());
}
BENCHMARK(BM_EventStreamWithThirtyMiBBeforeTheReply)->Unit(benchmark::kMillisecond);

void BM_AdmissionOfFiveHundredListedTools(benchmark::State& state)
{
    QJsonArray listed;
    const QJsonObject schema = QJsonDocument::fromJson(benchToolSchema().toUtf8()).object();
    for (int tool = 0; tool < 500; ++tool) {
        const QString name = tool % 3 == 0 ? QStringLiteral("update_page_%1") : QStringLiteral("createNote%1");
        listed.append(QJsonObject { { "name", name.arg(tool) }, { "description", "A tool of the server." }, { "inputSchema", schema },
            { "annotations", QJsonObject { { "readOnlyHint", false } } } });
    }
    const QJsonObject reply { { "jsonrpc", "2.0" }, { "id", "x" }, { "result", QJsonObject { { "tools", listed } } } };
    for (auto _ : state) {
        int admitted = 0;
        for (const RemoteTool& tool : remote_mcp::extractTools(reply)) {
            if (remote_mcp::isAdmissibleRemoteToolName(tool.name) && remote_mcp::hasSupportedRemoteInputSchema(tool.inputSchemaJSON))
                ++admitted;
        }
        benchmark::DoNotOptimize(admitted);
    }
}
BENCHMARK(BM_AdmissionOfFiveHundredListedTools)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace venkal

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    const int status = venkal::bench::runSpecifiedBenchmarks();
    benchmark::Shutdown();
    return status;
}
