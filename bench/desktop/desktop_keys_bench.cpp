// The paste key served from its cache (target: under 5 us) and the clipboard's change count read
// with its round trip to the X server (target: under 0.5 ms), on a test desktop of its own with
// the US layout. Needs Xvfb; says so and measures nothing without it.
#include "bench/bench_status.h"
#include "insertion/transport/paste_shortcut_key_resolver.h"
#include "platform/linux/x11/clipboard/x11_pasteboard.h"
#include "platform/linux/x11/keyboard/system_command_keyboard_layout_provider.h"
#include "platform/linux/x11/keyboard/xkb_keymap.h"
#include "tests/support/desktop/test_desktop.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <memory>

namespace {

// Made once per process: google benchmark runs each function several times to size its runs.
struct KeysBenchDesktop {
    std::unique_ptr<venkal::testing::TestDesktop> desktop;
    std::shared_ptr<venkal::XkbKeymap> keymap;
    std::shared_ptr<venkal::SystemCommandKeyboardLayoutProvider> provider;
    std::unique_ptr<venkal::LogicalPasteShortcutKeyResolver> resolver;
    std::unique_ptr<venkal::X11Pasteboard> pasteboard;
    QString error;
};

KeysBenchDesktop& keysBenchDesktop()
{
    static KeysBenchDesktop made = [] {
        KeysBenchDesktop bench;
        bench.desktop = std::make_unique<venkal::testing::TestDesktop>(
            venkal::testing::TestDesktop::Options{.windowManager = false, .accessibility = false});
        if (!bench.desktop->isRunning()) {
            bench.error = bench.desktop->errorText();
            return bench;
        }
        const auto layout = bench.desktop->setxkbmap({QStringLiteral("us")});
        if (!layout.succeeded()) {
            bench.error = layout.description;
            return bench;
        }
        const QByteArray display = bench.desktop->displayName();
        bench.keymap = std::make_shared<venkal::XkbKeymap>(display);
        bench.provider = std::make_shared<venkal::SystemCommandKeyboardLayoutProvider>(bench.keymap, display);
        bench.resolver = std::make_unique<venkal::LogicalPasteShortcutKeyResolver>(bench.provider);
        bench.pasteboard = std::make_unique<venkal::X11Pasteboard>(display);
        if (!bench.resolver->resolvePasteKeyCode())
            bench.error = QStringLiteral("no paste key on the US layout: ") + bench.keymap->unavailableReason();
        else if (bench.pasteboard->changeCount() == venkal::SystemPasteboard::kUnavailableChangeCount)
            bench.error = QStringLiteral("the clipboard's changes cannot be counted on this display");
        return bench;
    }();
    return made;
}

void BM_CachedPasteKey(benchmark::State& state)
{
    KeysBenchDesktop& bench = keysBenchDesktop();
    if (!bench.error.isEmpty()) {
        venkal::bench::failCase(bench.error.toUtf8().constData());
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.resolver->resolvePasteKeyCode());
    state.counters["translations"] = bench.provider->translationCount();
}
BENCHMARK(BM_CachedPasteKey)->Unit(benchmark::kNanosecond);

void BM_ClipboardChangeCountWithSync(benchmark::State& state)
{
    KeysBenchDesktop& bench = keysBenchDesktop();
    if (!bench.error.isEmpty()) {
        venkal::bench::failCase(bench.error.toUtf8().constData());
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.pasteboard->changeCount());
}
BENCHMARK(BM_ClipboardChangeCountWithSync)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    const int status = venkal::bench::runSpecifiedBenchmarks();
    benchmark::Shutdown();
    KeysBenchDesktop& bench = keysBenchDesktop();
    bench.pasteboard.reset();
    bench.resolver.reset();
    bench.provider.reset();
    bench.keymap.reset();
    bench.desktop.reset();
    return status;
}
