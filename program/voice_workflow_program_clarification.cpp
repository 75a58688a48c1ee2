#include "program/voice_workflow_program_clarification.h"

#include "account/signin/identity_operation_error.h"
#include "app/design/hud/hud_panel_window.h"
#include "app/design/hud/status_hud_panel.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "insertion/hud/status_hud_controller.h"
#include "voice-command-flow/voice_command_clarification_bundle.h"
#include "voice-command-flow/voice_command_clarification_bundle_flow.h"
#include "voice-command-flow/copy/voice_command_preview_copy.h"
#include "voice-workflows/clarification/panel/voice_workflow_clarification_hud_controller.h"
#include "voice-workflows/clarification/voice_workflow_clarification_flows.h"
#include "voice-workflows/clarification/voice_workflow_field_clarification_presenter.h"
#include "voice-workflows/connectors/voice_workflow_connector_store.h"
#include "voice-workflows/connectors/voice_workflow_hub_service.h"
#include "voice-workflows/connectors/voice_workflow_tool_catalog.h"
#include "voice-workflows/execution/voice_workflow_execution_coordinator.h"
#include "voice-workflows/plan/voice_workflow_resolution_event.h"
#include "voice-workflows/session/voice_workflow_execution_session.h"

#include <QPointer>
#include <QWidget>

#include <utility>

namespace venkal {

namespace {

using Coordinator = VoiceWorkflowExecutionCoordinator;

// The answer of the panel, sent by the coordinator's resolution round trip.
QCoro::Task<bool> resolveAnswer(QPointer<Coordinator> runs, VoiceWorkflowResolutionIdentity identity,
    Coordinator::ResolutionAnswer answer)
{
    if (!runs)
        co_return false;
    QCoro::Task<bool> sending = runs->performVoiceWorkflowResolution(std::move(identity), std::move(answer));
    co_return co_await std::move(sending);
}

// The account's ID token for the cancel notice, never forced to refresh; none without one.
QCoro::Task<std::optional<QString>> noticeToken(QPointer<AppState> hub)
{
    if (!hub)
        co_return std::nullopt;
    QCoro::Task<Result<QString, IdentityOperationError>> asking = hub->currentFirebaseIDToken(false);
    const Result<QString, IdentityOperationError> token = co_await std::move(asking);
    if (!token)
        co_return std::nullopt;
    co_return *token;
}

// The remote notice of a cancel made on the device: the planning request that carries the
// event, through the coordinator's own sender. Its answer, and any failure, change nothing.
QCoro::Task<void> sendCancelNotice(QPointer<Coordinator> runs, QString transcript,
    VoiceWorkflowQuickCommandRequestContext requestContext, std::optional<QUuid> agentID, VoiceWorkflowResolutionEvent event,
    QString token)
{
    if (!runs || !runs->host().resolvePlan)
        co_return;
    auto sending = runs->host().resolvePlan(
        std::move(transcript), std::move(requestContext), std::move(agentID), std::move(event), std::move(token));
    (void)co_await std::move(sending);
}

// The write of the steps of a run answered outside its session: the coordinator's dispatch
// under the step ledger. False when the run stopped being the one to write.
QCoro::Task<Result<bool, CaughtError>> dispatchSteps(QPointer<Coordinator> runs, VoiceWorkflowPlanDispatchHost::Dispatch dispatch)
{
    if (!runs)
        co_return false;
    Coordinator::DispatchOptions options;
    options.startedAt = dispatch.startedAt;
    options.requestContext = std::move(dispatch.requestContext);
    options.showsSuccessHUD = dispatch.showsSuccessHUD;
    options.finalizesWorkflow = dispatch.finalizesWorkflow;
    QCoro::Task<Coordinator::DispatchOutcome> writing = runs->dispatchVoiceWorkflowPlanSteps(
        std::move(dispatch.steps), std::move(dispatch.response), dispatch.runID, dispatch.agentID, std::move(options));
    Coordinator::DispatchOutcome outcome = co_await std::move(writing);
    if (outcome.error)
        co_return Unexpected { std::move(*outcome.error) };
    co_return outcome.completed;
}

// A cancellation stops the coordinator's dispatch without an error, so every error that reaches
// the report is the write's own.
VoiceWorkflowPlanDispatchHost dispatchHost(QPointer<Coordinator> runs)
{
    VoiceWorkflowPlanDispatchHost host;
    host.dispatchPlanSteps = [runs](VoiceWorkflowPlanDispatchHost::Dispatch dispatch) {
        return dispatchSteps(runs, std::move(dispatch));
    };
    host.finishAfterDispatchError = [runs](const CaughtError& error, const VoiceWorkflowPlanResponse& response,
                                        const QUuid& runID, const QList<VoiceWorkflowPlanStep>& steps, const QDateTime& startedAt) {
        if (runs)
            runs->finishVoiceWorkflowPlanAfterDispatchError(error, response, runID, steps, startedAt);
    };
    host.presentPlanRetry = [runs](const VoiceWorkflowPlanRetryError& retry) {
        if (runs)
            runs->presentVoiceWorkflowPlanRetry(retry);
    };
    host.writeFailureTitle = [runs](const CaughtError& error) {
        const InterfaceLanguage language = runs && runs->host().interfaceLanguage ? runs->host().interfaceLanguage()
                                                                                  : InterfaceLanguage::english;
        return Coordinator::voiceWorkflowWriteFailureTitle(error, language);
    };
    host.recordAppError = [runs](const QString& title, const QString& detail, const CaughtError& error) {
        if (runs && runs->host().recordAppError)
            runs->host().recordAppError(title, detail, QStringLiteral("voice_workflow"), error);
    };
    return host;
}

} // namespace

VoiceWorkflowProgramClarification::VoiceWorkflowProgramClarification(
    AppState& hub, LiveVoiceWorkflowHubService& workflows, VoiceWorkflowExecutionCoordinator& coordinator)
{
    const QPointer<AppState> held(&hub);
    const QPointer<Coordinator> runs(&coordinator);
    const QPointer<VoiceWorkflowProgramClarification> self(this);
    VoiceWorkflowClarificationHUDController* panel = workflows.clarificationHUD();
    MCPIntentPreferenceStore* preferences = &workflows.intentPreferenceStore();

    // The bundle shares the field question's panel.
    const QPointer<VoiceWorkflowClarificationHUDController> bundlePanel(panel);
    VoiceCommandClarificationBundleFlowHost bundleHost;
    bundleHost.coordinator = &coordinator;
    bundleHost.showClarificationHUD = [bundlePanel](const VoiceWorkflowClarificationHUDPresentation& presentation) {
        if (bundlePanel)
            bundlePanel->show(presentation);
    };
    m_bundle = std::make_unique<VoiceCommandClarificationBundleFlow>(std::move(bundleHost));
    const auto language = [runs] {
        return runs && runs->host().interfaceLanguage ? runs->host().interfaceLanguage() : InterfaceLanguage::english;
    };

    // The field question's panel; its answers go to the flows made below, which this object owns.
    VoiceWorkflowFieldClarificationHost panelHost;
    panelHost.panels = &hub.panels();
    panelHost.clarificationHUD = panel;
    panelHost.statusHUD = &hub.statusHUD();
    panelHost.runtimeStatus = &hub.runtimeStatus();
    panelHost.interfaceLanguage = coordinator.host().interfaceLanguage;
    panelHost.now = coordinator.host().now;
    panelHost.pendingSession = [runs]() -> std::optional<VoiceWorkflowExecutionSession> {
        return runs ? runs->pendingSession() : std::nullopt;
    };
    panelHost.transitionAuthorizationFailureIfNeeded = [runs](const QUuid& runID, const QString& stepID) {
        return runs && runs->transitionVoiceWorkflowResolutionAuthorizationFailureIfNeeded(runID, stepID, std::nullopt);
    };
    // A bundle item asked on its own is worded as its card was: the action kinds come from the
    // plan of the open question.
    panelHost.bundleItemQuestion = [held, language](const VoiceWorkflowResolutionRequest& request,
                                       const VoiceCommandV2ClarificationItem& item) {
        QList<VoiceWorkflowPlanStep> steps;
        if (held) {
            if (const auto pending = held->panels().pendingVoiceWorkflowFieldClarification(); pending && pending->response)
                steps = pending->response->workflow.steps;
        }
        return VoiceCommandPreviewCopy::clarificationQuestion(request.kind, request.field, item.fieldName,
            VoiceCommandPreviewCopy::affectedActionKinds(item.outcomeIDs, steps), language());
    };
    panelHost.bundleItemPlaceholder = [language](const VoiceCommandV2ClarificationItem& item,
                                          const VoiceWorkflowResolutionRequest& request) {
        return VoiceCommandClarificationBundle::inputPlaceholder(item, request, language());
    };
    panelHost.confirm = [self](const QUuid& runID, const std::optional<VoiceWorkflowResolutionIdentity>& identity) {
        if (self)
            self->m_flows->fields().confirmVoiceWorkflowFieldClarification(runID, identity);
    };
    panelHost.skipOptionalField = [self](const QUuid& runID, const std::optional<VoiceWorkflowResolutionIdentity>& identity) {
        if (self)
            self->m_flows->fields().skipVoiceWorkflowOptionalField(runID, identity);
    };
    panelHost.removeStep = [self](const QUuid& runID, const std::optional<VoiceWorkflowResolutionIdentity>& identity) {
        if (self)
            self->m_flows->fields().removeVoiceWorkflowClarificationStep(runID, identity);
    };
    panelHost.cancel = [runs](const QUuid& runID, const std::optional<VoiceWorkflowResolutionIdentity>& identity,
                           const QString& reason, bool presentsHUD) {
        if (runs)
            runs->cancelVoiceWorkflowFieldClarification(runID, identity, reason, presentsHUD);
    };
    m_presenter = std::make_unique<VoiceWorkflowFieldClarificationPresenter>(std::move(panelHost));

    VoiceWorkflowFieldClarificationFlowHost fieldHost;
    fieldHost.coordinator = &coordinator;
    fieldHost.presenter = m_presenter.get();
    fieldHost.presentClarificationBundleIfNeeded = [self](const QUuid& runID, const VoiceWorkflowPlanResponse& response,
                                                       const QDateTime& startedAt, int completedStepCount,
                                                       const std::optional<QUuid>& agentID) {
        return self
            && self->m_bundle->presentVoiceCommandClarificationBundleIfNeeded(runID, response, startedAt, completedStepCount, agentID);
    };
    fieldHost.performResolution = [runs](VoiceWorkflowResolutionIdentity identity, std::optional<QString> optionID,
                                      std::optional<QString> customText, std::optional<VoiceWorkflowResolutionEventKind> controlKind,
                                      VoiceWorkflowPendingFieldClarification pending) {
        Coordinator::ResolutionAnswer answer;
        answer.selectedOptionID = std::move(optionID);
        answer.customText = std::move(customText);
        answer.controlKind = controlKind;
        answer.pendingClarification = std::move(pending);
        return resolveAnswer(runs, std::move(identity), std::move(answer));
    };
    fieldHost.idToken = [held] { return noticeToken(held); };
    fieldHost.notifyCancellation = [runs](QString transcript, VoiceWorkflowQuickCommandRequestContext requestContext,
                                       std::optional<QUuid> agentID, VoiceWorkflowResolutionEvent event, QString token) {
        return sendCancelNotice(runs, std::move(transcript), std::move(requestContext), std::move(agentID), std::move(event),
            std::move(token));
    };
    fieldHost.dispatch = dispatchHost(runs);

    VoiceWorkflowStatusPanelQuestionsHost statusHost;
    statusHost.learnDestination = [held, preferences](VoiceWorkflowIntentCategory category,
                                      const std::optional<QString>& actionKind, const QString& serverID, const QString& toolName) {
        if (!held)
            return;
        preferences->record(category, actionKind, serverID, toolName);
        held->panels().setVoiceWorkflowIntentPreferences(preferences->load());
    };
    statusHost.statusPanelWindow = [held]() -> QWidget* {
        if (!held)
            return nullptr;
        auto* window = dynamic_cast<StatusHUDPanel*>(held->statusHUD().panelHost());
        return window ? window->panel() : nullptr;
    };
    statusHost.cancelPlanConfirmation = [runs](const std::optional<QUuid>& runID, const QString& reason, bool presentsHUD) {
        if (runs)
            runs->cancelVoiceWorkflowPlanConfirmation(runID, reason, presentsHUD);
    };
    statusHost.cancelCandidateSelection = [runs](const std::optional<QUuid>& runID, const QString& reason, bool presentsHUD) {
        if (runs)
            runs->cancelVoiceWorkflowCandidateSelection(runID, reason, presentsHUD);
    };
    statusHost.dispatch = dispatchHost(runs);
    m_flows = std::make_unique<VoiceWorkflowClarificationFlows>(std::move(fieldHost), std::move(statusHost));

    // The restore shows the parked questions again through these; a hook another part of the
    // program filled already is left as it is.
    VoiceWorkflowExecutionHost& runHost = coordinator.host();
    const QPointer<VoiceWorkflowClarificationHUDController> clarificationPanel(panel);
    runHost.clarificationPlacementContext = [clarificationPanel]() -> std::shared_ptr<VenkalHUDScreenContext> {
        return clarificationPanel ? clarificationPanel->placementContext() : nullptr;
    };
    runHost.renderFieldClarification = [self](const VoiceWorkflowPendingFieldClarification&) {
        if (self)
            self->m_presenter->renderVoiceWorkflowFieldClarificationHUD();
    };
    runHost.renderPlanConfirmation = [self](const VoiceWorkflowPendingPlanConfirmation&) {
        if (!self)
            return;
        self->m_flows->statusPanel().installVoiceWorkflowSelectionHotkeys();
        self->m_flows->statusPanel().renderVoiceWorkflowPlanConfirmationHUD();
    };
    runHost.renderCandidateSelection = [self](const VoiceWorkflowPendingSelection&) {
        if (!self)
            return;
        self->m_flows->statusPanel().installVoiceWorkflowSelectionHotkeys();
        self->m_flows->statusPanel().renderVoiceWorkflowCandidateSelectionHUD();
    };
    runHost.presentRemainingAttention = [self](const QUuid& runID, const VoiceWorkflowPlanResponse& response,
                                            const QList<VoiceWorkflowPlanStep>& attentionSteps, const QDateTime& startedAt,
                                            const std::optional<QUuid>& agentID) {
        if (self)
            self->m_flows->attention().presentVoiceWorkflowRemainingAttention(runID, response, attentionSteps, startedAt, agentID);
    };
    runHost.startControlResolution = [self](const VoiceWorkflowPendingFieldClarification& pending,
                                         VoiceWorkflowResolutionEventKind kind) {
        return self && self->m_flows->fields().startVoiceWorkflowControlResolutionIfNeeded(pending, kind);
    };
    if (!runHost.performResolution) {
        runHost.performResolution = [runs](VoiceWorkflowResolutionIdentity identity, QString optionID) {
            Coordinator::ResolutionAnswer answer;
            answer.selectedOptionID = std::move(optionID);
            return resolveAnswer(runs, std::move(identity), std::move(answer));
        };
    }
}

VoiceWorkflowProgramClarification::~VoiceWorkflowProgramClarification()
{
    // The status panel's key monitor refers to the flows: it goes with them.
    if (m_flows)
        m_flows->statusPanel().removeVoiceWorkflowSelectionHotkeys();
}

} // namespace venkal

#include "moc_voice_workflow_program_clarification.cpp"
