#pragma once

// A real hub with the content-action flow of the program's service: connectors saved in the
// panel state, the provider write and the Notion parent scripted, the clock fixed.

#include "content-action-flows/flow/content_action_flow.h"
#include "content-action-flows/hub/content_action_program_hub_service.h"

#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/hub_recording_state.h"
#include "app/hub/hub_user_data_state.h"
#include "connector-errors/connector_failure.h"
#include "connectors/executor/mcp_dispatch_result.h"
#include "content-actions/ledger/content_action_effect_ledger.h"
#include "home/home_data_service.h"
#include "insertion/hud/status_hud_controller.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/session/lifecycle_notices.h"
#include "tests/app/hub_test_environment.h"
#include "tests/support/fakes/recording_analytics_service.h"
#include "tests/support/runner/test_wait.h"
#include "account/signin/identity_operation_error.h"
#include "app/errors/caught_error.h"
#include "app/workflows/voice_workflow_client_error.h"
#include "voice-workflows/plan/voice_workflow_plan_response.h"
#include "voice-workflows/planning/voice_workflow_transcript_request_payload.h"

#include <QTemporaryDir>
#include <QTimeZone>

namespace venkal::testing {

inline const QDateTime kNow(QDate(2026, 12, 28), QTime(9, 30), QTimeZone::utc());

inline VoiceWorkflowConnectorConfig connectorOf(VoiceWorkflowConnectorKind kind, const QString& name, bool enabled = true)
{
    VoiceWorkflowConnectorConfig connector;
    connector.id = QUuid::createUuid();
    connector.displayName = name;
    connector.kind = kind;
    connector.isEnabled = enabled;
    connector.updatedAt = kNow.addDays(-3);
    return connector;
}

inline MCPClientManager::Outcome<MCPDispatchResult> createdAnswer()
{
    return MCPDispatchResult { QStringLiteral("Notes"), QStringLiteral("create"), std::nullopt,
        MCPDispatchCreatedEvidence { MCPDispatchCreatedEvidence::Kind::localPath, QStringLiteral("note-1"), {} },
        MCPDispatchResult::Outcome::createdVerified };
}

struct FlowRig {
    QTemporaryDir dir;
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    LifecycleNotices lifecycle;
    std::shared_ptr<FileContentActionEffectLedger> ledger
        = std::make_shared<FileContentActionEffectLedger>(dir.filePath(QStringLiteral("Venkal/content-action-effect-ledger-v1.json")));
    ContentActionProgramHubService* service = nullptr;
    std::unique_ptr<AppState> hub;

    // Each provider request, after the write was authorized; its answer is the next of `answers`.
    QList<ContentActionPreparedReview> written;
    // Called as each provider request goes out, after its authorization.
    std::function<void()> onProviderRequest;
    QList<MCPClientManager::Outcome<MCPDispatchResult>> answers;
    std::optional<MCPClientManager::Outcome<ContentActionNotionParent>> notionParent;
    // The planning requests sent and the casts submitted; `planAnswer` answers each request.
    QList<TranscriptRequestPayload> planned;
    std::function<Result<VoiceWorkflowPlanResponse, CaughtError>()> planAnswer;
    QStringList casts;
    // Set: the planning's ID token fails so.
    std::optional<IdentityOperationError> tokenFailure;
    // What the flow reads as now; a test may move it while a write runs.
    QDateTime clock = kNow;
    std::shared_ptr<RecordingAnalyticsService> analytics = std::make_shared<RecordingAnalyticsService>();

    void start(QList<VoiceWorkflowConnectorConfig> connectors)
    {
        AppState::Environment env = testing::hubTestEnvironment(defaults, dir.filePath(QStringLiteral("store")), lifecycle);
        env.analytics = analytics;
        HubServices services;
        auto homeData = std::make_unique<HomeDataService>(defaults);
        HomeDataService* homeService = homeData.get();
        services.home = std::move(homeData);
        auto made = std::make_unique<ContentActionProgramHubService>(nullptr, ledger, defaults);
        service = made.get();
        ContentActionFlow::Dependencies dependencies;
        dependencies.now = [this] { return clock; };
        dependencies.dispatch = [this](ContentActionPreparedReview review, VoiceWorkflowConnectorConfig, InterfaceLanguage,
                                    MCPClientManager::AuthorizeWrite authorize) -> QCoro::Task<MCPClientManager::Outcome<MCPDispatchResult>> {
            if (std::optional<ConnectorFailure> refused = authorize())
                co_return Unexpected { MCPClientManagerError::preflightFailure(*refused) };
            if (onProviderRequest)
                onProviderRequest();
            written << review;
            co_return answers.isEmpty() ? createdAnswer() : answers.takeFirst();
        };
        dependencies.resolveNotionParent = [this](VoiceWorkflowConnectorConfig, QMap<QString, QString>)
            -> QCoro::Task<MCPClientManager::Outcome<ContentActionNotionParent>> {
            co_return notionParent.value_or(ContentActionNotionParent { QStringLiteral("page_id"), QStringLiteral("abc"),
                QStringLiteral("Inbox"), std::nullopt });
        };
        dependencies.plan = [this](TranscriptRequestPayload payload, QString) -> QCoro::Task<Result<VoiceWorkflowPlanResponse, CaughtError>> {
            planned << payload;
            if (planAnswer)
                co_return planAnswer();
            co_return Unexpected { CaughtError(VoiceWorkflowClientError { VoiceWorkflowClientError::Case::connectorUnavailable }) };
        };
        dependencies.idToken = [this]() -> QCoro::Task<Result<QString, IdentityOperationError>> {
            if (tokenFailure)
                co_return Unexpected { *tokenFailure };
            co_return QStringLiteral("id-token");
        };
        dependencies.submitCast = [this](ExpressionAgent, QString instruction) -> QCoro::Task<void> {
            casts << instruction;
            co_return;
        };
        made->setFlowDependencies(std::move(dependencies));
        services.contentActions = std::move(made);
        hub = std::make_unique<AppState>(std::move(env), std::move(services));
        service->attach(*hub);
        // As the program does: the Home data is attached to the hub it serves.
        homeService->attach(*hub);
        hub->panels().setVoiceWorkflowConnectors(std::move(connectors));
    }

    ContentActionFlow& flow() { return *service->flow(); }
    // The text under `key` of the last event of that name; empty when there is none.
    QString lastEventText(const QString& name, const QString& key) const
    {
        for (qsizetype index = analytics->events.size() - 1; index >= 0; --index) {
            const auto& event = analytics->events[index];
            if (event.name != name)
                continue;
            const auto found = event.parameters.find(key);
            return found == event.parameters.end() ? QString() : found->second.text;
        }
        return {};
    }
    std::optional<StatusHUDController::Presentation> shown() const { return hub->statusHUD().currentPresentation(); }
    QString shownTitle() const { return shown() ? shown()->title : QString(); }
    // The detail as the panel draws it: empty when the card leaves it out.
    QString shownDetail() const { return shown() && shown()->showsDetail ? shown()->detail : QString(); }
    // The status panel holds a progress a moment before what follows replaces it.
    bool shows(const QString& title) const
    {
        return waitUntil([this, title] { return shownTitle() == title; });
    }

    ContentActionCreateRequest request(VoiceWorkflowConnectorKind kind, const QString& text) const
    {
        ContentActionCreateRequest made;
        made.agent.id = QUuid::createUuid();
        made.agent.name = QStringLiteral("Smart Actions");
        made.actionID = QStringLiteral("custom.save");
        made.connectorKind = kind;
        made.sourceText = text;
        made.sourceSnapshotID = QUuid::createUuid();
        return made;
    }

    void create(const ContentActionCreateRequest& made) { resultOf(flow().startCreate(made)); }
    qint64 countedRuns() const { return hub->userData().homeWorkflowActivitySnapshot().successfulRunCount; }
};

} // namespace venkal::testing
