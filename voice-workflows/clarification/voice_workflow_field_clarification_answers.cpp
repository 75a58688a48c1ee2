#include "voice-workflows/clarification/voice_workflow_field_clarification_flow.h"

#include "app/hub/hub_panel_state.h"
#include "voice-workflows/answers/voice_workflow_calendar_resolution.h"
#include "voice-workflows/clarification/voice_workflow_pending_interactions.h"
#include "voice-workflows/execution/voice_workflow_execution_coordinator.h"
#include "voice-workflows/hub/voice_command_target_identity.h"
#include "voice-workflows/plan/voice_workflow_field_clarification.h"
#include "voice-workflows/plan/voice_workflow_plan_step.h"
#include "voice-workflows/plan/voice_workflow_resolution_request.h"

#include <QPointer>

#include <algorithm>
#include <array>

namespace venkal {

namespace {

using Row = std::array<const char*, 8>;
using FieldError = VoiceWorkflowFieldClarificationError;

constexpr Row kRequestExpired { "This clarification request expired. Cancel and say the command again.",
    "Esta solicitud de aclaración caducó. Cancela y vuelve a decir el comando.",
    "Diese Rückfrage ist abgelaufen. Brich ab und sprich den Befehl noch einmal.",
    "Cette demande de précision a expiré. Annulez et redites la commande.",
    "Este pedido de esclarecimento expirou. Cancele e diga o comando novamente.", "这个补充请求已经失效，请取消后重新说一次。",
    "この確認リクエストは期限切れです。キャンセルしてコマンドをもう一度話してください。",
    "이 확인 요청이 만료되었습니다. 취소하고 명령을 다시 말하세요." };
constexpr Row kChooseAvailable { "Choose one of the available options.", "Elige una de las opciones disponibles.",
    "Wähle eine der verfügbaren Optionen.", "Choisissez l’une des options disponibles.",
    "Escolha uma das opções disponíveis.", "请选择一个可用选项。", "利用できる選択肢から1つ選んでください。",
    "사용 가능한 옵션 중 하나를 선택하세요." };
constexpr Row kChooseOrFill { "Choose an option or fill in this detail.", "Elige una opción o completa este dato.",
    "Wähle eine Option oder fülle diese Angabe aus.", "Choisissez une option ou renseignez cette précision.",
    "Escolha uma opção ou preencha este detalhe.", "请选择一个选项，或填写这一项。", "選択肢を選ぶか、この項目を入力してください。",
    "옵션을 선택하거나 이 항목을 입력하세요." };
constexpr Row kChooseOrEnter { "Choose an option or enter something else.", "Elige una opción o escribe otra cosa.",
    "Wähle eine Option oder gib etwas anderes ein.", "Choisissez une option ou saisissez autre chose.",
    "Escolha uma opção ou introduza outra coisa.", "请选择一个选项，或填写其他内容。", "選択肢を選ぶか、別の内容を入力してください。",
    "옵션을 선택하거나 다른 내용을 입력하세요." };
constexpr Row kFutureDateTime { "Enter a future date and time, such as tomorrow at 3:00 PM or 2026-07-15 15:00.",
    "Escribe una fecha y hora futuras, como mañana a las 15:00 o 2026-07-15 15:00.",
    "Gib ein künftiges Datum mit Uhrzeit ein, etwa morgen um 15:00 oder 2026-07-15 15:00.",
    "Saisissez une date et une heure à venir, par exemple demain à 15:00 ou 2026-07-15 15:00.",
    "Introduza uma data e hora futuras, como amanhã às 15:00 ou 2026-07-15 15:00.",
    "请补充未来的日期和时间，例如“明天下午 3:00”或“2026-07-15 15:00”。",
    "明日 15:00 や 2026-07-15 15:00 のように、これからの日時を入力してください。",
    "내일 오후 3:00 또는 2026-07-15 15:00처럼 앞으로의 날짜와 시간을 입력하세요." };
constexpr Row kValidTime { "Enter a valid time such as 10:00 AM or 15:00.",
    "Escribe una hora válida, como 10:00 a. m. o 15:00.", "Gib eine gültige Uhrzeit ein, etwa 10:00 oder 15:00.",
    "Saisissez une heure valide, par exemple 10:00 ou 15:00.", "Introduza uma hora válida, como 10:00 ou 15:00.",
    "没有识别出有效时间，请输入例如“上午 10:00”或“15:00”。", "午前 10:00 や 15:00 のように有効な時刻を入力してください。",
    "오전 10:00 또는 15:00처럼 올바른 시간을 입력하세요." };
constexpr Row kAmbiguousTime { "Add AM/PM or use 24-hour time, for example 15:00.",
    "Añade a. m./p. m. o usa el formato de 24 horas, por ejemplo 15:00.",
    "Ergänze vormittags/nachmittags oder nutze das 24-Stunden-Format, etwa 15:00.",
    "Précisez matin/après-midi ou utilisez le format 24 heures, par exemple 15:00.",
    "Indique AM/PM ou use o formato de 24 horas, por exemplo 15:00.", "请写清上午/下午，或使用 24 小时格式，例如 15:00。",
    "午前/午後を付けるか、15:00 のような 24 時間表記を使ってください。",
    "오전/오후를 붙이거나 15:00처럼 24시간 형식을 사용하세요." };
constexpr Row kEmptyValue { "Enter the missing detail first.", "Escribe primero el dato que falta.",
    "Gib zuerst die fehlende Angabe ein.", "Saisissez d’abord la précision manquante.",
    "Introduza primeiro o detalhe em falta.", "请先输入要补充的内容。", "まず不足している情報を入力してください。",
    "먼저 빠진 정보를 입력하세요." };
constexpr Row kResolvedDateGone { "The resolved date is no longer valid. Say the full event again.",
    "La fecha resuelta ya no es válida. Vuelve a decir el evento completo.",
    "Das ermittelte Datum ist nicht mehr gültig. Sprich den ganzen Termin noch einmal.",
    "La date retenue n’est plus valide. Redites l’événement complet.",
    "A data resolvida já não é válida. Diga o evento completo novamente.", "日期信息已失效，请重新说一次完整日程。",
    "解決済みの日付は無効になりました。予定全体をもう一度話してください。",
    "확정된 날짜가 더 이상 유효하지 않습니다. 전체 일정을 다시 말하세요." };
constexpr Row kNotRecognized { "A valid value was not recognized. Try again.", "No se reconoció un valor válido. Inténtalo de nuevo.",
    "Es wurde kein gültiger Wert erkannt. Versuche es noch einmal.", "Aucune valeur valide n’a été reconnue. Réessayez.",
    "Não foi reconhecido um valor válido. Tente novamente.", "没有识别出有效内容，请重试。",
    "有効な値を認識できませんでした。もう一度お試しください。", "올바른 값을 인식하지 못했습니다. 다시 시도하세요." };

QString fieldErrorText(FieldError error, const VoiceWorkflowPlanStep& step, InterfaceLanguage language, const QDateTime& now)
{
    const auto row = [language](const Row& r) { return interface_language::textInRow(language, r); };
    const QString field = step.clarification ? step.clarification->field : QString();
    switch (error) {
    case FieldError::invalidTime:
        if (field == QLatin1String("start_date"))
            return voiceWorkflowCalendarDateValidationMessage(language, step.calendarDateClarificationAllowsToday(now));
        if (field == QLatin1String("start_datetime"))
            return row(kFutureDateTime);
        return row(kValidTime);
    case FieldError::ambiguousTime: return row(kAmbiguousTime);
    case FieldError::emptyValue: return row(kEmptyValue);
    case FieldError::unsupportedField:
    case FieldError::missingResolvedDate: return row(kResolvedDateGone);
    }
    return row(kNotRecognized);
}

AnalyticsValue answerText(QString value) { return AnalyticsValue(std::move(value)); }

} // namespace

VoiceWorkflowPlanResponse VoiceWorkflowFieldClarificationFlow::planWithUpdatedStep(
    const VoiceWorkflowPlanResponse& response, const VoiceWorkflowPlanStep& updated)
{
    VoiceWorkflowPlanResponse plan = response;
    QList<VoiceWorkflowPlanStep>& steps = plan.workflow.steps;
    for (VoiceWorkflowPlanStep& step : steps) {
        if (step.id == updated.id)
            step = updated;
    }
    plan.workflow.requiresConfirmation
        = std::any_of(steps.cbegin(), steps.cend(), [](const VoiceWorkflowPlanStep& s) { return s.requiresConfirmation; });
    plan.workflow.dispatchableStepCount
        = std::count_if(steps.cbegin(), steps.cend(), [](const VoiceWorkflowPlanStep& s) { return s.isDispatchable; });
    plan.workflow.mode = steps.size() < 2 ? VoiceWorkflowPlanMode::single : VoiceWorkflowPlanMode::multi;
    return plan;
}

void VoiceWorkflowFieldClarificationFlow::refuse(VoiceWorkflowPendingFieldClarification pending, const QString& message)
{
    pending.validationMessage = message;
    m_host.coordinator->host().panels->setPendingVoiceWorkflowFieldClarification(pending);
    render();
}

void VoiceWorkflowFieldClarificationFlow::confirmVoiceWorkflowFieldClarification(
    const std::optional<QUuid>& expectedRunID, const std::optional<VoiceWorkflowResolutionIdentity>& expectedIdentity)
{
    HubPanelState* panels = m_host.coordinator->host().panels;
    const std::optional<VoiceWorkflowPendingFieldClarification> open = panels->pendingVoiceWorkflowFieldClarification();
    if (!open || !voice_workflow_pending::answersRun(expectedRunID, open->runID)
        || (expectedIdentity && !voice_workflow_pending::answersResolution(expectedIdentity, *open))) {
        restore();
        return;
    }
    const VoiceWorkflowPendingFieldClarification& pending = *open;
    const InterfaceLanguage lang = language();
    const auto row = [lang](const Row& r) { return interface_language::textInRow(lang, r); };

    const QString answer = pending.input.trimmed();
    const bool custom = !answer.isEmpty();
    const std::optional<VoiceWorkflowResolutionRequest> request = voice_workflow_pending::resolutionRequestOf(pending);
    QList<VoiceWorkflowResolutionOption> options;
    if (request) {
        options = request->groundedOptions();
        if (options.size() < 2)
            options.clear();
    }
    const VoiceWorkflowResolutionOption* selected = pending.selectedOptionIndex >= 0 && pending.selectedOptionIndex < options.size()
        ? &options[pending.selectedOptionIndex]
        : nullptr;
    const std::optional<VoiceWorkflowExecutionSession> session = sessionOf(pending.runID);
    const bool contentAction = session && session->contentActionContext.has_value();

    if (!contentAction && request && request->hasVersionedResolutionContext()) {
        const std::optional<VoiceWorkflowResolutionIdentity> identity = voice_workflow_pending::resolutionIdentityOf(pending);
        if (!identity) {
            refuse(pending, row(kRequestExpired));
            return;
        }
        std::optional<QString> optionID;
        std::optional<QString> customText;
        if (custom) {
            if (!request->allowCustom) {
                refuse(pending, row(kChooseAvailable));
                return;
            }
            customText = answer;
        } else {
            if (!selected) {
                refuse(pending, row(kChooseOrFill));
                return;
            }
            optionID = selected->optionID;
        }
        const auto& host = m_host.coordinator->host();
        const QPointer<VoiceWorkflowFieldClarificationFlow> weak(this);
        const auto work = [weak, pending, identity = *identity, optionID, customText]() -> QCoro::Task<void> {
            if (!weak || !weak->m_host.performResolution)
                co_return;
            QCoro::Task<bool> sending = weak->m_host.performResolution(identity, optionID, customText, std::nullopt, pending);
            const bool accepted = co_await std::move(sending);
            if (!weak || !accepted)
                co_return;
            co_await weak->m_host.coordinator->advanceVoiceWorkflowExecutionSession(pending.runID);
        };
        if (!host.startTrackedTask || !host.startTrackedTask(true, work)) {
            refuse(pending, voice_workflow_pending::stillProcessingText(lang));
            return;
        }
        hidePanel();
        if (host.showProgress)
            host.showProgress(VoiceWorkflowHUDStage::planningWorkflow());
        return;
    }

    const QString applied = custom ? answer : (selected ? selected->fieldValue.value_or(selected->label) : QString());
    const QString source = custom ? QStringLiteral("custom") : QStringLiteral("suggested");
    const VoiceWorkflowPlanStep& step = *pending.step;
    const VoiceWorkflowClarificationApplication application = request
        ? VoiceWorkflowClarificationApplicationPolicy::application(
              *request, selected, custom, step.hasFocusedFieldClarification(), contentAction)
        : VoiceWorkflowClarificationApplication::focusedField;

    switch (application) {
    case VoiceWorkflowClarificationApplication::planRevision:
        if (applied.isEmpty()) {
            refuse(pending, row(kChooseOrEnter));
            return;
        }
        hidePanel();
        reviseVoiceWorkflowClarification(pending, applied, source);
        return;
    case VoiceWorkflowClarificationApplication::selectedDestination: {
        const VoiceWorkflowCandidate* route = nullptr;
        if (selected && selected->serverID && selected->toolName) {
            for (const VoiceWorkflowCandidate& candidate : step.routeCandidates) {
                if (candidate.serverID == *selected->serverID && candidate.toolName == *selected->toolName) {
                    route = &candidate;
                    break;
                }
            }
        }
        if (!route) {
            refuse(pending, fieldErrorText(FieldError::emptyValue, step, lang, now()));
            return;
        }
        accept(pending, step.selectingRoute(*route, QStringLiteral("user_clarification")), source);
        return;
    }
    case VoiceWorkflowClarificationApplication::focusedField: {
        const QDateTime at = now();
        const VoiceWorkflowPlanStep::FieldAnswer resolved = step.resolvingFocusedField(applied, at);
        if (!resolved) {
            refuse(pending, fieldErrorText(resolved.error(), step, lang, at));
            return;
        }
        accept(pending, *resolved, source);
        return;
    }
    }
}

void VoiceWorkflowFieldClarificationFlow::accept(
    const VoiceWorkflowPendingFieldClarification& pending, const VoiceWorkflowPlanStep& updated, const QString& answerSource)
{
    const auto& host = m_host.coordinator->host();
    hidePanel();
    host.panels->setPendingVoiceWorkflowFieldClarification(std::nullopt);
    const VoiceWorkflowPlanResponse plan = planWithUpdatedStep(*pending.response, updated);
    const std::optional<VoiceWorkflowResolutionRequest> request = voice_workflow_pending::resolutionRequestOf(pending);
    const std::optional<VoiceWorkflowFieldClarification>& clarification = pending.step->clarification;

    AnalyticsParameters clarified;
    clarified[QStringLiteral("field")] = answerText(clarification ? clarification->field : QStringLiteral("unknown"));
    clarified[QStringLiteral("action_kind")] = answerText(pending.step->kind);
    clarified[QStringLiteral("status")] = answerText(QStringLiteral("succeeded"));
    clarified[QStringLiteral("reason")] = answerText(QStringLiteral("valid_input"));
    clarified[QStringLiteral("completed_step_count")] = AnalyticsValue(qint64(pending.completedStepCount));
    logEvent(QStringLiteral("voice_workflow_field_clarified"), clarified);
    AnalyticsParameters answered;
    answered[QStringLiteral("clarification_kind")] = answerText(request ? request->kind : QStringLiteral("field_input"));
    answered[QStringLiteral("field_code")]
        = answerText(request ? request->field : (clarification ? clarification->field : QStringLiteral("unknown")));
    answered[QStringLiteral("answer_source")] = answerText(answerSource);
    answered[QStringLiteral("status")] = answerText(QStringLiteral("succeeded"));
    answered[QStringLiteral("plan_version")] = AnalyticsValue(pending.response->workflow.planVersion);
    logEvent(QStringLiteral("voice_workflow_clarification_answered"), answered);
    recordDebugEvent(pending.runID, QStringLiteral("field_clarification_resolved"), pending.agentID,
        { { QStringLiteral("step_id"), updated.id },
            { QStringLiteral("field"), clarification ? clarification->field : QString() },
            { QStringLiteral("remaining_confirmation_reason_count"), int(updated.confirmationReasons.size()) } });

    if (std::optional<VoiceWorkflowExecutionSession> session = sessionOf(pending.runID)) {
        session->updateStep(updated, request ? std::optional(request->id) : std::nullopt);
        m_host.coordinator->storeSession(*session);
        m_host.coordinator->runVoiceWorkflowExecutionSession(pending.runID);
        return;
    }
    if (updated.onlyAmbiguousDestinationNeedsConfirmation()) {
        const QList<VoiceWorkflowCandidate> candidates = voiceWorkflowAvailableCandidates(
            updated.routeCandidates, host.enabledConnectors ? host.enabledConnectors(pending.agentID) : QList<VoiceWorkflowConnectorConfig> {});
        if (candidates.size() >= 2) {
            if (m_host.presentCandidateSelection)
                m_host.presentCandidateSelection(pending.runID, plan.classificationResponse(updated), candidates,
                    pending.startedAt, pending.agentID, plan, updated.id);
            return;
        }
    }
    if (!updated.requiresConfirmation) {
        const QPointer<VoiceWorkflowFieldClarificationFlow> weak(this);
        const auto work = [weak, pending, updated, plan]() -> QCoro::Task<void> {
            if (weak) {
                QCoro::Task<void> dispatching = weak->dispatchAnsweredStep(pending, updated, plan);
                co_await std::move(dispatching);
            }
        };
        if (host.startTrackedTask && host.startTrackedTask(true, work))
            return;
        // Another task holds the application: the answer is not lost, the question comes back
        // with the user's text and says why it did not go on.
        refuse(pending, voice_workflow_pending::stillProcessingText(language()));
        return;
    }
    if (m_host.presentPlanConfirmation)
        m_host.presentPlanConfirmation(pending.runID, plan, { updated }, {}, pending.startedAt, pending.agentID);
}

QCoro::Task<void> VoiceWorkflowFieldClarificationFlow::dispatchAnsweredStep(
    VoiceWorkflowPendingFieldClarification pending, VoiceWorkflowPlanStep updated, VoiceWorkflowPlanResponse plan)
{
    if (!m_host.dispatch.dispatchPlanSteps)
        co_return;
    const QPointer<VoiceWorkflowFieldClarificationFlow> weak(this);
    VoiceWorkflowPlanDispatchHost::Dispatch dispatch;
    dispatch.steps = { updated };
    dispatch.response = plan;
    dispatch.runID = pending.runID;
    dispatch.startedAt = pending.startedAt;
    dispatch.agentID = pending.agentID;
    QCoro::Task<Result<bool, CaughtError>> dispatching = m_host.dispatch.dispatchPlanSteps(std::move(dispatch));
    const Result<bool, CaughtError> result = co_await std::move(dispatching);
    if (!weak || result)
        co_return;
    reportVoiceWorkflowDispatchFailure(m_host.dispatch, m_host.coordinator->host(), result.error(), result.error(), plan,
        pending.runID, { updated }, pending.startedAt);
}

void VoiceWorkflowFieldClarificationFlow::skipVoiceWorkflowOptionalField(
    const QUuid& expectedRunID, const std::optional<VoiceWorkflowResolutionIdentity>& expectedIdentity)
{
    const auto& host = m_host.coordinator->host();
    const std::optional<VoiceWorkflowPendingFieldClarification> pending = host.panels->pendingVoiceWorkflowFieldClarification();
    if (!pending || pending->runID != expectedRunID || !voice_workflow_pending::answersResolution(expectedIdentity, *pending))
        return;
    const std::optional<VoiceWorkflowResolutionRequest> request = voice_workflow_pending::resolutionRequestOf(*pending);
    if (!request)
        return;
    if (startVoiceWorkflowControlResolutionIfNeeded(*pending, VoiceWorkflowResolutionEventKind::skipOptionalField))
        return;
    // A versioned question's skip is the backend's alone: never applied on the device.
    if (request->hasVersionedResolutionContext())
        return;
    std::optional<VoiceWorkflowExecutionSession> session = sessionOf(expectedRunID);
    if (!session || !session->skipOptionalField(pending->step->id, request->id))
        return;
    hidePanel();
    host.panels->setPendingVoiceWorkflowFieldClarification(std::nullopt);
    m_host.coordinator->storeSession(*session);
    AnalyticsParameters answered;
    answered[QStringLiteral("clarification_kind")] = answerText(request->kind);
    answered[QStringLiteral("field_code")] = answerText(request->field);
    answered[QStringLiteral("answer_source")] = answerText(QStringLiteral("skip_optional_field"));
    answered[QStringLiteral("status")] = answerText(QStringLiteral("succeeded"));
    answered[QStringLiteral("plan_version")] = AnalyticsValue(session->response.workflow.planVersion);
    logEvent(QStringLiteral("voice_workflow_clarification_answered"), answered);
    m_host.coordinator->runVoiceWorkflowExecutionSession(expectedRunID);
}

void VoiceWorkflowFieldClarificationFlow::removeVoiceWorkflowClarificationStep(
    const QUuid& expectedRunID, const std::optional<VoiceWorkflowResolutionIdentity>& expectedIdentity)
{
    const std::optional<VoiceWorkflowPendingFieldClarification> pending
        = m_host.coordinator->host().panels->pendingVoiceWorkflowFieldClarification();
    if (!pending || pending->runID != expectedRunID || !voice_workflow_pending::answersResolution(expectedIdentity, *pending))
        return;
    const std::optional<VoiceWorkflowResolutionRequest> request = voice_workflow_pending::resolutionRequestOf(*pending);
    if (!request || !request->hasVersionedResolutionContext() || request->scope != QLatin1String("step")
        || request->skipAction != QLatin1String("remove_outcome") || !pending->response
        || pending->response->workflow.steps.size() <= 1)
        return;
    startVoiceWorkflowControlResolutionIfNeeded(*pending, VoiceWorkflowResolutionEventKind::removeOutcome);
}

} // namespace venkal
