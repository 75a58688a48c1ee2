// The focused-field capture of the target application on a test desktop of its own (time and
// accessibility messages per capture, the "messages" counter, and the bus messages they cost,
// "bus"), and the matching of two field records, which needs no desktop. Needs Xvfb, openbox
// and the accessibility bus launcher for the capture; says so and captures nothing without them.
#include "bench/bench_status.h"
#include "insertion/focus/desktop_focus_workspace.h"
#include "insertion/focus/focus_target_search.h"
#include "platform/linux/atspi/atspi_accessibility_client.h"

#include "tests/support/desktop/accessibility_desktop_client.h"
#include "tests/support/desktop/target_app.h"
#include "tests/support/desktop/test_desktop.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QThread>

#include <memory>

namespace {

struct CaptureBenchDesktop {
    std::unique_ptr<venkal::testing::TestDesktop> desktop;
    std::unique_ptr<venkal::testing::TargetApp> app;
    std::shared_ptr<venkal::AtspiAccessibilityClient> client;
    std::unique_ptr<venkal::DesktopFocusWorkspace> workspace;
    QString error;
};

CaptureBenchDesktop& captureBenchDesktop()
{
    static CaptureBenchDesktop session = [] {
        CaptureBenchDesktop made;
        made.desktop = std::make_unique<venkal::testing::TestDesktop>();
        if (!made.desktop->isRunning()) {
            made.error = made.desktop->errorText();
            return made;
        }
        made.app = std::make_unique<venkal::testing::TargetApp>(*made.desktop);
        if (!made.app->start() || !made.app->setText("multiLine", "The quick brown fox") || !made.app->focus("multiLine")) {
            made.error = made.app->errorText();
            return made;
        }
        made.client = venkal::testing::connectAccessibilityClient(*made.desktop, &made.error);
        if (made.client)
            made.workspace = std::make_unique<venkal::DesktopFocusWorkspace>(venkal::DesktopFocusWorkspace::Options {
                made.desktop->displayName(), [] { return true; }, [] { return false; } });
        return made;
    }();
    return session;
}

void BM_CaptureTargetAppField(benchmark::State& state)
{
    CaptureBenchDesktop& session = captureBenchDesktop();
    if (!session.workspace) {
        venkal::bench::failCase(session.error.toUtf8().constData());
        return;
    }
    venkal::AccessibilityReader reader(session.client);
    const venkal::TextInjectorConfiguration configuration = venkal::TextInjectorConfiguration::standard();
    venkal::FocusTargetSearch search(reader, configuration, *session.workspace);
    // The application registers its focus with the bus a moment after it asked for it.
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (std::holds_alternative<venkal::FocusedExternalTarget>(
                search.captureFocusedExternalTarget(venkal::ExpressionWritebackFocusReadPolicy::readOnly)))
            break;
        QThread::msleep(100);
    }
    int messages = 0;
    quint64 busMessages = 0;
    for (auto _ : state) {
        const quint64 sentBefore = session.client->busMessageCount();
        reader.activeAccessibilityReadBudget = venkal::AccessibilityReadBudget { 384, false, 384 };
        auto captured = search.captureFocusedExternalTarget(venkal::ExpressionWritebackFocusReadPolicy::readOnly);
        messages = 384 - reader.activeAccessibilityReadBudget->remaining;
        busMessages = session.client->busMessageCount() - sentBefore;
        reader.activeAccessibilityReadBudget.reset();
        if (!std::holds_alternative<venkal::FocusedExternalTarget>(captured)) {
            venkal::bench::failCase("the capture found no field");
            return;
        }
        benchmark::DoNotOptimize(captured);
    }
    state.counters["messages"] = messages;
    // What those reads cost on the bus: memo answers are not sent, batched ones are.
    state.counters["bus"] = double(busMessages);
}
BENCHMARK(BM_CaptureTargetAppField)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_MatchTwoSnapshots(benchmark::State& state)
{
    venkal::ExternalFocusSnapshot earlier;
    earlier.appPID = 812;
    earlier.appBundleIdentifier = QStringLiteral("org.example.Notes");
    earlier.windowTitle = QStringLiteral("Draft");
    earlier.windowPosition = QPointF(100, 100);
    earlier.windowSize = QSizeF(900, 700);
    earlier.role = QStringLiteral("AXTextArea");
    earlier.childPath = QList<int> { 0, 2, 1 };
    earlier.position = QPointF(120, 180);
    earlier.size = QSizeF(640, 100);
    earlier.title = QStringLiteral("Body");
    earlier.selectedRange = venkal::AccessibilityRange { 5, 0 };
    earlier.prefixAnchor = QStringLiteral("hello");
    venkal::ExternalFocusSnapshot later = earlier;
    later.prefixAnchor = QStringLiteral("hello world");
    later.size = QSizeF(640, 140);
    for (auto _ : state) {
        benchmark::DoNotOptimize(earlier.targetRelationship(later));
        benchmark::DoNotOptimize(earlier.matchesWritebackLease(later, true));
    }
}
BENCHMARK(BM_MatchTwoSnapshots)->Unit(benchmark::kNanosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    const int status = venkal::bench::runSpecifiedBenchmarks();
    benchmark::Shutdown();
    CaptureBenchDesktop& session = captureBenchDesktop();
    session.workspace.reset();
    session.client.reset();
    session.app.reset();
    session.desktop.reset();
    return status;
}
