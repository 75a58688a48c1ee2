// The Smart Actions panel's run with the ID token and the admission instant (no broker, a fixed
// token) against the test backend in this process:
//
// BM_SubmitToRequestAtBackend: from the submission Return starts to the moment the test backend
// has the whole "smart_translate" request. Under 30 ms.
// BM_AnswerToResultCard: from the moment the backend hands its answer to the connection to the
// result card's presentation given to the panel controller (the card's layout included, the
// window's paint not: the panel has no window here). Under 50 ms.
#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/hub_recording_state.h"
#include "app/storage/background_file_store.h"
#include "bench/bench_status.h"
#include "dictation/polish/clients/smart_translate_backend_client.h"
#include "dictation/recording/recording_control_service.h"
#include "platform/fake/in_memory_secret_store.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/fake/scripted_desktop_session.h"
#include "platform/session/lifecycle_notices.h"
#include "smart-actions/flow/smart_actions_flow.h"
#include "smart-actions/panel/smart_translate_hud_controller.h"
#include "tests/support/fakes/refusing_audio_driver.h"
#include "tests/support/functions/fake_smart_translate_function.h"
#include "tests/support/services/venkal_fake_backend.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

namespace {

using namespace venkal;
using BenchClock = std::chrono::steady_clock;

class BenchSmartTranslateClients final : public BackendClientsHubService {
public:
    explicit BenchSmartTranslateClients(venkal::testing::VenkalFakeBackend& backend) : m_backend(backend) { }
    Made<FirebaseSmartReplyService> makeSmartReplyService(const Ingredients&) override { return nullptr; }
    Made<FirebaseCrossLanguageAudioService> makeCrossLanguageAudioService(const Ingredients&) override { return nullptr; }
    Made<FirebaseSmartTranslateService> makeSmartTranslateService(const Ingredients& ingredients) override
    {
        BackendFunctionClientOptions options;
        options.origins = BackendOrigins { m_backend.origin().toString(), QString() };
        options.internalTestMode = [] { return false; };
        options.installationIdentifier = [] { return QStringLiteral("install-1"); };
        return std::make_shared<SmartTranslateBackendClient>(ingredients.session, nullptr,
            SmartTranslateBackendClient::IDTokenRefresher {}, options);
    }
    Made<FirebaseProAssistantQueryService> makeProAssistantQueryService(const Ingredients&) override { return nullptr; }
    std::shared_ptr<FirebaseVoiceWorkflowService> makeVoiceWorkflowService(const Ingredients&) override { return nullptr; }

private:
    venkal::testing::VenkalFakeBackend& m_backend;
};

// One hub with the flow over a windowless panel and the test backend.
struct FlowBench {
    FlowBench()
    {
        backend.acceptIDToken(QStringLiteral("bench-token"), QStringLiteral("account-1"));
        AppState::Environment env;
        env.defaults = defaults;
        env.secrets = std::make_shared<InMemorySecretStore>();
        env.preferredLanguages = [] { return QStringList { QStringLiteral("en-US") }; };
        env.files = std::make_shared<BackgroundFileStore>(storeDir.path(), std::chrono::milliseconds(300), QStringLiteral("bench-store"));
        env.lifecycle = &lifecycle;
        env.temporaryDirectory = storeDir.path();
        env.desktopSession = std::make_shared<ScriptedDesktopSession>();
        RecordingControlService::Dependencies recording;
        recording.driver = std::make_shared<venkal::testing::RefusingAudioDriver>();
        recording.defaults = defaults;
        recording.inputDevices = [] { return std::vector<AudioInputDeviceInfo> {}; };
        recording.isClamshellClosed = [] { return false; };
        recording.obtainMicrophoneAccess = []() -> QCoro::Task<bool> { co_return true; };
        recording.isAccessibilityTrusted = [] { return false; };
        auto service = std::make_unique<RecordingControlService>(std::move(recording));
        control = service.get();
        HubServices services;
        services.recordingControl = std::move(service);
        services.backendClients = std::make_unique<BenchSmartTranslateClients>(backend);
        SmartActionsFlow::Dependencies dependencies;
        dependencies.panel = &panel;
        dependencies.recordingControl = control;
        dependencies.copyText = [](QString) -> QCoro::Task<bool> { co_return true; };
        dependencies.idToken = []() -> QCoro::Task<Result<QString, IdentityOperationError>> { co_return QStringLiteral("bench-token"); };
        dependencies.isAccessibilityTrusted = []() -> QCoro::Task<bool> { co_return false; };
        auto made = std::make_unique<SmartActionsFlow>(std::move(dependencies));
        flow = made.get();
        services.smartActionsFlow = std::move(made);
        hub = std::make_unique<AppState>(std::move(env), std::move(services));
        control->attach(*hub);
        flow->attach(*hub);
        agent = *control->ensuredBuiltInAgent(BuiltInExpressionAgentKind::smartTranslate);
    }

    // Opens a draft over a fixed selection and waits until it is ready.
    void open()
    {
        bool opened = false;
        QCoro::connect(flow->toggle(agent, QStringLiteral("Bonjour tout le monde, à demain.")), hub.get(), [&] { opened = true; });
        while (!opened)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    void runToTheEnd()
    {
        while (hub->recording().isBusy() || !hub->panels().smartTranslateResult())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        flow->dismissSmartTranslateDraft(false);
        hub->panels().setSmartTranslateTriggerCooldownUntil(std::nullopt);
    }

    QTemporaryDir storeDir;
    LifecycleNotices lifecycle;
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    venkal::testing::VenkalFakeBackend backend;
    venkal::testing::FakeSmartTranslateFunction function { backend };
    SmartTranslateHUDController panel;
    RecordingControlService* control = nullptr;
    SmartActionsFlow* flow = nullptr;
    std::unique_ptr<AppState> hub;
    ExpressionAgent agent;
};

void BM_SubmitToRequestAtBackend(benchmark::State& state)
{
    FlowBench bench;
    std::optional<BenchClock::time_point> arrived;
    QObject::connect(&bench.backend.server(), &venkal::testing::LoopbackHttpServer::requestReceived, bench.hub.get(),
        [&](const venkal::testing::LoopbackHttpRequest& request) {
            if (request.path.contains("smart_translate"))
                arrived = BenchClock::now();
        });
    for (auto _ : state) {
        bench.open();
        arrived.reset();
        const BenchClock::time_point pressed = BenchClock::now();
        QCoro::connect(bench.flow->submitSelectedContentAction(bench.agent), bench.hub.get(), [] { });
        while (!arrived)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        state.SetIterationTime(std::chrono::duration<double>(*arrived - pressed).count());
        bench.runToTheEnd();
    }
}
BENCHMARK(BM_SubmitToRequestAtBackend)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_AnswerToResultCard(benchmark::State& state)
{
    FlowBench bench;
    std::optional<BenchClock::time_point> answered;
    // The fake's own answer, timed as it leaves for the connection.
    bench.backend.setFunctionAnswer(QStringLiteral("smart_translate"),
        [&](const venkal::testing::VenkalFakeBackend::FunctionCall&, const venkal::testing::VenkalFakeBackend::Admission&) {
            venkal::testing::LoopbackHttpResponse response;
            response.headers.emplaceBack("Content-Type", "application/json");
            response.body = R"({"content":"Hello everyone, see you tomorrow.","timing_ms":{"total":120}})";
            answered = BenchClock::now();
            return response;
        });
    for (auto _ : state) {
        bench.open();
        answered.reset();
        QCoro::connect(bench.flow->submitSelectedContentAction(bench.agent), bench.hub.get(), [] { });
        while (!bench.panel.displayedPresentation()
            || bench.panel.displayedPresentation()->mode != SmartTranslateHUDPresentation::Mode::result)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const BenchClock::time_point shown = BenchClock::now();
        state.SetIterationTime(std::chrono::duration<double>(shown - answered.value_or(shown)).count());
        bench.runToTheEnd();
    }
}
BENCHMARK(BM_AnswerToResultCard)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    const int status = venkal::bench::runSpecifiedBenchmarks();
    benchmark::Shutdown();
    return status;
}
