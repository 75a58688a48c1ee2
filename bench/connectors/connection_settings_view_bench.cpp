// The connection settings view's work at the sizes its screen meets: one redraw's derived values
// (the connector of each of the ten listed presets, whether anything is staged, 50 visible
// learned preferences) with every preset's draft loaded, and the parse of a 256 KiB mcpServers
// import of 500 servers. Timings are reported, never judged.

#include "bench/bench_status.h"
#include "connector-settings/view/mcp_settings_view_model.h"
#include "connector-settings/view/starter_pack_settings_save_coordinator.h"
#include "tests/connectors/settings/mcp_settings_fake_operations.h"
#include "voice-workflows/connectors/voice_workflow_mcp_server_import.h"

#include <QCoreApplication>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <qcoro/qcorotask.h>

namespace venkal {
namespace {

void BM_SettingsRedrawDerivedValues(benchmark::State& state)
{
    MCPSettingsFakeOperations operations;
    for (int index = 0; index < 12; ++index) {
        VoiceWorkflowConnectorConfig connector;
        connector.id = QUuid::createUuid();
        connector.kind = index % 2 ? VoiceWorkflowConnectorKind::remoteMCP : VoiceWorkflowConnectorKind::todoistAPI;
        connector.displayName = QStringLiteral("Connector %1").arg(index);
        connector.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000 + index, QTimeZone::utc());
        operations.saved.append(connector);
    }
    for (int index = 0; index < 50; ++index) {
        MCPIntentPreference preference;
        preference.intentCategory = VoiceWorkflowIntentCategory(index % 5);
        preference.mcpServerID = operations.saved.at(index % 12).id.toString(QUuid::WithoutBraces);
        preference.toolName = QStringLiteral("tool_%1").arg(index);
        preference.lastUsedAt = QDateTime::fromSecsSinceEpoch(1'700'000'000 + index, QTimeZone::utc());
        operations.preferences.append(preference);
    }
    StarterPackSettingsSaveCoordinator coordinator;
    MCPSettingsViewModel::Inputs inputs;
    inputs.presentation = MCPSettingsPresentation::embedded;
    inputs.saveCoordinator = &coordinator;
    MCPSettingsViewModel model(operations, std::move(inputs));
    model.initializeSettingsView();
    for (MCPSettingsConnectorPreset preset : mcp_settings_preset::allCases())
        QCoro::waitFor(model.applyPreset(preset, false));
    for (auto _ : state) {
        for (MCPSettingsConnectorPreset preset : mcp_settings_preset::allCases())
            benchmark::DoNotOptimize(model.connector(preset));
        benchmark::DoNotOptimize(model.hasStagedSettingsChanges());
        const QList<MCPIntentPreference> visible = model.visibleIntentPreferences();
        for (const MCPIntentPreference& preference : visible)
            benchmark::DoNotOptimize(model.intentPreferenceDestinationName(preference));
    }
}
BENCHMARK(BM_SettingsRedrawDerivedValues)->Unit(benchmark::kMicrosecond);

void BM_ServersImportOf500(benchmark::State& state)
{
    QString text = QStringLiteral("{\"mcpServers\": {");
    for (int index = 0; index < 500; ++index) {
        text += QStringLiteral("\"server_%1\": {\"url\": \"https://mcp%1.example.org/mcp\", \"headers\": {\"Authorization\": "
                               "\"Bearer token-%1-%2\"}, \"note\": \"%3\"},")
                    .arg(index)
                    .arg(QString(40, QLatin1Char('t')))
                    .arg(QString(330, QLatin1Char('n')));
    }
    text.chop(1);
    text += QStringLiteral("}}");
    state.counters["bytes"] = double(text.toUtf8().size());
    for (auto _ : state)
        benchmark::DoNotOptimize(VoiceWorkflowMCPServerImportParser::parse(text));
}
BENCHMARK(BM_ServersImportOf500)->Unit(benchmark::kMillisecond);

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
