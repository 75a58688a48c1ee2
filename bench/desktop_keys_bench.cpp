// The paste key served from its cache (target: under 5 us) and the clipboard's change count
// read with its round trip to the X server (target: under 0.5 ms), on the display of $DISPLAY
// (run under xvfb-run, or on the test desktop). Without a display the benchmarks say so and
// measure nothing.
#include "insertion/transport/paste_shortcut_key_resolver.h"
#include "platform/linux/x11/system_command_keyboard_layout_provider.h"
#include "platform/linux/x11/x11_pasteboard.h"
#include "platform/linux/x11/xkb_keymap.h"

#include <benchmark/benchmark.h>

#include <QtGlobal>

#include <string>

#include <memory>

namespace {

// Made once per process: google benchmark runs each function several times to size its runs.
struct DesktopKeysBenchObjects {
    std::shared_ptr<venkal::XkbKeymap> keymap;
    std::shared_ptr<venkal::SystemCommandKeyboardLayoutProvider> provider;
    std::unique_ptr<venkal::LogicalPasteShortcutKeyResolver> resolver;
    std::unique_ptr<venkal::X11Pasteboard> pasteboard;
};

DesktopKeysBenchObjects& desktopKeysBenchObjects()
{
    static DesktopKeysBenchObjects objects = [] {
        DesktopKeysBenchObjects made;
        made.keymap = std::make_shared<venkal::XkbKeymap>(qgetenv("DISPLAY"));
        made.provider = std::make_shared<venkal::SystemCommandKeyboardLayoutProvider>(made.keymap);
        made.resolver = std::make_unique<venkal::LogicalPasteShortcutKeyResolver>(made.provider);
        made.pasteboard = std::make_unique<venkal::X11Pasteboard>();
        return made;
    }();
    return objects;
}

void BM_CachedPasteKey(benchmark::State& state)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    DesktopKeysBenchObjects& objects = desktopKeysBenchObjects();
    if (!objects.resolver->resolvePasteKeyCode()) {
        const auto snapshot = objects.provider->currentSnapshot();
        const std::string why = snapshot ? "the layout " + snapshot->inputSourceID.toStdString() + " has no paste key"
                                         : "the layout cannot be read: " + objects.keymap->unavailableReason().toStdString();
        state.SkipWithError(why.c_str());
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(objects.resolver->resolvePasteKeyCode());
    state.counters["translations"] = objects.provider->translationCount();
}
BENCHMARK(BM_CachedPasteKey);

void BM_ClipboardChangeCountWithSync(benchmark::State& state)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    venkal::X11Pasteboard& pasteboard = *desktopKeysBenchObjects().pasteboard;
    if (pasteboard.changeCount() == venkal::SystemPasteboard::kUnavailableChangeCount) {
        state.SkipWithError("the clipboard's changes cannot be counted on this display");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(pasteboard.changeCount());
}
BENCHMARK(BM_ClipboardChangeCountWithSync);

} // namespace

BENCHMARK_MAIN();
