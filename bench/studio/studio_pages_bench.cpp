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
// BM_DiscoverPageOpened/N: the Discover page over a hub and N catalog entries made and shown in
//   a 900 x 1000 scroll area until every card is made, each turn of the loop timed; `max_stall_ms`
//   is the widest turn (the page's constructor and first layout and paint among them). Budget:
//   no turn over 200 ms at 1,000 entries.
// BM_DiscoverChipClick/N: a category chip pressed on that page, complete, to the page laid out and
//   its viewport painted, alternating between the category of all and Smart Actions. Budget
//   100 ms at 1,000 entries.
// BM_DiscoverPageTakenDown/N: the complete page deleted (what quitting with it open costs).
//   Budget: well within the 2 s a quit has.
// BM_MinePageOpened/N: the Mine page over N added items made and shown in a 900 x 1000 scroll
//   area until every card is made, each turn timed; `max_stall_ms` is the widest turn, and
//   `reader_read_ms` the longest a screen reader's reading of one change waits meanwhile (six
//   questions in a row, each waiting for the turn under way). Budget: no turn over 100 ms, no
//   reading over 200 ms at 1,000 items. The Discover page's fill reports the same counters.
// BM_MineItemRemoved/N: one added item of N taken out of the workspace, to the page drawn again
//   and painted (the item put back untimed); `cards_made` counts the cards the change made.
//   Budget 100 ms at 1,000 items.
//
// Release figures: `cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DVENKAL_BUILD_TESTS=OFF
// -DVENKAL_BUILD_BENCH=ON`, then build and run venkal_studio_pages_bench.
#include "app/assistants/agents/expression_agent.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/hub/hub_user_data_state.h"
#include "app/design/venkal_typography.h"
#include "catalog/discover_presentation.h"
#include "catalog/studio_discover_view_model.h"
#include "discover/discover_flow_host.h"
#include "studio/page/studio_card_widgets.h"
#include "studio/page/studio_discover_view.h"
#include "studio/page/studio_mine_view.h"
#include "studio/page/studio_mine_view_model.h"
#include "studio/sheets/official_item_detail_sheet_model.h"
#include "studio/sheets/official_item_detail_sheet_widget.h"

#include "bench/bench_hub.h"
#include "bench/home/offscreen_widget_bench_main.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QTimeZone>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace {

using namespace venkal;

std::shared_ptr<const OfficialCatalog> studioBenchCatalog(int count = 300)
{
    static QHash<int, std::shared_ptr<const OfficialCatalog>> made;
    if (const auto found = made.constFind(count); found != made.constEnd())
        return *found;
    const std::shared_ptr<const OfficialCatalog> catalog = [count] {
        auto made = std::make_shared<OfficialCatalog>();
        const char* hosts[] = { "smart_actions", "voice_translation", "standalone" };
        for (int i = 0; i < count; ++i) {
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
    made.insert(count, catalog);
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

// A hub whose workspace caches a catalog of `count` entries, with the program's Discover host,
// and the Discover page over them in a scroll area of a Studio window's size.
// A Studio page over a hub and the program's Discover host, shown in a 900 x 1000 scroll area;
// `fill` sets the workspace up first.
struct StudioPageBench {
    StudioPageBench(const QString& name, const std::function<void(ExpressionWorkspace&)>& fill)
        : bench(name)
    {
        VenkalTypography::registerThemeFonts();
        host.attach(*bench.state);
        ExpressionWorkspace changed = bench.state->userData().workspace();
        fill(changed);
        bench.state->userData().setWorkspace(changed);
        area.setWidgetResizable(true);
        area.resize(900, 1000);
    }
    template <class View> View* open()
    {
        auto* view = new View(*bench.state, host, {});
        area.setWidget(view);
        area.show();
        return view;
    }
    void paint()
    {
        QImage image(area.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        area.viewport()->render(&painter);
        painter.end();
        benchmark::DoNotOptimize(image.bits());
    }

    BenchHub bench;
    DiscoverFlowHost host;
    QScrollArea area;
};

// Discover over a catalog of `count` entries.
struct DiscoverPageBench : StudioPageBench {
    explicit DiscoverPageBench(int count)
        : StudioPageBench(QStringLiteral("studio-discover-bench"),
              [count](ExpressionWorkspace& workspace) { workspace.discover.cachedCatalog = studioBenchCatalog(count); })
    {
    }
    StudioDiscoverView* open() { return StudioPageBench::open<StudioDiscoverView>(); }
};

// Mine over every entry of a catalog of `count` added.
struct MinePageBench : StudioPageBench {
    explicit MinePageBench(int count)
        : StudioPageBench(QStringLiteral("studio-mine-bench"), [count](ExpressionWorkspace& workspace) {
            workspace.discover.cachedCatalog = studioBenchCatalog(count);
            const QDateTime start(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);
            for (int i = 0; i < count; ++i) {
                AddedOfficialItem item;
                item.officialID = QStringLiteral("official.bench.%1").arg(i);
                item.addedAt = start.addSecs(i);
                workspace.discover.added.insert(item.officialID, item);
            }
        })
    {
    }
    StudioMineView* open() { return StudioPageBench::open<StudioMineView>(); }
};

// One turn of the program's loop, timed in milliseconds.
double timedTurn()
{
    QElapsedTimer clock;
    clock.start();
    QCoreApplication::processEvents();
    return double(clock.nsecsElapsed()) / 1e6;
}

// A screen reader's reading of one change it hears, asked throughout: six questions in a row
// (state, name, state, role, state, state), each answered on the GUI thread when its turn ends.
// No single turn shows what the reader waits: a busy thread makes it wait one turn per question.
class ReaderAsking {
public:
    ReaderAsking()
        : m_thread([this] {
            QObject* gui = QCoreApplication::instance();
            while (!m_stop.load()) {
                QElapsedTimer read;
                read.start();
                for (int question = 0; question < 6; ++question)
                    QMetaObject::invokeMethod(gui, [] {}, Qt::BlockingQueuedConnection);
                const double waited = double(read.nsecsElapsed()) / 1e6;
                double longest = m_longest.load();
                while (waited > longest && !m_longest.compare_exchange_weak(longest, waited)) {}
            }
            m_done.store(true);
        })
    {
    }
    // The longest read; the questions still asked are answered until the reader has stopped.
    double stop()
    {
        m_stop.store(true);
        while (!m_done.load())
            QCoreApplication::processEvents();
        m_thread.join();
        return m_longest.load();
    }

private:
    std::atomic<bool> m_stop { false };
    std::atomic<bool> m_done { false };
    std::atomic<double> m_longest { 0 };
    std::thread m_thread;
};

// The page made and shown until every card is made, each turn of the loop timed.
template <class Page> void pageOpened(benchmark::State& state)
{
    Page page(int(state.range(0)));
    double widest = 0;
    double turns = 0;
    double read = 0;
    for (auto _ : state) {
        ReaderAsking reader;
        QElapsedTimer clock;
        clock.start();
        auto* view = page.open();
        QCoreApplication::processEvents();
        page.paint();
        widest = std::max(widest, double(clock.nsecsElapsed()) / 1e6);
        while (!view->cardsComplete()) {
            widest = std::max(widest, timedTurn());
            ++turns;
        }
        widest = std::max(widest, timedTurn());
        state.PauseTiming();
        read = std::max(read, reader.stop());
        delete page.area.takeWidget();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["max_stall_ms"] = widest;
    state.counters["reader_read_ms"] = read;
    state.counters["turns"] = benchmark::Counter(turns, benchmark::Counter::kAvgIterations);
}

void BM_DiscoverPageOpened(benchmark::State& state)
{
    pageOpened<DiscoverPageBench>(state);
}
BENCHMARK(BM_DiscoverPageOpened)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_DiscoverChipClick(benchmark::State& state)
{
    DiscoverPageBench page(int(state.range(0)));
    StudioDiscoverView* view = page.open();
    while (!view->cardsComplete())
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const int made = view->cardsMade();
    bool all = true;
    for (auto _ : state) {
        all = !all;
        auto* chip = view->findChild<StudioFilterChip*>(
            QStringLiteral("discover.category.") + QLatin1String(all ? "all" : "smart_actions"));
        chip->click();
        QCoreApplication::processEvents();
        page.paint();
    }
    if (view->cardsMade() != made)
        venkal::bench::failCase("a chip made cards");
    state.counters["cards"] = made;
}
BENCHMARK(BM_DiscoverChipClick)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_DiscoverPageTakenDown(benchmark::State& state)
{
    DiscoverPageBench page(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        StudioDiscoverView* view = page.open();
        while (!view->cardsComplete())
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        delete page.area.takeWidget();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_DiscoverPageTakenDown)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_MinePageOpened(benchmark::State& state)
{
    pageOpened<MinePageBench>(state);
}
BENCHMARK(BM_MinePageOpened)->Arg(1000)->Arg(1500)->Unit(benchmark::kMillisecond);

void BM_MineItemRemoved(benchmark::State& state)
{
    MinePageBench page(int(state.range(0)));
    StudioMineView* view = page.open();
    while (!view->cardsComplete())
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const QString removed = QStringLiteral("official.bench.%1").arg(state.range(0) / 2);
    int made = 0;
    for (auto _ : state) {
        const int before = view->cardsMade();
        ExpressionWorkspace changed = page.bench.state->userData().workspace();
        const AddedOfficialItem item = changed.discover.added.take(removed);
        page.bench.state->userData().setWorkspace(changed);
        QCoreApplication::processEvents();
        page.paint();
        made = view->cardsMade() - before;
        state.PauseTiming();
        changed.discover.added.insert(removed, item);
        page.bench.state->userData().setWorkspace(changed);
        while (!view->cardsComplete())
            QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["cards_made"] = made;
}
BENCHMARK(BM_MineItemRemoved)->Arg(1000)->Arg(1500)->Unit(benchmark::kMillisecond);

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
