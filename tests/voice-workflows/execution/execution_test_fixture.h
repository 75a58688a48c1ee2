#pragma once

// A run's coordinator over the real stores: the hub's panel state, the run store over in-memory
// defaults, the status HUD without a panel, a recording analytics service and a scripted writer.

#include "app/hub/hub_panel_state.h"
#include "app/shell/runtime_status_model.h"
#include "app/workflows/voice_workflow_client_error.h"
#include "connector-errors/mcp_client_manager_error.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "tests/support/fakes/recording_analytics_service.h"
#include "tests/support/services/scripted_voice_workflow_step_writer.h"
#include "tests/support/runner/test_wait.h"
#include "tests/voice-workflows/session/session_test_plans.h"
#include "voice-workflows/execution/voice_workflow_execution_coordinator.h"

#include "voice-commands/effects/ledger/file_voice_command_effect_ledger.h"

#include <QTemporaryDir>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <deque>

namespace venkal::execution_test {

inline constexpr const char* todoistEndpoint = "https://todoist.test/api";

struct HomeActivity {
    QUuid runID;
    QString topic;
};

struct Fixture {
    std::shared_ptr<UserDefaults> defaults;
    VoiceWorkflowRunStore store;
    HubPanelState panels;
    StatusHUDController hud;
    testing::RecordingAnalyticsService analytics;
    RuntimeStatusModel status;
    std::shared_ptr<testing::ScriptedVoiceWorkflowStepWriter> writer
        = std::make_shared<testing::ScriptedVoiceWorkflowStepWriter>();
    InterfaceLanguage language = InterfaceLanguage::english;
    QDateTime clock = session_test::now.addSecs(2);
    QList<HomeActivity> activities;
    bool refusesTrackedTask = false;
    // Another processing task holds the application; each end of one moves the epoch (a task
    // that starts right after keeps `processing` set).
    bool processing = false;
    int taskEpoch = 0;
    QList<VoiceWorkflowHUDStage> progress;
    int trackedTasks = 0;
    int clarificationHides = 0;
    std::vector<QCoro::Task<void>> tasks;
    // The revision's planning requests, and the scripted replies (an empty reply fails).
    QList<QByteArray> planRequests;
    std::deque<Result<QByteArray, CaughtError>> planReplies;
    std::function<void()> duringPlanRequest;
    // When set, plan requests go here instead (a real planning client).
    std::function<QCoro::Task<Result<QByteArray, CaughtError>>(QByteArray body)> livePlanRequest;
    // The real effect ledger in a folder of its own; the account the effect keys are scoped to.
    QTemporaryDir ledgerFolder;
    std::shared_ptr<FileVoiceCommandEffectLedger> effectLedger = std::make_shared<FileVoiceCommandEffectLedger>(
        ledgerFolder.filePath(QStringLiteral("voice-command-effect-ledger-v2.json")), [this] { return clock; });
    std::optional<QString> accountNamespace = QStringLiteral("account-1");
    // The intent preferences the runs remembered: server id "/" tool name.
    QStringList rememberedRoutes;
    // The resolution round trip: the live tool catalog, the ID token, the events sent and the
    // backend's scripted replies (none left fails).
    // The live catalog starts as the one the test plans were made against.
    QList<VoiceWorkflowToolDescriptor> toolCatalogReply = session_test::requestContext().toolCatalog;
    int toolCatalogFetches = 0;
    Result<QString, CaughtError> idTokenReply = QStringLiteral("id-token");
    std::function<void()> duringIDToken;
    QList<VoiceWorkflowResolutionEvent> resolutionEvents;
    std::deque<Result<VoiceWorkflowPlanResponse, CaughtError>> resolutionReplies;
    std::function<void()> duringResolution;
    std::unique_ptr<VoiceWorkflowExecutionCoordinator> coordinator;

    // `stepWriter` replaces the scripted writer (the live connector writer).
    explicit Fixture(std::shared_ptr<UserDefaults> given = nullptr, std::shared_ptr<VoiceWorkflowStepWriter> stepWriter = nullptr)
        : defaults(given ? std::move(given) : std::make_shared<InMemoryUserDefaults>())
        , store(defaults)
    {
        VoiceWorkflowExecutionHost host;
        host.panels = &panels;
        host.runStore = &store;
        host.statusHUD = &hud;
        host.analytics = &analytics;
        host.runtimeStatus = &status;
        host.writer = stepWriter ? std::move(stepWriter) : writer;
        host.interfaceLanguage = [this] { return language; };
        host.now = [this] { return clock; };
        // The connector's endpoint is the container its writes land in (part of every effect key).
        host.enabledConnectors = [](const std::optional<QUuid>&) {
            QList<VoiceWorkflowConnectorConfig> list = session_test::connectors();
            list.first().endpointURLString = QString::fromLatin1(todoistEndpoint);
            return list;
        };
        host.enabledContentActionConnectors = [](const std::optional<QUuid>&) { return session_test::connectors(); };
        host.startTrackedTask = [this](bool, std::function<QCoro::Task<void>()> work) {
            if (refusesTrackedTask)
                return false;
            ++trackedTasks;
            tasks.push_back(work());
            return true;
        };
        host.isProcessingTaskRunning = [this] { return processing; };
        host.trackedTaskEnded = [this]() -> QCoro::Task<void> {
            const int epoch = taskEpoch;
            while (processing && taskEpoch == epoch)
                co_await QCoro::sleepFor(std::chrono::milliseconds(2));
        };
        host.showProgress = [this](const VoiceWorkflowHUDStage& stage) { progress.append(stage); };
        host.recordWorkflowActivity = [this](const QUuid& runID, const std::optional<QUuid>&, const QDateTime&,
                                          const QString& topic, const HomeWorkflowActivityProjectionScope&) {
            activities.append({ runID, topic });
            return true;
        };
        host.hideClarificationHUD = [this] { ++clarificationHides; };
        host.effectLedger = effectLedger;
        host.effectEnvironment = [] { return QStringLiteral("test"); };
        host.accountNamespace = [this] { return accountNamespace; };
        host.recordIntentPreference = [this](VoiceWorkflowIntentCategory, const std::optional<QString>&,
                                          const QString& serverID, const QString& toolName) {
            rememberedRoutes.append(serverID + QLatin1Char('/') + toolName);
        };
        host.toolCatalog = [this](QList<VoiceWorkflowConnectorConfig>, bool) -> QCoro::Task<QList<VoiceWorkflowToolDescriptor>> {
            ++toolCatalogFetches;
            // A copy: the member is read again by the next fetch.
            QList<VoiceWorkflowToolDescriptor> reply = toolCatalogReply;
            co_return reply;
        };
        host.idToken = [this]() -> QCoro::Task<Result<QString, CaughtError>> {
            if (duringIDToken)
                duringIDToken();
            co_return idTokenReply;
        };
        host.resolvePlan = [this](QString, VoiceWorkflowQuickCommandRequestContext, std::optional<QUuid>,
                               VoiceWorkflowResolutionEvent event, QString) -> QCoro::Task<Result<VoiceWorkflowPlanResponse, CaughtError>> {
            resolutionEvents.append(event);
            if (duringResolution)
                duringResolution();
            if (resolutionReplies.empty())
                co_return Unexpected { CaughtError(PlatformErrorDescription { QStringLiteral("no reply") }) };
            Result<VoiceWorkflowPlanResponse, CaughtError> reply = std::move(resolutionReplies.front());
            resolutionReplies.pop_front();
            co_return reply;
        };
        host.requestPlan = [this](QByteArray body) -> QCoro::Task<Result<QByteArray, CaughtError>> {
            planRequests.append(body);
            if (livePlanRequest) {
                QCoro::Task<Result<QByteArray, CaughtError>> sending = livePlanRequest(std::move(body));
                co_return co_await std::move(sending);
            }
            if (duringPlanRequest)
                duringPlanRequest();
            if (planReplies.empty())
                co_return Unexpected { CaughtError(VoiceWorkflowClientError {}) };
            Result<QByteArray, CaughtError> reply = std::move(planReplies.front());
            planReplies.pop_front();
            co_return reply;
        };
        coordinator = std::make_unique<VoiceWorkflowExecutionCoordinator>(std::move(host));
    }

    void open(const VoiceWorkflowExecutionSession& session)
    {
        coordinator->storeSession(session);
        HomeWorkflowActivityProjectionTracker tracker = panels.homeWorkflowActivityProjectionTracker();
        tracker.scopesByRunID.insert(session.runID, HomeWorkflowActivityProjectionScope {});
        panels.setHomeWorkflowActivityProjectionTracker(tracker);
    }
    void advance(const QUuid& runID) { testing::resultOf(coordinator->advanceVoiceWorkflowExecutionSession(runID)); }
    std::optional<VoiceWorkflowExecutionSession> pending() const { return coordinator->pendingSession(); }

    void record(const QUuid& runID, const QString& stepID, qint64 index, VoiceWorkflowPlanStepLedgerStatus status,
        std::optional<VoiceCommandEffectTerminal> terminal = std::nullopt)
    {
        VoiceWorkflowRunStore::StepRecord r;
        r.runID = runID;
        r.stepID = stepID;
        r.stepIndex = index;
        r.status = status;
        r.effectTerminal = terminal;
        r.at = session_test::now;
        store.recordStepStatus(r);
    }

    QList<testing::RecordingAnalyticsService::Event> eventsNamed(const QString& name) const
    {
        QList<testing::RecordingAnalyticsService::Event> found;
        for (const auto& event : analytics.events) {
            if (event.name == name)
                found.append(event);
        }
        return found;
    }
    const StatusHUDController::Presentation& shown() const { return *hud.currentPresentation(); }
};

inline qint64 integerOf(const testing::RecordingAnalyticsService::Event& event, const char* key)
{
    const auto found = event.parameters.find(QString::fromLatin1(key));
    return found == event.parameters.end() || found->second.kind != AnalyticsValue::Kind::integer ? -1 : found->second.integer;
}

inline QString textOf(const testing::RecordingAnalyticsService::Event& event, const char* key)
{
    const auto found = event.parameters.find(QString::fromLatin1(key));
    return found == event.parameters.end() ? QString() : found->second.text;
}

// The retry a partly written plan of `session` offers, as the dispatch makes it after a missing
// Todoist token.
inline VoiceWorkflowPlanRetryError planRetryOf(const VoiceWorkflowExecutionSession& session)
{
    VoiceWorkflowPlanRetryError retry;
    retry.underlying
        = std::make_shared<const CaughtError>(CaughtError(MCPClientManagerError::missingCredential(QStringLiteral("Todoist"))));
    retry.runID = session.runID;
    retry.response = std::make_shared<const VoiceWorkflowPlanResponse>(session.response);
    retry.steps = std::make_shared<const QList<VoiceWorkflowPlanStep>>(session.response.workflow.steps);
    retry.attentionSteps = std::make_shared<const QList<VoiceWorkflowPlanStep>>();
    retry.startedAt = session.startedAt;
    return retry;
}

} // namespace venkal::execution_test
