#include "voice-workflows/clarification/voice_workflow_field_clarification_flow.h"

#include "account/backend/services/firebase_authenticated_service_error.h"
#include "account/backend/services/firebase_authenticated_service_kind.h"
#include "app/errors/localized_error_message.h"
#include "app/hub/hub_panel_state.h"
#include "app/storage/raw_value_enum.h"
#include "voice-workflows/clarification/voice_workflow_pending_interactions.h"
#include "voice-workflows/execution/voice_workflow_execution_coordinator.h"
#include "voice-workflows/execution/voice_workflow_revision_request.h"
#include "voice-workflows/plan/voice_workflow_plan_step.h"
#include "voice-workflows/plan/voice_workflow_resolution_request.h"

#include <QLocale>
#include <QPointer>
#include <QTimeZone>

#include <array>

namespace venkal {

namespace {

using Row = std::array<const char*, 8>;

constexpr Row kRevisionBusy { "The current task is still processing. Continue again shortly.",
    "La tarea actual todavía se está procesando. Vuelve a continuar en un momento.",
    "Die aktuelle Aufgabe wird noch verarbeitet. Mach gleich noch einmal weiter.",
    "La tâche en cours est toujours en traitement. Reprenez dans un instant.",
    "A tarefa atual ainda está a ser processada. Continue novamente daqui a pouco.", "当前任务仍在处理中，请稍后再继续。",
    "現在のタスクはまだ処理中です。少ししてからもう一度続けてください。", "현재 작업이 아직 처리 중입니다. 잠시 후 다시 계속하세요." };
constexpr Row kMoreSpecific { "A more specific detail is still needed. Choose a better option or add that detail.",
    "Todavía hace falta un dato más concreto. Elige una opción mejor o añade ese dato.",
    "Es fehlt noch eine genauere Angabe. Wähle eine passendere Option oder ergänze die Angabe.",
    "Une précision plus exacte est encore nécessaire. Choisissez une meilleure option ou ajoutez cette précision.",
    "Ainda é preciso um detalhe mais específico. Escolha uma opção melhor ou adicione esse detalhe.",
    "还需要更具体的信息；请选择更合适的选项，或补充这一项。",
    "さらに具体的な情報が必要です。より適切な選択肢を選ぶか、その情報を追加してください。",
    "더 구체적인 정보가 필요합니다. 더 알맞은 옵션을 선택하거나 해당 정보를 추가하세요." };
constexpr Row kNotResolved { "That detail did not resolve the ambiguity. Cancel and say the complete command again.",
    "Ese dato no resolvió la ambigüedad. Cancela y vuelve a decir el comando completo.",
    "Diese Angabe hat die Mehrdeutigkeit nicht aufgelöst. Brich ab und sprich den vollständigen Befehl noch einmal.",
    "Cette précision n’a pas levé l’ambiguïté. Annulez et redites la commande complète.",
    "Esse detalhe não resolveu a ambiguidade. Cancele e diga o comando completo novamente.",
    "这次补充没有消除歧义。请取消后重新说一条完整指令。",
    "その情報ではあいまいさが解消されませんでした。キャンセルしてコマンド全体をもう一度話してください。",
    "그 정보로는 모호함이 해결되지 않았습니다. 취소하고 전체 명령을 다시 말하세요." };

QString keyOf(const QString& kind, const QString& field, qint64 stepIndex)
{
    return kind + QLatin1Char(':') + field + QLatin1Char(':') + QString::number(stepIndex);
}

} // namespace

QString VoiceWorkflowFieldClarificationFlow::clarificationKey(const VoiceWorkflowPendingFieldClarification& pending)
{
    if (const std::optional<VoiceWorkflowResolutionRequest> request = voice_workflow_pending::resolutionRequestOf(pending))
        return keyOf(request->kind, request->field, request->stepIndex);
    return keyOf(QStringLiteral("workflow_revision"), QStringLiteral("instruction"), pending.step ? pending.step->index : 0);
}

void VoiceWorkflowFieldClarificationFlow::reviseVoiceWorkflowClarification(
    const VoiceWorkflowPendingFieldClarification& pending, const QString& answer, const QString& answerSource)
{
    if (!sessionOf(pending.runID)) {
        restore();
        return;
    }
    const QString key = clarificationKey(pending);
    const std::optional<VoiceWorkflowResolutionRequest> request = voice_workflow_pending::resolutionRequestOf(pending);
    const VoiceWorkflowPlanStep& step = *pending.step;
    VoiceWorkflowRevisionContext context;
    context.clarificationID = request ? request->id : key;
    context.stepID = request ? request->stepID : step.id;
    if (request)
        context.field = request->field;
    else if (step.clarification)
        context.field = step.clarification->field;
    context.question = request ? request->prompt : step.reason.value_or(QString());
    context.answer = answer;
    context.answerSource = answerSource;
    if (request)
        context.resolutionMode = request->resolutionMode;
    if (request && request->valueFormat)
        context.valueFormat = request->valueFormat;
    else if (step.clarification && step.clarification->valueFormat)
        context.valueFormat = step.clarification->valueFormat;
    context.basePlanVersion = pending.response->workflow.planVersion;

    const VoiceWorkflowExecutionHost& host = m_host.coordinator->host();
    if (host.showProgress)
        host.showProgress(VoiceWorkflowHUDStage::planningWorkflow());
    const QPointer<VoiceWorkflowFieldClarificationFlow> weak(this);
    const auto work = [weak, pending, context, key, answerSource]() -> QCoro::Task<void> {
        if (weak) {
            QCoro::Task<void> revising = weak->runClarificationRevision(pending, context, key, answerSource);
            co_await std::move(revising);
        }
    };
    if (host.startTrackedTask && host.startTrackedTask(true, work))
        return;
    refuse(pending, interface_language::textInRow(language(), kRevisionBusy));
}

void VoiceWorkflowFieldClarificationFlow::failClarificationRevision(const QUuid& runID, const CaughtError& error)
{
    const VoiceWorkflowExecutionHost& host = m_host.coordinator->host();
    std::optional<VoiceWorkflowPendingFieldClarification> open = host.panels->pendingVoiceWorkflowFieldClarification();
    if (!open || open->runID != runID) {
        restore();
        return;
    }
    open->validationMessage = host.localizedErrorMessage ? host.localizedErrorMessage(error)
                                                         : error_texts::localizedErrorMessage(error, language(), {});
    host.panels->setPendingVoiceWorkflowFieldClarification(open);
    render();
}

QCoro::Task<void> VoiceWorkflowFieldClarificationFlow::runClarificationRevision(VoiceWorkflowPendingFieldClarification pending,
    VoiceWorkflowRevisionContext context, QString key, QString answerSource)
{
    const QPointer<VoiceWorkflowFieldClarificationFlow> self(this);
    const std::optional<VoiceWorkflowExecutionSession> found = sessionOf(pending.runID);
    if (!found)
        co_return;
    const VoiceWorkflowExecutionHost& host = m_host.coordinator->host();
    const bool contentAction = found->contentActionContext.has_value();
    const auto& source = contentAction ? host.enabledContentActionConnectors : host.enabledConnectors;
    const QList<VoiceWorkflowConnectorConfig> connectors = source ? source(found->agentID) : QList<VoiceWorkflowConnectorConfig> {};
    QList<VoiceWorkflowToolDescriptor> catalog;
    if (host.toolCatalog) {
        QCoro::Task<QList<VoiceWorkflowToolDescriptor>> fetching = host.toolCatalog(connectors, !contentAction);
        catalog = co_await std::move(fetching);
    }
    if (!self)
        co_return;

    const QTimeZone zone = QTimeZone::systemTimeZone();
    VoiceWorkflowPlanRequestBody body;
    body.toolCatalog = catalog;
    body.interfaceLanguage = rawValue(language());
    body.currentDateTime = VoiceWorkflowPlanRequestBody::dateTimeText(now(), zone);
    body.currentTimeZone = QString::fromUtf8(zone.id());
    body.currentLocale = QLocale::system().name();
    body.agentContext = host.agentContext ? host.agentContext(found->agentID) : std::nullopt;
    body.revisionContext = context;
    if (contentAction) {
        const ContentActionPlanningContext& action = *found->contentActionContext;
        body.command = action.instruction.trimmed();
        body.sourceText = action.sourceText.trimmed();
        body.entryPoint = QStringLiteral("content_actions");
        body.appContext = action.appContext;
    } else {
        body.transcript = pending.response->transcript;
        body.entryPoint = QStringLiteral("voice_quick_command");
        body.clientCapabilities = VoiceWorkflowPlanRequestBody::quickCommandCapabilities();
    }
    if (!host.requestPlan) {
        failClarificationRevision(
            pending.runID, FirebaseAuthenticatedServiceError::missingURL(FirebaseAuthenticatedServiceKind::voiceWorkflowPlan));
        co_return;
    }
    QCoro::Task<Result<QByteArray, CaughtError>> requesting = host.requestPlan(body.encode().toJson());
    const Result<QByteArray, CaughtError> reply = co_await std::move(requesting);
    if (!self)
        co_return;
    if (!reply) {
        failClarificationRevision(pending.runID, reply.error());
        co_return;
    }
    JsonResult<VoiceWorkflowPlanResponse> decoded = VoiceWorkflowPlanResponse::decode(reply.value());
    if (!decoded || (!contentAction && !decoded->hasValidAuthoritativeTextV8Contract())) {
        failClarificationRevision(
            pending.runID, FirebaseAuthenticatedServiceError::invalidResponse(FirebaseAuthenticatedServiceKind::voiceWorkflowPlan));
        co_return;
    }

    std::optional<VoiceWorkflowExecutionSession> session = sessionOf(pending.runID);
    if (!session) {
        restore();
        co_return;
    }
    session->replaceRemainingSteps(*decoded, false);
    const VoiceWorkflowWorkflow& workflow = session->response.workflow;
    const bool sameQuestion = !workflow.resolutionRequests.isEmpty()
        && keyOf(workflow.resolutionRequests.first().kind, workflow.resolutionRequests.first().field,
               workflow.resolutionRequests.first().stepIndex)
            == key;
    const std::optional<VoiceWorkflowResolutionRequest> answered = voice_workflow_pending::resolutionRequestOf(pending);
    const auto logAnswered = [&](const QString& status) {
        AnalyticsParameters parameters;
        parameters[QStringLiteral("clarification_kind")]
            = AnalyticsValue(answered ? answered->kind : QStringLiteral("workflow_revision"));
        parameters[QStringLiteral("field_code")] = AnalyticsValue(answered ? answered->field : QStringLiteral("instruction"));
        parameters[QStringLiteral("answer_source")] = AnalyticsValue(answerSource);
        parameters[QStringLiteral("status")] = AnalyticsValue(status);
        parameters[QStringLiteral("plan_version")] = AnalyticsValue(session->response.workflow.planVersion);
        logEvent(QStringLiteral("voice_workflow_clarification_answered"), parameters);
    };
    const bool cursorOnStep = session->cursor >= 0 && session->cursor < workflow.steps.size();
    if (sameQuestion) {
        if (contentAction && cursorOnStep) {
            const VoiceWorkflowPlanStep asked = workflow.steps.at(session->cursor);
            m_host.coordinator->storeSession(*session);
            VoiceWorkflowPendingFieldClarification again = voice_workflow_pending::makeFieldClarification(session->runID,
                session->response, asked,
                voiceWorkflowResolutionRequest(
                    session->response, asked, answered ? answered->kind : QStringLiteral("workflow_revision")),
                session->startedAt, 0, session->agentID, std::nullopt);
            again.validationMessage = interface_language::textInRow(language(), kMoreSpecific);
            host.panels->setPendingVoiceWorkflowFieldClarification(again);
            logAnswered(QStringLiteral("needs_more_detail"));
            render();
            co_return;
        }
        VoiceWorkflowExecutionRecovery recovery;
        recovery.kind = VoiceWorkflowExecutionRecoveryKind::missingInformation;
        if (cursorOnStep)
            recovery.stepID = workflow.steps.at(session->cursor).id;
        recovery.message = interface_language::textInRow(language(), kNotResolved);
        recovery.allowsRetry = VoiceWorkflowExecutionRecovery::defaultAllowsRetry(recovery.kind);
        session->recovery = recovery;
    }
    host.panels->setPendingVoiceWorkflowFieldClarification(std::nullopt);
    m_host.coordinator->storeSession(*session);
    logAnswered(sameQuestion ? QStringLiteral("no_progress") : QStringLiteral("succeeded"));
    co_await m_host.coordinator->advanceVoiceWorkflowExecutionSession(pending.runID);
}

} // namespace venkal
