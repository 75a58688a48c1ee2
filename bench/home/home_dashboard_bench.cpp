// What the Home page's dashboard costs on the GUI thread with a long-used profile: 1,000 days
// of dictation, translation, smart-action and workflow buckets.
//
// BM_HomeDashboardModel: every figure of the page for the period (the four cards' figures and
//   units, the three trend charts with their bar descriptions, the savings figure, bar and
//   legend) and the ten rows of the recent activity. Budget: 5 ms.
// BM_HomeDashboardPeriodSwitch: a period chip's choice on a page shown at 1,100 points: the
//   page rebuilt from the new view, laid out and painted once offscreen. Budget: 30 ms.
//
// Release figures: `cmake -S . -B build/rel -DCMAKE_BUILD_TYPE=RelWithDebInfo
// -DVENKAL_BUILD_TESTS=OFF -DVENKAL_BUILD_BENCH=ON`, then build and run
// venkal_home_dashboard_bench (offscreen, with the checkout's fonts and symbols unless
// VENKAL_DEV_ASSET_DIR names others).
#include "app/design/venkal_typography.h"
#include "home/dashboard/home_dashboard_samples.h"
#include "home/dashboard/home_dashboard_widget.h"
#include "home/history/home_history_list_model.h"

#include "bench/home/offscreen_widget_bench_main.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

namespace {

using namespace venkal;

const QTimeZone kZone("Europe/Berlin");
const QDateTime kNow(QDate(2026, 3, 5), QTime(15, 7), kZone);

HomeDashboardView longProfile(TarvoTrendWindow window)
{
    HomeDashboardView view = home_dashboard_samples::profile(InterfaceLanguage::english, kNow, 1000, kZone);
    view.metricWindow = window;
    return view;
}

void BM_HomeDashboardModel(benchmark::State& state)
{
    const HomeDashboardView view = longProfile(static_cast<TarvoTrendWindow>(state.range(0)));
    for (auto _ : state) {
        qint64 figures = view.workflowRunCount() + view.contentActionsRunCount() + view.inputWindowSummary().totalOutputUnits
            + view.crossLanguageSummary().outputUnits;
        const QString units = view.workflowMetricUnit() + view.text(HomeDashboardCopy::contentActionCount, figures);
        QStringList descriptions;
        for (const QList<HomeDashboardTrendPoint>& chart :
            { view.quickCommandTrendValues(), view.contentActionsTrendValues(), view.inputTrendValues() }) {
            for (const HomeDashboardTrendPoint& point : chart)
                descriptions.append(view.trendPointDescription(point, units));
        }
        const HomeSavingsPresentation savings = view.savingsPresentation();
        const auto segments = view.contributionSegments(500);
        const auto legend = view.legendRows();
        const HomeHistoryListModel recent(view.recentActivityList());
        const QList<HomeDashboardActivity> rows = recent.rows();
        if (rows.size() != 10 || descriptions.size() != 21 || !savings.hasValue())
            venkal::bench::failCase("the dashboard lost a part");
        benchmark::DoNotOptimize(figures);
        benchmark::DoNotOptimize(segments);
        benchmark::DoNotOptimize(legend);
    }
}
BENCHMARK(BM_HomeDashboardModel)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_HomeDashboardPeriodSwitch(benchmark::State& state)
{
    VenkalTypography::registerThemeFonts();
    HomeDashboardWidget widget(longProfile(TarvoTrendWindow::today));
    widget.resize(1100, 2000);
    widget.show();
    QApplication::processEvents();
    // The host's views of the three periods, made before: the model's cost is measured above.
    const HomeDashboardView views[] { longProfile(TarvoTrendWindow::today), longProfile(TarvoTrendWindow::sevenDays),
        longProfile(TarvoTrendWindow::all) };
    int turn = 0;
    for (auto _ : state) {
        widget.setView(views[++turn % 3]);
        widget.resize(1100, widget.heightForWidth(1100) > 0 ? widget.heightForWidth(1100) : 2000);
        QApplication::processEvents();
        QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        widget.render(&painter);
        painter.end();
        benchmark::DoNotOptimize(image.bits());
        // The old page goes on the next turn; its deletion is no part of the switch.
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HomeDashboardPeriodSwitch)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runOffscreenWidgetBenchmarks(argc, argv, VENKAL_CHECKOUT_RESOURCES);
}
