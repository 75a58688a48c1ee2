// What the History list costs on the GUI thread with a full history: 240 entries (every tab,
// the internal timing records) and the 20 recent workflow activities.
//
// BM_HistoryListRows: the rows of the full list with the internal test UI on (every metrics
//   line with all its phases, every row time). Budget: 3 ms.
// BM_HistoryListFirstPaint: the full-history list of 240 rows made, laid out at the sheet's
//   width and painted once offscreen. Budget: 150 ms.
//
// Release figures: `cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=RelWithDebInfo
// -DVENKAL_BUILD_TESTS=OFF -DVENKAL_BUILD_BENCH=ON`, then build and run
// venkal_history_list_bench (QT_QPA_PLATFORM=offscreen).
#include "app/design/venkal_typography.h"
#include "home/history/home_history_list_widget.h"
#include "home/history/home_history_samples.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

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
            state.SkipWithError("the list lost rows");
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

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
