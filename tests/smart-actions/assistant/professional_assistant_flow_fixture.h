#pragma once

// A hub with the recording control and the professional assistant's flow: its panel without a
// window (it keeps what it was shown), the real backend client against the test backend's
// "pro_assistant_query_service", a scripted selection, clipboard and own editor, and a fixed ID
// token.

#include "app/assistants/workspace/expression_workspace.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/hub_user_data_state.h"
#include "dictation/polish/clients/pro_assistant_backend_client.h"
#include "smart-actions/assistant/professional_assistant_flow.h"
#include "smart-actions/panel/smart_translate_hud_controller.h"
#include "smart-actions/reply/smart_reply_flow.h"
#include "smart-actions/reply/smart_reply_hud_controller.h"
#include "tests/dictation/recording/recording_control_fixture.h"
#include "tests/support/functions/fake_pro_assistant_function.h"
#include "tests/support/services/venkal_fake_backend.h"

namespace venkal::testing {

const QString assistantTestToken = QStringLiteral("assistant-id-token");

// The hub's backend clients: only the professional assistant's, sent straight to the test backend.
class ProfessionalAssistantTestClients final : public BackendClientsHubService {
public:
    explicit ProfessionalAssistantTestClients(VenkalFakeBackend& backend) : m_backend(backend) { }

    Made<FirebaseProAssistantQueryService> makeProAssistantQueryService(const Ingredients& ingredients) override
    {
        BackendFunctionClientOptions options;
        options.origins = BackendOrigins { m_backend.origin().toString(), QString() };
        options.internalTestMode = [] { return false; };
        options.installationIdentifier = [] { return QStringLiteral("install-1"); };
        return std::make_shared<ProAssistantBackendClient>(ingredients.session, nullptr, options);
    }
    Made<FirebaseSmartReplyService> makeSmartReplyService(const Ingredients&) override { return nullptr; }
    Made<FirebaseCrossLanguageAudioService> makeCrossLanguageAudioService(const Ingredients&) override { return nullptr; }
    Made<FirebaseSmartTranslateService> makeSmartTranslateService(const Ingredients&) override { return nullptr; }
    std::shared_ptr<FirebaseVoiceWorkflowService> makeVoiceWorkflowService(const Ingredients&) override { return nullptr; }

private:
    VenkalFakeBackend& m_backend;
};

class ProfessionalAssistantFlowFixture : public RecordingControlFixture {
protected:
    void SetUp() override
    {
        backend.acceptIDToken(assistantTestToken, QStringLiteral("account-1"));
        prepareHub = [this](AppState::Environment&, HubServices& services) {
            services.backendClients = std::make_unique<ProfessionalAssistantTestClients>(backend);
            ProfessionalAssistantFlow::Dependencies dependencies;
            dependencies.panel = &panel;
            dependencies.recordingControl = control;
            dependencies.copyText = [this](const QString& text) -> QCoro::Task<bool> {
                copiedTexts << text;
                if (holdCopy) {
                    auto wakeup = std::make_shared<RecordingWakeup>();
                    copyWakeup = wakeup;
                    auto awaiter = wakeup->wait();
                    co_await awaiter;
                }
                co_return copySucceeds;
            };
            dependencies.idToken = []() -> QCoro::Task<Result<QString, IdentityOperationError>> {
                co_return assistantTestToken;
            };
            dependencies.isAccessibilityTrusted = [this]() -> QCoro::Task<bool> { co_return trusted; };
            dependencies.readSelection = [this]() -> QCoro::Task<std::optional<QString>> {
                ++selectionReads;
                const std::optional<QString> read = selection;
                co_return read;
            };
            dependencies.captureEditorContext = [this] { return editor; };
            dependencies.insertIntoEditor = [this](const QString& text, const InternalEditorContextSnapshot& snapshot) {
                insertedTexts << text;
                return editorStillThere && snapshot == editor;
            };
            auto made = std::make_unique<ProfessionalAssistantFlow>(std::move(dependencies));
            flow = made.get();
            services.professionalAssistantFlow = std::move(made);
            // The smart-reply flow beside it, over the same selection, for the panels each closes.
            SmartReplyFlow::Dependencies reply;
            reply.panel = &replyPanel;
            reply.recordingControl = control;
            reply.clock = clock;
            reply.isAccessibilityTrusted = [this]() -> QCoro::Task<bool> { co_return trusted; };
            reply.readSelection = [this]() -> QCoro::Task<std::optional<QString>> {
                const std::optional<QString> read = selection;
                co_return read;
            };
            auto replying = std::make_unique<SmartReplyFlow>(std::move(reply));
            replyFlow = replying.get();
            services.smartReplyFlow = std::move(replying);
        };
        makeHub();
        flow->attach(*hub);
        replyFlow->attach(*hub);
    }

    // An assistant of the workspace that answers through the professional assistant.
    ExpressionAgent assistant(ExpressionAgentOrigin origin = ExpressionAgentOrigin::custom,
        const QString& remoteSyncState = QStringLiteral("synced"), const QString& name = QStringLiteral("Counsel"))
    {
        ExpressionAgent agent;
        agent.id = QUuid::createUuid();
        agent.name = name;
        agent.mode = ExpressionAgentMode::write;
        agent.origin = origin;
        agent.shortcut = Hotkey { 16, Hotkey::option };
        agent.remoteSyncState = *fromRawValue<ExpressionAgentRemoteSyncState>(remoteSyncState);
        if (origin == ExpressionAgentOrigin::officialAgent)
            agent.officialAgentID = QStringLiteral(" legal-review ");
        ExpressionWorkspace workspace = hub->userData().workspace();
        workspace.agents << agent;
        hub->userData().setWorkspace(workspace);
        return *hub->expressionAgent(agent.id);
    }
    void removeAssistant(const QUuid& id)
    {
        ExpressionWorkspace workspace = hub->userData().workspace();
        workspace.agents.erase(std::remove_if(workspace.agents.begin(), workspace.agents.end(),
                                   [&](const ExpressionAgent& agent) { return agent.id == id; }),
            workspace.agents.end());
        hub->userData().setWorkspace(workspace);
    }
    std::optional<ProfessionalAssistantDraftState> draft() const { return hub->panels().professionalAssistantDraft(); }
    const std::optional<SmartTranslateHUDPresentation>& shown() const { return panel.displayedPresentation(); }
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
    QString text(const RecordingAnalyticsService::Event* event, const char* key) const
    {
        if (!event || !event->parameters.contains(QString::fromLatin1(key)))
            return QStringLiteral("<none>");
        return event->parameters.at(QString::fromLatin1(key)).text;
    }
    qint64 integer(const RecordingAnalyticsService::Event* event, const char* key) const
    {
        if (!event || !event->parameters.contains(QString::fromLatin1(key)))
            return -1;
        return event->parameters.at(QString::fromLatin1(key)).integer;
    }

    VenkalFakeBackend backend;
    FakeProAssistantFunction function { backend };
    SmartTranslateHUDController panel;
    SmartReplyHUDController replyPanel;
    ProfessionalAssistantFlow* flow = nullptr;
    SmartReplyFlow* replyFlow = nullptr;
    QStringList copiedTexts;
    bool copySucceeds = true;
    bool holdCopy = false;
    std::weak_ptr<RecordingWakeup> copyWakeup;
    bool trusted = true;
    std::optional<QString> selection;
    int selectionReads = 0;
    std::optional<InternalEditorContextSnapshot> editor;
    bool editorStillThere = true;
    QStringList insertedTexts;
};

} // namespace venkal::testing
