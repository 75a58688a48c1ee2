// What the common-text shortcut costs on the GUI thread with a long snippet list.
//
// BM_ShortcutToPaletteMapped: the shortcut's toggle over 50 snippets, from the call to the
//   palette's panel shown (mapped), its rows built and painted once offscreen; the capture of
//   the source field runs after and is not waited for. Each run closes the palette again,
//   outside the timing. Budget: 100 ms.
//
// Release figures: `cmake -S . -B build/rel -DCMAKE_BUILD_TYPE=RelWithDebInfo
// -DVENKAL_BUILD_TESTS=OFF -DVENKAL_BUILD_BENCH=ON`, then build and run
// venkal_common_text_palette_bench (offscreen, with the checkout's fonts and symbols unless
// VENKAL_DEV_ASSET_DIR names others).
#include "app/assistants/workspace/expression_workspace.h"
#include "app/design/hud/hud_panel_window.h"
#include "app/design/venkal_typography.h"
#include "app/hub/hub_user_data_state.h"
#include "assistants/common-texts/common_text_palette_window.h"
#include "platform/fake/scripted_screen_environment.h"
#include "tests/app/shell/shell_test_hub.h"

#include "bench/home/offscreen_widget_bench_main.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

namespace {

using namespace venkal;

void BM_ShortcutToPaletteMapped(benchmark::State& state)
{
    VenkalTypography::registerThemeFonts();
    ScriptedScreenEnvironment screens;
    const ScreenDescription screen { QStringLiteral("DP-1"), QRect(0, 0, 1920, 1080), QRect(0, 32, 1920, 1048) };
    screens.setScreens({ screen });
    screens.setMainScreen(screen);
    testing::ShellTestHub hub(false, [&](AppState::Environment& environment) { environment.screens = &screens; });
    ExpressionWorkspace workspace = hub.state->userData().workspace();
    const QDateTime day(QDate(2026, 3, 5), QTime(9, 0), Qt::UTC);
    for (int i = 0; i < 50; ++i) {
        workspace.commonTexts.append({ QUuid::createUuid(), QStringLiteral("Snippet %1").arg(i),
            QStringLiteral("A saved answer that is long enough to wrap onto a second line in the palette's preview, number %1.")
                .arg(i),
            day, day, i, {} });
    }
    hub.state->userData().setWorkspace(workspace);
    CommonTextPaletteWindow window(hub.state->commonTextPalette(), &screens);
    QImage canvas(520, 420, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        hub.state->toggleCommonTextPalette(QStringLiteral("hotkey"));
        HUDPanelWindow* panel = window.panel();
        if (!panel || !panel->isVisible() || !panel->content()) {
            venkal::bench::failCase("the palette did not open");
            break;
        }
        panel->content()->render(&canvas);
        state.PauseTiming();
        hub.state->toggleCommonTextPalette(QStringLiteral("hotkey"));
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ShortcutToPaletteMapped)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runOffscreenWidgetBenchmarks(argc, argv, VENKAL_CHECKOUT_RESOURCES);
}
