// The Studio pages at the size a large catalog and a long-used account reach.
//
// BM_DiscoverSectionsAndCardValues: the Discover sections of a 300-entry catalog (category all)
//   and every card's title, summary, state and footer group. Budget 2 ms.
// BM_DiscoverCardWidgets: 300 resource cards made and laid out in the adaptive grid at 900
//   points (their deletion not timed). Budget 80 ms.
// BM_MineSectionsOverTwoHundredAddedItems: Mine's sections over 200 added items of that
//   catalog, 50 of them official agents with their assistants. Budget 2 ms.
// BM_DetailSheetOfEightParametersOverAHub: an official action's detail sheet with 8 parameters
//   of 12 values each, over a hub and the program's Discover host: model, widgets, first layout
//   and first paint. Budget 30 ms.
//
// Release figures: `cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DVENKAL_BUILD_TESTS=OFF
// -DVENKAL_BUILD_BENCH=ON`, then build and run venkal_studio_pages_bench.
#include "app/assistants/expression_agent.h"
#include "app/design/venkal_typography.h"
#include "catalog/discover_presentation.h"
#include "catalog/studio_discover_view_model.h"
#include "discover/discover_flow_host.h"
#include "studio/page/studio_card_widgets.h"
#include "studio/page/studio_mine_view_model.h"
#include "studio/sheets/official_item_detail_sheet_model.h"
#include "studio/sheets/official_item_detail_sheet_widget.h"

#include "bench/bench_hub.h"
#include "bench/home/offscreen_widget_bench_main.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTimeZone>

#include <memory>

namespace {

using namespace venkal;

std::shared_ptr<const OfficialCatalog> studioBenchCatalog()
{
    static const std::shared_ptr<const OfficialCatalog> catalog = [] {
        auto made = std::make_shared<OfficialCatalog>();
        const char* hosts[] = { "smart_actions", "voice_translation", "standalone" };
        for (int i = 0; i < 300; ++i) {
            OfficialCatalogEntry entry;
            entry.id = QStringLiteral("official.bench.%1").arg(i);
            entry.host = QString::fromLatin1(hosts[i % 3]);
            entry.slotKind = i % 3 == 2 ? QStringLiteral("official_agent") : QStringLiteral("official_action");
            entry.beta = i % 7 == 0;
            entry.copy.insert(QStringLiteral("en"),
                OfficialCatalogCopy { QStringLiteral(" Item %1 ").arg(i), QStringLiteral("What item %1 does for you.").arg(i), {}, {} });
            made->entries.append(entry);
        }
        return made;
    }();
    return catalog;
}

DiscoverState studioBenchDiscover(int added)
{
    DiscoverState discover;
    discover.cachedCatalog = studioBenchCatalog();
    const QDateTime start(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);
    for (int i = 0; i < added; ++i) {
        AddedOfficialItem item;
        item.officialID = QStringLiteral("official.bench.%1").arg(i);
        item.addedAt = start.addSecs(i % 40);
        discover.added.insert(item.officialID, item);
    }
    return discover;
}

void BM_DiscoverSectionsAndCardValues(benchmark::State& state)
{
    const DiscoverState discover = studioBenchDiscover(100);
    for (auto _ : state) {
        const QList<DiscoverSection> sections = DiscoverPresentation::sections(
            *discover.cachedCatalog, DiscoverCategory::all, StudioDiscoverViewModel::functionalAddedIDs(discover));
        int shown = 0;
        for (const DiscoverSection& section : sections) {
            for (const OfficialCatalogEntry& entry : section.entries) {
                const std::optional<OfficialCatalogCopy> copy = entry.localizedCopy(QStringLiteral("en"));
                const QString title = copy ? copy->name.trimmed() : entry.id;
                const DiscoverCardState card = StudioDiscoverViewModel::cardState(entry.id, discover);
                const QString group = StudioDiscoverViewModel::groupTitle(section.group, InterfaceLanguage::english);
                benchmark::DoNotOptimize(title);
                benchmark::DoNotOptimize(card);
                benchmark::DoNotOptimize(group);
                ++shown;
            }
        }
        benchmark::DoNotOptimize(shown);
    }
}
BENCHMARK(BM_DiscoverSectionsAndCardValues)->Unit(benchmark::kMillisecond);

void BM_DiscoverCardWidgets(benchmark::State& state)
{
    const std::shared_ptr<const OfficialCatalog> catalog = studioBenchCatalog();
    for (auto _ : state) {
        auto host = std::make_unique<QWidget>();
        auto* grid = new StudioGridLayout(host.get());
        for (const OfficialCatalogEntry& entry : catalog->entries) {
            StudioResourceCard::Model model;
            model.title = entry.copy.value(QStringLiteral("en")).name.trimmed();
            model.summary = entry.copy.value(QStringLiteral("en")).summary;
            model.isAgent = entry.host == QLatin1String("standalone");
            model.language = InterfaceLanguage::english;
            model.hasFooterMetadata = true;
            model.symbol = OfficialItemIcon::systemImageName(entry.id);
            auto* card = new StudioResourceCard(model, host.get());
            card->setFooter(studio_card_footer::row({ QStringLiteral("Smart Actions") }, card));
            grid->addWidget(card);
        }
        grid->setGeometry(QRect(0, 0, 900, grid->heightForWidth(900)));
        benchmark::DoNotOptimize(grid->count());
        // Taking the page down is no part of making it; nor are the events it posted, which the
        // program's loop delivers as it goes (left queued, each deletion would search them all).
        state.PauseTiming();
        host.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DiscoverCardWidgets)->Unit(benchmark::kMillisecond);

void BM_MineSectionsOverTwoHundredAddedItems(benchmark::State& state)
{
    const DiscoverState discover = studioBenchDiscover(200);
    QList<ExpressionAgent> agents;
    for (int i = 2; i < 200; i += 3) {
        ExpressionAgent agent;
        agent.id = QUuid::createUuid();
        agent.origin = ExpressionAgentOrigin::officialAgent;
        agent.officialAgentID = QStringLiteral("official.bench.%1").arg(i);
        agent.usageCount = i;
        agents.append(agent);
    }
    const QList<QUuid> custom { QUuid::createUuid(), QUuid::createUuid() };
    for (auto _ : state) {
        const QList<MineSection> sections = StudioMineViewModel::sections(custom, discover, agents, InterfaceLanguage::english);
        benchmark::DoNotOptimize(sections.size());
    }
}
BENCHMARK(BM_MineSectionsOverTwoHundredAddedItems)->Unit(benchmark::kMillisecond);

void BM_DetailSheetOfEightParametersOverAHub(benchmark::State& state)
{
    VenkalTypography::registerThemeFonts();
    BenchHub bench(QStringLiteral("studio-sheet-bench"));
    AppState& hub = *bench.state;
    DiscoverFlowHost host;
    host.attach(hub);

    OfficialCatalogEntry entry;
    entry.id = QStringLiteral("official.bench.sheet");
    entry.kind = QStringLiteral("text_action");
    entry.host = QStringLiteral("smart_actions");
    entry.slotKind = QStringLiteral("official_action");
    entry.version = 1;
    entry.copy.insert(QStringLiteral("en"),
        OfficialCatalogCopy { QStringLiteral("Rewrite"), QStringLiteral("Rewrites the selection the way you choose."),
            QStringLiteral("Teh numbers is in."), QStringLiteral("The numbers are in.") });
    for (int p = 0; p < 8; ++p) {
        QStringList values;
        for (int v = 0; v < 12; ++v)
            values << QStringLiteral("value_%1").arg(v);
        entry.parameters.append(
            { QStringLiteral("key_%1").arg(p), OfficialCatalogParameter::ValueType::enumeration, values, values.first() });
    }
    for (auto _ : state) {
        auto* sheet = new OfficialItemDetailSheetWidget(OfficialItemDetailSheetModel::Inputs { entry, { &hub, &host, nullptr }, {}, {}, {}, {} });
        sheet->resize(sheet->sizeHint());
        paintSheetOnceThenDelete(state, sheet);
    }
}
BENCHMARK(BM_DetailSheetOfEightParametersOverAHub)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return runOffscreenWidgetBenchmarks(argc, argv, VENKAL_CHECKOUT_RESOURCES);
}
