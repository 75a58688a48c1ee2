// The capability presentation every voice-command preview request waits for, on the test
// desktop: one connector of each local kind (a task list and a calendar of a private Evolution
// Data Server, Gnote on the desktop's bus, the registry's mail account, a vault folder).
//
// BM_PresentationOfLocalConnectors: the five local connectors; must stay under 300 ms.
// BM_PresentationOfOneLocalConnector/N: each of the five alone.
// BM_PresentationWithCachedRemoteServer: the same and a remote MCP server on the loopback whose
// tool listing is cached (its tool facts are still asked for live, as the presentation always
// does); the difference to the first is the remote server's share, which must stay under 10 ms.
// Needs evolution-data-server and gnote; says so and measures nothing without them.

#include "app/workflows/voice_workflow_connector_config.h"
#include "bench/bench_status.h"
#include "connectors/apple-notes/apple_notes_automation.h"
#include "connectors/apple-notes/apple_notes_script_executor.h"
#include "connectors/apple-notes/notes_script_runner.h"
#include "connectors/executor/connector_capability_presentation.h"
#include "connectors/executor/mcp_client_manager.h"
#include "platform/linux/desktop_stores.h"
#include "platform/linux/gnote_note_store.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/runner/temporary_xdg.h"
#include "tests/support/runner/test_wait.h"
#include "tests/support/services/fake_mcp_server.h"
#include "tests/support/services/loopback_http_server.h"
#include "tests/support/services/private_evolution_data_server.h"
#include "voice-commands/models/capability/voice_command_remote_tool_fact.h"
#include "voice-workflows/connectors/connected_app_credential_reading.h"
#include "voice-workflows/connectors/voice_workflow_tool_catalog.h"

#include <benchmark/benchmark.h>

#include <QDBusConnection>
#include <QGuiApplication>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace venkal {
namespace {

using Server = testing::PrivateEvolutionDataServer;
using Kind = VoiceWorkflowConnectorKind;

class NoSecrets final : public ConnectedAppCredentialReading {
public:
    QCoro::Task<std::optional<QString>> loadSecret(QUuid) override { co_return std::nullopt; }
};

struct Desk {
    testing::TestDesktop desktop { [] {
        testing::TestDesktop::Options options;
        options.windowManager = false;
        options.accessibility = false;
        options.notes = true;
        return options;
    }() };
    Server eds { { Server::Source { QStringLiteral("bench-mail"), QStringLiteral("Bench"), Server::SourceKind::mailAccount,
        QStringLiteral("local-stub"), QStringLiteral("bench@example.test"), QString(), true } } };
    QTemporaryDir vault;
    QNetworkAccessManager network;
    testing::LoopbackHttpServer loopback;
    testing::FakeMCPServer remoteServer { loopback };
    MCPClientManager manager = MCPClientManager::withDesktopAutomations(
        &network, std::make_shared<NoSecrets>(), &makeDesktopCalendarStore);
    QList<VoiceWorkflowConnectorConfig> local;
    VoiceWorkflowConnectorConfig remote;

    Desk()
    {
        const QString address = desktop.dbusAddress();
        auto store = std::make_shared<GnoteNoteStore>([address] { return QDBusConnection::connectToBus(address, QStringLiteral("bench-gnote")); },
            QStringList { desktop.environment().value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/gnote") });
        manager.setAppleNotesAutomation(std::make_shared<SystemAppleNotesAutomation>(
            std::make_shared<SystemAppleNotesScriptExecutor>(desktopNotesScriptRunner(store))));
        for (const Kind kind : { Kind::appleReminders, Kind::appleCalendar, Kind::appleNotes, Kind::appleMail, Kind::obsidianVault })
            local.append(connector(kind, kind == Kind::obsidianVault ? vault.path() : QString()));
        remoteServer.addTool(QJsonObject { { "name", "create_page" }, { "description", "Creates a page." },
                                 { "inputSchema",
                                     QJsonObject { { "type", "object" },
                                         { "properties", QJsonObject { { "title", QJsonObject { { "type", "string" } } } } },
                                         { "required", QJsonArray { "title" } } } },
                                 { "outputSchema", QJsonObject { { "type", "object" } } } },
            [](const QJsonObject&) { return QJsonObject(); });
        remote = connector(Kind::remoteMCP, remoteServer.endpoint().toString());
    }

    static VoiceWorkflowConnectorConfig connector(Kind kind, const QString& endpoint)
    {
        VoiceWorkflowConnectorConfig config;
        config.id = QUuid::createUuid();
        config.kind = kind;
        config.endpointURLString = endpoint;
        config.updatedAt = QDateTime::currentDateTimeUtc();
        return config;
    }

    bool isRunning() const { return desktop.isRunning() && eds.isRunning(); }
    QString errorText() const { return desktop.isRunning() ? eds.errorText() : desktop.errorText(); }

    VoiceCommandCapabilityPresentation present(const QList<VoiceWorkflowConnectorConfig>& connectors)
    {
        return testing::resultOf(manager.voiceCommandPreviewCapabilityPresentation(connectors, {}, InterfaceLanguage::english));
    }
};

Desk* desk = nullptr;

void measure(benchmark::State& state, const QList<VoiceWorkflowConnectorConfig>& connectors, qsizetype readyExpected)
{
    if (!desk->isRunning()) {
        venkal::bench::failCase(desk->errorText().toStdString().c_str());
        return;
    }
    // Every entry ready: the numbers are of a presentation that found every target.
    const VoiceCommandCapabilityPresentation first = desk->present(connectors);
    qsizetype ready = 0;
    for (const VoiceCommandCapabilityConnection& entry : first.snapshot.connections)
        ready += entry.availability == VoiceCommandCapabilityAvailability::ready ? 1 : 0;
    if (ready != readyExpected) {
        venkal::bench::failCase("not every connector was ready on the test desktop");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(desk->present(connectors));
}

void BM_PresentationOfLocalConnectors(benchmark::State& state)
{
    measure(state, desk->local, desk->local.size());
}
BENCHMARK(BM_PresentationOfLocalConnectors)->Unit(benchmark::kMillisecond)->Iterations(20);

// One local connector alone (in the order of `local`: Reminders, Calendar, Notes, Mail, vault):
// which kind's desktop service the wall time waits on.
void BM_PresentationOfOneLocalConnector(benchmark::State& state)
{
    measure(state, { desk->local.at(state.range(0)) }, 1);
}
BENCHMARK(BM_PresentationOfOneLocalConnector)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_PresentationWithCachedRemoteServer(benchmark::State& state)
{
    QList<VoiceWorkflowConnectorConfig> connectors = desk->local;
    connectors.append(desk->remote);
    // The first catalog lists the server's tools; from then on they come from the cache.
    testing::resultOf(desk->manager.toolCatalog({ desk->remote }, true));
    measure(state, connectors, connectors.size());
}
BENCHMARK(BM_PresentationWithCachedRemoteServer)->Unit(benchmark::kMillisecond)->Iterations(20);

// The remote server's share alone: its cached catalog and its live tool facts.
void BM_PresentationOfCachedRemoteServerAlone(benchmark::State& state)
{
    testing::resultOf(desk->manager.toolCatalog({ desk->remote }, true));
    measure(state, { desk->remote }, 1);
}
BENCHMARK(BM_PresentationOfCachedRemoteServerAlone)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_RemoteToolFacts(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(testing::resultOf(desk->manager.voiceCommandRemoteToolFacts(desk->remote)));
}
BENCHMARK(BM_RemoteToolFacts)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
} // namespace venkal

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    // Short: the buses' sockets are made in these folders.
    venkal::testing::TemporaryXdg xdg(QStringLiteral("/tmp"));
    benchmark::Initialize(&argc, argv);
    venkal::Desk desk;
    venkal::desk = &desk;
    if (!desk.isRunning())
        std::fprintf(stderr, "capability presentation bench: %s\n", qPrintable(desk.errorText()));
    const int status = venkal::bench::runSpecifiedBenchmarks();
    benchmark::Shutdown();
    venkal::desk = nullptr;
    return status;
}
