// Typing a 300-unit result (15 pieces of 20 UTF-16 units, 3 ms apart) with the session's XTest
// keyboard on a test desktop of its own, the US layout, keymap remaps for the letters it lacks
// included. Target: the whole typing ends inside the writer's 340 ms phase. Needs Xvfb; says so
// and measures nothing without it.
#include "insertion/writer/unicode_typing.h"
#include "platform/linux/x11/x_raw_input_stream.h"
#include "platform/linux/x11/xtest_synthetic_keyboard.h"
#include "tests/support/desktop/test_desktop.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <memory>

namespace {

struct TypingBenchDesktop {
    std::unique_ptr<venkal::testing::TestDesktop> desktop;
    std::unique_ptr<venkal::XTestSyntheticKeyboard> keyboard;
    QString error;
};

TypingBenchDesktop& typingBenchDesktop()
{
    static TypingBenchDesktop made = [] {
        TypingBenchDesktop bench;
        bench.desktop = std::make_unique<venkal::testing::TestDesktop>(
            venkal::testing::TestDesktop::Options { .windowManager = false, .accessibility = false });
        if (!bench.desktop->isRunning()) {
            bench.error = bench.desktop->errorText();
            return bench;
        }
        const auto layout = bench.desktop->setxkbmap({ QStringLiteral("us") });
        if (!layout.succeeded()) {
            bench.error = layout.description;
            return bench;
        }
        const QByteArray display = bench.desktop->displayName();
        bench.keyboard = std::make_unique<venkal::XTestSyntheticKeyboard>(
            venkal::XTestSyntheticKeyboard::registrationWith(venkal::XRawInputStream::shared(display)), display);
        return bench;
    }();
    return made;
}

void typingBenchRun(benchmark::State& state, const QString& piece)
{
    TypingBenchDesktop& bench = typingBenchDesktop();
    if (!bench.keyboard) {
        state.SkipWithError(bench.error.toUtf8().constData());
        return;
    }
    const QString text = piece.repeated(15);
    for (auto _ : state)
        benchmark::DoNotOptimize(venkal::typeUnicode(*bench.keyboard, text));
    state.counters["pieces"] = double(venkal::unicodeTypingSegments(text).size());
}
// Only the layout's own keys.
void BM_TypeThreeHundredLayoutUnits(benchmark::State& state)
{
    typingBenchRun(state, QStringLiteral("Dear team, thanks a "));
}
BENCHMARK(BM_TypeThreeHundredLayoutUnits)->Unit(benchmark::kMillisecond)->Iterations(5);

// One letter a piece that the layout lacks, typed through a remapped spare key.
void BM_TypeThreeHundredUnitsWithRemaps(benchmark::State& state)
{
    typingBenchRun(state, QStringLiteral("Dear team, thanks é "));
}
BENCHMARK(BM_TypeThreeHundredUnitsWithRemaps)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TypingBenchDesktop& bench = typingBenchDesktop();
    bench.keyboard.reset();
    bench.desktop.reset();
    return 0;
}
