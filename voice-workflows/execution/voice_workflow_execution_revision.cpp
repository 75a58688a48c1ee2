// Revision with a new instruction: the text typed into the recovery panel plans the rest of the
// run again, in place or, for a frozen quick command, as a new run.

#include "voice-workflows/execution/voice_workflow_execution_coordinator.h"

#include "account/backend/services/firebase_authenticated_service_error.h"
#include "account/backend/services/firebase_authenticated_service_kind.h"
#include "app/hub/hub_panel_state.h"
#include "app/storage/raw_value_enum.h"
#include "voice-workflows/execution/voice_workflow_execution_texts.h"
#include "voice-workflows/execution/voice_workflow_revision_request.h"
#include "voice-workflows/hud/voice_workflow_hud_stage.h"
#include "voice-workflows/session/voice_workflow_failure_policies.h"

#include <QLocale>
#include <QTimeZone>

namespace venkal {

namespace {

bool isEndingStatus(const std::optional<VoiceWorkflowRunEntry>& entry)
{
    return entry && isTerminal(entry->status);
}

} // namespace

void VoiceWorkflowExecutionCoordinator::reviseVoiceWorkflowExecutionSession(const QUuid& expectedRunID)
{
    std::optional<VoiceWorkflowExecutionSession> session = pendingSession();
    if (!session || session->runID != expectedRunID || !session->recovery) {
        restorePendingVoiceWorkflowInteractionIfNeeded();
        return;
    }
    const QString instruction = session->recovery->input.trimmed();
    const VoiceWorkflowRecoveryInputApplication application = VoiceWorkflowRecoveryInputPolicy::application(
        session->recovery->kind, session->contentActionContext.has_value(), session->recovery->errorCode);
    if (instruction.isEmpty()) {
        session->recovery->validationMessage = application == VoiceWorkflowRecoveryInputApplication::clarificationAnswer
            ? voice_workflow_execution_texts::enterMissingDetail(language())
            : voice_workflow_execution_texts::enterCompleteContent(language());
        storeSession(*session);
        renderVoiceWorkflowExecutionRecoveryHUD();
        return;
    }
    StatusHUDController::Presentation progress;
    progress.kind = StatusHUDController::Kind::polishing;
    progress.title = voiceWorkflowStageTitle(VoiceWorkflowHUDStage::planningWorkflow(), language());
    progress.progressStartedAt = now();
    m_host.statusHUD->show(std::move(progress));

    const QPointer<VoiceWorkflowExecutionCoordinator> weak(this);
    const auto work = [weak, expectedRunID]() -> QCoro::Task<void> {
        if (weak)
            co_await weak->runRevision(expectedRunID);
    };
    if (m_host.startTrackedTask && m_host.startTrackedTask(true, work))
        return;
    session->recovery->validationMessage = voice_workflow_execution_texts::taskStillProcessing(language());
    storeSession(*session);
    renderVoiceWorkflowExecutionRecoveryHUD();
}

void VoiceWorkflowExecutionCoordinator::failRevision(const QUuid& expectedRunID, const CaughtError& error)
{
    std::optional<VoiceWorkflowExecutionSession> session = pendingSession();
    if (!session || session->runID != expectedRunID) {
        restorePendingVoiceWorkflowInteractionIfNeeded();
        return;
    }
    if (session->recovery)
        session->recovery->validationMessage = errorMessage(error);
    storeSession(*session);
    renderVoiceWorkflowExecutionRecoveryHUD();
}

QCoro::Task<void> VoiceWorkflowExecutionCoordinator::runRevision(QUuid expectedRunID)
{
    const QPointer<VoiceWorkflowExecutionCoordinator> self(this);
    const std::optional<VoiceWorkflowExecutionSession> found = pendingSession();
    if (!found || found->runID != expectedRunID || !found->recovery)
        co_return;
    VoiceWorkflowExecutionSession snapshot = *found;
    const VoiceWorkflowExecutionRecovery recovery = *snapshot.recovery;
    const QString instruction = recovery.input.trimmed();
    const bool contentAction = snapshot.contentActionContext.has_value();
    const VoiceWorkflowRecoveryInputApplication application
        = VoiceWorkflowRecoveryInputPolicy::application(recovery.kind, contentAction, recovery.errorCode);
    const bool answersClarification = application == VoiceWorkflowRecoveryInputApplication::clarificationAnswer;
    const bool startsOver = !contentAction && snapshot.quickCommandRequestContext.has_value();

    const QList<VoiceWorkflowConnectorConfig> connectors = connectorsFor(snapshot);
    QList<VoiceWorkflowToolDescriptor> catalog;
    if (m_host.toolCatalog) {
        QCoro::Task<QList<VoiceWorkflowToolDescriptor>> fetching = m_host.toolCatalog(connectors, !contentAction);
        catalog = co_await std::move(fetching);
    }
    if (!self)
        co_return;

    const QDateTime at = now();
    const QTimeZone zone = QTimeZone::systemTimeZone();
    VoiceWorkflowPlanRequestBody body;
    body.toolCatalog = catalog;
    body.interfaceLanguage = rawValue(language());
    body.currentDateTime = VoiceWorkflowPlanRequestBody::dateTimeText(at, zone);
    body.currentTimeZone = QString::fromUtf8(zone.id());
    body.currentLocale = QLocale::system().name();
    body.agentContext = m_host.agentContext ? m_host.agentContext(snapshot.agentID) : std::nullopt;
    if (contentAction) {
        const ContentActionPlanningContext& context = *snapshot.contentActionContext;
        body.command = (answersClarification ? context.instruction : instruction).trimmed();
        body.sourceText = context.sourceText.trimmed();
        body.entryPoint = QStringLiteral("content_actions");
        body.appContext = context.appContext;
        if (answersClarification) {
            VoiceWorkflowRevisionContext revision;
            revision.clarificationID = QStringLiteral("recovery:") + recovery.stepID.value_or(QStringLiteral("workflow"))
                + QStringLiteral(":missing_information");
            revision.stepID = recovery.stepID;
            revision.question = recovery.message;
            revision.answer = instruction;
            revision.answerSource = QStringLiteral("custom");
            revision.basePlanVersion = snapshot.response.workflow.planVersion;
            body.revisionContext = revision;
        }
    } else {
        body.transcript = instruction;
        body.entryPoint = QStringLiteral("voice_quick_command");
        body.clientCapabilities = VoiceWorkflowPlanRequestBody::quickCommandCapabilities();
        if (startsOver)
            body.appContext = snapshot.quickCommandRequestContext->appContext;
    }

    if (!m_host.requestPlan) {
        failRevision(expectedRunID, FirebaseAuthenticatedServiceError::missingURL(FirebaseAuthenticatedServiceKind::voiceWorkflowPlan));
        co_return;
    }
    QCoro::Task<Result<QByteArray, CaughtError>> requesting = m_host.requestPlan(body.encode().toJson());
    const Result<QByteArray, CaughtError> reply = co_await std::move(requesting);
    if (!self)
        co_return;
    if (!reply) {
        failRevision(expectedRunID, reply.error());
        co_return;
    }
    JsonResult<VoiceWorkflowPlanResponse> decoded = VoiceWorkflowPlanResponse::decode(reply.value());
    const CaughtError invalid = FirebaseAuthenticatedServiceError::invalidResponse(FirebaseAuthenticatedServiceKind::voiceWorkflowPlan);
    if (!decoded || (!contentAction && !decoded->hasValidAuthoritativeTextV8Contract())) {
        failRevision(expectedRunID, invalid);
        co_return;
    }
    VoiceWorkflowPlanResponse plan = std::move(decoded).value();
    if (contentAction && !answersClarification)
        snapshot.contentActionContext->instruction = instruction;

    // The run may have been cancelled or replaced while the request was out.
    const std::optional<VoiceWorkflowExecutionSession> live = pendingSession();
    if (!live || live->runID != expectedRunID) {
        restorePendingVoiceWorkflowInteractionIfNeeded();
        co_return;
    }

    if (!startsOver) {
        snapshot.replaceRemainingSteps(plan, recovery.kind == VoiceWorkflowExecutionRecoveryKind::outcomeUnknown);
        storeSession(snapshot);
        co_await advanceVoiceWorkflowExecutionSession(expectedRunID);
        co_return;
    }

    // Close the replaced run.
    const QUuid oldRunID = snapshot.runID;
    const int dispatched = m_host.runStore->dispatchedStepCount(oldRunID);
    const LastDispatched last = lastDispatchedStep(snapshot);
    if (!isEndingStatus(m_host.runStore->entry(oldRunID))) {
        recordVoiceWorkflowRun(oldRunID,
            dispatched > 0 ? VoiceWorkflowRunStatus::partiallyDispatched : VoiceWorkflowRunStatus::canceled, last.intent,
            last.candidate, QStringLiteral("replaced_by_new_instruction"), snapshot.startedAt, dispatched);
    }

    // Open the new run.
    const QUuid newRunID = QUuid::createUuid();
    const QDateTime newStartedAt = at;
    if (!isEndingStatus(m_host.runStore->entry(newRunID))) {
        recordVoiceWorkflowRun(newRunID, VoiceWorkflowRunStatus::started, std::nullopt, std::nullopt, std::nullopt,
            newStartedAt, std::nullopt,
            HomeWorkflowActivityProjectionScope {
                m_host.accountNamespace ? m_host.accountNamespace() : std::nullopt, snapshot.agentID });
    }
    if (m_host.setLastTranscript)
        m_host.setLastTranscript(plan.transcript);

    VoiceWorkflowQuickCommandRequestContext context;
    context.toolCatalog = catalog;
    context.interfaceLanguage = language();
    context.currentDateTime = body.currentDateTime;
    context.currentTimeZone = body.currentTimeZone;
    context.currentLocale = body.currentLocale;
    context.appContext = snapshot.quickCommandRequestContext->appContext;
    VoiceWorkflowExecutionSession next
        = VoiceWorkflowExecutionSession::create(newRunID, newStartedAt, snapshot.agentID, context, plan);

    PlanHandOff handOff;
    handOff.response = plan;
    handOff.runID = newRunID;
    handOff.runStartedAt = newStartedAt;
    handOff.agentID = snapshot.agentID;
    handOff.requestContext = context;
    handOff.plannedAnalyticsEvent = QStringLiteral("voice_workflow_plan_classified");
    handOff.plannedAnalyticsBaseParameters = {
        { QStringLiteral("operation"), AnalyticsValue(QStringLiteral("voice_workflow_replacement")) },
        { QStringLiteral("input_mode"), AnalyticsValue(QStringLiteral("text")) },
        { QStringLiteral("requires_confirmation"),
            AnalyticsValue(plan.workflow.requiresConfirmation ? QStringLiteral("true") : QStringLiteral("false")) },
    };
    handOff.executionSession = std::move(next);
    QCoro::Task<bool> dispatching = resolveAndDispatchVoiceWorkflowPlan(std::move(handOff));
    co_await std::move(dispatching);
}

} // namespace venkal
