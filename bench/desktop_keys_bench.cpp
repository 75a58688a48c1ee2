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

void BM_CachedPasteKey(benchmark::State& state)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    auto keymap = std::make_shared<venkal::XkbKeymap>(qgetenv("DISPLAY"));
    auto provider = std::make_shared<venkal::SystemCommandKeyboardLayoutProvider>(keymap);
    venkal::LogicalPasteShortcutKeyResolver resolver(provider);
    if (!resolver.resolvePasteKeyCode()) {
        const auto snapshot = provider->currentSnapshot();
        const std::string why = snapshot ? "the layout " + snapshot->inputSourceID.toStdString() + " has no paste key"
                                         : std::string("the layout cannot be read");
        state.SkipWithError(why.c_str());
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(resolver.resolvePasteKeyCode());
    state.counters["translations"] = provider->translationCount();
}
BENCHMARK(BM_CachedPasteKey);

void BM_ClipboardChangeCountWithSync(benchmark::State& state)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    venkal::X11Pasteboard pasteboard;
    if (pasteboard.changeCount() == venkal::SystemPasteboard::kUnavailableChangeCount) {
        state.SkipWithError("no XFixes on this display");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(pasteboard.changeCount());
}
BENCHMARK(BM_ClipboardChangeCountWithSync);

} // namespace

BENCHMARK_MAIN();
