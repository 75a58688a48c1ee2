// The Discover part of the workspace at the size a catalog and a long-used account reach, and
// the panel's and the refresh's steps over it.
//
// BM_ReadDiscoverState: a workspace's Discover object with a 500-entry catalog and 100 added
//   items read from its stored bytes. Budget 15 ms.
// BM_WriteDiscoverState: the same written to bytes. Budget 10 ms.
// BM_HudOrderedActionsOverAHundredOfficialActions: the Smart Actions panel's opening order
//   over 100 added official actions. Budget 0.2 ms.
// BM_CommitRetiringTwentyAndRefreshingAHundredTitles: a refresh's commit on its workspace copy:
//   20 of 100 items retired, every remaining official action renamed. Budget 5 ms.
//
// Release figures: `cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DVENKAL_BUILD_TESTS=OFF
// -DVENKAL_BUILD_BENCH=ON`, then build and run venkal_discover_state_bench.
#include "bench/bench_status.h"
#include "discover/discover_flow_host.h"

#include "app/assistants/workspace/expression_workspace.h"
#include "app/home/discover_state.h"

#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

namespace {

using namespace venkal;

QJsonObject benchEntry(int i, const QString& name)
{
    return QJsonObject { { "id", QStringLiteral("official.item_%1").arg(i) }, { "kind", "text_action" },
        { "host", "smart_actions" }, { "version", 1 }, { "beta", false }, { "slot_kind", "official_action" },
        { "parameters",
            QJsonArray { QJsonObject { { "key", "tone" }, { "values", QJsonArray { "warm", "cool", "plain" } }, { "default", "warm" } },
                QJsonObject { { "key", "check_grammar" }, { "type", "boolean" }, { "default", true } } } },
        { "copy",
            QJsonObject { { "en", QJsonObject { { "name", name }, { "summary", "An official action." }, { "example_input", "a" },
                                      { "example_output", "b" } } },
                { "zh", QJsonObject { { "name", name }, { "summary", "官方动作" }, { "example_input", "a" }, { "example_output", "b" } } } } } };
}

OfficialCatalog benchCatalog(int entries, int version, const QString& prefix)
{
    QJsonArray list;
    for (int i = 0; i < entries; ++i)
        list.append(benchEntry(i, prefix + QString::number(i)));
    auto catalog = OfficialCatalog::decode(QJsonObject { { "catalog_version", version }, { "entries", list } });
    return std::move(*catalog);
}

// 100 added official actions over a catalog of `entries`.
ExpressionWorkspace benchWorkspace(int entries)
{
    ExpressionWorkspace workspace = ExpressionWorkspace::defaultWorkspace();
    workspace.discover.cachedCatalog = std::make_shared<const OfficialCatalog>(benchCatalog(entries, 5, QStringLiteral("Action ")));
    workspace.discover.cachedCatalogAt = QDateTime(QDate(2026, 12, 1), QTime(9, 0), QTimeZone::utc());
    ContentActionConfiguration configuration = ContentActionConfiguration::defaultConfiguration();
    for (int i = 0; i < 100; ++i) {
        const QString id = QStringLiteral("official.item_%1").arg(i);
        configuration.upsertOfficialAction(id, QStringLiteral("Action %1").arg(i), QStringLiteral("puzzlepiece.extension"));
        workspace.discover.added.insert(id,
            AddedOfficialItem { id, { { "tone", QString("cool") }, { "check_grammar", true } }, workspace.discover.cachedCatalogAt.value(),
                true, false });
    }
    for (const char* level : { "en", "fr", "de" })
        workspace.discover.learningLevels.insert(QLatin1String(level), QStringLiteral("advanced"));
    return configuration.storedIn(workspace);
}

void BM_ReadDiscoverState(benchmark::State& state)
{
    const QByteArray stored = QJsonDocument(benchWorkspace(500).discover.toJson()).toJson(QJsonDocument::Compact);
    for (auto _ : state) {
        const QJsonDocument document = QJsonDocument::fromJson(stored);
        auto read = DiscoverState::decode(document.object(), QString());
        benchmark::DoNotOptimize(read);
    }
}
BENCHMARK(BM_ReadDiscoverState)->Unit(benchmark::kMillisecond);

void BM_WriteDiscoverState(benchmark::State& state)
{
    const ExpressionWorkspace workspace = benchWorkspace(500);
    for (auto _ : state) {
        const QByteArray bytes = QJsonDocument(workspace.discover.toJson()).toJson(QJsonDocument::Compact);
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_WriteDiscoverState)->Unit(benchmark::kMillisecond);

void BM_HudOrderedActionsOverAHundredOfficialActions(benchmark::State& state)
{
    const ExpressionWorkspace workspace = benchWorkspace(100);
    const ContentActionConfiguration configuration = ContentActionConfiguration::of(workspace);
    for (auto _ : state) {
        const QList<ContentActionDefinition> actions = configuration.hudOrderedActions(workspace.discover);
        benchmark::DoNotOptimize(actions);
    }
}
BENCHMARK(BM_HudOrderedActionsOverAHundredOfficialActions)->Unit(benchmark::kMicrosecond);

void BM_CommitRetiringTwentyAndRefreshingAHundredTitles(benchmark::State& state)
{
    const ExpressionWorkspace workspace = benchWorkspace(100);
    // Entries 20 to 99 are served again under new names; 0 to 19 are gone.
    QJsonArray kept;
    for (int i = 20; i < 100; ++i)
        kept.append(benchEntry(i, QStringLiteral("Renamed action %1").arg(i)));
    const OfficialCatalog fetched = *OfficialCatalog::decode(QJsonObject { { "catalog_version", 6 }, { "entries", kept } });
    const DiscoverFlowHost host;
    for (auto _ : state) {
        ExpressionWorkspace changed = workspace;
        ContentActionConfiguration configuration = ContentActionConfiguration::of(changed);
        for (const QString& id : changed.discover.retiredItemIDs(fetched, workspace.discover.cachedCatalog.get()))
            host.retireOfficialItem(id, workspace.discover.cachedCatalog.get(), changed, configuration);
        changed = host.configurationRefreshingOfficialTitles(std::move(configuration), fetched).storedIn(changed);
        benchmark::DoNotOptimize(changed);
    }
}
BENCHMARK(BM_CommitRetiringTwentyAndRefreshingAHundredTitles)->Unit(benchmark::kMillisecond);

} // namespace

VENKAL_BENCHMARK_MAIN();
