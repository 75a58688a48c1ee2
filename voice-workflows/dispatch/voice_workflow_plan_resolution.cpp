// The round trip of an answer to a run's open question: the session checks and records the
// answer, the planning backend revises the plan, and the session takes the revised plan in or
// asks the same question again with the reason. Three suspensions (the tool catalog, the ID
// token, the request); after each the pending session is read again and the trip goes on only
// while that session still resolves exactly this question.

#include "voice-workflows/execution/voice_workflow_execution_coordinator.h"

#include "app/analytics/analytics_service.h"
#include "app/hub/hub_panel_state.h"
#include "app/localization/interface_language.h"
#include "app/workflows/voice_workflow_resolution_service_error.h"
#include "voice-workflows/connectors/voice_workflow_tool_catalog.h"
#include "voice-workflows/plan/voice_workflow_plan_contract.h"
#include "voice-workflows/runs/voice_workflow_run_entry.h"
#include "voice-workflows/session/voice_workflow_failure_policies.h"

#include <QPointer>

#include <array>
#include <memory>

namespace venkal {

namespace {

using Row = std::array<const char*, 8>;
using Kind = VoiceWorkflowExecutionRecoveryKind;

QString staleOptionText(InterfaceLanguage language)
{
    static constexpr Row row { "That option is no longer valid. Choose again or enter a new answer.",
        "Esa opción ya no es válida. Vuelve a elegir o escribe una respuesta nueva.",
        "Diese Option ist nicht mehr gültig. Wähle erneut oder gib eine neue Antwort ein.",
        "Cette option n’est plus valide. Choisissez à nouveau ou saisissez une nouvelle réponse.",
        "Essa opção não é mais válida. Escolha novamente ou digite uma nova resposta.",
        "这个选项已经失效，请重新选择或输入。",
        "その選択肢はもう有効ではありません。もう一度選ぶか、新しい回答を入力してください。",
        "그 옵션은 더 이상 유효하지 않습니다. 다시 선택하거나 새 답변을 입력하세요." };
    return interface_language::textInRow(language, row);
}

QString catalogChangedText(InterfaceLanguage language)
{
    static constexpr Row row {
        "The destination app changed while you were choosing. Check the connection and run the command again.",
        "La app de destino cambió mientras elegías. Comprueba la conexión y vuelve a ejecutar el comando.",
        "Die Ziel-App hat sich während deiner Auswahl geändert. Prüfe die Verbindung und führe den Befehl erneut aus.",
        "L’app de destination a changé pendant votre choix. Vérifiez la connexion et relancez la commande.",
        "O app de destino mudou enquanto você escolhia. Verifique a conexão e execute o comando novamente.",
        "目标 App 在选择期间发生了变化。请检查连接后重新发出指令。",
        "選択中に送信先アプリが変わりました。接続を確認して、もう一度コマンドを実行してください。",
        "선택하는 동안 대상 앱이 바뀌었습니다. 연결을 확인하고 명령을 다시 실행하세요." };
    return interface_language::textInRow(language, row);
}

QString rejectedPlanText(InterfaceLanguage language)
{
    static constexpr Row row {
        "The updated plan failed protocol validation. The original question is still available—choose or enter the detail again. Nothing was written.",
        "El plan actualizado no superó la validación del protocolo. La pregunta original sigue disponible: elige o escribe el dato de nuevo. No se escribió nada.",
        "Der aktualisierte Plan hat die Protokollprüfung nicht bestanden. Die ursprüngliche Frage ist weiterhin offen – wähle oder gib die Angabe erneut ein. Es wurde nichts geschrieben.",
        "Le plan mis à jour n’a pas passé la validation du protocole. La question d’origine reste disponible : choisissez ou saisissez à nouveau le détail. Rien n’a été écrit.",
        "O plano atualizado não passou na validação do protocolo. A pergunta original continua disponível: escolha ou digite o detalhe novamente. Nada foi gravado.",
        "服务器返回的更新计划未通过验证。原问题已保留，请重新选择或填写；本次没有执行写入。",
        "更新されたプランはプロトコルの検証を通りませんでした。元の質問はそのまま残っています。もう一度選ぶか入力してください。何も書き込まれていません。",
        "업데이트된 계획이 프로토콜 검증을 통과하지 못했습니다. 원래 질문은 그대로 남아 있으니 다시 선택하거나 입력하세요. 아무것도 기록되지 않았습니다." };
    return interface_language::textInRow(language, row);
}

const VoiceWorkflowResolutionRequest* requestOf(const VoiceWorkflowPlanResponse& response, const QString& requestID)
{
    for (const VoiceWorkflowResolutionRequest& request : response.workflow.resolutionRequests) {
        if (request.id == requestID)
            return &request;
    }
    return nullptr;
}

VoiceWorkflowExecutionRecovery resolutionRecovery(Kind kind, const QString& stepID, const QString& message, bool allowsRetry,
    const std::optional<QString>& errorCode = std::nullopt)
{
    VoiceWorkflowExecutionRecovery recovery;
    recovery.kind = kind;
    recovery.stepID = stepID;
    recovery.message = message;
    recovery.allowsRetry = allowsRetry;
    recovery.errorCode = errorCode;
    return recovery;
}

QString answerSource(const VoiceWorkflowExecutionCoordinator::ResolutionAnswer& answer)
{
    if (answer.controlKind) {
        switch (*answer.controlKind) {
        case VoiceWorkflowResolutionEventKind::cancel: return QStringLiteral("cancel");
        case VoiceWorkflowResolutionEventKind::skipOptionalField: return QStringLiteral("skip_optional_field");
        case VoiceWorkflowResolutionEventKind::removeOutcome: return QStringLiteral("remove_outcome");
        case VoiceWorkflowResolutionEventKind::selectOption:
        case VoiceWorkflowResolutionEventKind::submitCustom: break;
        }
    }
    return answer.customText ? QStringLiteral("custom") : QStringLiteral("suggested");
}

// The question is still the session's own: resolving exactly this identity.
bool stillResolves(const std::optional<VoiceWorkflowExecutionSession>& session, const VoiceWorkflowResolutionIdentity& identity)
{
    return session && session->runID == identity.runID && VoiceWorkflowResolutionCompletionGate::owns(identity, &*session);
}

} // namespace

void VoiceWorkflowExecutionCoordinator::showResolutionRecovery(
    VoiceWorkflowExecutionSession& session, VoiceWorkflowExecutionRecovery recovery)
{
    session.recovery = std::move(recovery);
    storeSession(session);
    m_host.panels->setPendingVoiceWorkflowFieldClarification(std::nullopt);
    hideClarification();
    renderVoiceWorkflowExecutionRecoveryHUD();
}

QCoro::Task<bool> VoiceWorkflowExecutionCoordinator::performVoiceWorkflowResolution(
    VoiceWorkflowResolutionIdentity identity, ResolutionAnswer answer)
{
    QPointer<VoiceWorkflowExecutionCoordinator> self(this);
    // A. The answer against the pending session, without suspending.
    std::optional<VoiceWorkflowExecutionSession> copy = pendingSession();
    if (!copy || copy->runID != identity.runID || !copy->quickCommandRequestContext)
        co_return false;
    const VoiceWorkflowQuickCommandRequestContext requestContext = *copy->quickCommandRequestContext;
    const VoiceWorkflowResolutionRequest* found = requestOf(copy->response, identity.requestID);
    if (!found)
        co_return false;
    // Kept by value: the session's plan is replaced once the answer is taken in.
    const VoiceWorkflowResolutionRequest request = *found;
    const VoiceWorkflowPlanResponse answeredPlan = copy->response;
    if (transitionVoiceWorkflowResolutionAuthorizationFailureIfNeeded(identity.runID, request.stepID, std::nullopt))
        co_return false;
    const std::optional<VoiceWorkflowResolutionEvent> event
        = copy->beginResolution(identity, answer.selectedOptionID, answer.customText, answer.controlKind, now());
    if (!event) {
        // Only a refused answer to the question still open is told; another answer or question
        // that took over says nothing.
        if (copy->activeResolutionIdentity != identity || copy->resolvingIdentity)
            co_return false;
        const QString message = staleOptionText(language());
        if (answer.pendingClarification) {
            VoiceWorkflowPendingFieldClarification clarification = *answer.pendingClarification;
            clarification.validationMessage = message;
            m_host.panels->setPendingVoiceWorkflowFieldClarification(clarification);
            storeSession(*copy);
            if (m_host.renderFieldClarification)
                m_host.renderFieldClarification(clarification);
        } else {
            copy->recovery = resolutionRecovery(Kind::missingInformation, request.stepID, message,
                VoiceWorkflowExecutionRecovery::defaultAllowsRetry(Kind::missingInformation));
            storeSession(*copy);
            renderVoiceWorkflowExecutionRecoveryHUD();
        }
        co_return false;
    }
    storeSession(*copy);

    // B. The tools as they are now, against those the plan was made from.
    const QList<VoiceWorkflowConnectorConfig> connectors = connectorsFor(*copy);
    QList<VoiceWorkflowToolDescriptor> catalog;
    if (m_host.toolCatalog) {
        QCoro::Task<QList<VoiceWorkflowToolDescriptor>> building = m_host.toolCatalog(connectors, true);
        catalog = co_await std::move(building);
    }
    if (!self)
        co_return false;
    copy = pendingSession();
    if (!copy || copy->runID != identity.runID || copy->resolvingIdentity != identity)
        co_return false;
    if (transitionVoiceWorkflowResolutionAuthorizationFailureIfNeeded(identity.runID, request.stepID, identity))
        co_return false;
    if (!VoiceWorkflowQuickCommandRequestContext::catalogsMatch(requestContext.toolCatalog, catalog)) {
        copy->resumeResolutionAfterFailure(identity, now());
        showResolutionRecovery(*copy, resolutionRecovery(Kind::connectorUnavailable, request.stepID,
            catalogChangedText(language()), false, QStringLiteral("voice_workflow_resolution_catalog_changed")));
        co_return false;
    }

    // C. The token and the request.
    Result<QString, CaughtError> token = Unexpected { CaughtError(PlatformErrorDescription { QStringLiteral("no account") }) };
    if (m_host.idToken) {
        QCoro::Task<Result<QString, CaughtError>> asking = m_host.idToken();
        token = co_await std::move(asking);
    }
    if (!self)
        co_return false;
    if (!token) {
        co_return failResolution(identity, request, answer, token.error());
    }
    copy = pendingSession();
    if (!stillResolves(copy, identity))
        co_return false;
    if (transitionVoiceWorkflowResolutionAuthorizationFailureIfNeeded(identity.runID, request.stepID, identity))
        co_return false;
    Result<VoiceWorkflowPlanResponse, CaughtError> revised
        = Unexpected { CaughtError(PlatformErrorDescription { QStringLiteral("no planning service") }) };
    if (m_host.resolvePlan) {
        QCoro::Task<Result<VoiceWorkflowPlanResponse, CaughtError>> resolving
            = m_host.resolvePlan(copy->response.transcript, requestContext, copy->agentID, *event, *token);
        revised = co_await std::move(resolving);
    }
    if (!self)
        co_return false;
    if (!revised)
        co_return failResolution(identity, request, answer, revised.error());

    // D. The revised plan, taken in by the re-read session or refused.
    copy = pendingSession();
    if (!stillResolves(copy, identity))
        co_return false;
    if (copy->acceptResolvedPlan(*revised, identity)) {
        storeSession(*copy);
        m_host.panels->setPendingVoiceWorkflowFieldClarification(std::nullopt);
        hideClarification();
        const bool canceled = answer.controlKind == VoiceWorkflowResolutionEventKind::cancel;
        AnalyticsParameters parameters;
        parameters[QStringLiteral("clarification_kind")] = AnalyticsValue(request.kind);
        parameters[QStringLiteral("field_code")] = AnalyticsValue(request.field);
        parameters[QStringLiteral("answer_source")] = AnalyticsValue(answerSource(answer));
        parameters[QStringLiteral("status")] = AnalyticsValue(canceled ? QStringLiteral("canceled") : QStringLiteral("succeeded"));
        parameters[QStringLiteral("plan_version")] = AnalyticsValue(revised->workflow.planVersion);
        m_host.analytics->logEvent(QStringLiteral("voice_workflow_clarification_answered"), parameters);
        if (answer.logsVoiceCommandClarificationAnalytics
            && revised->workflow.outcomeContractVersion == QString::fromLatin1(kVoiceCommandOutcomeContractVersion)) {
            const VoiceCommandV2ClarificationItem* item = nullptr;
            if (answeredPlan.workflow.clarificationBundle) {
                for (const VoiceCommandV2ClarificationItem& candidate : answeredPlan.workflow.clarificationBundle->items) {
                    if (candidate.itemID == request.id) {
                        item = &candidate;
                        break;
                    }
                }
            }
            AnalyticsParameters clarification;
            clarification[QStringLiteral("analytics_run_token")] = AnalyticsValue(voiceCommandAnalyticsRunToken(identity.runID));
            clarification[QStringLiteral("phase")] = AnalyticsValue(QStringLiteral("resolved"));
            clarification[QStringLiteral("item_count")] = AnalyticsValue(qint64(1));
            clarification[QStringLiteral("affected_outcome_count")]
                = AnalyticsValue(qint64(item ? std::max<qsizetype>(item->outcomeIDs.size(), 1) : 1));
            clarification[QStringLiteral("reason_counts")]
                = AnalyticsValue((item ? item->reasonCode : QStringLiteral("missing_required_field")) + QStringLiteral(":1"));
            clarification[QStringLiteral("resolved")] = AnalyticsValue(!canceled);
            clarification[QStringLiteral("duration_ms")]
                = AnalyticsValue(voice_workflow_ledger_json::durationMilliseconds(copy->startedAt, now()));
            m_host.analytics->logEvent(QStringLiteral("vc_clarification"), clarification);
        }
        co_return true;
    }
    const QString message = rejectedPlanText(language());
    const std::optional<VoiceWorkflowResolutionIdentity> refreshed = copy->resumeResolutionAfterFailure(identity, now());
    if (refreshed && answer.pendingClarification) {
        VoiceWorkflowPendingFieldClarification clarification = *answer.pendingClarification;
        clarification.response = std::make_shared<const VoiceWorkflowPlanResponse>(copy->response);
        const VoiceWorkflowResolutionRequest* asked = requestOf(copy->response, refreshed->requestID);
        clarification.resolutionRequest
            = asked ? std::make_shared<const VoiceWorkflowResolutionRequest>(*asked) : nullptr;
        for (const VoiceWorkflowPlanStep& step : copy->response.workflow.steps) {
            if (step.id == request.stepID) {
                clarification.step = std::make_shared<const VoiceWorkflowPlanStep>(step);
                break;
            }
        }
        clarification.resolutionIdentity = std::make_shared<const VoiceWorkflowResolutionIdentity>(*refreshed);
        clarification.validationMessage = message;
        storeSession(*copy);
        m_host.panels->setPendingVoiceWorkflowFieldClarification(clarification);
        if (m_host.renderFieldClarification)
            m_host.renderFieldClarification(clarification);
        co_return false;
    }
    showResolutionRecovery(*copy, resolutionRecovery(Kind::policyBlocked, request.stepID, message, false));
    co_return false;
}

bool VoiceWorkflowExecutionCoordinator::failResolution(const VoiceWorkflowResolutionIdentity& identity,
    const VoiceWorkflowResolutionRequest& request, const ResolutionAnswer& answer, const CaughtError& error)
{
    std::optional<VoiceWorkflowExecutionSession> copy = pendingSession();
    if (!stillResolves(copy, identity))
        return false;
    const auto* service = error.as<VoiceWorkflowResolutionServiceError>();
    const QString message = errorMessage(error);
    if (service && service->kind() == VoiceWorkflowResolutionServiceError::Kind::invalidCustomValue
        && answer.pendingClarification) {
        // The backend refused the typed value: the same question again, with its reason.
        if (const auto refreshed = copy->resumeResolutionAfterFailure(identity, now())) {
            VoiceWorkflowPendingFieldClarification clarification = *answer.pendingClarification;
            clarification.response = std::make_shared<const VoiceWorkflowPlanResponse>(copy->response);
            clarification.resolutionIdentity = std::make_shared<const VoiceWorkflowResolutionIdentity>(*refreshed);
            clarification.validationMessage = message;
            storeSession(*copy);
            m_host.panels->setPendingVoiceWorkflowFieldClarification(clarification);
            if (m_host.renderFieldClarification)
                m_host.renderFieldClarification(clarification);
            return false;
        }
    }
    copy->resumeResolutionAfterFailure(identity, now());
    VoiceWorkflowExecutionRecovery recovery;
    if (service) {
        const VoiceWorkflowExecutionFailureDisposition disposition = VoiceWorkflowResolutionFailurePolicy::disposition(*service);
        recovery = resolutionRecovery(disposition.kind, request.stepID, message, disposition.allowsRetry, service->code);
        if (disposition.kind == Kind::outcomeUnknown)
            copy->deferredOutcomeStepIDs.insert(request.stepID);
    } else {
        recovery = resolutionRecovery(Kind::retryableFailure, request.stepID, message, true);
    }
    showResolutionRecovery(*copy, std::move(recovery));
    return false;
}

} // namespace venkal
