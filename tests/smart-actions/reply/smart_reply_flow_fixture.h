#pragma once

// A hub with the recording control and the smart-reply flow: the panel without a window (it
// keeps what it was shown), the real backend client against the test backend's "smart_reply",
// a scripted selection and clipboard, a manual clock and a fixed ID token.

#include "app/assistants/workspace/expression_workspace.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/hub_user_data_state.h"
#include "dictation/polish/clients/smart_reply_backend_client.h"
#include "smart-actions/reply/smart_reply_flow.h"
#include "smart-actions/reply/smart_reply_hud_controller.h"
#include "tests/dictation/recording/recording_control_fixture.h"
#include "tests/support/functions/fake_smart_reply_function.h"
#include "tests/support/services/venkal_fake_backend.h"

namespace venkal::testing {

const QString smartReplyTestToken = QStringLiteral("smart-reply-id-token");

// The hub's backend clients: only the smart-reply client, sent straight to the test backend.
class SmartReplyTestClients final : public BackendClientsHubService {
public:
    explicit SmartReplyTestClients(VenkalFakeBackend& backend) : m_backend(backend) { }

    Made<FirebaseSmartReplyService> makeSmartReplyService(const Ingredients& ingredients) override
    {
        BackendFunctionClientOptions options;
        options.origins = BackendOrigins { m_backend.origin().toString(), QString() };
        options.internalTestMode = [] { return false; };
        options.installationIdentifier = [] { return QStringLiteral("install-1"); };
        return std::make_shared<SmartReplyBackendClient>(ingredients.session, nullptr, options);
    }
    Made<FirebaseCrossLanguageAudioService> makeCrossLanguageAudioService(const Ingredients&) override { return nullptr; }
    Made<FirebaseSmartTranslateService> makeSmartTranslateService(const Ingredients&) override { return nullptr; }
    Made<FirebaseProAssistantQueryService> makeProAssistantQueryService(const Ingredients&) override { return nullptr; }
    std::shared_ptr<FirebaseVoiceWorkflowService> makeVoiceWorkflowService(const Ingredients&) override { return nullptr; }

private:
    VenkalFakeBackend& m_backend;
};

class SmartReplyFlowFixture : public RecordingControlFixture {
protected:
    void SetUp() override
    {
        backend.acceptIDToken(smartReplyTestToken, QStringLiteral("account-1"));
        prepareHub = [this](AppState::Environment&, HubServices& services) {
            services.backendClients = std::make_unique<SmartReplyTestClients>(backend);
            SmartReplyFlow::Dependencies dependencies;
            dependencies.panel = &panel;
            dependencies.recordingControl = control;
            dependencies.clock = clock;
            dependencies.copyText = [this](const QString& text) {
                copiedTexts << text;
                return copySucceeds;
            };
            dependencies.idToken = []() -> QCoro::Task<Result<QString, IdentityOperationError>> {
                co_return smartReplyTestToken;
            };
            dependencies.isAccessibilityTrusted = [this]() -> QCoro::Task<bool> { co_return trusted; };
            dependencies.readSelection = [this]() -> QCoro::Task<std::optional<QString>> {
                ++selectionReads;
                const std::optional<QString> read = selection;
                co_return read;
            };
            auto made = std::make_unique<SmartReplyFlow>(std::move(dependencies));
            flow = made.get();
            services.smartReplyFlow = std::move(made);
        };
        makeHub();
        flow->attach(*hub);
    }

    // A reply assistant of the workspace.
    ExpressionAgent replyAgent(ExpressionAgentOrigin origin = ExpressionAgentOrigin::custom, const QString& name = QStringLiteral("Replies"))
    {
        ExpressionAgent agent;
        agent.id = QUuid::createUuid();
        agent.name = name;
        agent.mode = ExpressionAgentMode::reply;
        agent.origin = origin;
        agent.shortcut = Hotkey { 15, Hotkey::option };
        agent.instructions = QStringLiteral("Answer warmly.");
        ExpressionWorkspace workspace = hub->userData().workspace();
        workspace.agents << agent;
        hub->userData().setWorkspace(workspace);
        return *hub->expressionAgent(agent.id);
    }
    std::optional<SmartReplyDraftState> draft() const { return hub->panels().smartReplyDraft(); }
    const std::optional<SmartReplyHUDPresentation>& shown() const { return panel.currentPresentation(); }
    ::testing::AssertionResult runFinished()
    {
        return waitUntil([&] { return !recording().isBusy(); }, "the run to end");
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
    FakeSmartReplyFunction function { backend };
    SmartReplyHUDController panel;
    SmartReplyFlow* flow = nullptr;
    QStringList copiedTexts;
    bool copySucceeds = true;
    bool trusted = true;
    std::optional<QString> selection;
    int selectionReads = 0;
};

} // namespace venkal::testing
