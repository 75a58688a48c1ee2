// The status HUD's two redraws that run in every dictation: the level bars after a level
// change (every ~55 ms while recording) and one frame of the progress bar (up to 30 a
// second while processing). Budgets: 0.3 ms and 0.5 ms.

#include "app/design/hud/processing_hud_bar_widget.h"
#include "app/design/hud/recording_visualizer_widget.h"
#include "bench/bench_status.h"
#include "insertion/hud/status_hud_controller.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace venkal;

namespace {

void BM_LevelBarsRepaintAfterLevelChange(benchmark::State& state)
{
    StatusHUDRecordingLevel level;
    RecordingVisualizerWidget bars(level);
    bars.setReduceMotion(true);
    bars.resize(20, 20);
    QImage image(bars.size() * 2, QImage::Format_ARGB32_Premultiplied);
    double value = 0.1;
    for (auto _ : state) {
        value = value > 0.9 ? 0.1 : value + 0.05;
        level.update(value);
        image.fill(Qt::transparent);
        bars.render(&image);
    }
}
BENCHMARK(BM_LevelBarsRepaintAfterLevelChange)->Unit(benchmark::kMicrosecond);

void BM_ProgressBarFrame(benchmark::State& state)
{
    ProcessingHUDBarModel model;
    model.title = QStringLiteral("Transcribing");
    model.symbol = QStringLiteral("waveform");
    model.progressStartedAt = QDateTime::currentDateTimeUtc();
    ProcessingHUDBarWidget bar(model);
    bar.resize(276, 44);
    QImage image(bar.size() * 2, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        bar.render(&image);
    }
}
BENCHMARK(BM_ProgressBarFrame)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const int status = venkal::bench::runSpecifiedBenchmarks();
    benchmark::Shutdown();
    return status;
}
