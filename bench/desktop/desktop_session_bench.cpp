// The physical-input counters read with its sync (one round trip on the raw stream's
// connection, and the stream thread processing what came before it) on a test desktop of its
// own, through the desktop session as the insertion code reads them; and the stream's read
// alone. Needs Xvfb; says so and reads nothing without it.
#include "bench/bench_status.h"
#include "platform/linux/x11/events/x_raw_input_stream.h"
#include "platform/linux/x11/windows/x11_desktop_session.h"

#include "tests/support/desktop/test_desktop.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <memory>

namespace {

struct SessionBenchDesktop {
    std::unique_ptr<venkal::testing::TestDesktop> desktop;
    std::unique_ptr<venkal::X11DesktopSession> session;
    QString error;
};

SessionBenchDesktop& sessionBenchDesktop()
{
    static SessionBenchDesktop made = [] {
        SessionBenchDesktop bench;
        bench.desktop = std::make_unique<venkal::testing::TestDesktop>(
            venkal::testing::TestDesktop::Options { .windowManager = false, .accessibility = false });
        if (!bench.desktop->isRunning()) {
            bench.error = bench.desktop->errorText();
            return bench;
        }
        bench.session = std::make_unique<venkal::X11DesktopSession>(bench.desktop->displayName());
        if (!bench.session->isAvailable())
            bench.error = bench.session->unavailableReason();
        return bench;
    }();
    return made;
}

void BM_PhysicalInputCountersWithSync(benchmark::State& state)
{
    SessionBenchDesktop& bench = sessionBenchDesktop();
    if (!bench.error.isEmpty()) {
        venkal::bench::failCase(bench.error.toUtf8().constData());
        return;
    }
    for (auto _ : state) {
        auto counters = bench.session->physicalInputCounters();
        if (!counters) {
            venkal::bench::failCase("a synced read failed");
            return;
        }
        benchmark::DoNotOptimize(counters);
    }
}
BENCHMARK(BM_PhysicalInputCountersWithSync)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

void BM_PhysicalInputCountersWithoutSync(benchmark::State& state)
{
    SessionBenchDesktop& bench = sessionBenchDesktop();
    if (!bench.error.isEmpty()) {
        venkal::bench::failCase(bench.error.toUtf8().constData());
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.session->rawInput().countersWithoutSync());
}
BENCHMARK(BM_PhysicalInputCountersWithoutSync)->Unit(benchmark::kNanosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    const int status = venkal::bench::runSpecifiedBenchmarks();
    benchmark::Shutdown();
    SessionBenchDesktop& bench = sessionBenchDesktop();
    bench.session.reset();
    bench.desktop.reset();
    return status;
}
