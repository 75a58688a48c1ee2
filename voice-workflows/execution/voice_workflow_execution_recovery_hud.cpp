// The recovery panel of a stopped run: its message, the plan rows, the actions and the text
// field. Every action and callback holds the coordinator weakly and carries the run id of the
// drawing, so a panel left over from an earlier run changes nothing of a newer one.

#include "voice-workflows/execution/voice_workflow_execution_coordinator.h"

#include "app/hub/hub_panel_state.h"
#include "app/shell/runtime_status_model.h"
#include "voice-workflows/clarification/voice_workflow_app_icon_asset.h"
#include "voice-workflows/clarification/voice_workflow_outcome_hud_projection.h"
#include "voice-workflows/clarification/voice_workflow_pending_interactions.h"
#include "voice-workflows/clarification/voice_workflow_plan_step_presentation.h"
#include "voice-workflows/clarification/voice_workflow_recovery_panel_texts.h"
#include "voice-workflows/execution/voice_workflow_execution_texts.h"
#include "voice-workflows/plan/voice_workflow_plan_contract.h"
#include "voice-workflows/session/voice_workflow_failure_policies.h"

#include <array>
#include <vector>

namespace venkal {

namespace {

using Action = StatusHUDController::Action;
using Role = Action::Role;

Action makeAction(const QString& title, Role role, std::function<void()> handler)
{
    Action action;
    action.title = title;
    action.role = role;
    action.handler = std::move(handler);
    return action;
}

} // namespace

QList<StatusHUDController::CandidateRow> VoiceWorkflowExecutionCoordinator::voiceWorkflowPlanRows(
    const QList<VoiceWorkflowPlanStep>& steps, const std::optional<QUuid>& agentID) const
{
    const QList<VoiceWorkflowConnectorConfig> connectors
        = m_host.enabledConnectors ? m_host.enabledConnectors(agentID) : QList<VoiceWorkflowConnectorConfig> {};
    QList<StatusHUDController::CandidateRow> rows;
    const InterfaceLanguage lang = language();
    for (const VoiceWorkflowPlanStep& step : steps) {
        const std::optional<VoiceWorkflowCandidate> candidate = step.legacyCandidate();
        const QString appName = voiceWorkflowPlanStepAppName(step, connectors, lang);
        StatusHUDController::CandidateRow row;
        row.id = step.id;
        row.title = QString::number(step.index + 1) + QStringLiteral(". ") + voiceWorkflowPlanStepTitle(step, lang);
        row.subtitle = voiceWorkflowPlanStepSubtitleParts(step, appName, lang).join(QStringLiteral(" · "));
        row.preview = voiceWorkflowPlanStepPreview(step);
        row.badge = voiceWorkflowPlanStepBadge(step, lang);
        if (candidate)
            row.iconResourceName = VoiceWorkflowAppIconAsset::resourceName(*candidate, connectors);
        row.iconFallbackText = appName;
        rows.append(std::move(row));
    }
    return rows;
}

void VoiceWorkflowExecutionCoordinator::renderVoiceWorkflowExecutionRecoveryHUD()
{
    const std::optional<VoiceWorkflowExecutionSession> session = pendingSession();
    if (!session || !session->recovery)
        return;
    const VoiceWorkflowExecutionRecovery& recovery = *session->recovery;
    const InterfaceLanguage lang = language();
    const QUuid runID = session->runID;
    const QPointer<VoiceWorkflowExecutionCoordinator> weak(this);
    using Kind = VoiceWorkflowExecutionRecoveryKind;
    namespace texts = voice_workflow_execution_texts;

    // The detail says what stopped the run; a contract run, and any run whose write may have
    // happened, adds what became of each of its outcomes. The question after an unknown write is
    // fixed text, so the destination's words on it (the app to check) follow the outcomes.
    const QString summary = texts::outcomeSummary(session->response.workflow.steps,
        voiceWorkflowExecutionLedgerStatuses(runID), session->response.workflow.removedOutcomeIDs, lang);
    const QString paragraph = QStringLiteral("\n\n");
    QString message;
    if (recovery.kind == Kind::outcomeUnknown) {
        message = VoiceWorkflowUnknownOutcomeHUDCopy::localized(lang).detail + paragraph + summary;
        const QString detail = recovery.connectorDetail.value_or(QString()).trimmed();
        if (!detail.isEmpty())
            message += paragraph + detail;
    } else {
        message = recovery.validationMessage.value_or(VoiceWorkflowRecoveryHUDCopy::displayMessage(recovery.message, lang));
        if (session->response.workflow.outcomeContractVersion == QLatin1String(kVoiceCommandOutcomeContractVersion))
            message += paragraph + summary;
    }

    StatusHUDController::Presentation presentation;
    presentation.kind = StatusHUDController::Kind::error;
    presentation.title = voice_workflow_recovery_panel_texts::recoveryTitle(recovery.kind, lang);
    presentation.detail = message;
    presentation.showsDetail = true;
    presentation.progressStartedAt = now();

    const auto bound = [weak, runID](void (VoiceWorkflowExecutionCoordinator::*operation)(const QUuid&)) {
        return [weak, runID, operation] {
            if (weak)
                (weak.data()->*operation)(runID);
        };
    };
    const VoiceWorkflowRecoveryInputApplication input = VoiceWorkflowRecoveryInputPolicy::application(
        recovery.kind, session->contentActionContext.has_value(), recovery.errorCode);
    if (recovery.kind == Kind::outcomeUnknown) {
        const auto decide = [weak, runID](VoiceWorkflowUnknownOutcomeDecisionKind kind) {
            return [weak, runID, kind] {
                if (weak)
                    weak->resolveVoiceWorkflowUnknownOutcome(runID, kind);
            };
        };
        presentation.actions.append(makeAction(texts::stopRemainingAction(lang), Role::secondary,
            decide(VoiceWorkflowUnknownOutcomeDecisionKind::stopRemaining)));
        presentation.actions.last().answersEscape = true;
        if (!session->eligibleUnrelatedOutcomeStepIDs.isEmpty()) {
            presentation.actions.append(makeAction(texts::continueUnrelatedAction(lang), Role::primary,
                decide(VoiceWorkflowUnknownOutcomeDecisionKind::continueUnrelated)));
        }
    } else {
        presentation.actions.append(makeAction(texts::finishAction(lang), Role::secondary,
            bound(&VoiceWorkflowExecutionCoordinator::cancelVoiceWorkflowExecutionSession)));
        presentation.actions.last().answersEscape = true;
        const bool hasSomethingToRetry
            = !session->response.workflow.steps.isEmpty() || !session->response.transcript.isEmpty();
        if (recovery.allowsRetry && recovery.kind != Kind::planningServiceUnavailable && hasSomethingToRetry) {
            presentation.actions.append(makeAction(texts::retryAction(lang), Role::secondary,
                bound(&VoiceWorkflowExecutionCoordinator::retryVoiceWorkflowExecutionSession)));
        }
        const bool overflow = session->overflowContinuationIndex().has_value();
        if (overflow) {
            presentation.actions.append(makeAction(texts::continueRemainingAction(lang), Role::primary,
                bound(&VoiceWorkflowExecutionCoordinator::continueVoiceWorkflowOverflow)));
        }
        if (input != VoiceWorkflowRecoveryInputApplication::none) {
            const QString title = input == VoiceWorkflowRecoveryInputApplication::clarificationAnswer
                ? texts::continueAnswerAction(lang)
                : (overflow ? texts::newInstructionAction(lang) : texts::newInstructionSubmitAction(lang));
            presentation.actions.append(makeAction(title, overflow ? Role::secondary : Role::primary,
                bound(&VoiceWorkflowExecutionCoordinator::reviseVoiceWorkflowExecutionSession)));
        }
    }
    if (input != VoiceWorkflowRecoveryInputApplication::none) {
        StatusHUDController::TextInput field;
        field.text = recovery.input;
        field.placeholder = input == VoiceWorkflowRecoveryInputApplication::clarificationAnswer
            ? voice_workflow_recovery_panel_texts::missingDetailPlaceholder(lang)
            : voice_workflow_recovery_panel_texts::completeInstructionPlaceholder(lang);
        field.isWarning = recovery.validationMessage.has_value();
        field.autoFocus = true;
        field.onTextChange = [weak, runID](const QString& text) {
            if (!weak)
                return;
            std::optional<VoiceWorkflowExecutionSession> copy = weak->pendingSession();
            if (!copy || copy->runID != runID) {
                weak->restorePendingVoiceWorkflowInteractionIfNeeded();
                return;
            }
            if (!copy->recovery)
                return;
            copy->recovery->input = text;
            copy->recovery->validationMessage.reset();
            weak->storeSession(*copy);
        };
        field.onSubmit = [weak, runID] {
            if (!weak)
                return;
            const std::optional<VoiceWorkflowExecutionSession> live = weak->pendingSession();
            if (live && live->runID == runID && live->submitContinuesOverflow())
                weak->continueVoiceWorkflowOverflow(runID);
            else
                weak->reviseVoiceWorkflowExecutionSession(runID);
        };
        presentation.textInput = std::move(field);
    }

    QList<VoiceWorkflowPlanStep> listed;
    if (recovery.stepID) {
        for (const VoiceWorkflowPlanStep& step : session->response.workflow.steps) {
            if (step.id == *recovery.stepID) {
                listed.append(step);
                break;
            }
        }
    }
    if (listed.isEmpty())
        listed = session->response.workflow.steps;
    presentation.candidateRows = voiceWorkflowPlanRows(listed, session->agentID);
    presentation.selectedCandidateIndex = -1;
    presentation.requestsKeyWindow = true;
    presentation.lifecycleID = QStringLiteral("voice_workflow_execution_recovery_") + runID.toString(QUuid::WithoutBraces);
    setStatusMessage(message);
    m_host.statusHUD->show(std::move(presentation), std::nullopt, true, nullptr);
}

bool VoiceWorkflowExecutionCoordinator::restorePendingVoiceWorkflowInteractionIfNeeded()
{
    ++m_restoreCount;
    VoiceWorkflowPendingInteractionSurfaces surfaces;
    surfaces.panels = m_host.panels;
    surfaces.statusHUD = m_host.statusHUD;
    surfaces.interfaceLanguage = [this] { return language(); };
    surfaces.setStatusMessage = [this](const QString& message) { setStatusMessage(message); };
    surfaces.clarificationPlacementContext = m_host.clarificationPlacementContext;
    surfaces.renderFieldClarification = m_host.renderFieldClarification;
    surfaces.renderPlanConfirmation = m_host.renderPlanConfirmation;
    surfaces.renderCandidateSelection = m_host.renderCandidateSelection;
    surfaces.presentPlanRetry = [this](const VoiceWorkflowPlanRetryError& retry) { presentVoiceWorkflowPlanRetry(retry); };
    surfaces.renderExecutionRecovery = [this] { renderVoiceWorkflowExecutionRecoveryHUD(); };
    surfaces.isProcessingTaskRunning = m_host.isProcessingTaskRunning;
    surfaces.resumeSession = [this](const QUuid& runID) {
        const QPointer<VoiceWorkflowExecutionCoordinator> weak(this);
        std::erase_if(m_detached, [](const QCoro::Task<void>& task) { return task.isReady(); });
        m_detached.push_back([](QPointer<VoiceWorkflowExecutionCoordinator> weak, QUuid runID) -> QCoro::Task<void> {
            if (weak)
                co_await weak->advanceVoiceWorkflowExecutionSession(runID);
        }(weak, runID));
    };
    return restorePendingVoiceWorkflowInteraction(surfaces);
}

// Until the clarification flows present their own questions, the question is parked on the panel
// state, where the restore finds it, and shown by the panel the host names, if any.
void VoiceWorkflowExecutionCoordinator::presentVoiceWorkflowFieldClarification(
    const VoiceWorkflowExecutionSession& session, const VoiceWorkflowPlanStep& step, int completedStepCount)
{
    if (m_clarificationFlows.presentField) {
        m_clarificationFlows.presentField(session, step, completedStepCount);
        return;
    }
    const VoiceWorkflowPendingFieldClarification pending = voice_workflow_pending::makeFieldClarification(session.runID,
        session.response, step, std::nullopt, session.startedAt, completedStepCount, session.agentID, std::nullopt);
    m_host.panels->setPendingVoiceWorkflowFieldClarification(pending);
    if (m_host.renderFieldClarification)
        m_host.renderFieldClarification(pending);
}

void VoiceWorkflowExecutionCoordinator::presentVoiceWorkflowStructuredClarification(const VoiceWorkflowExecutionSession& session,
    const VoiceWorkflowPlanStep& step, const QString& preferredKind, const std::optional<VoiceWorkflowResolutionRequest>& activeRequest)
{
    if (m_clarificationFlows.presentStructured) {
        m_clarificationFlows.presentStructured(session, step, preferredKind, activeRequest);
        return;
    }
    const VoiceWorkflowPendingFieldClarification pending = voice_workflow_pending::makeFieldClarification(session.runID,
        session.response, step, activeRequest, session.startedAt, m_host.runStore->dispatchedStepCount(session.runID),
        session.agentID, activeRequest ? session.activeResolutionIdentity : std::nullopt);
    m_host.panels->setPendingVoiceWorkflowFieldClarification(pending);
    if (m_host.renderFieldClarification)
        m_host.renderFieldClarification(pending);
}

void VoiceWorkflowExecutionCoordinator::presentVoiceWorkflowPlanConfirmation(
    const VoiceWorkflowExecutionSession& session, const QList<VoiceWorkflowPlanStep>& steps)
{
    if (m_clarificationFlows.presentPlanConfirmation) {
        m_clarificationFlows.presentPlanConfirmation(session, steps);
        return;
    }
    const VoiceWorkflowPendingPlanConfirmation pending = voice_workflow_pending::makePlanConfirmation(
        session.runID, session.response, steps, {}, session.startedAt, session.agentID, now());
    m_host.panels->setPendingVoiceWorkflowPlanConfirmation(pending);
    if (m_host.renderPlanConfirmation)
        m_host.renderPlanConfirmation(pending);
}

} // namespace venkal
