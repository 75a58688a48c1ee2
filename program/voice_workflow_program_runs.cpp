#include "program/voice_workflow_program_runs.h"

#include "account/signin/identity_operation_error.h"
#include "app/errors/app_error_details.h"
#include "app/errors/error_center_log.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/hub_queries.h"
#include "app/hub/hub_recording_state.h"
#include "app/hub/venkal_runtime_features.h"
#include "app/settings/settings_model.h"
#include "app/workflows/voice_workflow_client_error.h"
#include "connector-errors/connector_failure.h"
#include "connectors/executor/mcp_client_manager.h"
#include "content-action-flows/flow/content_action_flow.h"
#include "content-action-flows/flow/content_action_voice_plans.h"
#include "content-action-flows/hub/content_action_program_hub_service.h"
#include "dictation/recording/recording_control_service.h"
#include "dictation/recording/voice_connector_availability.h"
#include "voice-commands/backend/firebase_voice_workflow_service.h"
#include "voice-commands/preview/voice_command_preview_backend_failure.h"
#include "voice-workflows/connectors/voice_workflow_connector_store.h"
#include "voice-workflows/clarification/panel/voice_workflow_clarification_hud_controller.h"
#include "voice-workflows/connectors/voice_workflow_hub_service.h"
#include "voice-workflows/diagnostics/voice_workflow_debug_timeline.h"
#include "voice-workflow-dispatch/voice_workflow_connector_step_writer.h"
#include "voice-workflows/execution/voice_workflow_revision_planning.h"
#include "voice-workflows/hub/voice_command_target_identity.h"
#include "voice-workflows/hub/voice_command_v2_tool_catalog.h"
#include "voice-workflows/hud/voice_workflow_progress_presenter.h"
#include "voice-workflows/planning/voice_workflow_planning_client.h"
#include "voice-commands/models/capability/voice_command_capability_profile_scope.h"
#include "voice-commands/targets/voice_command_target_preference_store.h"

#include <QPointer>

#include <qcoro/qcorotimer.h>

#include <chrono>

namespace venkal {

namespace {

using Connectors = QList<VoiceWorkflowConnectorConfig>;

// The connectors an assistant may write to: recording control's answer, else every enabled one
// the assistant allows.
std::function<Connectors(const std::optional<QUuid>&)> enabledConnectorsOf(
    QPointer<AppState> hub, RecordingControlService* control, bool contentActions)
{
    QPointer<RecordingControlService> held(control);
    return [hub, held, contentActions](const std::optional<QUuid>& agentID) -> Connectors {
        if (held)
            return contentActions ? held->enabledContentActionVoiceConnectors(agentID) : held->enabledVoiceWorkflowConnectors(agentID);
        if (!hub)
            return {};
        const Connectors saved = hub->panels().voiceWorkflowConnectors();
        const std::optional<ExpressionAgent> agent = hub->expressionAgent(agentID);
        return contentActions ? voice_connector_availability::enabledContentActionVoiceConnectors(saved, agentID.has_value(), agent)
                              : voice_connector_availability::enabledVoiceWorkflowConnectors(saved, agentID.has_value(), agent);
    };
}

// The connector writer over the hub's executor, made on the first write (the executor, and
// the desktop stores behind it, are not touched before a run writes). Every write runs under
// the session generation it started in: an account change before the request leaves nothing
// sent. While the request is out the hub's write phase names the run and its destination.
class HubConnectorStepWriter final : public VoiceWorkflowStepWriter {
public:
    HubConnectorStepWriter(QPointer<AppState> hub, std::function<Connectors(const std::optional<QUuid>&)> enabledConnectors)
        : m_hub(std::move(hub))
        , m_enabledConnectors(std::move(enabledConnectors))
    {
    }

    QCoro::Task<Result<Receipt, Failure>> write(Write write) override
    {
        const QPointer<AppState> hub = m_hub;
        if (!hub)
            co_return Unexpected { Failure { caughtConnectorFailure(ConnectorFailure(ConnectorCancelled {})), false } };
        // Held by this frame: the writer's own frame refers to it until the write ends.
        const std::shared_ptr<VoiceWorkflowConnectorStepWriter> writer = connectorWriter(*hub);
        *m_generation = hub->panels().voiceWorkflowSessionGeneration();
        const QUuid runID = write.runID;
        QCoro::Task<Result<Receipt, Failure>> writing = writer->write(std::move(write));
        Result<Receipt, Failure> result = co_await std::move(writing);
        if (hub && hub->panels().voiceWorkflowWritePhase().runID() == runID)
            hub->panels().setVoiceWorkflowWritePhase(VoiceWorkflowWritePhase::idle());
        co_return result;
    }

private:
    std::shared_ptr<VoiceWorkflowConnectorStepWriter> connectorWriter(AppState& hub)
    {
        if (m_writer)
            return m_writer;
        const QPointer<AppState> held(&hub);
        const std::shared_ptr<const QUuid> generation = m_generation;
        VoiceWorkflowConnectorStepWriter::Dependencies dependencies;
        dependencies.manager = &hub.mcpClientManager();
        dependencies.enabledConnectors = m_enabledConnectors;
        dependencies.interfaceLanguage = [held] {
            return held ? held->settingsModel().value().interfaceLanguage : InterfaceLanguage::english;
        };
        // Whether the run may still write (its session, its entry, its step) is the run's own
        // gate, called right after this one: a plan retry or a confirmed plan writes with no
        // session pending.
        dependencies.authorizeWrite = [held, generation](const Write&) -> std::optional<ConnectorFailure> {
            if (!held || held->panels().voiceWorkflowSessionGeneration() != *generation)
                return ConnectorFailure(ConnectorCancelled {});
            return std::nullopt;
        };
        dependencies.requestIssued = [held](const Write& write, const QString& destinationName) {
            if (held)
                held->panels().setVoiceWorkflowWritePhase(VoiceWorkflowWritePhase::requestIssued(write.runID, destinationName));
        };
        m_writer = std::make_shared<VoiceWorkflowConnectorStepWriter>(std::move(dependencies));
        return m_writer;
    }

    QPointer<AppState> m_hub;
    std::function<Connectors(const std::optional<QUuid>&)> m_enabledConnectors;
    // The session generation the write under way started in; one write runs at a time.
    std::shared_ptr<QUuid> m_generation = std::make_shared<QUuid>();
    std::shared_ptr<VoiceWorkflowConnectorStepWriter> m_writer;
};

QCoro::Task<Result<QString, CaughtError>> accountIDToken(QPointer<AppState> hub)
{
    if (!hub)
        co_return Unexpected { CaughtError(IdentityOperationError::cancelled()) };
    QCoro::Task<Result<QString, IdentityOperationError>> asking = hub->currentFirebaseIDToken(false);
    Result<QString, IdentityOperationError> token = co_await std::move(asking);
    if (!token)
        co_return Unexpected { CaughtError(token.error()) };
    co_return *token;
}

QCoro::Task<Result<QByteArray, CaughtError>> requestRevisionPlan(QPointer<AppState> hub, QByteArray body)
{
    const std::shared_ptr<FirebaseVoiceWorkflowService> service = hub ? hub->firebaseVoiceWorkflowService() : nullptr;
    if (!service)
        co_return Unexpected { CaughtError(VoiceWorkflowClientError { VoiceWorkflowClientError::Case::connectorUnavailable }) };
    const VoiceWorkflowPlanRequest request
        = voiceWorkflowRevisionPlanRequest(service, [hub]() { return accountIDToken(hub); });
    QCoro::Task<Result<QByteArray, CaughtError>> sending = request(std::move(body));
    co_return co_await std::move(sending);
}

// The signed-in account's learned targets in the hub's store; none signed out.
VoiceCommandLearnedTargets learnedTargets(AppState& hub)
{
    VoiceCommandLearnedTargets learned;
    learned.store = &hub.voiceCommandTargetPreferenceStore();
    if (const std::optional<VoiceCommandCapabilityProfileScope> scope = hub.vozudiRidiCapabilityProfileScope()) {
        learned.accountUID = scope->accountScope;
        learned.environment = scope->environment;
    }
    return learned;
}

QCoro::Task<QList<VoiceWorkflowToolDescriptor>> connectorToolCatalog(QPointer<AppState> hub, Connectors connectors, bool voiceCommandV2)
{
    if (!hub)
        co_return QList<VoiceWorkflowToolDescriptor> {};
    QCoro::Task<QList<VoiceWorkflowToolDescriptor>> listing = hub->mcpClientManager().toolCatalog(connectors, voiceCommandV2);
    QList<VoiceWorkflowToolDescriptor> catalog = co_await std::move(listing);
    if (!hub || !voiceCommandV2)
        co_return catalog;
    // The voice-command catalog carries the targets the user taught the device, read on
    // arrival: a target learned or forgotten while the executor listed its tools counts.
    co_return applyLearnedVoiceCommandTargets(std::move(catalog), connectors, learnedTargets(*hub));
}

// The planning backend's revised plan for the user's answer to a question of the run.
QCoro::Task<Result<VoiceWorkflowPlanResponse, CaughtError>> resolveWithBackend(QPointer<AppState> hub, QString transcript,
    VoiceWorkflowQuickCommandRequestContext requestContext, std::optional<QUuid> agentID, VoiceWorkflowResolutionEvent event,
    QString idToken)
{
    // Held by this frame: the client refers to the service until the request ends.
    const std::shared_ptr<FirebaseVoiceWorkflowService> service = hub ? hub->firebaseVoiceWorkflowService() : nullptr;
    if (!service)
        co_return Unexpected { CaughtError(VoiceWorkflowClientError { VoiceWorkflowClientError::Case::connectorUnavailable }) };
    const VoiceWorkflowPlanningClient client(*service);
    QCoro::Task<VoiceWorkflowPlanningClient::Answer<VoiceWorkflowPlanResponse>> resolving = client.resolve(std::move(transcript),
        std::move(requestContext), hub->expressionAgent(agentID), std::move(event), std::move(idToken));
    VoiceWorkflowPlanningClient::Answer<VoiceWorkflowPlanResponse> answer = co_await std::move(resolving);
    if (!answer)
        co_return Unexpected { voiceWorkflowPlanningFailureError(answer.error()) };
    co_return std::move(*answer);
}

// Ends once no tracked processing task holds the application (or the hub is gone).
QCoro::Task<void> trackedTaskEnded(QPointer<AppState> hub)
{
    while (hub && hub->recording().voiceProcessingTaskID())
        co_await QCoro::sleepFor(std::chrono::milliseconds(50));
}

} // namespace

VoiceWorkflowProgramRuns::VoiceWorkflowProgramRuns(
    AppState& hub, LiveVoiceWorkflowHubService& workflows, RecordingControlService* control)
    : m_timeline(makeDebugTimeline(hub))
    , m_coordinator(std::make_unique<VoiceWorkflowExecutionCoordinator>(executionHost(hub, workflows, control, m_timeline.get())))
{
    workflows.setExecutionCoordinator(m_coordinator.get());
}

VoiceWorkflowProgramRuns::~VoiceWorkflowProgramRuns() = default;

std::unique_ptr<VoiceWorkflowDebugTimeline> VoiceWorkflowProgramRuns::makeDebugTimeline(AppState& hub)
{
    const QPointer<AppState> held(&hub);
    VoiceWorkflowDebugTimeline::Host host;
    host.internalTestMode = [] { return VenkalRuntimeFeatures::internalTestMode(); };
    host.prependDiagnosticsEntry = [held](const QVariantMap& entry, const QString& key, int limit) {
        if (held)
            held->errorCenter().prependDiagnosticsEntry(held->userData(), entry, key, limit);
    };
    host.logPath = [] { return VoiceWorkflowDebugTimeline::defaultLogPath(); };
    host.appVersion = runtimeAppVersionString();
    host.appBuild = runtimeAppBuildString();
    host.clock = [held] { return held ? held->currentTime() : QDateTime::currentDateTime(); };
    return std::make_unique<VoiceWorkflowDebugTimeline>(std::move(host));
}

VoiceWorkflowExecutionHost VoiceWorkflowProgramRuns::executionHost(
    AppState& hub, LiveVoiceWorkflowHubService& workflows, RecordingControlService* control, VoiceWorkflowDebugTimeline* timeline)
{
    const QPointer<AppState> held(&hub);
    const QPointer<RecordingControlService> recording(control);
    VoiceWorkflowExecutionHost host;
    host.panels = &hub.panels();
    host.runStore = &workflows.runStore();
    host.statusHUD = &hub.statusHUD();
    host.analytics = &hub.analytics();
    host.runtimeStatus = &hub.runtimeStatus();
    host.preferenceStore = &workflows.intentPreferenceStore();
    host.enabledConnectors = enabledConnectorsOf(held, control, false);
    host.enabledContentActionConnectors = enabledConnectorsOf(held, control, true);
    host.writer = std::make_shared<HubConnectorStepWriter>(held, host.enabledConnectors);
    host.interfaceLanguage = [held] {
        return held ? held->settingsModel().value().interfaceLanguage : InterfaceLanguage::english;
    };
    host.now = [held] { return held ? held->currentTime() : QDateTime::currentDateTime(); };
    host.localizedErrorMessage = [held](const CaughtError& error) {
        return held ? held->localizedErrorMessage(error) : QString();
    };
    host.startTrackedTask = [recording](bool beginsBusyState, std::function<QCoro::Task<void>()> work) {
        if (!recording)
            return false;
        return recording->startTrackedVoiceProcessingTask(
            beginsBusyState, [work = std::move(work)](QUuid, CancellationToken) { return work(); });
    };
    host.isProcessingTaskRunning = [held] { return held && held->recording().voiceProcessingTaskID().has_value(); };
    host.trackedTaskEnded = [held] { return trackedTaskEnded(held); };
    host.recordWorkflowActivity = [held](const QUuid& runID, const std::optional<QUuid>& agentID, const QDateTime& completedAt,
                                      const QString& topic, const HomeWorkflowActivityProjectionScope& scope) {
        return held && held->recordWorkflowActivity(runID, agentID, completedAt, topic, scope);
    };
    host.hideClarificationHUD = [&workflows, held] {
        if (held && workflows.clarificationHUD())
            workflows.clarificationHUD()->hide();
    };
    host.accountNamespace = [held]() -> std::optional<QString> { return held ? held->firebaseDataNamespace() : std::nullopt; };
    host.hasExpressionAgent = [held](const std::optional<QUuid>& agentID) {
        return held && held->expressionAgent(agentID).has_value();
    };
    // A run planned for a content action whose one step is a review leaves the workflow for the
    // content action's own road: its review, its cast or its message.
    host.preparesContentActionReview = [](const VoiceWorkflowExecutionSession& session) {
        return ContentActionVoicePlans::decisionOf(session.response) == ContentActionVoicePlanDecision::prepareReview;
    };
    host.resolveContentActionVoicePlan = [held](VoiceWorkflowExecutionSession session) -> QCoro::Task<void> {
        auto* contentActions = held ? dynamic_cast<ContentActionProgramHubService*>(held->services().contentActions.get()) : nullptr;
        const std::optional<ExpressionAgent> agent = held ? held->expressionAgent(session.agentID) : std::nullopt;
        if (!contentActions || !contentActions->flow() || !agent || !session.contentActionContext)
            co_return;
        QCoro::Task<bool> resolving = contentActions->flow()->voicePlans().resolvePlan(std::move(session.response),
            *session.contentActionContext, *agent, session.startedAt, std::nullopt);
        co_await std::move(resolving);
    };
    host.toolCatalog = [held](Connectors connectors, bool voiceCommandV2) {
        return connectorToolCatalog(held, std::move(connectors), voiceCommandV2);
    };
    host.requestPlan = [held](QByteArray body) { return requestRevisionPlan(held, std::move(body)); };
    host.learnTarget = [held](const VoiceWorkflowPlanStep& step, const VoiceWorkflowConnectorConfig& connector,
                           const QString& createdTargetContainerID, const VoiceWorkflowQuickCommandRequestContext& requestContext) {
        if (!held)
            return;
        const VoiceCommandLearnedTargets learned = learnedTargets(*held);
        recordVoiceCommandTargetPreferenceAfterCreatedEvidence(step, connector, createdTargetContainerID, requestContext,
            { learned.accountUID, learned.environment, learned.store, held->currentTime() });
    };
    host.setLastTranscript = [held](const QString& transcript) {
        if (held)
            held->recording().setLastTranscript(transcript);
    };
    host.showProgress = [held](const VoiceWorkflowHUDStage& stage) {
        if (held)
            VoiceWorkflowProgressPresenter::forHub(*held).showVoiceWorkflowProgress(stage);
    };
    host.debugTimeline = timeline;
    // The one effect ledger of the process: a contract write is issued at most once, also
    // across a crash and a restart.
    host.effectLedger = hub.voiceCommandEffectLedger();
    host.effectEnvironment = [] {
        return VenkalRuntimeFeatures::internalTestMode() ? QStringLiteral("test") : QStringLiteral("live");
    };
    host.recordIntentPreference = [&workflows, held](VoiceWorkflowIntentCategory category,
                                      const std::optional<QString>& actionKind, const QString& serverID, const QString& toolName) {
        if (!held)
            return;
        workflows.intentPreferenceStore().record(category, actionKind, serverID, toolName);
        held->panels().setVoiceWorkflowIntentPreferences(workflows.intentPreferenceStore().load());
    };
    host.idToken = [held] { return accountIDToken(held); };
    host.resolvePlan = [held](QString transcript, VoiceWorkflowQuickCommandRequestContext requestContext,
                           std::optional<QUuid> agentID, VoiceWorkflowResolutionEvent event, QString idToken) {
        return resolveWithBackend(held, std::move(transcript), std::move(requestContext), agentID, std::move(event),
            std::move(idToken));
    };
    host.recordAppError = [held](const QString& title, const QString& detail, const QString& area, const CaughtError& error) {
        if (held)
            held->errorCenter().recordAppError(title, detail, area, caughtErrorDetails(error), {});
    };
    return host;
}

} // namespace venkal
