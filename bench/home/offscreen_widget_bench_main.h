#pragma once

#include <QApplication>
#include <QByteArray>

#include <benchmark/benchmark.h>

// The entry of a benchmark that lays out and paints widgets: offscreen, with the checkout's
// fonts and symbols unless VENKAL_DEV_ASSET_DIR names others, so that it paints what the
// program paints.
inline int runOffscreenWidgetBenchmarks(int argc, char** argv, const char* checkoutResources)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qgetenv("VENKAL_DEV_ASSET_DIR").isEmpty())
        qputenv("VENKAL_DEV_ASSET_DIR", checkoutResources);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
