// Closing a run's open question without an answer: the plan confirmation, the field question,
// the destination chooser and the plan-retry offer. One procedure: the question must be the one
// the caller means; a run still executing goes to the session cancel; otherwise the question is
// cleared and the run settled from what the step ledger says was written. A run with a write
// that may have happened settles as unknown, never as "nothing was created".

#include "voice-workflows/execution/voice_workflow_execution_coordinator.h"

#include "app/analytics/analytics_service.h"
#include "app/hub/hub_panel_state.h"
#include "app/localization/interface_language.h"
#include "app/storage/raw_value_enum.h"
#include "insertion/hud/status_hud_controller.h"
#include "voice-workflows/execution/voice_workflow_execution_texts.h"
#include "voice-workflows/runs/voice_workflow_run_entry.h"

#include <algorithm>
#include <array>

namespace venkal {

namespace {

using Row = std::array<const char*, 8>;

QString withCount(InterfaceLanguage language, const Row& row, int count)
{
    return interface_language::textInRow(language, row).replace(QStringLiteral("{0}"), QString::number(count));
}

constexpr Row canceledTitle { "Canceled", "Cancelado", "Abgebrochen", "Annulé", "Cancelado", "已取消", "キャンセルしました", "취소됨" };
constexpr Row partlyTitle { "Partly completed", "Parcialmente completado", "Teilweise erledigt", "Partiellement terminé",
    "Parcialmente concluído", "部分完成", "一部完了", "일부 완료" };
constexpr Row noStepsRun { "No steps were run.", "No se ejecutó ningún paso.", "Es wurden keine Schritte ausgeführt.",
    "Aucune étape n’a été exécutée.", "Nenhuma etapa foi executada.", "没有执行任何步骤。", "どのステップも実行されませんでした。",
    "실행된 단계가 없습니다." };
constexpr Row nothingCreated { "Nothing was created.", "No se creó nada.", "Es wurde nichts erstellt.", "Rien n’a été créé.",
    "Nada foi criado.", "没有创建这项内容。", "何も作成されませんでした。", "아무것도 만들어지지 않았습니다." };
constexpr Row nothingWritten { "Nothing was written to a connected tool.", "No se escribió nada en una herramienta conectada.",
    "In kein verbundenes Tool wurde etwas geschrieben.", "Rien n’a été écrit dans un outil connecté.",
    "Nada foi gravado em uma ferramenta conectada.", "没有写入任何连接工具。", "接続されたツールには何も書き込まれませんでした。",
    "연결된 도구에 아무것도 기록되지 않았습니다." };
constexpr Row confirmationPartly { "{0} item(s) completed; the remaining steps were not run.",
    "Se completaron {0} elemento(s); los pasos restantes no se ejecutaron.",
    "{0} Element(e) abgeschlossen; die übrigen Schritte wurden nicht ausgeführt.",
    "{0} élément(s) terminé(s) ; les étapes restantes n’ont pas été exécutées.",
    "{0} item(ns) concluído(s); as etapas restantes não foram executadas.", "已完成 {0} 项；其余步骤没有执行。",
    "{0} 件が完了しました。残りのステップは実行されませんでした。", "{0}개 항목이 완료되었고 나머지 단계는 실행되지 않았습니다." };
constexpr Row fieldPartly { "{0} item(s) were completed; the unfinished part was not created.",
    "Se completaron {0} elemento(s); la parte sin terminar no se creó.",
    "{0} Element(e) wurden abgeschlossen; der unvollständige Teil wurde nicht erstellt.",
    "{0} élément(s) ont été terminés ; la partie inachevée n’a pas été créée.",
    "{0} item(ns) foram concluídos; a parte incompleta não foi criada.", "已完成 {0} 项；未补充的部分没有创建。",
    "{0} 件が完了しました。未完成の部分は作成されませんでした。", "{0}개 항목이 완료되었고 완성되지 않은 부분은 만들어지지 않았습니다." };
constexpr Row selectionPartly { "{0} item(s) completed; the part without a selected destination was not created.",
    "Se completaron {0} elemento(s); la parte sin destino elegido no se creó.",
    "{0} Element(e) abgeschlossen; der Teil ohne gewähltes Ziel wurde nicht erstellt.",
    "{0} élément(s) terminé(s) ; la partie sans destination choisie n’a pas été créée.",
    "{0} item(ns) concluído(s); a parte sem destino escolhido não foi criada.", "已完成 {0} 项；未选择目标的部分没有创建。",
    "{0} 件が完了しました。送信先が選ばれていない部分は作成されませんでした。",
    "{0}개 항목이 완료되었고 대상을 선택하지 않은 부분은 만들어지지 않았습니다." };

AnalyticsValue integer(qint64 value)
{
    return AnalyticsValue(value);
}

AnalyticsValue text(const QString& value)
{
    return AnalyticsValue(value);
}

} // namespace

// What one closed question leaves to settle.
struct VoiceWorkflowExecutionCoordinator::QuestionClose {
    QUuid runID;
    QDateTime startedAt;
    int count = 0;
    std::optional<VoiceWorkflowIntent> intent;
    std::optional<VoiceWorkflowCandidate> candidate;
    // The plan's steps, for the steps whose write may have happened.
    QList<VoiceWorkflowPlanStep> planSteps;
    VoiceWorkflowRunStatus nothingWrittenStatus = VoiceWorkflowRunStatus::canceled;
    QString errorCode;
    // The operation's own events, logged whether or not the entry is written.
    std::function<void()> logOwnEvents;
    bool presentsHUD = false;
    bool hidesStatusHUDFirst = false;
    const Row* nothingDetail = nullptr;
    const Row* partlyDetail = nullptr;
};

void VoiceWorkflowExecutionCoordinator::settleClosedQuestion(const QuestionClose& close)
{
    const VoiceWorkflowLedgerStatuses statuses = voiceWorkflowExecutionLedgerStatuses(close.runID);
    const bool unknown = m_host.panels->voiceWorkflowWritePhase().runID() == close.runID
        || std::any_of(close.planSteps.cbegin(), close.planSteps.cend(),
            [&](const VoiceWorkflowPlanStep& step) { return isUncertainStep(statuses, step.id); });
    const VoiceWorkflowRunStatus status = unknown ? VoiceWorkflowRunStatus::outcomeUnknown
        : close.count < 1                         ? close.nothingWrittenStatus
                                                  : VoiceWorkflowRunStatus::partiallyDispatched;
    const bool written = recordVoiceWorkflowRun(close.runID, status, close.intent, unknown ? std::nullopt : close.candidate,
        close.errorCode, close.startedAt, close.count);
    if (close.logOwnEvents)
        close.logOwnEvents();
    if (written) {
        const QString completion = unknown ? QStringLiteral("outcome_unknown")
            : close.count >= 1             ? QStringLiteral("partially_succeeded")
            : status == VoiceWorkflowRunStatus::failed ? QStringLiteral("failed")
                                                       : QStringLiteral("canceled");
        trackWorkflowCompleted(completion, close.count,
            voice_workflow_ledger_json::durationMilliseconds(close.startedAt, now()), close.errorCode);
    }
    if (!close.presentsHUD)
        return;
    if (close.hidesStatusHUDFirst)
        m_host.statusHUD->hide(StatusHUDController::DismissReason::manual);
    const InterfaceLanguage lang = language();
    StatusHUDController::Presentation presentation;
    presentation.kind = StatusHUDController::Kind::error;
    if (unknown) {
        presentation.title = voice_workflow_execution_texts::unknownEndingTitle(lang);
        presentation.detail = voice_workflow_execution_texts::unknownEndingDetail(lang);
    } else if (close.count < 1) {
        presentation.title = interface_language::textInRow(lang, canceledTitle);
        presentation.detail = interface_language::textInRow(lang, *close.nothingDetail);
    } else {
        presentation.title = interface_language::textInRow(lang, partlyTitle);
        presentation.detail = withCount(lang, *close.partlyDetail, close.count);
    }
    // What was and was not created is the answer to the cancel: drawn, not only the title.
    presentation.showsDetail = true;
    presentation.progressStartedAt = now();
    m_host.statusHUD->show(std::move(presentation), 1.4, true, nullptr);
}

void VoiceWorkflowExecutionCoordinator::cancelVoiceWorkflowPlanConfirmation(
    const std::optional<QUuid>& expectedRunID, const QString& reason, bool presentsHUD)
{
    const std::optional<VoiceWorkflowPendingPlanConfirmation> pending = m_host.panels->pendingVoiceWorkflowPlanConfirmation();
    if (!pending || (expectedRunID && *expectedRunID != pending->runID)) {
        restorePendingVoiceWorkflowInteractionIfNeeded();
        return;
    }
    const QList<VoiceWorkflowPlanStep> steps = pending->steps ? *pending->steps : QList<VoiceWorkflowPlanStep> {};
    const qint64 attention = pending->attentionSteps ? pending->attentionSteps->size() : 0;
    recordDebugEvent(pending->runID, QStringLiteral("plan_confirmation_cancelled"), pending->agentID,
        { { QStringLiteral("reason"), reason }, { QStringLiteral("step_count"), int(steps.size()) },
            { QStringLiteral("attention_step_count"), attention }, { QStringLiteral("presents_hud"), presentsHUD } });
    const std::optional<VoiceWorkflowExecutionSession> session = pendingSession();
    m_host.panels->setPendingVoiceWorkflowPlanConfirmation(std::nullopt);
    m_host.panels->setVoiceWorkflowSelectionKeyMonitor(std::nullopt);
    if (session && session->runID == pending->runID) {
        cancelVoiceWorkflowExecutionSession(pending->runID);
        return;
    }
    QuestionClose close;
    close.runID = pending->runID;
    close.startedAt = pending->startedAt;
    close.count = m_host.runStore->dispatchedStepCount(pending->runID);
    if (!steps.isEmpty() && pending->response) {
        close.intent = pending->response->classificationResponse(steps.first()).intent;
        close.candidate = steps.first().legacyCandidate();
    }
    if (pending->response)
        close.planSteps = pending->response->workflow.steps;
    close.errorCode = reason;
    close.presentsHUD = presentsHUD;
    close.nothingDetail = &noStepsRun;
    close.partlyDetail = &confirmationPartly;
    const QDateTime startedAt = pending->startedAt;
    const qint64 stepCount = steps.size();
    close.logOwnEvents = [this, reason, stepCount, startedAt] {
        m_host.analytics->logEvent(QStringLiteral("voice_workflow_plan_cancelled"),
            { { QStringLiteral("reason"), text(reason) }, { QStringLiteral("step_count"), integer(stepCount) },
                { QStringLiteral("duration_ms"), integer(voice_workflow_ledger_json::durationMilliseconds(startedAt, now())) } });
    };
    settleClosedQuestion(close);
}

void VoiceWorkflowExecutionCoordinator::cancelVoiceWorkflowFieldClarification(const std::optional<QUuid>& expectedRunID,
    const std::optional<VoiceWorkflowResolutionIdentity>& expectedIdentity, const QString& reason, bool presentsHUD)
{
    const std::optional<VoiceWorkflowPendingFieldClarification> pending = m_host.panels->pendingVoiceWorkflowFieldClarification();
    if (!pending) {
        hideClarification();
        restorePendingVoiceWorkflowInteractionIfNeeded();
        return;
    }
    if ((expectedRunID && *expectedRunID != pending->runID)
        || (expectedIdentity && (!pending->resolutionIdentity || *pending->resolutionIdentity != *expectedIdentity))) {
        restorePendingVoiceWorkflowInteractionIfNeeded();
        return;
    }
    // The backend may end a versioned question itself; the question then stays until it answers.
    if (reason == QLatin1String("user_canceled") && m_host.startControlResolution
        && m_host.startControlResolution(*pending, VoiceWorkflowResolutionEventKind::cancel))
        return;
    hideClarification();
    const std::optional<VoiceWorkflowExecutionSession> session = pendingSession();
    m_host.panels->setPendingVoiceWorkflowFieldClarification(std::nullopt);
    if (session && session->runID == pending->runID) {
        cancelVoiceWorkflowExecutionSession(pending->runID);
        return;
    }
    QuestionClose close;
    close.runID = pending->runID;
    close.startedAt = pending->startedAt;
    close.count = std::max(m_host.runStore->dispatchedStepCount(pending->runID), pending->completedStepCount);
    if (pending->step && pending->response) {
        close.intent = pending->response->classificationResponse(*pending->step).intent;
        close.candidate = pending->step->legacyCandidate();
    }
    if (pending->response)
        close.planSteps = pending->response->workflow.steps;
    close.errorCode = reason;
    close.presentsHUD = presentsHUD;
    close.hidesStatusHUDFirst = true;
    close.nothingDetail = &nothingCreated;
    close.partlyDetail = &fieldPartly;
    const QString stepField = pending->step && pending->step->clarification ? pending->step->clarification->field : QString();
    const QString actionKind = pending->step ? pending->step->kind : QString();
    const auto request = pending->resolutionRequest;
    const qint64 planVersion = pending->response ? pending->response->workflow.planVersion : 0;
    const int count = close.count;
    close.logOwnEvents = [this, stepField, actionKind, request, planVersion, reason, count] {
        m_host.analytics->logEvent(QStringLiteral("voice_workflow_field_clarified"),
            { { QStringLiteral("field"), text(stepField.isEmpty() ? QStringLiteral("unknown") : stepField) },
                { QStringLiteral("action_kind"), text(actionKind) }, { QStringLiteral("status"), text(QStringLiteral("canceled")) },
                { QStringLiteral("reason"), text(reason) }, { QStringLiteral("completed_step_count"), integer(count) } });
        const QString fieldCode = request ? request->field : stepField.isEmpty() ? QStringLiteral("unknown") : stepField;
        m_host.analytics->logEvent(QStringLiteral("voice_workflow_clarification_answered"),
            { { QStringLiteral("clarification_kind"), text(request ? request->kind : QStringLiteral("field_input")) },
                { QStringLiteral("field_code"), text(fieldCode) }, { QStringLiteral("answer_source"), text(QStringLiteral("cancel")) },
                { QStringLiteral("status"), text(QStringLiteral("canceled")) }, { QStringLiteral("plan_version"), integer(planVersion) } });
    };
    settleClosedQuestion(close);
}

void VoiceWorkflowExecutionCoordinator::cancelVoiceWorkflowCandidateSelection(
    const std::optional<QUuid>& expectedRunID, const QString& reason, bool presentsHUD)
{
    const std::optional<VoiceWorkflowPendingSelection> pending = m_host.panels->pendingVoiceWorkflowSelection();
    if (!pending || (expectedRunID && *expectedRunID != pending->runID)) {
        restorePendingVoiceWorkflowInteractionIfNeeded();
        return;
    }
    const std::optional<VoiceWorkflowExecutionSession> session = pendingSession();
    m_host.panels->setVoiceWorkflowSelectionKeyMonitor(std::nullopt);
    m_host.panels->setPendingVoiceWorkflowSelection(std::nullopt);
    if (session && session->runID == pending->runID) {
        cancelVoiceWorkflowExecutionSession(pending->runID);
        return;
    }
    QuestionClose close;
    close.runID = pending->runID;
    close.startedAt = pending->startedAt;
    close.count = m_host.runStore->dispatchedStepCount(pending->runID);
    if (pending->response)
        close.intent = pending->response->intent;
    if (pending->planResponse)
        close.planSteps = pending->planResponse->workflow.steps;
    close.errorCode = reason;
    close.presentsHUD = presentsHUD;
    close.nothingDetail = &nothingWritten;
    close.partlyDetail = &selectionPartly;
    const QString category = pending->response ? rawValue(pending->response->intent.category) : QStringLiteral("other");
    const qint64 candidates = pending->candidates ? pending->candidates->size() : 0;
    const QDateTime startedAt = pending->startedAt;
    close.logOwnEvents = [this, reason, category, candidates, startedAt] {
        m_host.analytics->logEvent(QStringLiteral("voice_workflow_cancelled"),
            { { QStringLiteral("reason"), text(reason) }, { QStringLiteral("intent_category"), text(category) },
                { QStringLiteral("candidate_count"), integer(candidates) },
                { QStringLiteral("duration_ms"), integer(voice_workflow_ledger_json::durationMilliseconds(startedAt, now())) } });
    };
    settleClosedQuestion(close);
}

void VoiceWorkflowExecutionCoordinator::closePendingVoiceWorkflowPlanRetry(const std::optional<QUuid>& expectedRunID)
{
    const std::optional<VoiceWorkflowPlanRetryError> pending = m_host.panels->pendingVoiceWorkflowPlanRetry();
    if (!pending || (expectedRunID && *expectedRunID != pending->runID))
        return;
    m_host.panels->setPendingVoiceWorkflowPlanRetry(std::nullopt);
    m_host.statusHUD->hide(StatusHUDController::DismissReason::manual);
    QuestionClose close;
    close.runID = pending->runID;
    close.startedAt = pending->startedAt;
    close.count = m_host.runStore->dispatchedStepCount(pending->runID);
    if (pending->steps && !pending->steps->isEmpty() && pending->response) {
        close.intent = pending->response->classificationResponse(pending->steps->first()).intent;
        close.candidate = pending->steps->first().legacyCandidate();
    }
    if (pending->response)
        close.planSteps = pending->response->workflow.steps;
    close.nothingWrittenStatus = VoiceWorkflowRunStatus::failed;
    close.errorCode = QStringLiteral("retry_dismissed");
    settleClosedQuestion(close);
}

} // namespace venkal
