#pragma once

// A hub with the recording control and the Smart Actions flow: the panel without a window (it
// keeps what it was shown), the real backend client against the test backend's
// "smart_translate", a scripted clipboard, a manual clock and a fixed ID token.

#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/errors/error_center_log.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/hub_user_data_state.h"
#include "dictation/polish/clients/smart_translate_backend_client.h"
#include "platform/fake/scripted_desktop_session.h"
#include "smart-actions/flow/smart_actions_flow.h"
#include "smart-actions/panel/smart_translate_hud_controller.h"
#include "tests/dictation/recording/recording_control_fixture.h"
#include "tests/support/functions/fake_smart_translate_function.h"
#include "tests/support/services/venkal_fake_backend.h"
#include "discover/discover_flow_host.h"

#include <QNetworkAccessManager>

namespace venkal::testing {

const QString smartActionsTestToken = QStringLiteral("smart-actions-id-token");

// The hub's backend clients: only the Smart Actions client, sent straight to the test backend.
class SmartActionsTestClients final : public BackendClientsHubService {
public:
    explicit SmartActionsTestClients(VenkalFakeBackend& backend) : m_backend(backend) { }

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
    VenkalFakeBackend& m_backend;
};

class SmartActionsFlowFixture : public RecordingControlFixture {
protected:
    void SetUp() override
    {
        backend.acceptIDToken(smartActionsTestToken, QStringLiteral("account-1"));
        prepareHub = [this](AppState::Environment& environment, HubServices& services) {
            if (desktopSession)
                environment.desktopSession = desktopSession;
            if (prepareEnvironment)
                prepareEnvironment(environment);
            services.backendClients = std::make_unique<SmartActionsTestClients>(backend);
            if (prepareServices)
                prepareServices(services);
            SmartActionsFlow::Dependencies dependencies;
            dependencies.panel = &panel;
            dependencies.recordingControl = control;
            dependencies.clock = clock;
            if (scriptsCopy) {
                dependencies.copyText = [this](QString text) -> QCoro::Task<bool> {
                    copiedTexts << text;
                    co_return copySucceeds;
                };
            }
            dependencies.idToken = []() -> QCoro::Task<Result<QString, IdentityOperationError>> {
                co_return smartActionsTestToken;
            };
            dependencies.isAccessibilityTrusted = [this]() -> QCoro::Task<bool> { co_return trusted; };
            dependencies.replyIntentPanel = replyIntentPanel;
            if (scriptsPicker) {
                dependencies.pickFile = [this]() -> QCoro::Task<std::optional<QString>> {
                    ++pickerShows;
                    co_return pickedFile;
                };
            }
            dependencies.processFile = [this](QString path, CancellationToken token)
                -> QCoro::Task<Result<ContentActionSourceSnapshot, ContentActionSourceProcessingError>> {
                if (holdsFileReads) {
                    auto wakeup = std::make_shared<RecordingWakeup>();
                    fileReadWakeup = wakeup;
                    auto awaiter = wakeup->wait();
                    co_await awaiter;
                }
                QCoro::Task<Result<ContentActionSourceSnapshot, ContentActionSourceProcessingError>> reading
                    = ContentActionSourceProcessor::processFile(path, token);
                co_return co_await std::move(reading);
            };
            // The program's one Discover host: the fixture's own, unless the test brings one.
            if (!dynamic_cast<DiscoverFlowHost*>(services.catalog.get())) {
                auto host = std::make_unique<DiscoverFlowHost>();
                ownDiscoverHost = host.get();
                services.catalog = std::move(host);
            }
            dependencies.discover = static_cast<DiscoverFlowHost*>(services.catalog.get());
            if (prepareFlow)
                prepareFlow(dependencies);
            auto made = std::make_unique<SmartActionsFlow>(std::move(dependencies));
            flow = made.get();
            services.smartActionsFlow = std::move(made);
        };
        makeHub();
        flow->attach(*hub);
        if (ownDiscoverHost)
            ownDiscoverHost->attach(*hub);
    }

    ExpressionAgent smartActionsAgent()
    {
        return *control->ensuredBuiltInAgent(BuiltInExpressionAgentKind::smartTranslate);
    }
    // Opens the draft over a selection as the shortcut does, the selection handed in.
    void open(const std::optional<QString>& selection)
    {
        resultOf(flow->toggle(smartActionsAgent(), selection), "the opening");
    }
    std::optional<SmartTranslateDraftState> draft() const { return hub->panels().smartTranslateDraft(); }
    const std::optional<SmartTranslateHUDPresentation>& shown() const { return panel.displayedPresentation(); }
    // Runs the event loop until the run has let go of busy.
    ::testing::AssertionResult runFinished()
    {
        return waitUntil([&] { return !recording().isBusy(); }, "the run to end");
    }
    bool pressKey(quint32 keyCode, quint32 modifiers = 0)
    {
        const std::optional<quint32> id = hotkeys->transientIdentifier(keyCode, modifiers);
        if (!id || !hotkeys->pressTransient(*id))
            return false;
        ManualRecordingClock::settle();
        return true;
    }
    const RecordingAnalyticsService::Event* lastEvent(const QString& name) const
    {
        for (qsizetype i = analytics->events.size() - 1; i >= 0; --i) {
            if (analytics->events.at(i).name == name)
                return &analytics->events.at(i);
        }
        return nullptr;
    }

    VenkalFakeBackend backend;
    FakeSmartTranslateFunction function { backend };
    SmartTranslateHUDController panel;
    SmartActionsFlow* flow = nullptr;
    DiscoverFlowHost* ownDiscoverHost = nullptr;
    QStringList copiedTexts;
    bool copySucceeds = true;
    bool trusted = false;
    // False: the desktop's own file dialog.
    bool scriptsPicker = true;
    std::optional<QString> pickedFile;
    int pickerShows = 0;
    // File reads wait until `fileReadWakeup` is resolved.
    bool holdsFileReads = false;
    std::weak_ptr<RecordingWakeup> fileReadWakeup;
    // False: the copy goes to the hub's pasteboard as in the application.
    bool scriptsCopy = true;
    // Set before SetUp: more of the hub's environment (desktop readers, the pasteboard).
    std::function<void(AppState::Environment&)> prepareEnvironment;
    // Set before SetUp: the reply-intent question official actions ask (none otherwise).
    SmartReplyIntentPanelController* replyIntentPanel = nullptr;
    // Set before SetUp: more of the hub's services (the catalog's sync).
    std::function<void(HubServices&)> prepareServices;
    // Set before SetUp: more of the flow's dependencies (the program's hooks).
    std::function<void(SmartActionsFlow::Dependencies&)> prepareFlow;
    // Set before SetUp: the hub's desktop session (none otherwise).
    std::shared_ptr<ScriptedDesktopSession> desktopSession;
};

} // namespace venkal::testing
