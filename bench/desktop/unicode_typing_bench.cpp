// Typing a 300-unit result (15 pieces of 20 UTF-16 units, 3 ms apart) with the session's XTest
// keyboard on a test desktop of its own, the US layout, keymap remaps for the letters it lacks
// included. Target: the whole typing ends inside the writer's 340 ms phase. And 1,000 mixed
// characters, most of them missing from the layout, typed into the Qt target application on a
// desktop with a window manager, until the field holds them all, and the same into xterm, a
// client that cannot tell when it has read its keys (each remapping waits out a hold there),
// until its program has every byte. Target: under 2 s each. Needs Xvfb; says so and measures
// nothing without it.
#include "bench/bench_status.h"
#include "insertion/writer/unicode_typing.h"
#include "platform/linux/x11/events/x_raw_input_stream.h"
#include "platform/linux/x11/keyboard/xtest_synthetic_keyboard.h"
#include "tests/support/desktop/target_app.h"
#include "tests/support/desktop/terminal_program.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/fixtures/mixed_script_text.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <future>
#include <memory>

namespace {

struct TypingBenchDesktop {
    std::unique_ptr<venkal::testing::TestDesktop> desktop;
    // The Qt target app with its field focused, where the keys go to a client.
    std::unique_ptr<venkal::testing::TargetApp> app;
    // Or xterm, its window focused.
    std::unique_ptr<venkal::testing::TerminalProgram> terminal;
    std::unique_ptr<venkal::XTestSyntheticKeyboard> keyboard;
    QString error;
};

// A desktop on the US layout and the session's keyboard; with a target, a window manager and
// the target app's focused field (or xterm) too.
enum class TypingBenchTarget { none, app, xterm };
TypingBenchDesktop makeTypingBenchDesktop(TypingBenchTarget target)
{
    const bool withTarget = target != TypingBenchTarget::none;
    TypingBenchDesktop bench;
    bench.desktop = std::make_unique<venkal::testing::TestDesktop>(
        venkal::testing::TestDesktop::Options { .windowManager = withTarget, .accessibility = false });
    if (!bench.desktop->isRunning()) {
        bench.error = bench.desktop->errorText();
        return bench;
    }
    if (const auto layout = bench.desktop->setxkbmap({ QStringLiteral("us") }); !layout.succeeded()) {
        bench.error = layout.description;
        return bench;
    }
    if (target == TypingBenchTarget::xterm) {
        bench.terminal = std::make_unique<venkal::testing::TerminalProgram>(*bench.desktop, venkal::testing::TerminalProgram::Kind::xterm);
        if (!bench.terminal->start()) {
            bench.error = bench.terminal->errorText();
            return bench;
        }
    } else if (withTarget) {
        bench.app = std::make_unique<venkal::testing::TargetApp>(*bench.desktop, venkal::testing::TargetApp::Options { .accessibility = false });
        if (!bench.app->start() || !bench.app->focus(QStringLiteral("singleLine"))) {
            bench.error = bench.app->errorText();
            return bench;
        }
    }
    const QByteArray display = bench.desktop->displayName();
    bench.keyboard = std::make_unique<venkal::XTestSyntheticKeyboard>(
        venkal::XTestSyntheticKeyboard::registrationWith(venkal::XRawInputStream::shared(display)), display);
    return bench;
}

TypingBenchDesktop& typingBenchDesktop()
{
    static TypingBenchDesktop made = makeTypingBenchDesktop(TypingBenchTarget::none);
    return made;
}

TypingBenchDesktop& mixedTypingBenchDesktop()
{
    static TypingBenchDesktop made = makeTypingBenchDesktop(TypingBenchTarget::app);
    return made;
}

TypingBenchDesktop& xtermTypingBenchDesktop()
{
    static TypingBenchDesktop made = makeTypingBenchDesktop(TypingBenchTarget::xterm);
    return made;
}

// Types off the main thread, as the writer types: the main thread reads the target's output
// meanwhile (a target whose output pipe is full stops reading its keys).
bool typeWhileTheTargetIsRead(venkal::SyntheticKeyboard& keyboard, const QString& text)
{
    auto typing = std::async(std::launch::async, [&] { return venkal::typeUnicode(keyboard, text); });
    while (typing.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return typing.get();
}

void typingBenchRun(benchmark::State& state, const QString& piece)
{
    TypingBenchDesktop& bench = typingBenchDesktop();
    if (!bench.keyboard) {
        venkal::bench::failCase(bench.error.toUtf8().constData());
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

// 1,000 characters of nine scripts and emoji, hundreds of them different: the spare keys are
// mapped again some sixty times. Timed until the target's field holds the whole text.
void BM_TypeThousandMixedCharacters(benchmark::State& state)
{
    TypingBenchDesktop& bench = mixedTypingBenchDesktop();
    if (!bench.keyboard) {
        venkal::bench::failCase(bench.error.toUtf8().constData());
        return;
    }
    const QString text = venkal::testing::mixedScriptText(1000);
    for (auto _ : state) {
        state.PauseTiming();
        if (!bench.app->setText(QStringLiteral("singleLine"), QString())) {
            venkal::bench::failCase("the field could not be emptied");
            return;
        }
        state.ResumeTiming();
        if (!typeWhileTheTargetIsRead(*bench.keyboard, text) || !bench.app->waitForFieldText(QStringLiteral("singleLine"), text)) {
            venkal::bench::failCase("the text did not arrive whole");
            return;
        }
    }
    state.counters["characters"] = 1000;
}
BENCHMARK(BM_TypeThousandMixedCharacters)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Types the text into xterm each iteration, timed until its program has every byte of it.
void typeIntoXterm(benchmark::State& state, const QString& text)
{
    TypingBenchDesktop& bench = xtermTypingBenchDesktop();
    if (!bench.keyboard) {
        venkal::bench::failCase(bench.error.toUtf8().constData());
        return;
    }
    QByteArray expected = bench.terminal->received();
    for (auto _ : state) {
        expected += text.toUtf8();
        if (!typeWhileTheTargetIsRead(*bench.keyboard, text) || !bench.terminal->waitForReceived(expected)) {
            venkal::bench::failCase("the text did not arrive whole");
            return;
        }
    }
    state.counters["characters"] = double(text.toStdU32String().size());
}

// The same text into xterm.
void BM_TypeThousandMixedCharactersIntoXterm(benchmark::State& state)
{
    typeIntoXterm(state, venkal::testing::mixedScriptText(1000));
}
BENCHMARK(BM_TypeThousandMixedCharactersIntoXterm)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// 1,000 CJK characters, 460 of them different, into xterm: the spare keys are mapped anew three
// times, each once xterm has read the keys typed through them.
void BM_TypeThousandCjkCharactersOfManyKindsIntoXterm(benchmark::State& state)
{
    typeIntoXterm(state, venkal::testing::distinctCjkText(1000, 460));
    state.counters["different"] = 460;
}
BENCHMARK(BM_TypeThousandCjkCharactersOfManyKindsIntoXterm)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    const int status = venkal::bench::runSpecifiedBenchmarks();
    benchmark::Shutdown();
    TypingBenchDesktop& bench = typingBenchDesktop();
    bench.keyboard.reset();
    bench.desktop.reset();
    TypingBenchDesktop& mixed = mixedTypingBenchDesktop();
    mixed.keyboard.reset();
    mixed.app.reset();
    mixed.desktop.reset();
    TypingBenchDesktop& xterm = xtermTypingBenchDesktop();
    xterm.keyboard.reset();
    xterm.terminal.reset();
    xterm.desktop.reset();
    return status;
}
