// What the History list costs on the GUI thread with a full history: 240 entries (every tab,
// the internal timing records) and the 20 recent workflow activities.
//
// BM_HistoryListRows: the rows of the full list with the internal test UI on (every metrics
//   line with all its phases, every row time). Budget: 3 ms.
// BM_HistoryListFirstPaint: the full-history list of 240 rows made, laid out at the sheet's
//   width and painted once offscreen. Budget: 150 ms.
// BM_HistoryDetailSheetFirstPaint: the full-history sheet as the main window opens it, over a
//   hub holding that history with the internal test UI on: the sheet's model and content made
//   (header, the list of 260 rows read from the hub, the footer), laid out at the sheet's ideal
//   width and painted once offscreen. Budget: 150 ms.
//
// Release figures: `cmake -S . -B build/rel -DCMAKE_BUILD_TYPE=RelWithDebInfo
// -DVENKAL_BUILD_TESTS=OFF -DVENKAL_BUILD_BENCH=ON`, then build and run
// venkal_history_list_bench (offscreen, with the checkout's fonts and symbols unless
// VENKAL_DEV_ASSET_DIR names others). Figures in docs/performance.md.
#include "app/design/venkal_typography.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/storage/background_file_store.h"
#include "home/history/home_activity_detail_sheet_model.h"
#include "home/history/home_activity_detail_sheet_widget.h"
#include "home/history/home_history_list_widget.h"
#include "home/history/home_history_samples.h"
#include "platform/fake/in_memory_secret_store.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/fake/scripted_desktop_session.h"
#include "platform/session/lifecycle_notices.h"

#include "bench/bench_hub.h"
#include "bench/home/offscreen_widget_bench_main.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

namespace {

using namespace venkal;

HomeHistoryList fullHistory()
{
    return home_history_samples::list(
        240, 20, QDateTime::currentDateTime().addSecs(-60), InterfaceLanguage::english);
}

void BM_HistoryListRows(benchmark::State& state)
{
    const HomeHistoryListModel model(fullHistory());
    for (auto _ : state) {
        const QList<HomeDashboardActivity> rows = model.rows();
        if (rows.size() != 260)
            venkal::bench::failCase("the list lost rows");
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_HistoryListRows)->Unit(benchmark::kMillisecond);

void BM_HistoryListFirstPaint(benchmark::State& state)
{
    VenkalTypography::registerThemeFonts();
    HomeHistoryList list = fullHistory();
    list.onViewAll = nullptr;
    for (auto _ : state) {
        HomeHistoryListWidget widget(list);
        widget.resize(704, 600);
        widget.adjustSize();
        widget.resize(704, widget.sizeHint().height());
        QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        widget.render(&painter);
        painter.end();
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_HistoryListFirstPaint)->Unit(benchmark::kMillisecond);

void BM_HistoryDetailSheetFirstPaint(benchmark::State& state)
{
    VenkalTypography::registerThemeFonts();
    // The sheet reads the internal switches itself: every row with its full metrics line.
    qputenv("VENKAL_INTERNAL_TEST_MODE", "1");
    qputenv("VENKAL_INTERNAL_TEST_UI_VISIBLE", "1");
    BenchHub bench(QStringLiteral("history-list-bench"));
    AppState& hub = *bench.state;
    const HomeHistoryList history = fullHistory();
    hub.setRecentExpressions(history.inputEntries);
    hub.userData().setHomeWorkflowActivitySnapshot(history.workflowActivity);
    if (hub.homeInputHistoryEntries().size() != 240)
        venkal::bench::failCase("the hub did not keep the whole history");
    for (auto _ : state) {
        auto* sheet = new HomeActivityDetailSheetWidget(
            std::make_unique<HomeActivityDetailSheetModel>(hub, HomeHistoryCategory::all, HomeHistoryTranslationSubcategory::all),
            [] { });
        sheet->resize(int(HomeActivityDetailSheetModel::idealWidth), 800);
        paintSheetOnceThenDelete(state, sheet);
    }
}
BENCHMARK(BM_HistoryDetailSheetFirstPaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runOffscreenWidgetBenchmarks(argc, argv, VENKAL_CHECKOUT_RESOURCES);
}
