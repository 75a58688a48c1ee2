// The user ends a running workflow: the steps that never reached a connector are marked skipped,
// the run gets its closing entry, the Home page and analytics are told, every open question of
// the run is closed and a short panel says what was created. A write that may have happened
// (a step still dispatching or unknown, or a request that has left) is never reported as
// "nothing was created": the run then ends as unknown.

#include "voice-workflows/execution/voice_workflow_execution_coordinator.h"

#include "app/analytics/analytics_service.h"
#include "app/hub/hub_panel_state.h"
#include "app/localization/interface_language.h"
#include "insertion/hud/status_hud_controller.h"
#include "voice-workflows/execution/voice_workflow_execution_texts.h"
#include "voice-workflows/plan/voice_workflow_plan_contract.h"
#include "voice-workflows/runs/voice_workflow_run_entry.h"

#include <algorithm>
#include <array>

namespace venkal {

namespace {

using Row = std::array<const char*, 8>;

QString finishedTitle(InterfaceLanguage language)
{
    static constexpr Row row { "Finished", "Finalizado", "Beendet", "Terminé", "Encerrado", "已结束", "終了しました", "종료됨" };
    return interface_language::textInRow(language, row);
}

QString nothingCreatedAgain(InterfaceLanguage language)
{
    static constexpr Row row { "Nothing was created. You can enter the instruction again.",
        "No se creó nada. Puedes volver a escribir la instrucción.",
        "Es wurde nichts erstellt. Du kannst die Anweisung erneut eingeben.",
        "Rien n’a été créé. Vous pouvez saisir à nouveau l’instruction.",
        "Nada foi criado. Você pode digitar a instrução novamente.", "没有创建任何内容，你可以重新输入指令。",
        "何も作成されませんでした。指示をもう一度入力できます。", "아무것도 만들어지지 않았습니다. 지시를 다시 입력할 수 있습니다." };
    return interface_language::textInRow(language, row);
}

QString partlyFinishedTitle(InterfaceLanguage language)
{
    static constexpr Row row { "Finished, partly completed", "Finalizado, completado en parte", "Beendet, teilweise erledigt",
        "Terminé, en partie accompli", "Encerrado, parcialmente concluído", "已结束，部分完成", "終了しました（一部完了）",
        "종료됨, 일부 완료" };
    return interface_language::textInRow(language, row);
}

// "{0} item(s) completed; the rest were not created." with the count in place.
QString partlyFinishedDetail(InterfaceLanguage language, int count)
{
    static constexpr Row row { "{0} item(s) completed; the rest were not created.",
        "{0} elemento(s) completado(s); el resto no se creó.", "{0} Element(e) abgeschlossen; der Rest wurde nicht erstellt.",
        "{0} élément(s) terminé(s) ; les autres n’ont pas été créés.",
        "{0} item(ns) concluído(s); os restantes não foram criados.", "已完成 {0} 项，其余项目未创建。",
        "{0} 件が完了しました。残りは作成されませんでした。", "{0}개 항목이 완료되었고 나머지는 만들어지지 않았습니다." };
    return interface_language::textInRow(language, row).replace(QStringLiteral("{0}"), QString::number(count));
}

} // namespace

void VoiceWorkflowExecutionCoordinator::cancelVoiceWorkflowExecutionSession(const QUuid& expectedRunID)
{
    const std::optional<VoiceWorkflowExecutionSession> session = pendingSession();
    if (!session || session->runID != expectedRunID) {
        restorePendingVoiceWorkflowInteractionIfNeeded();
        return;
    }
    const QUuid runID = session->runID;
    const QList<VoiceWorkflowPlanStep>& steps = session->response.workflow.steps;
    const bool contract
        = session->response.workflow.outcomeContractVersion == QString::fromLatin1(kVoiceCommandOutcomeContractVersion);
    const QDateTime at = now();

    VoiceWorkflowLedgerStatuses statuses = voiceWorkflowExecutionLedgerStatuses(runID);
    if (contract) {
        for (const VoiceWorkflowPlanStep& step : steps) {
            if (statuses.contains(step.id))
                continue;
            const std::optional<VoiceWorkflowCandidate> candidate = step.legacyCandidate();
            VoiceWorkflowRunStore::StepRecord record;
            record.runID = runID;
            record.backendRunID = session->response.runID;
            record.stepID = step.id;
            record.stepIndex = step.index;
            record.status = VoiceWorkflowPlanStepLedgerStatus::skipped;
            record.serverID = candidate ? std::optional(candidate->serverID) : std::nullopt;
            record.toolName = candidate ? std::optional(candidate->toolName) : std::nullopt;
            record.errorCode = QStringLiteral("user_canceled");
            record.at = at;
            m_host.runStore->recordStepStatus(record);
        }
        statuses = voiceWorkflowExecutionLedgerStatuses(runID);
    }

    const int dispatched = m_host.runStore->dispatchedStepCount(runID);
    // The request of a write still in flight may have reached the provider.
    const bool requestInFlight = m_host.panels->voiceWorkflowWritePhase().runID() == runID;
    const int uncertain = int(std::count_if(steps.cbegin(), steps.cend(),
        [&](const VoiceWorkflowPlanStep& step) { return isUncertainStep(statuses, step.id); }));
    const bool unknown = uncertain > 0 || requestInFlight;
    const QString errorCode = session->recovery ? session->recovery->terminalErrorCode() : QStringLiteral("user_finished_recovery");
    const bool cursorInPlan = session->cursor >= 0 && session->cursor < steps.size();
    const std::optional<VoiceWorkflowIntent> intent = cursorInPlan
        ? std::optional(session->response.classificationResponse(steps.at(session->cursor)).intent)
        : std::nullopt;
    const std::optional<VoiceWorkflowCandidate> candidate
        = cursorInPlan ? steps.at(session->cursor).legacyCandidate() : std::nullopt;

    const VoiceWorkflowRunStatus status = unknown ? VoiceWorkflowRunStatus::outcomeUnknown
        : dispatched > 0                          ? VoiceWorkflowRunStatus::partiallyDispatched
                                                  : VoiceWorkflowRunStatus::canceled;
    if (recordVoiceWorkflowRun(runID, status, intent, unknown ? std::nullopt : candidate, errorCode, session->startedAt, dispatched)) {
        const qint64 duration = voice_workflow_ledger_json::durationMilliseconds(session->startedAt, now());
        if (contract) {
            int accepted = 0;
            for (const VoiceWorkflowPlanStepLedgerEntry& entry : m_host.runStore->stepLedgerEntries(runID)) {
                if (entry.status == VoiceWorkflowPlanStepLedgerStatus::dispatched
                    && entry.effectTerminal == VoiceCommandEffectTerminal::accepted)
                    ++accepted;
            }
            AnalyticsParameters parameters;
            parameters[QStringLiteral("analytics_run_token")] = AnalyticsValue(voiceCommandAnalyticsRunToken(runID));
            parameters[QStringLiteral("aggregate_terminal")] = AnalyticsValue(unknown ? QStringLiteral("unknown")
                    : dispatched < 1                                                  ? QStringLiteral("canceled")
                                                                                      : QStringLiteral("partially_completed"));
            parameters[QStringLiteral("created_count")] = AnalyticsValue(qint64(std::max(0, dispatched - accepted)));
            parameters[QStringLiteral("accepted_count")] = AnalyticsValue(qint64(accepted));
            parameters[QStringLiteral("blocked_count")]
                = AnalyticsValue(qint64(std::max(0, int(steps.size()) - dispatched - uncertain)));
            parameters[QStringLiteral("unknown_count")] = AnalyticsValue(qint64(uncertain));
            parameters[QStringLiteral("total_duration_ms")] = AnalyticsValue(duration);
            m_host.analytics->logEvent(QStringLiteral("vc_run_finished"), parameters);
        }
        trackWorkflowCompleted(unknown ? QStringLiteral("outcome_unknown")
                : dispatched < 1       ? QStringLiteral("canceled")
                                       : QStringLiteral("partially_succeeded"),
            dispatched, duration, errorCode);
    }
    clearVoiceCommandAnalyticsTokens(runID);
    hideClarification();
    clearPendingInteractions();

    const InterfaceLanguage lang = language();
    StatusHUDController::Presentation presentation;
    if (unknown) {
        presentation.kind = StatusHUDController::Kind::error;
        presentation.title = voice_workflow_execution_texts::unknownEndingTitle(lang);
        presentation.detail = voice_workflow_execution_texts::unknownEndingDetail(lang);
    } else if (dispatched < 1) {
        presentation.kind = StatusHUDController::Kind::error;
        presentation.title = finishedTitle(lang);
        presentation.detail = nothingCreatedAgain(lang);
    } else {
        presentation.kind = StatusHUDController::Kind::success;
        presentation.title = partlyFinishedTitle(lang);
        presentation.detail = partlyFinishedDetail(lang, dispatched);
    }
    setStatusMessage(presentation.title);
    // What was and was not created is the answer to the cancel: drawn, not only the title.
    presentation.showsDetail = true;
    presentation.progressStartedAt = at;
    m_host.statusHUD->show(std::move(presentation), unknown ? 4.0 : 1.8, true, nullptr);
}

} // namespace venkal
