// A dispatch that stopped: the run's closing entry that tells the truth about what may have been
// written (nothing, part of the plan, or something nobody knows), and the retry of a partly
// written plan, which sends again only the steps still safe to send.

#include "voice-workflows/execution/voice_workflow_execution_coordinator.h"

#include "app/home/home_savings_observation.h"
#include "app/hub/hub_panel_state.h"
#include "app/localization/interface_language.h"
#include "app/shell/runtime_status_model.h"
#include "app/workflows/voice_workflow_client_error.h"
#include "connector-errors/mcp_client_manager_error.h"
#include "insertion/hud/status_hud_controller.h"
#include "voice-workflows/clarification/voice_workflow_recovery_panel_texts.h"
#include "voice-workflows/execution/voice_workflow_execution_texts.h"
#include "voice-workflows/runs/voice_workflow_run_entry.h"

#include <QPointer>

#include <array>
#include <memory>

namespace venkal {

QString VoiceWorkflowExecutionCoordinator::voiceWorkflowWriteFailureTitle(const CaughtError& error, InterfaceLanguage language)
{
    using Row = std::array<const char*, 8>;
    static constexpr Row confirmation { "Write result needs confirmation", "Resultado de escritura por confirmar",
        "Schreibergebnis muss geprüft werden", "Résultat d’écriture à confirmer", "Resultado da gravação a confirmar",
        "写入结果待确认", "書き込み結果を確認してください", "쓰기 결과 확인 필요" };
    static constexpr Row calendar { "Calendar time needed", "Se necesita la hora del calendario",
        "Kalenderzeit erforderlich", "Heure du calendrier requise", "Horário do calendário necessário", "需要补充日历时间",
        "カレンダーの時刻が必要です", "캘린더 시간 필요" };
    static constexpr Row failed { "Vozudi Ridi write failed", "Falló la escritura de Vozudi Ridi",
        "Schreiben von Vozudi Ridi fehlgeschlagen", "Échec de l’écriture de Vozudi Ridi", "Falha na gravação do Vozudi Ridi",
        "Vozudi Ridi 写入失败", "Vozudi Ridi の書き込みに失敗しました", "Vozudi Ridi 쓰기 실패" };
    const CaughtError* shown = &error;
    if (const auto* retry = error.as<VoiceWorkflowPlanRetryError>(); retry && retry->underlying)
        shown = retry->underlying.get();
    if (const auto* client = shown->as<VoiceWorkflowClientError>();
        client && client->errorCase == VoiceWorkflowClientError::Case::outcomeUnknown)
        return interface_language::textInRow(language, confirmation);
    if (const auto* connector = shown->as<MCPClientManagerError>();
        connector && connector->errorCase() == MCPClientManagerError::Case::calendarTimeMissingOrAmbiguous)
        return interface_language::textInRow(language, calendar);
    return interface_language::textInRow(language, failed);
}

void VoiceWorkflowExecutionCoordinator::finishVoiceWorkflowPlanAfterDispatchError(const std::optional<CaughtError>& error,
    const std::optional<VoiceWorkflowPlanResponse>& response, const QUuid& runID, const QList<VoiceWorkflowPlanStep>& steps,
    const QDateTime& startedAt)
{
    if (!response)
        return;
    const VoiceWorkflowPlanStep* reference
        = !steps.isEmpty() ? &steps.first() : !response->workflow.steps.isEmpty() ? &response->workflow.steps.first() : nullptr;
    const std::optional<VoiceWorkflowIntent> intent
        = reference ? std::optional(response->classificationResponse(*reference).intent) : std::nullopt;
    const std::optional<VoiceWorkflowCandidate> candidate = reference ? reference->legacyCandidate() : std::nullopt;

    if (error && error->as<VoiceWorkflowPlanRetryError>()) {
        // A retry is offered: the run waits for the user.
        recordVoiceWorkflowRun(runID, VoiceWorkflowRunStatus::awaitingUser, intent, candidate, std::nullopt, startedAt, 0);
        return;
    }
    const int dispatched = m_host.runStore->dispatchedStepCount(runID);
    const bool uncertain = m_host.runStore->hasUncertainStep(steps, runID);
    VoiceWorkflowRunStatus status = VoiceWorkflowRunStatus::partiallyDispatched;
    QString completion = QStringLiteral("partially_succeeded");
    if (uncertain) {
        status = VoiceWorkflowRunStatus::outcomeUnknown;
        completion = QStringLiteral("outcome_unknown");
    } else if (dispatched < 1 && !error) {
        status = VoiceWorkflowRunStatus::canceled;
        completion = QStringLiteral("canceled");
    } else if (dispatched < 1) {
        status = VoiceWorkflowRunStatus::failed;
        completion = QStringLiteral("failed");
    }
    const QString errorCode = error ? voiceWorkflowAnalyticsErrorCode(*error) : QStringLiteral("canceled");
    // What may have been written names no destination on the Home page; a run that wrote
    // nothing forgets its scope (both done by the run record).
    if (!recordVoiceWorkflowRun(runID, status, intent, uncertain ? std::nullopt : candidate, errorCode, startedAt,
            dispatched > 0 ? std::optional(std::max(dispatched, 1)) : std::optional(0)))
        return;
    trackWorkflowCompleted(completion, dispatched, voice_workflow_ledger_json::durationMilliseconds(startedAt, now()), errorCode);
}

void VoiceWorkflowExecutionCoordinator::presentVoiceWorkflowPlanRetry(const VoiceWorkflowPlanRetryError& retry)
{
    const QList<VoiceWorkflowPlanStep> steps = retry.steps ? *retry.steps : QList<VoiceWorkflowPlanStep> {};
    const QList<VoiceWorkflowPlanStep> pending = m_host.runStore->pendingSteps(steps, retry.runID);
    const InterfaceLanguage lang = language();
    namespace texts = voice_workflow_recovery_panel_texts;
    if (pending.isEmpty() || m_host.runStore->hasUncertainStep(steps, retry.runID)) {
        // Nothing is safe to send again: the offer goes, and the run, which waited for the user,
        // is closed with what stopped it.
        m_host.panels->setPendingVoiceWorkflowPlanRetry(std::nullopt);
        const CaughtError reason = retry.underlying ? *retry.underlying : CaughtError(retry);
        if (retry.response && retry.underlying)
            finishVoiceWorkflowPlanAfterDispatchError(reason, *retry.response, retry.runID, steps, retry.startedAt);
        StatusHUDController::Presentation presentation;
        presentation.kind = StatusHUDController::Kind::error;
        presentation.title = voiceWorkflowWriteFailureTitle(reason, lang);
        presentation.detail = errorMessage(reason);
        presentation.progressStartedAt = now();
        m_host.statusHUD->show(std::move(presentation), 2.6, true, nullptr);
        return;
    }
    m_host.panels->setPendingVoiceWorkflowPlanRetry(retry);
    const QPointer<VoiceWorkflowExecutionCoordinator> weak(this);
    const QUuid runID = retry.runID;
    StatusHUDController::Presentation presentation;
    presentation.kind = StatusHUDController::Kind::error;
    presentation.title = texts::planRetryTitle(lang);
    presentation.detail
        = texts::planRetryDetail(m_host.runStore->dispatchedStepCount(runID), int(pending.size()), lang);
    presentation.showsDetail = true;
    presentation.progressStartedAt = now();
    StatusHUDController::Action close;
    close.title = texts::planRetryCloseAction(lang);
    close.role = StatusHUDController::Action::Role::secondary;
    close.answersEscape = true;
    close.handler = [weak, runID] {
        if (weak)
            weak->closePendingVoiceWorkflowPlanRetry(runID);
    };
    StatusHUDController::Action again;
    again.title = texts::planRetryUnfinishedAction(lang);
    again.role = StatusHUDController::Action::Role::primary;
    again.handler = [weak] {
        if (weak)
            weak->retryPendingVoiceWorkflowPlan();
    };
    presentation.actions = { std::move(close), std::move(again) };
    presentation.selectedCandidateIndex = 0;
    presentation.requestsKeyWindow = false;
    presentation.lifecycleID = QStringLiteral("voice_workflow_plan_retry_") + runID.toString(QUuid::WithoutBraces).toUpper();
    m_host.statusHUD->show(std::move(presentation), std::nullopt, true, nullptr);
}

void VoiceWorkflowExecutionCoordinator::retryPendingVoiceWorkflowPlan()
{
    const std::optional<VoiceWorkflowPlanRetryError> pending = m_host.panels->pendingVoiceWorkflowPlanRetry();
    if (!pending || !pending->steps || !pending->response)
        return;
    const VoiceWorkflowPlanRetryError retry = *pending;
    const QList<VoiceWorkflowPlanStep> remaining = m_host.runStore->pendingSteps(*retry.steps, retry.runID);
    const bool uncertain = m_host.runStore->hasUncertainStep(*retry.steps, retry.runID);
    m_host.panels->setPendingVoiceWorkflowPlanRetry(std::nullopt);
    m_host.statusHUD->hide(StatusHUDController::DismissReason::manual);
    // Nothing left, or a step that may have been written: nothing is ever sent again.
    if (remaining.isEmpty() || uncertain)
        return;
    QPointer<VoiceWorkflowExecutionCoordinator> self(this);
    const auto work = [self, retry]() -> QCoro::Task<void> {
        if (!self)
            co_return;
        QCoro::Task<void> retrying = self->runPlanRetry(retry);
        co_await std::move(retrying);
    };
    if (m_host.startTrackedTask && m_host.startTrackedTask(true, work))
        return;
    // Another task holds the application: the offer stays, and the user is told why.
    presentVoiceWorkflowPlanRetry(retry);
    const QString message = voice_workflow_execution_texts::taskStillProcessing(language());
    setStatusMessage(message);
    m_host.statusHUD->showToast(message, 1.8);
}

QCoro::Task<void> VoiceWorkflowExecutionCoordinator::runPlanRetry(VoiceWorkflowPlanRetryError retry)
{
    QPointer<VoiceWorkflowExecutionCoordinator> self(this);
    const QList<VoiceWorkflowPlanStep> steps = *retry.steps;
    const QList<VoiceWorkflowPlanStep> attention = retry.attentionSteps ? *retry.attentionSteps : QList<VoiceWorkflowPlanStep> {};
    const QUuid generation = m_host.panels->voiceWorkflowSessionGeneration();
    DispatchOptions options;
    options.startedAt = retry.startedAt;
    // The writes are checked against the bindings of the first dispatch.
    if (retry.requestContext)
        options.requestContext = *retry.requestContext;
    options.showsSuccessHUD = options.finalizesWorkflow = attention.isEmpty();
    QCoro::Task<DispatchOutcome> dispatching
        = dispatchVoiceWorkflowPlanSteps(steps, *retry.response, retry.runID, retry.agentID, options);
    const DispatchOutcome outcome = co_await std::move(dispatching);
    if (!self)
        co_return;
    if (outcome.completed) {
        if (!attention.isEmpty() && m_host.presentRemainingAttention)
            m_host.presentRemainingAttention(retry.runID, *retry.response, attention, retry.startedAt, retry.agentID);
        co_return;
    }
    // Another account: the session change closes the run, and says nothing.
    if (m_host.panels->voiceWorkflowSessionGeneration() != generation)
        co_return;
    if (!outcome.error) {
        // Stopped before a write (closed or cancelled meanwhile): finished without a word.
        finishVoiceWorkflowPlanAfterDispatchError(std::nullopt, *retry.response, retry.runID, steps, retry.startedAt);
        co_return;
    }
    const CaughtError& error = *outcome.error;
    const bool offerAgain = m_host.runStore->dispatchedStepCount(retry.runID) >= 1
        && !m_host.runStore->pendingSteps(steps, retry.runID).isEmpty() && !m_host.runStore->hasUncertainStep(steps, retry.runID);
    std::optional<VoiceWorkflowPlanRetryError> again;
    if (offerAgain) {
        again = retry;
        again->underlying = std::make_shared<const CaughtError>(error);
    }
    const CaughtError reported = again ? CaughtError(*again) : error;
    finishVoiceWorkflowPlanAfterDispatchError(reported, *retry.response, retry.runID, steps, retry.startedAt);
    const InterfaceLanguage lang = language();
    const QString message = errorMessage(error);
    const QString title = voiceWorkflowWriteFailureTitle(reported, lang);
    setStatusMessage(message);
    if (m_host.recordAppError)
        m_host.recordAppError(title, message, QStringLiteral("voice_workflow"), error);
    if (again) {
        presentVoiceWorkflowPlanRetry(*again);
        co_return;
    }
    StatusHUDController::Presentation presentation;
    presentation.kind = StatusHUDController::Kind::error;
    presentation.title = title;
    presentation.detail = message;
    presentation.progressStartedAt = now();
    m_host.statusHUD->show(std::move(presentation), 2.6, true, nullptr);
}

} // namespace venkal
