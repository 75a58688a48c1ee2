// An open Smart Actions panel over a selection that does not change: the flow asks the desktop
// for the frontmost application and reads the selection through the accessibility bus every
// 250 ms for as long as the draft stays open. What that costs while the user only looks at the
// panel, over a window of VENKAL_POLLING_BENCH_SECONDS (default 10):
//   cpu_percent      this process's CPU time (every thread: the GUI thread and the accessibility
//                    reader's) per wall time, in percent of one core. Under 2 %.
//   gui_ms_per_poll  the GUI thread's own CPU time per polling turn. Under 1 ms.
//   polls            the turns in the window; draft_writes: how often one of them wrote the
//                    draft (0: an unchanged selection leaves the panel alone).
// It makes a test desktop of its own (Xvfb, openbox, the accessibility bus, the target app with
// a selection in its field) and starts itself again on it; without one it says so.
#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/hub_recording_state.h"
#include "app/storage/background_file_store.h"
#include "bench/bench_status.h"
#include "dictation/recording/recording_control_service.h"
#include "platform/fake/in_memory_secret_store.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/session/desktop_session.h"
#include "platform/session/lifecycle_notices.h"
#include "smart-actions/flow/smart_actions_flow.h"
#include "smart-actions/panel/smart_translate_hud_controller.h"
#include "tests/support/desktop/selection_desktop_readers.h"
#include "tests/support/desktop/target_app.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/fakes/refusing_audio_driver.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>
#include <time.h>

#include <cstdio>
#include <memory>

namespace {

using namespace venkal;

constexpr const char* kPollingBenchOnDesktop = "VENKAL_POLLING_BENCH_ON_DESKTOP";
const QString kSelectedText = QStringLiteral("Bonjour tout le monde");

// The desktop's session, counting the frontmost-application questions: the monitor asks once
// per turn (the opening once more).
class CountingDesktopSession final : public DesktopSession {
public:
    explicit CountingDesktopSession(std::shared_ptr<DesktopSession> inner) : m_inner(std::move(inner)) { }
    bool isAvailable() const override { return m_inner->isAvailable(); }
    QString unavailableReason() const override { return m_inner->unavailableReason(); }
    QCoro::Task<std::optional<RunningApplication>> frontmostApplication() override
    {
        ++asked;
        return m_inner->frontmostApplication();
    }
    std::optional<PhysicalInputCounters> physicalInputCounters() override { return m_inner->physicalInputCounters(); }
    std::optional<std::uint64_t> heldModifierFlags() override { return m_inner->heldModifierFlags(); }
    QCoro::Task<bool> activateApplication(RunningApplication application) override
    {
        return m_inner->activateApplication(std::move(application));
    }

    int asked = 0;

private:
    std::shared_ptr<DesktopSession> m_inner;
};

double processCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double threadCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void BM_OpenPanelOverAnUnchangedSelection(benchmark::State& state)
{
    const DesktopSelectionReaders readers = venkal::testing::selectionDesktopReaders();
    auto session = std::make_shared<CountingDesktopSession>(readers.session);
    QTemporaryDir storeDir;
    LifecycleNotices lifecycle;
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    SmartTranslateHUDController panel;

    AppState::Environment env;
    env.defaults = defaults;
    env.secrets = std::make_shared<InMemorySecretStore>();
    env.preferredLanguages = [] { return QStringList { QStringLiteral("en-US") }; };
    env.files = std::make_shared<BackgroundFileStore>(storeDir.path(), std::chrono::milliseconds(300), QStringLiteral("bench-store"));
    env.lifecycle = &lifecycle;
    env.temporaryDirectory = storeDir.path();
    env.desktopSession = session;
    env.selectedTextReader = readers.selectedText;
    RecordingControlService::Dependencies recording;
    recording.driver = std::make_shared<venkal::testing::RefusingAudioDriver>();
    recording.defaults = defaults;
    recording.inputDevices = [] { return std::vector<AudioInputDeviceInfo> {}; };
    recording.isClamshellClosed = [] { return false; };
    recording.obtainMicrophoneAccess = []() -> QCoro::Task<bool> { co_return true; };
    recording.isAccessibilityTrusted = [] { return true; };
    auto service = std::make_unique<RecordingControlService>(std::move(recording));
    RecordingControlService* control = service.get();
    HubServices services;
    services.recordingControl = std::move(service);
    SmartActionsFlow::Dependencies dependencies;
    dependencies.panel = &panel;
    dependencies.recordingControl = control;
    dependencies.copyText = [](QString) -> QCoro::Task<bool> { co_return true; };
    dependencies.isAccessibilityTrusted = []() -> QCoro::Task<bool> { co_return true; };
    auto made = std::make_unique<SmartActionsFlow>(std::move(dependencies));
    SmartActionsFlow* flow = made.get();
    services.smartActionsFlow = std::move(made);
    AppState hub(std::move(env), std::move(services));
    control->attach(hub);
    flow->attach(hub);
    const ExpressionAgent agent = *control->ensuredBuiltInAgent(BuiltInExpressionAgentKind::smartTranslate);

    bool opened = false;
    QCoro::connect(flow->toggle(agent, std::nullopt), &hub, [&] { opened = true; });
    QElapsedTimer waiting;
    waiting.start();
    while (!opened && waiting.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const std::optional<SmartTranslateDraftState> draft = hub.panels().smartTranslateDraft();
    if (!opened || !draft || draft->sourceText != kSelectedText) {
        venkal::bench::failCase(qPrintable(QStringLiteral("the draft did not open over the target's selection (has \"%1\")")
                                           .arg(draft ? draft->sourceText : QStringLiteral("no draft"))));
        return;
    }
    int draftWrites = 0;
    QObject::connect(&hub.panels(), &HubPanelState::smartTranslateDraftChanged, &hub, [&] { ++draftWrites; });

    const int seconds = qEnvironmentVariableIsSet("VENKAL_POLLING_BENCH_SECONDS")
        ? qEnvironmentVariableIntValue("VENKAL_POLLING_BENCH_SECONDS") : 10;
    for (auto _ : state) {
        // One turn first, so that the window starts with the reader's connections warm.
        const int before = session->asked;
        while (session->asked == before)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const int askedAtStart = session->asked;
        const double processAtStart = processCpuSeconds();
        const double threadAtStart = threadCpuSeconds();
        // The program's own idle loop: it sleeps until the next timer or reply.
        QElapsedTimer window;
        window.start();
        QEventLoop idle;
        QTimer::singleShot(std::chrono::seconds(seconds), &idle, &QEventLoop::quit);
        idle.exec();
        const double wall = double(window.nsecsElapsed()) / 1e9;
        const int polls = session->asked - askedAtStart;
        state.SetIterationTime(wall);
        state.counters["cpu_percent"] = 100.0 * (processCpuSeconds() - processAtStart) / wall;
        state.counters["gui_ms_per_poll"] = polls > 0 ? 1000.0 * (threadCpuSeconds() - threadAtStart) / polls : 0.0;
        state.counters["polls"] = polls;
        state.counters["draft_writes"] = draftWrites;
    }
    flow->dismissSmartTranslateDraft(false);
    // A read in flight when the draft closed ends on its own: let it, before the hub goes.
    QEventLoop settle;
    QTimer::singleShot(std::chrono::milliseconds(600), &settle, &QEventLoop::quit);
    settle.exec();
}
BENCHMARK(BM_OpenPanelOverAnUnchangedSelection)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

// The outer run: the desktop with the target's field focused and part of its text selected,
// and this program again on it.
int runPollingBenchDesktop(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    venkal::testing::TestDesktop desktop;
    QString problem = desktop.errorText();
    std::unique_ptr<venkal::testing::TargetApp> app;
    if (problem.isEmpty()) {
        app = std::make_unique<venkal::testing::TargetApp>(desktop);
        if (!app->start() || !app->setText(QStringLiteral("singleLine"), kSelectedText + QStringLiteral(", à demain."))
            || !app->focus(QStringLiteral("singleLine"))
            || !app->command({ { "command", "select" }, { "field", "singleLine" }, { "start", 0 },
                { "length", int(kSelectedText.size()) } }))
            problem = app->errorText();
    }
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "selection polling bench: no test desktop: %s\n", qPrintable(problem));
        return 1;
    }
    return venkal::testing::runThisProgramAgainOnDesktop(desktop, kPollingBenchOnDesktop);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty(kPollingBenchOnDesktop))
        return runPollingBenchDesktop(argc, argv);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    const int status = venkal::bench::runSpecifiedBenchmarks();
    benchmark::Shutdown();
    return status;
}
