#pragma once

#include "bench/bench_status.h"

#include <QApplication>
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <benchmark/benchmark.h>

// Where a benchmark's widgets live: offscreen, or with VENKAL_BENCH_ACCESSIBILITY=1
// (scripts/bench-with-screen-reader) on the session's display with the accessibility bridge on:
// offscreen, Qt has no bridge, and what a screen reader costs the GUI thread is never measured.
// Before the QApplication is made.
inline void chooseWidgetBenchPlatform()
{
    if (qgetenv("VENKAL_BENCH_ACCESSIBILITY") == "1") {
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

// The entry of a benchmark that lays out and paints widgets (see chooseWidgetBenchPlatform),
// with the checkout's fonts and symbols unless VENKAL_DEV_ASSET_DIR names others, so that it
// paints what the program paints.
inline int runOffscreenWidgetBenchmarks(int argc, char** argv, const char* checkoutResources)
{
    chooseWidgetBenchPlatform();
    if (qgetenv("VENKAL_DEV_ASSET_DIR").isEmpty())
        qputenv("VENKAL_DEV_ASSET_DIR", checkoutResources);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    const int status = venkal::bench::runSpecifiedBenchmarks();
    benchmark::Shutdown();
    return status;
}

// A sheet's first paint, timed: `sheet` painted once into an image of its size, then deleted
// with the clock paused (closing it is no part of opening it).
inline void paintSheetOnceThenDelete(benchmark::State& state, QWidget* sheet)
{
    QImage image(sheet->size(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    sheet->render(&painter);
    painter.end();
    benchmark::DoNotOptimize(image.bits());
    state.PauseTiming();
    delete sheet;
    state.ResumeTiming();
}
