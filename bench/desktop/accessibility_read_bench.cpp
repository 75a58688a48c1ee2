// One accessibility read of the target application on a test desktop of its own: the focused
// field's value and its role, each through the read gate (one scope per read), as the focus
// code reads them. Run with --benchmark_repetitions=N to see the median. Needs Xvfb, openbox
// and the accessibility bus launcher; says so and reads nothing without them.
#include "bench/bench_status.h"
#include "insertion/focus/accessibility_reader.h"
#include "platform/linux/atspi/atspi_accessibility_client.h"

#include "tests/support/desktop/accessibility_desktop_client.h"
#include "tests/support/desktop/target_app.h"
#include "tests/support/desktop/test_desktop.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdio>
#include <memory>

namespace {

struct BenchDesktop {
    std::unique_ptr<venkal::testing::TestDesktop> desktop;
    std::unique_ptr<venkal::testing::TargetApp> app;
    std::shared_ptr<venkal::AtspiAccessibilityClient> client;
    std::optional<venkal::AccessibilityElement> field;
    QString error;
};

BenchDesktop& benchDesktop()
{
    static BenchDesktop session = [] {
        BenchDesktop made;
        made.desktop = std::make_unique<venkal::testing::TestDesktop>();
        if (!made.desktop->isRunning()) {
            made.error = made.desktop->errorText();
            return made;
        }
        made.app = std::make_unique<venkal::testing::TargetApp>(*made.desktop);
        if (!made.app->start() || !made.app->setText("singleLine", "The quick brown fox")
            || !made.app->focus("singleLine")) {
            made.error = made.app->errorText();
            return made;
        }
        made.client = venkal::testing::connectAccessibilityClient(*made.desktop, &made.error);
        if (!made.client)
            return made;
        const auto application = made.client->applicationElement(made.app->pid(), std::chrono::seconds(2));
        if (const auto* element = application.value.get<venkal::AccessibilityElement>()) {
            const auto focused = made.client->copyAttributeValue(*element, "AXFocusedUIElement", std::chrono::seconds(2));
            if (const auto* found = focused.value.get<venkal::AccessibilityElement>())
                made.field = *found;
        }
        if (!made.field)
            made.error = QStringLiteral("the target application's focused field cannot be read");
        return made;
    }();
    return session;
}

void readOnce(benchmark::State& state, const char* attribute)
{
    BenchDesktop& session = benchDesktop();
    if (!session.field) {
        venkal::bench::failCase(session.error.toUtf8().constData());
        return;
    }
    venkal::AccessibilityReader reader(session.client);
    for (auto _ : state) {
        auto value = reader.withAccessibilityReadBudget([&] { return reader.stringAttribute(attribute, *session.field); });
        if (!value) {
            venkal::bench::failCase("a read failed");
            return;
        }
        benchmark::DoNotOptimize(value);
    }
}

void BM_AccessibilityReadValue(benchmark::State& state)
{
    readOnce(state, "AXValue");
}
BENCHMARK(BM_AccessibilityReadValue)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

void BM_AccessibilityReadRole(benchmark::State& state)
{
    readOnce(state, "AXRole");
}
BENCHMARK(BM_AccessibilityReadRole)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    const int status = venkal::bench::runSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The desktop and its application stop before the application object goes.
    BenchDesktop& session = benchDesktop();
    session.client.reset();
    session.app.reset();
    session.desktop.reset();
    return status;
}
