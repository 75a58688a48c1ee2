// The professional assistant's shortcut on a test desktop of its own: from the press to the
// question panel's window mapped on the display, the selection of the front application read
// over the accessibility bus on the way (the hub's selection reader as the program makes it).
// Under 200 ms median over 20 presses. Needs Xvfb, openbox and the accessibility bus launcher;
// says so and measures nothing without them.
#include "app/assistants/workspace/expression_workspace.h"
#include "app/design/hud/hud_panel_window.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/storage/background_file_store.h"
#include "bench/bench_status.h"
#include "dictation/recording/recording_control_service.h"
#include "platform/fake/in_memory_secret_store.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/session/lifecycle_notices.h"
#include "smart-actions/assistant/professional_assistant_flow.h"
#include "smart-actions/panel/smart_translate_hud_controller.h"
#include "smart-actions/panel/smart_translate_hud_panel.h"
#include "tests/support/desktop/selection_desktop_readers.h"
#include "tests/support/desktop/target_app.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/fakes/refusing_audio_driver.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace venkal;
using BenchClock = std::chrono::steady_clock;

// The desktop, its target application with a selection in front, and the error that stops
// the measurement when any of it is missing.
struct DraftBenchDesktop {
    std::unique_ptr<venkal::testing::TestDesktop> desktop;
    std::unique_ptr<venkal::testing::TargetApp> app;
    QString error;
};

DraftBenchDesktop& draftBenchDesktop()
{
    static DraftBenchDesktop session;
    return session;
}

// One hub with the assistant's flow over a real panel window and the desktop's selection reader.
struct DraftBench {
    DraftBench()
        : readers(venkal::testing::selectionDesktopReaders())
    {
        AppState::Environment env;
        env.defaults = defaults;
        env.secrets = std::make_shared<InMemorySecretStore>();
        env.preferredLanguages = [] { return QStringList { QStringLiteral("en-US") }; };
        env.files = std::make_shared<BackgroundFileStore>(storeDir.path(), std::chrono::milliseconds(300), QStringLiteral("bench-store"));
        env.lifecycle = &lifecycle;
        env.temporaryDirectory = storeDir.path();
        env.desktopSession = readers.session;
        env.selectedTextReader = readers.selectedText;
        RecordingControlService::Dependencies recording;
        recording.driver = std::make_shared<venkal::testing::RefusingAudioDriver>();
        recording.defaults = defaults;
        recording.inputDevices = [] { return std::vector<AudioInputDeviceInfo> {}; };
        recording.isClamshellClosed = [] { return false; };
        recording.obtainMicrophoneAccess = []() -> QCoro::Task<bool> { co_return true; };
        recording.isAccessibilityTrusted = [] { return true; };
        auto service = std::make_unique<RecordingControlService>(std::move(recording));
        control = service.get();
        HubServices services;
        services.recordingControl = std::move(service);
        panel.setPanelHost(std::make_unique<SmartTranslateHUDPanel>(QString::fromLatin1(SmartTranslateHUDPanel::professionalAssistantRole)));
        ProfessionalAssistantFlow::Dependencies dependencies;
        dependencies.panel = &panel;
        dependencies.recordingControl = control;
        dependencies.isAccessibilityTrusted = []() -> QCoro::Task<bool> { co_return true; };
        auto made = std::make_unique<ProfessionalAssistantFlow>(std::move(dependencies));
        flow = made.get();
        services.professionalAssistantFlow = std::move(made);
        hub = std::make_unique<AppState>(std::move(env), std::move(services));
        control->attach(*hub);
        flow->attach(*hub);
        agent.id = QUuid::createUuid();
        agent.name = QStringLiteral("Counsel");
        agent.mode = ExpressionAgentMode::write;
        agent.remoteSyncState = ExpressionAgentRemoteSyncState::synced;
        ExpressionWorkspace workspace = hub->userData().workspace();
        workspace.agents << agent;
        hub->userData().setWorkspace(workspace);
    }

    QWindow* panelWindow() const
    {
        auto* host = static_cast<SmartTranslateHUDPanel*>(panel.panelHost());
        return host && host->panel() ? host->panel()->windowHandle() : nullptr;
    }

    DesktopSelectionReaders readers;
    QTemporaryDir storeDir;
    LifecycleNotices lifecycle;
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    SmartTranslateHUDController panel;
    RecordingControlService* control = nullptr;
    ProfessionalAssistantFlow* flow = nullptr;
    std::unique_ptr<AppState> hub;
    ExpressionAgent agent;
};

void BM_ShortcutToMappedQuestionPanel(benchmark::State& state)
{
    if (!draftBenchDesktop().error.isEmpty()) {
        venkal::bench::failCase(draftBenchDesktop().error.toUtf8().constData());
        return;
    }
    DraftBench bench;
    const QString target = QString::number(draftBenchDesktop().app->windowId());
    std::vector<double> presses;
    for (auto _ : state) {
        // The source application in front again, as the user's press finds it.
        draftBenchDesktop().desktop->xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), target });
        const BenchClock::time_point pressed = BenchClock::now();
        QCoro::connect(bench.flow->toggle(bench.agent), bench.hub.get(), [] { });
        const BenchClock::time_point deadline = pressed + std::chrono::seconds(5);
        while (!(bench.panelWindow() && bench.panelWindow()->isExposed() && bench.hub->panels().professionalAssistantDraft())
            && BenchClock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const BenchClock::time_point mapped = BenchClock::now();
        if (!bench.hub->panels().professionalAssistantDraft()) {
            venkal::bench::failCase("no question panel: the selection was not read");
            return;
        }
        presses.push_back(std::chrono::duration<double, std::milli>(mapped - pressed).count());
        state.SetIterationTime(presses.back() / 1000.0);
        bench.flow->dismissProfessionalAssistantDraft();
        while (bench.panelWindow() && bench.panelWindow()->isExposed())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    // The budget is on the median press, which the mean of the report does not show.
    std::sort(presses.begin(), presses.end());
    if (!presses.empty())
        state.counters["median_ms"] = presses.size() % 2 ? presses[presses.size() / 2]
                                                         : (presses[presses.size() / 2 - 1] + presses[presses.size() / 2]) / 2;
}
BENCHMARK(BM_ShortcutToMappedQuestionPanel)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    DraftBenchDesktop& session = draftBenchDesktop();
    session.desktop = std::make_unique<venkal::testing::TestDesktop>();
    if (session.desktop->isRunning()) {
        // This process joins the desktop as a program started on it would.
        const QProcessEnvironment environment = session.desktop->environment();
        for (const QString& key : environment.keys())
            qputenv(key.toLocal8Bit().constData(), environment.value(key).toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        session.error = session.desktop->errorText();
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    if (session.error.isEmpty()) {
        session.app = std::make_unique<venkal::testing::TargetApp>(*session.desktop);
        const QString question = QStringLiteral("Is the notice period in clause 4 enforceable?");
        if (!session.app->start() || !session.app->setText(QStringLiteral("singleLine"), question)
            || !session.app->focus(QStringLiteral("singleLine"))
            || !session.app->command({ { "command", "select" }, { "field", "singleLine" }, { "start", 0 },
                { "length", int(question.size()) } }))
            session.error = session.app->errorText();
    }
    if (!session.error.isEmpty())
        std::fprintf(stderr, "no test desktop: %s\n", session.error.toLocal8Bit().constData());
    benchmark::Initialize(&argc, argv);
    const int status = venkal::bench::runSpecifiedBenchmarks();
    benchmark::Shutdown();
    session.app.reset();
    session.desktop.reset();
    return status;
}
