// The recovery panel of a stopped run: its message, the plan rows, the actions and the text
// field. Every action and callback holds the coordinator weakly and carries the run id of the
// drawing, so a panel left over from an earlier run changes nothing of a newer one.

#include "voice-workflows/execution/voice_workflow_execution_coordinator.h"

#include "app/hub/hub_panel_state.h"
#include "app/shell/runtime_status_model.h"
#include "voice-workflows/clarification/voice_workflow_app_icon_asset.h"
#include "voice-workflows/clarification/voice_workflow_plan_step_presentation.h"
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
    namespace texts = voice_workflow_plan_step_presentation;
    for (const VoiceWorkflowPlanStep& step : steps) {
        const std::optional<VoiceWorkflowCandidate> candidate = step.legacyCandidate();
        const QString appName = texts::appName(step, connectors, lang);
        StatusHUDController::CandidateRow row;
        row.id = step.id;
        row.title = QString::number(step.index + 1) + QStringLiteral(". ") + texts::title(step);
        row.subtitle = texts::subtitleParts(step, appName).join(QStringLiteral(" · "));
        row.preview = texts::preview(step);
        row.badge = texts::badge(step);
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

    // The panel's titles, unknown-outcome copy and outcome summary belong to the clarification
    // panels; until they exist the panel shows the recovery's own message.
    QString message = recovery.validationMessage.value_or(
        VoiceWorkflowRecoveryHUDCopy::displayMessage(recovery.message, lang));
    if (recovery.kind == Kind::outcomeUnknown)
        message = VoiceWorkflowRecoveryHUDCopy::displayMessage(recovery.message, lang);

    StatusHUDController::Presentation presentation;
    presentation.kind = StatusHUDController::Kind::error;
    presentation.title = message;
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
        if (!session->eligibleUnrelatedOutcomeStepIDs.isEmpty()) {
            presentation.actions.append(makeAction(texts::continueUnrelatedAction(lang), Role::primary,
                decide(VoiceWorkflowUnknownOutcomeDecisionKind::continueUnrelated)));
        }
    } else {
        presentation.actions.append(makeAction(texts::finishAction(lang), Role::secondary,
            bound(&VoiceWorkflowExecutionCoordinator::cancelVoiceWorkflowExecutionSession)));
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
    m_host.statusHUD->show(std::move(presentation), std::nullopt, false, nullptr);
}

bool VoiceWorkflowExecutionCoordinator::restorePendingVoiceWorkflowInteractionIfNeeded()
{
    ++m_restoreCount;
    const HubPanelState& panels = *m_host.panels;
    if (panels.pendingVoiceWorkflowFieldClarification() || panels.pendingVoiceWorkflowPlanConfirmation()
        || panels.pendingVoiceWorkflowSelection() || panels.pendingVoiceWorkflowPlanRetry())
        return true;
    const std::optional<VoiceWorkflowExecutionSession> session = pendingSession();
    if (!session)
        return false;
    if (session->recovery) {
        renderVoiceWorkflowExecutionRecoveryHUD();
        return true;
    }
    if (m_host.isProcessingTaskRunning && m_host.isProcessingTaskRunning()) {
        static constexpr std::array<const char*, 8> stillProcessing { "Vozudi Ridi is still processing.",
            "Vozudi Ridi todavía se está procesando.", "Vozudi Ridi wird noch verarbeitet.",
            "Vozudi Ridi est toujours en cours de traitement.", "O Vozudi Ridi ainda está a ser processado.",
            "当前 Vozudi Ridi 仍在处理中。", "Vozudi Ridi はまだ処理中です。", "Vozudi Ridi가 아직 처리 중입니다." };
        const QString message = interface_language::textInRow(language(), stillProcessing);
        setStatusMessage(message);
        m_host.statusHUD->showToast(message, 1.5);
        return true;
    }
    const QUuid runID = session->runID;
    const QPointer<VoiceWorkflowExecutionCoordinator> weak(this);
    std::erase_if(m_detached, [](const QCoro::Task<void>& task) { return task.isReady(); });
    m_detached.push_back([](QPointer<VoiceWorkflowExecutionCoordinator> weak, QUuid runID) -> QCoro::Task<void> {
        if (weak)
            co_await weak->advanceVoiceWorkflowExecutionSession(runID);
    }(weak, runID));
    return true;
}

// The clarification panels' least form: the pending interaction is kept on the panel state,
// where their restore finds it.
void VoiceWorkflowExecutionCoordinator::presentVoiceWorkflowFieldClarification(
    const VoiceWorkflowExecutionSession&, const VoiceWorkflowPlanStep& step, int)
{
    VoiceWorkflowPendingFieldClarification pending;
    pending.step = step.id;
    m_host.panels->setPendingVoiceWorkflowFieldClarification(pending);
}

void VoiceWorkflowExecutionCoordinator::presentVoiceWorkflowStructuredClarification(const VoiceWorkflowExecutionSession&,
    const VoiceWorkflowPlanStep& step, const QString& preferredKind, const std::optional<VoiceWorkflowResolutionRequest>&)
{
    VoiceWorkflowPendingFieldClarification pending;
    pending.step = step.id;
    pending.selectedOption = preferredKind;
    m_host.panels->setPendingVoiceWorkflowFieldClarification(pending);
}

void VoiceWorkflowExecutionCoordinator::presentVoiceWorkflowPlanConfirmation(
    const VoiceWorkflowExecutionSession&, const QList<VoiceWorkflowPlanStep>& steps)
{
    QStringList ids;
    for (const VoiceWorkflowPlanStep& step : steps)
        ids.append(step.id);
    m_host.panels->setPendingVoiceWorkflowPlanConfirmation(VoiceWorkflowPendingPlanConfirmation { ids });
}

} // namespace venkal
