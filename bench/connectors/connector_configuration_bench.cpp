// The connector configuration's pure steps at the sizes a settings screen meets: the settings
// commit's merge of a batch into 100 saved connectors (its own work in the persist step), one
// app's health over 50 connectors with evidence, and the labelling of 500 offered destinations
// against 50 connections. Timings are reported, never judged.

#include "bench/bench_status.h"
#include "connectors/configuration/studio_connection_models.h"
#include "connectors/configuration/studio_preference_catalog.h"
#include "connectors/configuration/voice_workflow_connector_settings_merge.h"

#include <QTimeZone>

#include <benchmark/benchmark.h>

namespace venkal {
namespace {

VoiceWorkflowConnectorConfig benchConnector(int index, VoiceWorkflowConnectorKind kind)
{
    VoiceWorkflowConnectorConfig connector;
    connector.id = QUuid::createUuid();
    connector.kind = kind;
    connector.displayName = QStringLiteral("Server %1").arg(index);
    connector.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000 + index / 3, QTimeZone::utc());
    connector.updatedAt = connector.createdAt;
    connector.validatedAt = connector.createdAt;
    return connector;
}

void BM_SettingsCommitMerge(benchmark::State& state)
{
    QList<VoiceWorkflowConnectorConfig> saved;
    for (int index = 0; index < 100; ++index)
        saved.append(benchConnector(index, VoiceWorkflowConnectorKind::remoteMCP));
    QList<VoiceWorkflowConnectorSettingsMutation> mutations;
    for (int index = 0; index < 12; ++index)
        mutations.append({ benchConnector(index, VoiceWorkflowConnectorKind::remoteMCP), QStringLiteral("token"), true });
    const QSet<QUuid> deleted { saved.at(50).id, saved.at(70).id };
    for (auto _ : state)
        benchmark::DoNotOptimize(VoiceWorkflowConnectorSettingsMerge::of(saved, mutations, deleted, true));
}
BENCHMARK(BM_SettingsCommitMerge)->Unit(benchmark::kMicrosecond);

void BM_AppHealthOverFiftyConnectors(benchmark::State& state)
{
    QList<VoiceWorkflowConnectorConfig> connectors;
    QHash<QUuid, StudioConnectionTestEvidence> evidence;
    for (int index = 0; index < 50; ++index) {
        connectors.append(benchConnector(index, VoiceWorkflowConnectorKind::remoteMCP));
        if (index % 2)
            evidence.insert(connectors.last().id, { connectors.last(), StudioConnectionHealth::tested, std::nullopt });
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(StudioConnectionTestEvidence::healthOf(connectors, evidence));
}
BENCHMARK(BM_AppHealthOverFiftyConnectors)->Unit(benchmark::kMicrosecond);

void BM_LabellingFiveHundredOptions(benchmark::State& state)
{
    QList<VoiceWorkflowConnectorConfig> connectors;
    VoiceCommandCapabilitySnapshot snapshot;
    QMap<QString, QString> labels;
    QList<StudioPreferenceOption> offered;
    for (int index = 0; index < 50; ++index) {
        connectors.append(benchConnector(index, VoiceWorkflowConnectorKind::appleReminders));
        VoiceCommandCapabilityConnection connection;
        connection.connectorInstanceID = connectors.last().id.toString(QUuid::WithoutBraces);
        for (int target = 0; target < 10; ++target) {
            const QString token = QStringLiteral("token-%1-%2").arg(index).arg(target);
            connection.targetTokens.append(token);
            labels.insert(token, QStringLiteral("List %1").arg(target));
            offered.append({ VoiceCommandOutcomeKind::reminder, QStringLiteral("profile"), QStringLiteral("apple_reminders"),
                connection.connectorInstanceID, QStringLiteral("rev"), token });
        }
        snapshot.connections.append(connection);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(StudioPreferenceCatalog::labelled(offered, connectors, snapshot, labels));
}
BENCHMARK(BM_LabellingFiveHundredOptions)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace venkal

VENKAL_BENCHMARK_MAIN();
