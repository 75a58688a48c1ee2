// The settings commit as the settings window makes it: 12 remote servers edited and tested at
// once, among 100 saved connectors, each test a real handshake and tool listing against a
// server on the loopback. The servers answer from a thread of their own, so the GUI thread
// carries only the commit's share.
//
// BM_TwelveValidatedMutations: one commit a round (real time); the counter max_gui_stall_ms is
// the longest the GUI thread went without turning its event loop during any commit (a 1 ms
// timer's widest gap), which must stay under 16 ms; handshakes_per_commit shows that each
// change was tested against its server. The commit's pure merge over 100
// connectors is measured apart in connector_configuration_bench. Timings are reported, never
// judged.

#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "app/workflows/voice_workflow_connector_settings_mutation.h"
#include "bench/bench_status.h"
#include "platform/fake/in_memory_secret_store.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/session/lifecycle_notices.h"
#include "tests/app/hub_test_environment.h"
#include "tests/support/runner/test_wait.h"
#include "tests/support/services/fake_mcp_server.h"
#include "tests/support/services/loopback_http_server.h"
#include "voice-workflows/connectors/voice_workflow_credential_store.h"
#include "voice-workflows/connectors/voice_workflow_hub_service.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

namespace venkal {
namespace {

constexpr int commitBenchSavedCount = 100;
constexpr int commitBenchChangedCount = 12;

// The MCP servers' loopback, made, served and destroyed on its own thread.
class CommitBenchServers {
public:
    CommitBenchServers()
    {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_context,
            [this] {
                m_loopback = std::make_unique<testing::LoopbackHttpServer>();
                m_server = std::make_unique<testing::FakeMCPServer>(*m_loopback);
                m_server->addTool(QJsonObject { { "name", "create_page" }, { "description", "Creates a page." },
                                      { "inputSchema", QJsonObject { { "type", "object" } } } },
                    [](const QJsonObject&) { return QJsonObject {}; });
                m_listening = m_loopback->isListening();
                m_endpoint = m_server->endpoint();
            },
            Qt::BlockingQueuedConnection);
    }
    ~CommitBenchServers()
    {
        QMetaObject::invokeMethod(
            &m_context,
            [this] {
                m_server.reset();
                m_loopback.reset();
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    bool isListening() const { return m_listening; }
    // The handshakes the servers have answered: every validation opens one.
    int handshakes()
    {
        int count = 0;
        QMetaObject::invokeMethod(&m_context, [this, &count] { count = m_server->initializeCount(); }, Qt::BlockingQueuedConnection);
        return count;
    }
    QUrl endpoint() const { return m_endpoint; }

private:
    QThread m_thread;
    QObject m_context;
    std::unique_ptr<testing::LoopbackHttpServer> m_loopback;
    std::unique_ptr<testing::FakeMCPServer> m_server;
    bool m_listening = false;
    QUrl m_endpoint;
};

// The widest gap between turns of the GUI thread's event loop while it runs.
class CommitBenchStallProbe {
public:
    CommitBenchStallProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }
    void start()
    {
        m_last = std::chrono::steady_clock::now();
        m_timer.start();
    }
    void stop()
    {
        tick();
        m_timer.stop();
    }
    std::chrono::duration<double, std::milli> widest() const { return m_widest; }

private:
    void tick()
    {
        const auto now = std::chrono::steady_clock::now();
        m_widest = std::max<std::chrono::duration<double, std::milli>>(m_widest, now - m_last);
        m_last = now;
    }

    QTimer m_timer;
    std::chrono::steady_clock::time_point m_last;
    std::chrono::duration<double, std::milli> m_widest { 0 };
};

VoiceWorkflowConnectorConfig commitBenchServer(int index, const QUrl& endpoint)
{
    VoiceWorkflowConnectorConfig connector;
    connector.id = QUuid::createUuid();
    connector.kind = VoiceWorkflowConnectorKind::remoteMCP;
    connector.displayName = QStringLiteral("Server %1").arg(index);
    connector.endpointURLString = endpoint.toString();
    connector.isEnabled = true;
    connector.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000 + index, QTimeZone::utc());
    connector.updatedAt = connector.createdAt;
    return connector;
}

void BM_TwelveValidatedMutations(benchmark::State& state)
{
    CommitBenchServers servers;
    if (!servers.isListening()) {
        venkal::bench::failCase("no loopback port");
        return;
    }
    QTemporaryDir store;
    LifecycleNotices lifecycle;
    const auto defaults = std::make_shared<InMemoryUserDefaults>();
    const auto secrets = std::make_shared<InMemorySecretStore>();
    HubServices services;
    services.voiceWorkflows
        = std::make_unique<LiveVoiceWorkflowHubService>(defaults, std::make_shared<VoiceWorkflowCredentialStore>(secrets));
    AppState hub(testing::hubTestEnvironment(defaults, store.path(), lifecycle, secrets), std::move(services));

    QList<VoiceWorkflowConnectorConfig> saved;
    for (int index = 0; index < commitBenchSavedCount; ++index)
        saved.append(commitBenchServer(index, servers.endpoint()));
    hub.panels().setVoiceWorkflowConnectors(saved);
    QSet<QUuid> changedIDs;
    for (int index = 0; index < commitBenchChangedCount; ++index)
        changedIDs.insert(saved.at(index * 8).id);

    CommitBenchStallProbe probe;
    int round = 0;
    for (auto _ : state) {
        QList<VoiceWorkflowConnectorSettingsMutation> mutations;
        for (const VoiceWorkflowConnectorConfig& connector : hub.panels().voiceWorkflowConnectors()) {
            if (!changedIDs.contains(connector.id))
                continue;
            VoiceWorkflowConnectorConfig edited = connector;
            edited.displayName = QStringLiteral("%1 (%2)").arg(connector.displayName.section(QLatin1Char(' '), 0, 1)).arg(round);
            mutations.append({ edited, std::nullopt, true });
        }
        probe.start();
        const bool committed = testing::resultOf(hub.commitVoiceWorkflowConnectorSettings(std::move(mutations), {},
            VoiceWorkflowConnectorSettingsMutationScope { VoiceWorkflowConnectorSettingsMutationScope::ProductReplacement {} },
            std::nullopt, false));
        probe.stop();
        if (!committed) {
            venkal::bench::failCase(qPrintable(QStringLiteral("commit refused: %1").arg(hub.voiceWorkflowStatusMessage())));
            return;
        }
        ++round;
    }
    // Each commit replaced its own 12 and kept the rest.
    if (hub.panels().voiceWorkflowConnectors().size() != commitBenchSavedCount) {
        venkal::bench::failCase("the commit lost or added connectors");
        return;
    }
    state.counters["max_gui_stall_ms"] = probe.widest().count();
    state.counters["handshakes_per_commit"] = double(servers.handshakes()) / double(std::max(round, 1));
}
BENCHMARK(BM_TwelveValidatedMutations)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

} // namespace
} // namespace venkal

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    const int status = venkal::bench::runSpecifiedBenchmarks();
    benchmark::Shutdown();
    return status;
}
