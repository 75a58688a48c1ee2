#include "voice-workflows/clarification/voice_workflow_plan_attention.h"

#include "app/analytics/analytics_service.h"
#include "app/hub/hub_panel_state.h"
#include "app/shell/runtime_status_model.h"
#include "app/storage/raw_value_enum.h"
#include "insertion/hud/status_hud_controller.h"
#include "voice-workflows/clarification/voice_workflow_field_clarification_flow.h"
#include "voice-workflows/clarification/voice_workflow_pending_interactions.h"
#include "voice-workflows/diagnostics/voice_workflow_debug_timeline.h"
#include "voice-workflows/execution/voice_workflow_execution_coordinator.h"
#include "voice-workflows/hub/voice_command_target_identity.h"
#include "voice-workflows/plan/voice_workflow_plan_step.h"

#include <QPointer>
#include <QVariantList>

#include <algorithm>
#include <array>

namespace venkal {

namespace {

using Row = std::array<const char*, 8>;

constexpr Row kNeedsAttention { "Needs attention", "Requiere atención", "Braucht Aufmerksamkeit", "Action requise",
    "Precisa de atenção", "需要补充后再执行", "対応が必要です", "확인이 필요합니다" };
constexpr Row kPartlyCompleted { "Partly completed", "Completado en parte", "Teilweise erledigt", "Partiellement terminé",
    "Parcialmente concluído", "部分完成", "一部完了", "일부 완료" };
// "{0}" the completed actions, "{1}" those that still need attention, "{2}" the reason.
constexpr Row kPartlyDetail { "{0} action(s) completed; {1} still need attention. {2}",
    "{0} acción(es) completada(s); {1} aún requieren atención. {2}",
    "{0} Aktion(en) erledigt; {1} brauchen noch Aufmerksamkeit. {2}",
    "{0} action(s) terminée(s) ; {1} demandent encore votre attention. {2}",
    "{0} ação(ões) concluída(s); {1} ainda precisam de atenção. {2}", "已完成 {0} 个动作，还有 {1} 个需要处理。{2}",
    "{0} 件の操作が完了しました。{1} 件はまだ対応が必要です。{2}", "{0}개 작업 완료, {1}개는 아직 확인이 필요합니다. {2}" };
constexpr Row kNeedsSetup { "Some steps need setup first.", "Algunos pasos necesitan configurarse primero.",
    "Einige Schritte müssen zuerst eingerichtet werden.", "Certaines étapes doivent d’abord être configurées.",
    "Alguns passos precisam de ser configurados primeiro.", "有步骤需要先完成设置。", "先に設定が必要な手順があります。",
    "먼저 설정이 필요한 단계가 있습니다." };
constexpr Row kOK { "OK", "Aceptar", "OK", "OK", "OK", "知道了", "OK", "확인" };

QString reasonText(const VoiceWorkflowPlanResponse& response, const QList<VoiceWorkflowPlanStep>& blocking, InterfaceLanguage language)
{
    QString reason;
    if (!blocking.isEmpty() && blocking.first().reason)
        reason = *blocking.first().reason;
    else if (!blocking.isEmpty() && blocking.first().missingCapability)
        reason = *blocking.first().missingCapability;
    else if (response.workflow.reason)
        reason = *response.workflow.reason;
    else
        reason = response.workflow.summary;
    return reason.trimmed().isEmpty() ? interface_language::textInRow(language, kNeedsSetup) : reason;
}

bool asksForDestination(const VoiceWorkflowPlanStep& step)
{
    return step.requiresConfirmation && !step.confirmationReasons.isEmpty()
        && std::all_of(step.confirmationReasons.cbegin(), step.confirmationReasons.cend(),
            [](const QString& reason) { return reason == QLatin1String("ambiguous_destination"); })
        && step.routeCandidates.size() >= 2;
}

} // namespace

VoiceWorkflowPlanAttention::VoiceWorkflowPlanAttention(VoiceWorkflowPlanAttentionHost host, QObject* parent)
    : QObject(parent), m_host(std::move(host))
{
}

VoiceWorkflowPlanAttention::~VoiceWorkflowPlanAttention() = default;

QString VoiceWorkflowPlanAttention::title(int completedStepCount, InterfaceLanguage language)
{
    return interface_language::textInRow(language, completedStepCount < 1 ? kNeedsAttention : kPartlyCompleted);
}

QString VoiceWorkflowPlanAttention::detail(const VoiceWorkflowPlanResponse& response,
    const QList<VoiceWorkflowPlanStep>& blockingSteps, int completedStepCount, InterfaceLanguage language)
{
    const QString reason = reasonText(response, blockingSteps, language);
    if (completedStepCount < 1)
        return reason;
    // One pass, so a reason that itself holds "{1}" stays as it is.
    const QString pattern = interface_language::textInRow(language, kPartlyDetail);
    QString filled;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern.at(i) == QLatin1Char('{') && i + 2 < pattern.size() && pattern.at(i + 2) == QLatin1Char('}')) {
            const QChar slot = pattern.at(i + 1);
            if (slot == QLatin1Char('0'))
                filled += QString::number(completedStepCount);
            else if (slot == QLatin1Char('1'))
                filled += QString::number(blockingSteps.size());
            else
                filled += reason;
            i += 2;
            continue;
        }
        filled += pattern.at(i);
    }
    return filled;
}

void VoiceWorkflowPlanAttention::presentVoiceWorkflowRemainingAttention(const QUuid& runID,
    const VoiceWorkflowPlanResponse& response, const QList<VoiceWorkflowPlanStep>& attentionSteps,
    const QDateTime& startedAt, const std::optional<QUuid>& agentID)
{
    if (attentionSteps.isEmpty())
        return;
    const VoiceWorkflowExecutionHost& host = m_host.coordinator->host();
    const int completed = host.runStore ? host.runStore->dispatchedStepCount(runID) : 0;
    if (attentionSteps.size() == 1 && attentionSteps.first().hasFocusedFieldClarification() && m_host.fieldClarifications) {
        m_host.fieldClarifications->presentVoiceWorkflowFieldClarification(
            runID, response, attentionSteps.first(), startedAt, agentID, completed);
        return;
    }
    const auto destination = std::find_if(attentionSteps.cbegin(), attentionSteps.cend(), asksForDestination);
    if (destination != attentionSteps.cend()) {
        const QList<VoiceWorkflowCandidate> available = voiceWorkflowAvailableCandidates(destination->routeCandidates,
            host.enabledConnectors ? host.enabledConnectors(agentID) : QList<VoiceWorkflowConnectorConfig> {});
        if (available.size() >= 2) {
            const QDateTime now = host.now ? host.now() : QDateTime::currentDateTime();
            const VoiceWorkflowClassificationResponse classification = response.classificationResponse(*destination);
            host.panels->setPendingVoiceWorkflowSelection(voice_workflow_pending::makeSelection(
                runID, classification, response, destination->id, available, startedAt, agentID, now));
            m_host.coordinator->recordVoiceWorkflowRun(runID, VoiceWorkflowRunStatus::awaitingUser, classification.intent,
                std::nullopt, std::nullopt, startedAt, std::nullopt);
            if (m_host.installSelectionHotkeys)
                m_host.installSelectionHotkeys();
            if (host.analytics) {
                AnalyticsParameters shown;
                shown[QStringLiteral("intent_category")] = AnalyticsValue(rawValue(classification.intent.category));
                shown[QStringLiteral("candidate_count")] = AnalyticsValue(qint64(available.size()));
                shown[QStringLiteral("duration_ms")] = AnalyticsValue(startedAt.msecsTo(now));
                host.analytics->logEvent(QStringLiteral("voice_workflow_candidate_selection_shown"), shown);
            }
            if (m_host.renderCandidateSelection)
                m_host.renderCandidateSelection();
            return;
        }
    }
    presentVoiceWorkflowPlanNeedsAttention(runID, response, attentionSteps, startedAt, agentID, completed, completed == 0);
}

void VoiceWorkflowPlanAttention::presentVoiceWorkflowPlanNeedsAttention(const QUuid& runID,
    const VoiceWorkflowPlanResponse& response, const QList<VoiceWorkflowPlanStep>& blockingSteps, const QDateTime& startedAt,
    const std::optional<QUuid>& agentID, int completedStepCount, bool recordsFailure)
{
    const VoiceWorkflowExecutionHost& host = m_host.coordinator->host();
    const InterfaceLanguage language = host.interfaceLanguage ? host.interfaceLanguage() : InterfaceLanguage::english;
    const QDateTime now = host.now ? host.now() : QDateTime::currentDateTime();
    const QString errorCode = QStringLiteral("workflow_needs_attention");
    if (completedStepCount >= 1 || recordsFailure) {
        const bool nothingWritten = completedStepCount < 1;
        std::optional<VoiceWorkflowIntent> intent;
        std::optional<VoiceWorkflowCandidate> candidate;
        if (!blockingSteps.isEmpty()) {
            intent = response.classificationResponse(blockingSteps.first()).intent;
            candidate = blockingSteps.first().legacyCandidate();
        }
        if (m_host.coordinator->recordVoiceWorkflowRun(runID,
                nothingWritten ? VoiceWorkflowRunStatus::failed : VoiceWorkflowRunStatus::partiallyDispatched, intent, candidate,
                errorCode, startedAt, completedStepCount))
            m_host.coordinator->trackWorkflowCompleted(nothingWritten ? QStringLiteral("failed") : QStringLiteral("partially_succeeded"),
                completedStepCount, startedAt.msecsTo(now), errorCode);
    }
    if (host.analytics) {
        AnalyticsParameters parameters;
        parameters[QStringLiteral("workflow_mode")] = AnalyticsValue(rawValue(response.workflow.mode));
        parameters[QStringLiteral("step_count")] = AnalyticsValue(response.workflow.stepCount);
        parameters[QStringLiteral("blocking_step_count")] = AnalyticsValue(qint64(blockingSteps.size()));
        parameters[QStringLiteral("completed_step_count")] = AnalyticsValue(qint64(completedStepCount));
        parameters[QStringLiteral("duration_ms")] = AnalyticsValue(startedAt.msecsTo(now));
        host.analytics->logEvent(QStringLiteral("voice_workflow_plan_needs_attention"), parameters);
    }
    const QString shownTitle = title(completedStepCount, language);
    const QString shownDetail = detail(response, blockingSteps, completedStepCount, language);
    if (host.debugTimeline) {
        const QList<VoiceWorkflowConnectorConfig> connectors
            = host.enabledConnectors ? host.enabledConnectors(agentID) : QList<VoiceWorkflowConnectorConfig> {};
        QVariantList blocking;
        for (const VoiceWorkflowPlanStep& step : blockingSteps)
            blocking.append(VoiceWorkflowDebugTimeline::stepPayload(step, connectors));
        QVariantList all;
        for (const VoiceWorkflowPlanStep& step : response.workflow.steps)
            all.append(VoiceWorkflowDebugTimeline::stepPayload(step, connectors));
        host.debugTimeline->recordEvent(runID, QStringLiteral("plan_needs_attention_hud_presented"), agentID,
            { { QStringLiteral("completed_step_count"), completedStepCount },
                { QStringLiteral("blocking_step_count"), int(blockingSteps.size()) },
                { QStringLiteral("workflow_mode"), rawValue(response.workflow.mode) },
                { QStringLiteral("workflow_requires_confirmation"), response.workflow.requiresConfirmation },
                { QStringLiteral("blocking_steps"), blocking }, { QStringLiteral("all_steps"), all } });
    }
    if (host.runtimeStatus)
        host.runtimeStatus->setStatusMessage(shownDetail);
    if (!host.statusHUD)
        return;
    StatusHUDController::Presentation shown;
    shown.kind = StatusHUDController::Kind::error;
    shown.title = shownTitle;
    shown.detail = shownDetail;
    shown.progressStartedAt = now;
    shown.showsDetail = true;
    StatusHUDController::Action ok;
    ok.title = interface_language::textInRow(language, kOK);
    ok.role = StatusHUDController::Action::Role::primary;
    const QPointer<StatusHUDController> hud(host.statusHUD);
    ok.handler = [hud] {
        if (hud)
            hud->hide(StatusHUDController::DismissReason::manual);
    };
    shown.actions = { ok };
    shown.candidateRows = m_host.coordinator->voiceWorkflowPlanRows(response.workflow.steps, agentID);
    shown.selectedCandidateIndex = -1;
    host.statusHUD->show(shown, std::nullopt, true);
}

} // namespace venkal

#include "moc_voice_workflow_plan_attention.cpp"
