#include "voice-workflows/clarification/voice_workflow_pending_interactions.h"

#include "app/design/hud/venkal_hud_screen_context.h"
#include "app/errors/caught_error.h"
#include "app/hub/hub_panel_state.h"
#include "insertion/hud/status_hud_controller.h"
#include "voice-workflows/connectors/voice_workflow_tool_catalog.h"
#include "voice-workflows/plan/voice_workflow_candidate.h"
#include "voice-workflows/plan/voice_workflow_classification.h"
#include "voice-workflows/plan/voice_workflow_plan_response.h"
#include "voice-workflows/plan/voice_workflow_plan_step.h"
#include "voice-workflows/plan/voice_workflow_resolution_request.h"
#include "voice-workflows/session/voice_workflow_execution_session.h"

#include <array>

namespace venkal {

namespace voice_workflow_pending {

VoiceWorkflowPendingSelection makeSelection(const QUuid& runID, const VoiceWorkflowClassificationResponse& response,
    const VoiceWorkflowPlanResponse& planResponse, const QString& planStepID,
    const QList<VoiceWorkflowCandidate>& candidates, const QDateTime& startedAt, const std::optional<QUuid>& agentID,
    const QDateTime& now)
{
    VoiceWorkflowPendingSelection pending;
    pending.runID = runID;
    pending.response = std::make_shared<const VoiceWorkflowClassificationResponse>(response);
    pending.planResponse = std::make_shared<const VoiceWorkflowPlanResponse>(planResponse);
    pending.planStepID = planStepID;
    pending.candidates = std::make_shared<const QList<VoiceWorkflowCandidate>>(candidates);
    pending.selectedIndex = 0;
    pending.startedAt = startedAt;
    pending.expiresAt = now.addSecs(selectionLifetimeSeconds);
    pending.agentID = agentID;
    return pending;
}

VoiceWorkflowPendingPlanConfirmation makePlanConfirmation(const QUuid& runID, const VoiceWorkflowPlanResponse& response,
    const QList<VoiceWorkflowPlanStep>& steps, const QList<VoiceWorkflowPlanStep>& attentionSteps,
    const QDateTime& startedAt, const std::optional<QUuid>& agentID, const QDateTime& now)
{
    VoiceWorkflowPendingPlanConfirmation pending;
    pending.runID = runID;
    pending.response = std::make_shared<const VoiceWorkflowPlanResponse>(response);
    pending.steps = std::make_shared<const QList<VoiceWorkflowPlanStep>>(steps);
    pending.attentionSteps = std::make_shared<const QList<VoiceWorkflowPlanStep>>(attentionSteps);
    pending.startedAt = startedAt;
    pending.expiresAt = now.addSecs(planConfirmationLifetimeSeconds);
    pending.agentID = agentID;
    return pending;
}

VoiceWorkflowPendingFieldClarification makeFieldClarification(const QUuid& runID,
    const VoiceWorkflowPlanResponse& response, const VoiceWorkflowPlanStep& step,
    const std::optional<VoiceWorkflowResolutionRequest>& resolutionRequest, const QDateTime& startedAt,
    int completedStepCount, const std::optional<QUuid>& agentID,
    const std::optional<VoiceWorkflowResolutionIdentity>& resolutionIdentity)
{
    VoiceWorkflowPendingFieldClarification pending;
    pending.runID = runID;
    pending.response = std::make_shared<const VoiceWorkflowPlanResponse>(response);
    pending.step = std::make_shared<const VoiceWorkflowPlanStep>(step);
    if (resolutionRequest)
        pending.resolutionRequest = std::make_shared<const VoiceWorkflowResolutionRequest>(*resolutionRequest);
    pending.startedAt = startedAt;
    pending.completedStepCount = completedStepCount;
    pending.agentID = agentID;
    if (resolutionIdentity)
        pending.resolutionIdentity = std::make_shared<const VoiceWorkflowResolutionIdentity>(*resolutionIdentity);
    return pending;
}

VoiceWorkflowPlanRetryError makePlanRetryError(const CaughtError& underlying, const QUuid& runID,
    const VoiceWorkflowPlanResponse& response, const QList<VoiceWorkflowPlanStep>& steps,
    const QList<VoiceWorkflowPlanStep>& attentionSteps, const QDateTime& startedAt,
    const std::optional<QUuid>& agentID, const std::optional<VoiceWorkflowQuickCommandRequestContext>& requestContext)
{
    VoiceWorkflowPlanRetryError retry;
    // A retry wrapped again keeps the first reason: the user reads why the plan stopped.
    const VoiceWorkflowPlanRetryError* inner = underlying.as<VoiceWorkflowPlanRetryError>();
    retry.underlying = inner && inner->underlying ? inner->underlying : std::make_shared<const CaughtError>(underlying);
    retry.runID = runID;
    retry.response = std::make_shared<const VoiceWorkflowPlanResponse>(response);
    retry.steps = std::make_shared<const QList<VoiceWorkflowPlanStep>>(steps);
    retry.attentionSteps = std::make_shared<const QList<VoiceWorkflowPlanStep>>(attentionSteps);
    retry.startedAt = startedAt;
    retry.agentID = agentID;
    if (requestContext)
        retry.requestContext = std::make_shared<const VoiceWorkflowQuickCommandRequestContext>(*requestContext);
    return retry;
}

QList<VoiceWorkflowPlanStep> stepsOf(const std::shared_ptr<const QList<VoiceWorkflowPlanStep>>& steps)
{
    return steps ? *steps : QList<VoiceWorkflowPlanStep> {};
}

std::optional<VoiceWorkflowResolutionIdentity> resolutionIdentityOf(const VoiceWorkflowPendingFieldClarification& pending)
{
    return pending.resolutionIdentity ? std::optional(*pending.resolutionIdentity) : std::nullopt;
}

std::optional<VoiceWorkflowResolutionRequest> resolutionRequestOf(const VoiceWorkflowPendingFieldClarification& pending)
{
    return pending.resolutionRequest ? std::optional(*pending.resolutionRequest) : std::nullopt;
}

bool answersRun(const std::optional<QUuid>& expectedRunID, const QUuid& runID)
{
    return !expectedRunID || *expectedRunID == runID;
}

bool answersResolution(const std::optional<VoiceWorkflowResolutionIdentity>& expected,
    const VoiceWorkflowPendingFieldClarification& pending)
{
    return expected == resolutionIdentityOf(pending);
}

QString recordingRefusedText(InterfaceLanguage language)
{
    static constexpr std::array<const char*, 8> row { "Finish or cancel the pending Vozudi Ridi first.",
        "Primero termina o cancela el Vozudi Ridi pendiente.", "Schließe zuerst das ausstehende Vozudi Ridi ab oder brich es ab.",
        "Terminez ou annulez d’abord le Vozudi Ridi en attente.", "Conclua ou cancele primeiro o Vozudi Ridi pendente.",
        "请先完成或取消待处理的 Vozudi Ridi。", "保留中の Vozudi Ridi を先に完了するかキャンセルしてください。",
        "대기 중인 Vozudi Ridi를 먼저 완료하거나 취소하세요." };
    return interface_language::textInRow(language, row);
}

QString stillProcessingText(InterfaceLanguage language)
{
    static constexpr std::array<const char*, 8> row { "Vozudi Ridi is still processing.",
        "Vozudi Ridi todavía se está procesando.", "Vozudi Ridi wird noch verarbeitet.",
        "Vozudi Ridi est toujours en cours de traitement.", "O Vozudi Ridi ainda está a ser processado.",
        "当前 Vozudi Ridi 仍在处理中。", "Vozudi Ridi はまだ処理中です。", "Vozudi Ridi가 아직 처리 중입니다." };
    return interface_language::textInRow(language, row);
}

void showStillProcessing(InterfaceLanguage language, const std::function<void(const QString&)>& setStatusMessage,
    StatusHUDController* statusHUD)
{
    const QString message = stillProcessingText(language);
    if (setStatusMessage)
        setStatusMessage(message);
    if (statusHUD)
        statusHUD->showToast(message, stillProcessingToastSeconds);
}

} // namespace voice_workflow_pending

bool restorePendingVoiceWorkflowInteraction(const VoiceWorkflowPendingInteractionSurfaces& surfaces)
{
    HubPanelState& panels = *surfaces.panels;
    if (!panels.hasPendingVoiceWorkflowInteraction())
        return false;
    if (surfaces.statusHUD && surfaces.clarificationPlacementContext)
        surfaces.statusHUD->setPlacementContext(surfaces.clarificationPlacementContext());

    // Copies: a renderer may replace or clear the record it is shown.
    if (const auto field = panels.pendingVoiceWorkflowFieldClarification()) {
        if (surfaces.renderFieldClarification)
            surfaces.renderFieldClarification(*field);
        return true;
    }
    if (const auto confirmation = panels.pendingVoiceWorkflowPlanConfirmation()) {
        if (surfaces.renderPlanConfirmation)
            surfaces.renderPlanConfirmation(*confirmation);
        return true;
    }
    if (const auto selection = panels.pendingVoiceWorkflowSelection()) {
        if (surfaces.renderCandidateSelection)
            surfaces.renderCandidateSelection(*selection);
        return true;
    }
    if (const auto retry = panels.pendingVoiceWorkflowPlanRetry()) {
        if (surfaces.presentPlanRetry)
            surfaces.presentPlanRetry(*retry);
        return true;
    }
    const VoiceWorkflowExecutionSessionHandle session = panels.pendingVoiceWorkflowExecutionSession();
    if (!session)
        return false;
    if (session->recovery) {
        if (surfaces.renderExecutionRecovery)
            surfaces.renderExecutionRecovery();
        return true;
    }
    if (surfaces.isProcessingTaskRunning && surfaces.isProcessingTaskRunning()) {
        voice_workflow_pending::showStillProcessing(
            surfaces.interfaceLanguage ? surfaces.interfaceLanguage() : InterfaceLanguage::english,
            surfaces.setStatusMessage, surfaces.statusHUD);
        return true;
    }
    if (surfaces.resumeSession)
        surfaces.resumeSession(session->runID);
    return true;
}

} // namespace venkal
