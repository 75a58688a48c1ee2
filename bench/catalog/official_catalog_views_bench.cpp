// The official catalog views the Smart Actions panel and the sheets draw.
//
// BM_PreferredHeightOfALongLocalResult: the result view's height for a local result with
//   20,000 characters on each side at width 480. Budget 8 ms.
// BM_PickerOfEightParametersWithTwelveValues: the parameter picker a detail sheet opens with
//   (8 parameters of 12 values): model, widgets and a first paint. Budget (the whole sheet) 30 ms.
//
// Release figures: `cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DVENKAL_BUILD_TESTS=OFF
// -DVENKAL_BUILD_BENCH=ON`, then build and run venkal_official_catalog_views_bench.
#include "catalog/official_action_result_layout.h"
#include "catalog/views/official_parameter_picker_widget.h"

#include "bench/home/offscreen_widget_bench_main.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

namespace {

using namespace venkal;

QString benchWords(int characters)
{
    QString text;
    const QString word = QStringLiteral("result ");
    while (text.size() < characters)
        text += word;
    text.truncate(characters);
    return text;
}

void BM_PreferredHeightOfALongLocalResult(benchmark::State& state)
{
    LocalContentActionResult local;
    local.original = benchWords(20000);
    local.output = benchWords(20000) + QStringLiteral("!");
    local.warnings = { LocalContentActionResult::Warning::plainTextOnly };
    const OfficialStructuredResult result = OfficialStructuredResult::fromLocal(local);
    for (auto _ : state)
        benchmark::DoNotOptimize(OfficialActionResultLayout::preferredHeight(result, InterfaceLanguage::english, 480));
}
BENCHMARK(BM_PreferredHeightOfALongLocalResult)->Unit(benchmark::kMillisecond);

void BM_PickerOfEightParametersWithTwelveValues(benchmark::State& state)
{
    QList<OfficialCatalogParameter> parameters;
    for (int p = 0; p < 8; ++p) {
        QStringList values;
        for (int v = 0; v < 12; ++v)
            values << QStringLiteral("value_%1").arg(v);
        parameters.append({ QStringLiteral("key_%1").arg(p), OfficialCatalogParameter::ValueType::enumeration, values, values.first() });
    }
    QImage canvas(520, 640, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        OfficialParameterPickerWidget picker({ parameters, {}, InterfaceLanguage::english, true });
        picker.resize(472, picker.sizeHint().height());
        picker.ensurePolished();
        QPainter painter(&canvas);
        picker.render(&painter);
    }
}
BENCHMARK(BM_PickerOfEightParametersWithTwelveValues)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runOffscreenWidgetBenchmarks(argc, argv, VENKAL_CHECKOUT_RESOURCES);
}
