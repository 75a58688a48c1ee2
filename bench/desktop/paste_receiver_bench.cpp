// The paste receiver against the target application on a test desktop of its own: the
// system-paste focus capture of a recording start (budget 80 ms), the result-time observation
// with the revalidation of its token, and the capability classification, which needs no
// desktop. Needs Xvfb, openbox and the accessibility bus launcher for the first two; says so
// and measures nothing without them.
#include "bench/bench_status.h"
#include "insertion/focus/desktop_focus_workspace.h"
#include "insertion/injector/default_input_capability_classifier.h"
#include "insertion/injector/text_injector.h"
#include "insertion/writeback/target/delivery_target_resolver.h"
#include "platform/linux/atspi/atspi_accessibility_client.h"

#include "tests/support/desktop/accessibility_desktop_client.h"
#include "tests/support/desktop/target_app.h"
#include "tests/support/desktop/test_desktop.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QThread>

#include <memory>

namespace {

struct ReceiverBenchDesktop {
    std::unique_ptr<venkal::testing::TestDesktop> desktop;
    std::unique_ptr<venkal::testing::TargetApp> app;
    venkal::TextInjectorDependencies dependencies;
    std::shared_ptr<venkal::AtspiAccessibilityClient> client;
    QString error;
};

ReceiverBenchDesktop& receiverBenchDesktop()
{
    static ReceiverBenchDesktop session = [] {
        ReceiverBenchDesktop made;
        made.desktop = std::make_unique<venkal::testing::TestDesktop>();
        if (!made.desktop->isRunning()) {
            made.error = made.desktop->errorText();
            return made;
        }
        made.app = std::make_unique<venkal::testing::TargetApp>(*made.desktop);
        if (!made.app->start() || !made.app->focus("singleLine")) {
            made.error = made.app->errorText();
            return made;
        }
        made.client = venkal::testing::connectAccessibilityClient(*made.desktop, &made.error);
        made.dependencies.accessibilityClient = made.client;
        if (made.dependencies.accessibilityClient)
            made.dependencies.workspace = std::make_shared<venkal::DesktopFocusWorkspace>(venkal::DesktopFocusWorkspace::Options {
                made.desktop->displayName(), [] { return true; }, [] { return false; } });
        return made;
    }();
    return session;
}

// Prepare and acquire as a recording start does (the acquisition on an injector of its own).
void BM_SystemPasteFocusCapture(benchmark::State& state)
{
    ReceiverBenchDesktop& session = receiverBenchDesktop();
    if (!session.dependencies.workspace) {
        venkal::bench::failCase(session.error.toUtf8().constData());
        return;
    }
    venkal::TextInjector injector(session.dependencies);
    venkal::TextInjectorDependencies captureDependencies = session.dependencies;
    captureDependencies.accessibilityMessagingTimeout = venkal::TextInjector::systemPasteCaptureMessagingTimeoutSeconds;
    venkal::TextInjector capture(captureDependencies);
    const QUuid request = QUuid::createUuid();
    int captured = 0;
    for (auto _ : state) {
        const auto prepared = injector.prepareSystemPasteFocusGuard(request, std::nullopt);
        if (!prepared) {
            venkal::bench::failCase("the guard could not start (no frontmost application?)");
            return;
        }
        const auto observation = capture.acquireSystemPasteFocusGuard(*prepared);
        captured += injector.applySystemPasteFocusGuard(observation, *prepared, std::nullopt, false) ? 1 : 0;
    }
    state.counters["captured"] = benchmark::Counter(captured, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SystemPasteFocusCapture)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_ObserveAndRevalidate(benchmark::State& state)
{
    ReceiverBenchDesktop& session = receiverBenchDesktop();
    if (!session.dependencies.workspace) {
        venkal::bench::failCase(session.error.toUtf8().constData());
        return;
    }
    venkal::TextInjector injector(session.dependencies);
    const QUuid request = QUuid::createUuid();
    venkal::ExpressionWritebackRequest writeback;
    writeback.sessionID = request;
    // The application registers its focus with the bus a moment after it asked for it.
    for (int attempt = 0; attempt < 50; ++attempt) {
        injector.beginExpressionWriteback(request, std::nullopt);
        const auto prepared = injector.prepareSystemPasteFocusGuard(request, std::nullopt);
        if (prepared)
            injector.applySystemPasteFocusGuard(injector.acquireSystemPasteFocusGuard(*prepared), *prepared, std::nullopt, false);
        const auto first = injector.observeCurrentExternalFocusNow(writeback, 500);
        if (first && !first->rejection)
            break;
        QThread::msleep(100);
    }
    const quint64 sentBefore = session.client->busMessageCount();
    for (auto _ : state) {
        const auto observation = injector.observeCurrentExternalFocusNow(writeback, 500);
        if (!observation || observation->rejection) {
            venkal::bench::failCase("the observation found no receiver");
            return;
        }
        const venkal::TargetResolution resolution = venkal::DefaultDeliveryTargetResolver().resolve(*observation, request);
        if (!resolution.resolved) {
            venkal::bench::failCase("the observation did not resolve");
            return;
        }
        const venkal::CapabilityDescriptor capability = venkal::DefaultInputCapabilityClassifier().classify(*resolution.resolved);
        benchmark::DoNotOptimize(injector.revalidate(resolution.resolved->targetToken, capability.requiredCommitEvidence, writeback));
    }
    // Bus messages per observation and revalidation.
    state.counters["bus"] = benchmark::Counter(double(session.client->busMessageCount() - sentBefore), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ObserveAndRevalidate)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_ClassifyEditableTarget(benchmark::State& state)
{
    venkal::TargetEvidence evidence;
    evidence.surfaceKind = venkal::TargetSurfaceKind::textArea;
    evidence.editableState = venkal::EditableState::confirmed;
    evidence.expectedDeltaCapability = venkal::ExpectedDeltaCapability::boundedRange;
    evidence.acceptedWriteChannels = { venkal::WriteChannel::axSelectedText, venkal::WriteChannel::nativePaste };
    evidence.protectionAssessment = venkal::ProtectionAssessment::ordinary;
    venkal::ResolvedDeliveryTarget target;
    target.winningEvidence = { evidence };
    target.protection = venkal::ProtectionAssessment::ordinary;
    const venkal::DefaultInputCapabilityClassifier classifier;
    for (auto _ : state)
        benchmark::DoNotOptimize(classifier.classify(target));
}
BENCHMARK(BM_ClassifyEditableTarget)->Unit(benchmark::kNanosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    const int status = venkal::bench::runSpecifiedBenchmarks();
    benchmark::Shutdown();
    ReceiverBenchDesktop& session = receiverBenchDesktop();
    session.dependencies = {};
    session.client.reset();
    session.app.reset();
    session.desktop.reset();
    return status;
}
