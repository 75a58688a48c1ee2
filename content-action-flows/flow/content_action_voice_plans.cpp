#include "content-action-flows/flow/content_action_voice_plans.h"

#include "app/actions/content_action_create_request.h"
#include "app/errors/app_error_details.h"
#include "app/errors/caught_error.h"
#include "app/errors/error_center_log.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/settings/settings_model.h"
#include "app/shell/runtime_status_model.h"
#include "content-action-flows/flow/content_action_flow.h"
#include "dictation/recording/voice_connector_availability.h"
#include "insertion/hud/status_hud_controller.h"
#include "smart-actions/flow/smart_actions_draft.h"
#include "voice-commands/models/calendar/voice_workflow_date_parser.h"
#include "voice-workflows/clarification/voice_workflow_plan_step_presentation.h"
#include "voice-workflows/connectors/voice_workflow_connector_match.h"
#include "voice-workflows/connectors/voice_workflow_plan_step_resolver.h"
#include "voice-workflows/diagnostics/voice_workflow_debug_timeline.h"
#include "app/workflows/voice_workflow_pending_states.h"
#include "voice-workflows/plan/voice_workflow_plan_response.h"
#include "voice-workflows/plan/voice_workflow_resolution_request.h"
#include "voice-workflows/execution/voice_workflow_revision_planning.h"
#include "voice-workflows/planning/voice_workflow_planning_client.h"
#include "voice-workflows/planning/voice_workflow_transcript_request_payload.h"
#include "app/analytics/analytics_error_code.h"
#include "app/localization/venkal_copy.h"
#include "platform/session/desktop_session.h"
#include "platform/system/time/time_zone_names.h"

#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>

#include <algorithm>

namespace venkal {

namespace {

// The eight languages' own texts, in the order of the interface languages.
QString voicePlanText(InterfaceLanguage language, std::initializer_list<const char*> texts)
{
    const auto* picked = texts.begin() + qsizetype(language);
    return QString::fromUtf8(picked < texts.end() ? *picked : *texts.begin());
}

// The first value whose trimmed form is not blank, as it stands.
std::optional<QString> firstUntrimmedArgument(const QMap<QString, QString>& arguments, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        const auto found = arguments.constFind(QLatin1String(key));
        if (found != arguments.constEnd() && !found->trimmed().isEmpty())
            return *found;
    }
    return std::nullopt;
}

// The same, trimmed.
std::optional<QString> firstFilledArgument(const QMap<QString, QString>& arguments, std::initializer_list<const char*> keys)
{
    std::optional<QString> found = firstUntrimmedArgument(arguments, keys);
    return found ? std::optional<QString>(found->trimmed()) : std::nullopt;
}

int eventDurationMinutes(const std::optional<QString>& text)
{
    if (!text)
        return 30;
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    if (!integer.match(*text).hasMatch())
        return 30;
    bool fits = false;
    const qlonglong minutes = text->toLongLong(&fits);
    if (!fits)
        return 30;
    return int(std::clamp<qlonglong>(minutes, 15, 1440));
}

ContentActionVoicePlanStep::Decision policyDecision(const std::optional<VoiceWorkflowStepDecision>& decision)
{
    using Decision = ContentActionVoicePlanStep::Decision;
    if (!decision)
        return Decision::absent;
    switch (*decision) {
    case VoiceWorkflowStepDecision::autoExecute:
        return Decision::autoExecute;
    case VoiceWorkflowStepDecision::exception:
        return Decision::exception;
    case VoiceWorkflowStepDecision::noAction:
        return Decision::noAction;
    case VoiceWorkflowStepDecision::clarifyTranscript:
    case VoiceWorkflowStepDecision::clarifyAction:
    case VoiceWorkflowStepDecision::clarifyDestination:
    case VoiceWorkflowStepDecision::clarifyField:
    case VoiceWorkflowStepDecision::clarifyInstruction:
        return Decision::clarify;
    }
    return Decision::absent;
}

ContentActionVoicePlanStep policyStep(const VoiceWorkflowPlanStep& step)
{
    ContentActionVoicePlanStep made;
    made.id = step.id;
    made.isReady = step.status == VoiceWorkflowPlanStepStatus::ready;
    made.isDispatchable = step.isDispatchable;
    made.needsClarification = step.needsClarification;
    made.missingCapability = step.missingCapability;
    made.confirmationReasons = step.confirmationReasons;
    made.decision = policyDecision(step.decision);
    return made;
}

AnalyticsParameters failedResolution(const QString& actionKind, const QString& route, const QString& errorCode)
{
    return AnalyticsParameters { { QStringLiteral("action_kind"), AnalyticsValue(actionKind) },
        { QStringLiteral("route"), AnalyticsValue(route) }, { QStringLiteral("status"), AnalyticsValue(QStringLiteral("failed")) },
        { QStringLiteral("error_code"), AnalyticsValue(errorCode) } };
}

} // namespace

std::optional<ContentActionCalendarEventPayload> contentActionCalendarEvent(
    const VoiceWorkflowCandidate& candidate, const QTimeZone& defaultZone)
{
    const QMap<QString, QString>& arguments = candidate.arguments;
    // Invitations and repeating events are never created.
    if (firstFilledArgument(arguments, { "attendee", "attendees", "invitee", "invitees", "recurrence", "rrule" }))
        return std::nullopt;
    const std::optional<QString> zone = firstFilledArgument(arguments, { "time_zone", "timeZone", "timezone", "time_zone_identifier" });
    const bool ownZone = zone && isTimeZoneDatabaseName(*zone);
    // A time without an offset is the event's clock time, in the zone the event is kept in.
    const auto instant = [&](std::initializer_list<const char*> keys) {
        const std::optional<QString> text = firstFilledArgument(arguments, keys);
        return ownZone ? VoiceWorkflowDateParser::dateTimeIn(text, QTimeZone(zone->toUtf8())) : VoiceWorkflowDateParser::dateTime(text);
    };
    const std::optional<QDateTime> start = instant({ "start_date", "startDate", "start" });
    if (!start)
        return std::nullopt;
    ContentActionCalendarEventPayload event;
    event.startDate = *start;
    if (const std::optional<QDateTime> end = instant({ "end_date", "endDate", "end" })) {
        event.endDate = *end;
    } else {
        event.endDate = start->addSecs(60LL
            * eventDurationMinutes(firstFilledArgument(
                arguments, { "default_duration_minutes", "defaultDurationMinutes", "duration_minutes", "durationMinutes", "duration" })));
        event.inferredFields.insert(ContentActionCalendarInferredField::endDate);
    }
    if (ownZone) {
        event.timeZoneIdentifier = *zone;
    } else {
        event.timeZoneIdentifier = QString::fromUtf8(defaultZone.id());
        event.inferredFields.insert(ContentActionCalendarInferredField::timeZone);
    }
    event.title = firstFilledArgument(arguments, { "title", "summary", "content", "name" })
                      .value_or(candidate.contentPreview.value_or(QString()))
                      .trimmed();
    event.location = firstFilledArgument(arguments, { "location", "place", "where" });
    event.notes = firstFilledArgument(arguments, { "notes", "description", "body", "memo" });
    const QString allDay = firstFilledArgument(arguments, { "is_all_day", "isAllDay", "all_day", "allDay" }).value_or(QString()).toLower();
    event.isAllDay = allDay == QLatin1String("true") || allDay == QLatin1String("yes") || allDay == QLatin1String("1")
        || allDay == QLatin1String("on");
    if (!event.isValid())
        return std::nullopt;
    return event;
}

ContentActionVoicePlans::ContentActionVoicePlans(AppState& hub, ContentActionFlow& flow, Dependencies dependencies)
    : m_hub(&hub)
    , m_flow(&flow)
    , m_dependencies(std::move(dependencies))
{
}

ContentActionVoicePlans::~ContentActionVoicePlans()
{
    *m_alive = nullptr;
}

InterfaceLanguage ContentActionVoicePlans::language() const
{
    return m_hub->settingsModel().value().interfaceLanguage;
}

QDateTime ContentActionVoicePlans::now() const
{
    return m_dependencies.now ? m_dependencies.now() : QDateTime::currentDateTimeUtc();
}

void ContentActionVoicePlans::showFailure(const QString& title, const QString& detail, const std::optional<CaughtError>& error)
{
    m_hub->errorCenter().recordAppError(title, detail, QStringLiteral("content_actions"),
        error ? std::optional<AppErrorDetails>(caughtErrorDetails(*error, language())) : std::nullopt, {});
    m_hub->statusHUD().show(failurePresentation(title, detail), 2.6, true);
}

StatusHUDController::Presentation ContentActionVoicePlans::failurePresentation(const QString& title, const QString& detail)
{
    StatusHUDController::Presentation presentation;
    presentation.kind = StatusHUDController::Kind::error;
    presentation.title = title;
    presentation.detail = detail;
    // A refusal's detail says why and what to do: shown on the panel, not only in the error center;
    // the card's title then takes the two lines a long title needs ("All-day events aren't
    // supported" in German or Japanese), where the one-line card cut it.
    presentation.showsDetail = !detail.isEmpty() && detail != title;
    return presentation;
}

std::optional<StatusHUDController::Presentation> ContentActionVoicePlans::outcomePresentation(
    const ContentActionVoiceReviewPreparationOutcome& outcome, InterfaceLanguage language)
{
    const std::optional<OutcomeTexts> texts = outcomeTexts(outcome, language);
    if (!texts || texts->title.isEmpty())
        return std::nullopt;
    return failurePresentation(texts->title, texts->message);
}

// --- Texts ----------------------------------------------------------------------------------

QString ContentActionVoicePlans::noActionBlockedMessage(InterfaceLanguage language)
{
    return voicePlanText(language,
        { "Smart Actions can only create new content. They cannot edit, delete, or overwrite existing content. No request was sent to the destination app.",
            "Las Acciones IA solo pueden crear contenido nuevo. No pueden editar, eliminar ni sobrescribir contenido existente. No se envió ninguna solicitud a la app de destino.",
            "KI-Aktionen können nur neue Inhalte erstellen. Bestehende Inhalte können nicht bearbeitet, gelöscht oder überschrieben werden. Es wurde keine Anfrage an die Ziel-App gesendet.",
            "Les Actions IA peuvent uniquement créer du contenu. La modification, la suppression ou l’écrasement de contenu existant est interdit. Aucune requête n’a été envoyée à l’app cible.",
            "As Ações IA só podem criar conteúdo novo. Não podem editar, excluir nem substituir conteúdo existente. Nenhuma solicitação foi enviada ao app de destino.",
            "智能操作只能创建新内容，不能修改、删除或覆盖已有内容。未向目标 App 发送请求。",
            "AIアクションは新しい内容のみ作成でき、既存内容の編集・削除・上書きはできません。対象アプリにはリクエストを送信していません。",
            "스마트 액션은 새 콘텐츠만 생성할 수 있으며 기존 콘텐츠를 수정, 삭제 또는 덮어쓸 수 없습니다. 대상 앱으로 요청을 보내지 않았습니다." });
}

QString ContentActionVoicePlans::defaultBlockedMessage(InterfaceLanguage language)
{
    return voicePlanText(language,
        { "This create action was blocked by a safety rule. No request was sent to the destination app.",
            "Esta creación fue bloqueada por una regla de seguridad. No se envió ninguna solicitud a la app de destino.",
            "Diese Erstellung wurde durch eine Sicherheitsregel blockiert. Es wurde keine Anfrage an die Ziel-App gesendet.",
            "Cette création a été bloquée par une règle de sécurité. Aucune requête n’a été envoyée à l’app cible.",
            "Esta criação foi bloqueada por uma regra de segurança. Nenhuma solicitação foi enviada ao app de destino.",
            "此创建操作被安全规则阻止，未向目标 App 发送请求。",
            "この作成操作は安全ルールによりブロックされました。対象アプリにはリクエストを送信していません。",
            "이 생성 작업은 안전 규칙에 의해 차단되었습니다. 대상 앱으로 요청을 보내지 않았습니다." });
}

QString ContentActionVoicePlans::requestedAppName(InterfaceLanguage language)
{
    return voicePlanText(language,
        { "the requested app", "la app solicitada", "die angeforderte App", "l’app demandée", "o app solicitado", "请求的 App",
            "指定されたアプリ", "요청한 앱" });
}

std::optional<ContentActionVoicePlans::OutcomeTexts> ContentActionVoicePlans::outcomeTexts(
    const ContentActionVoiceReviewPreparationOutcome& outcome, InterfaceLanguage language)
{
    using Kind = ContentActionVoiceReviewPreparationOutcome::Kind;
    switch (outcome.kind) {
    case Kind::prepared:
        return std::nullopt;
    case Kind::connectorFailureAlreadyPresented:
        return OutcomeTexts { {}, {}, QStringLiteral("connector_exception"), outcome.errorCode };
    case Kind::policyBlocked:
        return OutcomeTexts { voicePlanText(language,
                                  { "Action blocked", "Acción bloqueada", "Aktion blockiert", "Action bloquée", "Ação bloqueada",
                                      "操作已阻止", "操作がブロックされました", "작업이 차단됨" }),
            outcome.message, QStringLiteral("safety_exception"), outcome.errorCode };
    case Kind::unsupportedCalendarCapability:
        return OutcomeTexts {
            voicePlanText(language,
                { "All-day events aren’t supported", "No se admiten eventos de todo el día", "Ganztägige Termine werden nicht unterstützt",
                    "Les événements sur toute la journée ne sont pas pris en charge", "Eventos de dia inteiro não são compatíveis",
                    "暂不支持全天日程", "終日の予定には対応していません", "종일 일정은 지원되지 않음" }),
            voicePlanText(language,
                { "Smart Actions currently supports calendar events with an explicit start time. No create request was sent; add a time and try again.",
                    "Las Acciones IA solo admiten eventos con una hora de inicio explícita. No se envió ninguna solicitud de creación; añade una hora y vuelve a intentarlo.",
                    "KI-Aktionen unterstützen derzeit nur Termine mit einer ausdrücklichen Startzeit. Es wurde keine Erstellungsanfrage gesendet; füge eine Uhrzeit hinzu und versuche es erneut.",
                    "Les Actions IA prennent actuellement en charge les événements avec une heure de début explicite. Aucune demande de création n’a été envoyée ; ajoutez une heure et réessayez.",
                    "As Ações IA só aceitam eventos com horário de início explícito. Nenhuma solicitação de criação foi enviada; adicione um horário e tente novamente.",
                    "智能操作目前只支持带明确开始时间的日程。未发送创建请求；请补充时间后重试。",
                    "AIアクションは現在、開始時刻が明示された予定のみに対応しています。作成リクエストは送信していません。時刻を追加して再度お試しください。",
                    "스마트 액션은 현재 시작 시간이 명시된 일정만 지원합니다. 생성 요청을 보내지 않았습니다. 시간을 추가한 뒤 다시 시도하세요." }),
            QStringLiteral("capability_exception"), QStringLiteral("calendar_all_day_unsupported") };
    case Kind::invalidPayload:
        return OutcomeTexts { voicePlanText(language,
                                  { "Review unavailable", "Revisión no disponible", "Prüfung nicht verfügbar", "Vérification indisponible",
                                      "Revisão indisponível", "无法准备审核", "確認を準備できません", "검토를 준비할 수 없음" }),
            voicePlanText(language,
                { "The generated result is empty, too long, or invalid. Adjust the instruction and try again.",
                    "El resultado generado está vacío, es demasiado largo o no es válido. Ajusta la instrucción y vuelve a intentarlo.",
                    "Das erzeugte Ergebnis ist leer, zu lang oder ungültig. Passe die Anweisung an und versuche es erneut.",
                    "Le résultat généré est vide, trop long ou non valide. Ajustez l’instruction et réessayez.",
                    "O resultado gerado está vazio, longo demais ou é inválido. Ajuste a instrução e tente novamente.",
                    "生成结果为空、过长或格式无效，请调整指令后重试。",
                    "生成結果が空、長すぎる、または無効です。指示を調整して再度お試しください。",
                    "생성된 결과가 비어 있거나 너무 길거나 올바르지 않습니다. 지시를 조정한 뒤 다시 시도하세요." }),
            QStringLiteral("review_exception"), QStringLiteral("invalid_content_action_payload") };
    case Kind::connectorUnavailable:
        return OutcomeTexts { voicePlanText(language,
                                  { "Connector unavailable", "Conector no disponible", "Verbindung nicht verfügbar", "Connecteur indisponible",
                                      "Conector indisponível", "连接不可用", "接続を利用できません", "연결을 사용할 수 없음" }),
            outcome.destinationName
                + voicePlanText(language,
                    { " is no longer available. Choose another app or reconnect it.", " ya no está disponible. Elige otra app o vuelve a conectarla.",
                        " ist nicht mehr verfügbar. Wähle eine andere App oder verbinde sie erneut.",
                        " n’est plus disponible. Choisissez une autre app ou reconnectez-la.",
                        " não está mais disponível. Escolha outro app ou reconecte-o.", " 连接已不可用，请重新选择或重新连接。",
                        " は利用できません。別のアプリを選ぶか再接続してください。",
                        "을 더 이상 사용할 수 없습니다. 다른 앱을 선택하거나 다시 연결하세요." }),
            QStringLiteral("connector_exception"), QStringLiteral("connector_unavailable") };
    }
    return std::nullopt;
}

// --- Resolution ---------------------------------------------------------------------------

ContentActionVoicePlanDecision ContentActionVoicePlans::decisionOf(const VoiceWorkflowPlanResponse& response)
{
    QList<ContentActionVoicePlanStep> steps;
    for (const VoiceWorkflowPlanStep& step : response.workflow.steps)
        steps.append(policyStep(step));
    QStringList resolutionStepIDs;
    for (const VoiceWorkflowResolutionRequest& request : response.workflow.resolutionRequests)
        resolutionStepIDs.append(request.stepID);
    return ContentActionVoicePlanPolicy::decision(response.workflow.mode == VoiceWorkflowPlanMode::multi, steps, resolutionStepIDs);
}

QCoro::Task<bool> ContentActionVoicePlans::resolvePlan(VoiceWorkflowPlanResponse response,
    ContentActionPlanningContext planningContext, ExpressionAgent agent, QDateTime runStartedAt,
    std::optional<QDateTime> savingsStartedAt)
{
    using Decision = ContentActionVoicePlanDecision;
    using Outcome = ContentActionVoiceReviewPreparationOutcome;
    const std::weak_ptr<ContentActionVoicePlans*> alive = m_alive;
    QList<ContentActionVoicePlanStep> steps;
    for (const VoiceWorkflowPlanStep& step : response.workflow.steps)
        steps.append(policyStep(step));
    const Decision decision = decisionOf(response);
    const InterfaceLanguage lang = language();
    const QList<VoiceWorkflowConnectorConfig> connectors
        = voice_connector_availability::enabledContentActionVoiceConnectors(m_hub->panels().voiceWorkflowConnectors(), true, m_hub->expressionAgent(agent.id));

    switch (decision) {
    case Decision::noAction: {
        const std::optional<QString> reason
            = response.intentRoute ? std::optional<QString>(response.intentRoute->reason) : std::nullopt;
        const ContentActionVoiceTextFallbackDisposition disposition
            = ContentActionVoiceTextFallbackDisposition::of(reason, !response.workflow.resolutionRequests.isEmpty());
        switch (disposition.kind) {
        case ContentActionVoiceTextFallbackDisposition::Kind::fallbackToText:
            co_return false;
        case ContentActionVoiceTextFallbackDisposition::Kind::handoffToSmartWorkflow: {
            QCoro::Task<void> handing = handoffToSmartWorkflow(std::move(response), std::move(agent), std::move(planningContext));
            co_await std::move(handing);
            co_return true;
        }
        case ContentActionVoiceTextFallbackDisposition::Kind::blocked:
            co_return completePreparation(
                Outcome { Outcome::Kind::policyBlocked, {}, noActionBlockedMessage(lang), disposition.errorCode }, planningContext);
        }
        co_return false;
    }
    case Decision::prepareReview: {
        const std::optional<VoiceWorkflowCandidate> candidate = response.workflow.steps.first().legacyCandidate();
        if (!candidate)
            co_return completePreparation(Outcome { Outcome::Kind::invalidPayload, {}, {}, {} }, planningContext);
        const std::optional<VoiceWorkflowConnectorConfig> connector
            = VoiceWorkflowConnectorMatch::preferredConnector(*candidate, connectors);
        if (!connector)
            co_return completePreparation(
                Outcome { Outcome::Kind::connectorUnavailable, voiceWorkflowDestinationName(*candidate, connectors), {}, {} }, planningContext);
        QCoro::Task<Outcome> preparing = prepareReview(*candidate, *connector, planningContext.sourceText,
            planningContext.sourceSnapshotID, planningContext.sourceKind, planningContext.executionScope, agent,
            planningContext.actionID, savingsStartedAt.value_or(runStartedAt));
        const Outcome prepared = co_await std::move(preparing);
        if (const auto held = alive.lock(); !held || !*held)
            co_return true;
        co_return completePreparation(prepared, planningContext);
    }
    case Decision::handoffToSmartWorkflow: {
        QCoro::Task<void> handing = handoffToSmartWorkflow(std::move(response), std::move(agent), std::move(planningContext));
        co_await std::move(handing);
        co_return true;
    }
    case Decision::executionException: {
        qsizetype chosen = 0;
        for (qsizetype index = 0; index < steps.size(); ++index) {
            if (ContentActionVoicePlanPolicy::executionExceptionReason(steps[index])) {
                chosen = index;
                break;
            }
        }
        const VoiceWorkflowPlanStep& step = response.workflow.steps[chosen];
        const std::optional<VoiceWorkflowCandidate> candidate = step.legacyCandidate();
        const std::optional<QString> capability
            = step.missingCapability ? std::optional<QString>(step.missingCapability->trimmed()) : std::nullopt;
        const auto disposition = ContentActionVoicePlanPolicy::missingCapabilityDisposition(capability);
        if (!disposition) {
            const QString reason = step.reason.value_or(QString()).trimmed();
            co_return completePreparation(Outcome { Outcome::Kind::policyBlocked, {},
                                              reason.isEmpty() ? defaultBlockedMessage(lang) : reason,
                                              ContentActionVoicePlanPolicy::executionExceptionReason(steps[chosen])
                                                  .value_or(QStringLiteral("content_action_execution_exception")) }, planningContext);
        }
        switch (*disposition) {
        case ContentActionVoiceMissingCapabilityDisposition::handoffToSmartWorkflow: {
            QCoro::Task<void> handing = handoffToSmartWorkflow(std::move(response), std::move(agent), std::move(planningContext));
            co_await std::move(handing);
            co_return true;
        }
        case ContentActionVoiceMissingCapabilityDisposition::connectorUnavailable:
            co_return completePreparation(Outcome { Outcome::Kind::connectorUnavailable,
                                              candidate ? voiceWorkflowDestinationName(*candidate, connectors) : requestedAppName(lang),
                                              {}, {} }, planningContext);
        case ContentActionVoiceMissingCapabilityDisposition::invalidPayload:
            co_return completePreparation(Outcome { Outcome::Kind::invalidPayload, {}, {}, {} }, planningContext);
        case ContentActionVoiceMissingCapabilityDisposition::unsupportedCalendarCapability:
            co_return completePreparation(Outcome { Outcome::Kind::unsupportedCalendarCapability, {}, {}, {} }, planningContext);
        }
        co_return true;
    }
    }
    co_return false;
}

// --- Review preparation ---------------------------------------------------------------------

QCoro::Task<ContentActionVoiceReviewPreparationOutcome> ContentActionVoicePlans::prepareReview(VoiceWorkflowCandidate candidate,
    VoiceWorkflowConnectorConfig connector, QString sourceText, QUuid sourceSnapshotID, ContentActionSourceKind sourceKind,
    ContentActionExecutionScope executionScope, ExpressionAgent agent, QString actionID, QDateTime savingsStartedAt)
{
    using Outcome = ContentActionVoiceReviewPreparationOutcome;
    const std::weak_ptr<ContentActionVoicePlans*> alive = m_alive;
    std::optional<QString> title;
    QString payload;
    std::optional<ContentActionCalendarEventPayload> calendarEvent;
    std::optional<ContentActionNotionParent> notionParent;
    if (connector.kind == VoiceWorkflowConnectorKind::appleCalendar) {
        calendarEvent = contentActionCalendarEvent(candidate, QTimeZone::systemTimeZone());
        if (!calendarEvent)
            co_return Outcome { Outcome::Kind::invalidPayload, {}, {}, {} };
        payload = sourceText;
        title = calendarEvent->title.trimmed();
    } else {
        // A blank value is passed over; the one taken is used as it stands.
        if (const std::optional<QString> content = firstUntrimmedArgument(candidate.arguments, { "content", "body", "memo", "text", "message" }))
            payload = *content;
        else if (candidate.contentPreview)
            payload = candidate.contentPreview->trimmed();
        else
            payload = sourceText;
        const QString titleSource = firstUntrimmedArgument(candidate.arguments, { "title", "subject", "name" }).value_or(payload);
        if (connector.kind != VoiceWorkflowConnectorKind::flomoMCP)
            title = m_flow->noteTitle(titleSource).trimmed();
        if (connector.kind == VoiceWorkflowConnectorKind::notionAPI) {
            QCoro::Task<MCPClientManager::Outcome<ContentActionNotionParent>> resolving = m_dependencies.resolveNotionParent
                ? m_dependencies.resolveNotionParent(connector, candidate.arguments)
                : m_hub->mcpClientManager().resolveContentActionNotionParent(connector, candidate.arguments);
            const MCPClientManager::Outcome<ContentActionNotionParent> parent = co_await std::move(resolving);
            if (const auto held = alive.lock(); !held || !*held)
                co_return Outcome { Outcome::Kind::connectorFailureAlreadyPresented, {}, {}, QStringLiteral("cancelled") };
            if (!parent) {
                const CaughtError error = caughtConnectorFailure(parent.error());
                showFailure(voicePlanText(language(),
                                { "Notion destination unavailable", "Destino de Notion no disponible", "Notion-Ziel nicht verfügbar",
                                    "Destination Notion indisponible", "Destino do Notion indisponível", "无法确定 Notion 位置",
                                    "Notion の保存先を確認できません", "Notion 저장 위치를 확인할 수 없음" }),
                    m_hub->localizedErrorMessage(error), error);
                const auto* known = parent.error().as<MCPClientManagerError>();
                co_return Outcome { Outcome::Kind::connectorFailureAlreadyPresented, {}, {},
                    known ? known->analyticsCode() : QStringLiteral("connector_error") };
            }
            notionParent = *parent;
        }
    }
    const ContentActionPreparedReview review = ContentActionPreparedReview::make(QUuid::createUuid(), actionID, connector.kind,
        connector.id, connector.updatedAt, connector.effectiveDisplayName(), title, payload, calendarEvent, notionParent,
        sourceSnapshotID, sourceKind, executionScope, now());
    if (!review.isValid())
        co_return Outcome { Outcome::Kind::invalidPayload, {}, {}, {} };
    m_hub->userData().setHomeSavingsPreparedCreate(
        HubUserDataState::HomeSavingsPreparedCreate { review.id, std::max(0.0, double(savingsStartedAt.msecsTo(now())) / 1000.0) });
    m_flow->prepareReview(std::move(agent), review);
    co_return Outcome { Outcome::Kind::prepared, {}, {}, {} };
}

bool ContentActionVoicePlans::completePreparation(
    const ContentActionVoiceReviewPreparationOutcome& outcome, const ContentActionPlanningContext& planningContext)
{
    const std::optional<OutcomeTexts> texts = outcomeTexts(outcome, language());
    if (!texts)
        return true;
    // A calendar action's plan is the calendar action's own: its refusal (an all-day event, for
    // one) is counted with that action's kind, as its planning failures are.
    const QString actionKind = planningContext.instruction == calendarPlanningInstruction() ? QStringLiteral("create_in_app")
                                                                                           : QStringLiteral("voice_instruction");
    m_hub->analytics().logEvent(
        QStringLiteral("content_action_resolved"), failedResolution(actionKind, texts->route, texts->errorCode));
    // Already shown where it happened.
    if (outcome.kind == ContentActionVoiceReviewPreparationOutcome::Kind::connectorFailureAlreadyPresented)
        return true;
    m_hub->runtimeStatus().setStatusMessage(texts->message);
    showFailure(texts->title, texts->message, std::nullopt);
    return true;
}

// --- Calendar planning ------------------------------------------------------------------------

const QString& ContentActionVoicePlans::calendarPlanningInstruction()
{
    static const QString instruction = QStringLiteral(
        "Create exactly one calendar event from the source. Extract a title, explicit start and end time, timezone, optional "
        "location, and optional notes. Never add attendees, invitations, recurrence, alarms, or another action. If date or time is "
        "missing or ambiguous, request clarification instead of guessing.");
    return instruction;
}

ContentActionExecutionScope ContentActionVoicePlans::currentScope() const
{
    return { m_hub->firebaseDataNamespace(), m_hub->panels().voiceWorkflowSessionGeneration() };
}

void ContentActionVoicePlans::reportCalendarPlanningFailure(
    const CaughtError& error, const QString& errorCode, VoiceWorkflowConnectorKind kind)
{
    const QString message = m_hub->localizedErrorMessage(error);
    m_hub->analytics().logEvent(QStringLiteral("content_action_resolved"),
        AnalyticsParameters { { QStringLiteral("action_kind"), AnalyticsValue(QStringLiteral("create_in_app")) },
            { QStringLiteral("route"), AnalyticsValue(QStringLiteral("structured_calendar")) },
            { QStringLiteral("status"), AnalyticsValue(QStringLiteral("failed")) },
            { QStringLiteral("connector_kind"), AnalyticsValue(contentActionAnalyticsValue(kind)) },
            { QStringLiteral("error_code"), AnalyticsValue(errorCode) } });
    showFailure(VenkalCopy(language()).text(QStringLiteral("无法准备日历事件"), QStringLiteral("Calendar event unavailable")), message, error);
}

QCoro::Task<void> ContentActionVoicePlans::startCalendarPlanning(ExpressionAgent agent, VoiceWorkflowConnectorConfig connector,
    QString actionID, QString sourceText, QUuid sourceSnapshotID, ContentActionSourceKind sourceKind)
{
    const std::weak_ptr<ContentActionVoicePlans*> alive = m_alive;
    const auto gone = [&alive] {
        const auto held = alive.lock();
        return !held || !*held;
    };
    const ContentActionExecutionScope scope = currentScope();
    QCoro::Task<QList<VoiceWorkflowToolDescriptor>> listing = m_hub->mcpClientManager().toolCatalog({ connector }, false);
    const QList<VoiceWorkflowToolDescriptor> catalog = co_await std::move(listing);
    if (gone())
        co_return;
    if (catalog.isEmpty()) {
        m_flow->presentSmartWorkflowHandoff(QStringLiteral("calendar_tool_unavailable"));
        co_return;
    }
    QCoro::Task<Result<QString, IdentityOperationError>> signing
        = m_dependencies.idToken ? m_dependencies.idToken() : m_hub->currentFirebaseIDToken(false);
    const Result<QString, IdentityOperationError> token = co_await std::move(signing);
    if (gone())
        co_return;
    if (!token) {
        reportCalendarPlanningFailure(CaughtError(token.error()), analyticsErrorCode(token.error()), connector.kind);
        co_return;
    }
    VoiceWorkflowAppContext appContext;
    if (DesktopSession* desktop = m_hub->desktopSession()) {
        QCoro::Task<std::optional<RunningApplication>> asking = desktop->frontmostApplication();
        const std::optional<RunningApplication> frontmost = co_await std::move(asking);
        if (gone())
            co_return;
        if (frontmost)
            appContext = VoiceWorkflowAppContext::frontmost(*frontmost);
        appContext.windowTitle.reset();
    }
    TranscriptRequestPayload payload;
    payload.command = calendarPlanningInstruction().trimmed();
    payload.sourceText = sourceText.trimmed();
    payload.entryPoint = QString::fromLatin1(TranscriptRequestPayload::contentActionsEntryPoint);
    payload.toolCatalog = catalog;
    payload.interfaceLanguage = language();
    const QDateTime localNow = now().toLocalTime();
    payload.currentDateTime = TranscriptRequestPayload::requestDateTime(localNow);
    payload.currentTimeZone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    payload.currentLocale = QLocale().name();
    payload.appContext = appContext;
    payload.agentContext = AgentContextPayload::of(&agent);

    QCoro::Task<Result<VoiceWorkflowPlanResponse, CaughtError>> sending = sendPlan(std::move(payload), *token);
    Result<VoiceWorkflowPlanResponse, CaughtError> planned = co_await std::move(sending);
    if (gone())
        co_return;
    if (!planned) {
        const CaughtError& error = planned.error();
        const AppErrorDetails details = caughtErrorDetails(error);
        reportCalendarPlanningFailure(error, details.errorType.value_or(QStringLiteral("voice_workflow_plan_failed")), connector.kind);
        co_return;
    }
    // The account or the session changed while the planner answered: the plan is dropped unseen.
    if (currentScope() != scope)
        co_return;
    const QDateTime runStartedAt = now();
    m_flow->dismissDraft(true);
    ContentActionPlanningContext context { calendarPlanningInstruction(), sourceText, sourceSnapshotID, sourceKind, appContext,
        scope, actionID };
    QCoro::Task<bool> resolving = resolvePlan(std::move(*planned), std::move(context), std::move(agent), runStartedAt, std::nullopt);
    co_await std::move(resolving);
}

QCoro::Task<Result<VoiceWorkflowPlanResponse, CaughtError>> ContentActionVoicePlans::sendPlan(
    TranscriptRequestPayload payload, QString idToken)
{
    if (m_dependencies.plan) {
        QCoro::Task<Result<VoiceWorkflowPlanResponse, CaughtError>> sending = m_dependencies.plan(std::move(payload), std::move(idToken));
        co_return co_await std::move(sending);
    }
    // Held by this frame: the client refers to the service until the request ends.
    const std::shared_ptr<FirebaseVoiceWorkflowService> service = m_hub->firebaseVoiceWorkflowService();
    if (!service)
        co_return Unexpected { CaughtError(VoiceWorkflowClientError { VoiceWorkflowClientError::Case::connectorUnavailable }) };
    const VoiceWorkflowPlanningClient client(*service);
    QCoro::Task<VoiceWorkflowPlanningClient::Answer<VoiceWorkflowPlanResponse>> sending = client.plan(std::move(payload), std::move(idToken));
    VoiceWorkflowPlanningClient::Answer<VoiceWorkflowPlanResponse> answer = co_await std::move(sending);
    if (!answer)
        co_return Unexpected { voiceWorkflowPlanningFailureError(answer.error()) };
    co_return std::move(*answer);
}

// --- A spoken instruction ----------------------------------------------------------------------

void ContentActionVoicePlans::recordDebugEvent(const QUuid& runID, const QString& event, const QUuid& agentID, const QVariantMap& details)
{
    if (m_dependencies.debugTimeline)
        m_dependencies.debugTimeline->recordEvent(runID, event, agentID, details);
}

QString ContentActionVoicePlans::planningFailureTitle(InterfaceLanguage language)
{
    return voicePlanText(language,
        { "Zuviz Arazer unavailable", "Acción IA no disponible", "KI-Aktion nicht verfügbar", "Action IA indisponible",
            "Ação IA indisponível", "无法准备智能操作", "AIアクションを準備できません", "스마트 액션을 준비할 수 없음" });
}

void ContentActionVoicePlans::presentPlanningFailure(const CaughtError& error, const QString& route)
{
    // A plan that stopped part-way is told by the error that stopped it.
    const VoiceWorkflowPlanRetryError* retry = error.as<VoiceWorkflowPlanRetryError>();
    const CaughtError& shown = retry && retry->underlying ? *retry->underlying : error;
    const QString message = m_hub->localizedErrorMessage(shown);
    m_hub->runtimeStatus().setStatusMessage(message);
    m_hub->analytics().logEvent(QStringLiteral("content_action_resolved"),
        failedResolution(QStringLiteral("voice_instruction"), route,
            caughtErrorDetails(shown).errorType.value_or(QStringLiteral("planning_failed"))));
    showFailure(planningFailureTitle(language()), message, shown);
}

void ContentActionVoicePlans::recordRemoteMCPToolAvailability(const std::optional<QUuid>& runID, const std::optional<QUuid>& agentID,
    const QList<VoiceWorkflowConnectorConfig>& connectors, const QList<VoiceWorkflowToolDescriptor>& toolCatalog)
{
    if (!m_dependencies.debugTimeline)
        return;
    QSet<QString> served;
    for (const VoiceWorkflowToolDescriptor& tool : toolCatalog) {
        if (const QUuid id(tool.serverID); !id.isNull())
            served.insert(id.toString(QUuid::WithoutBraces).toLower());
    }
    for (const VoiceWorkflowConnectorConfig& connector : connectors) {
        const QString id = connector.id.toString(QUuid::WithoutBraces).toLower();
        if (connector.kind != VoiceWorkflowConnectorKind::remoteMCP || !connector.isEnabled || served.contains(id))
            continue;
        m_dependencies.debugTimeline->recordEvent(runID, QStringLiteral("remote_mcp_tools_unavailable"), agentID,
            QVariantMap { { QStringLiteral("connector_id"), id },
                { QStringLiteral("last_known_tool_count"), connector.lastKnownToolCount.value_or(-1) },
                { QStringLiteral("has_validation_error"), !connector.validationError.value_or(QString()).trimmed().isEmpty() } });
    }
}

QCoro::Task<bool> ContentActionVoicePlans::runVoiceInstruction(ContentActionVoiceInstructionRequest request)
{
    const std::weak_ptr<ContentActionVoicePlans*> alive = m_alive;
    const auto gone = [&alive] {
        const auto held = alive.lock();
        return !held || !*held;
    };
    const QUuid generation = m_hub->panels().voiceWorkflowSessionGeneration();
    const QList<VoiceWorkflowConnectorConfig> connectors = voice_connector_availability::enabledContentActionVoiceConnectors(
        m_hub->panels().voiceWorkflowConnectors(), true, m_hub->expressionAgent(request.agent.id));
    QCoro::Task<QList<VoiceWorkflowToolDescriptor>> listing = m_hub->mcpClientManager().toolCatalog(connectors, false);
    const QList<VoiceWorkflowToolDescriptor> catalog = co_await std::move(listing);
    if (gone() || m_hub->panels().voiceWorkflowSessionGeneration() != generation)
        co_return true;
    recordRemoteMCPToolAvailability(request.runID, request.agent.id, connectors, catalog);
    QCoro::Task<Result<QString, IdentityOperationError>> signing
        = m_dependencies.idToken ? m_dependencies.idToken() : m_hub->currentFirebaseIDToken(false);
    const Result<QString, IdentityOperationError> token = co_await std::move(signing);
    if (gone())
        co_return true;
    if (!token) {
        if (m_hub->panels().voiceWorkflowSessionGeneration() == generation)
            presentPlanningFailure(CaughtError(token.error()), QStringLiteral("authentication"));
        co_return true;
    }
    if (m_hub->panels().voiceWorkflowSessionGeneration() != generation)
        co_return true;
    QCoro::Task<bool> planning = planVoiceInstruction(std::move(request.instruction), std::move(request.sourceText),
        request.sourceSnapshotID, request.sourceKind, catalog, std::move(request.appContext), request.agent, *token,
        request.savingsStartedAt);
    co_return co_await std::move(planning);
}

QCoro::Task<bool> ContentActionVoicePlans::planVoiceInstruction(QString instruction, QString sourceText, QUuid sourceSnapshotID,
    ContentActionSourceKind sourceKind, QList<VoiceWorkflowToolDescriptor> toolCatalog, VoiceWorkflowAppContext appContext,
    ExpressionAgent agent, QString idToken, QDateTime savingsStartedAt)
{
    const std::weak_ptr<ContentActionVoicePlans*> alive = m_alive;
    const QUuid generation = m_hub->panels().voiceWorkflowSessionGeneration();
    ContentActionPlanningContext context { instruction, sourceText, sourceSnapshotID, sourceKind, appContext, currentScope(),
        QStringLiteral("voice.content_action") };
    const QUuid runID = QUuid::createUuid();
    const QDateTime runStartedAt = now();
    const InterfaceLanguage lang = language();
    recordDebugEvent(runID, QStringLiteral("smart_plan_started"), agent.id,
        { { QStringLiteral("instruction_length"), qint64(instruction.size()) },
            { QStringLiteral("source_length"), qint64(sourceText.size()) },
            { QStringLiteral("app_context"), QVariantMap { { QStringLiteral("app_context_present"), true } } },
            { QStringLiteral("tool_catalog_from_callsite_count"), qint64(toolCatalog.size()) } });
    const QList<VoiceWorkflowConnectorConfig> connectors = voice_connector_availability::enabledContentActionVoiceConnectors(
        m_hub->panels().voiceWorkflowConnectors(), true, m_hub->expressionAgent(agent.id));
    if (m_dependencies.debugTimeline) {
        QVariantList connectorPayloads;
        for (const VoiceWorkflowConnectorConfig& connector : connectors)
            connectorPayloads.append(VoiceWorkflowDebugTimeline::connectorPayload(connector));
        QVariantList toolPayloads;
        for (const VoiceWorkflowToolDescriptor& tool : toolCatalog)
            toolPayloads.append(VoiceWorkflowDebugTimeline::toolPayload(tool));
        recordDebugEvent(runID, QStringLiteral("smart_plan_connectors_loaded"), agent.id,
            { { QStringLiteral("connector_count"), qint64(connectors.size()) }, { QStringLiteral("connectors"), connectorPayloads },
                { QStringLiteral("tool_count"), qint64(toolCatalog.size()) }, { QStringLiteral("tools"), toolPayloads } });
        m_dependencies.debugTimeline->recordPlanSnapshot(
            runID, QStringLiteral("requesting"), agent.id, connectors, toolCatalog, std::nullopt, std::nullopt);
        recordDebugEvent(runID, QStringLiteral("smart_plan_requesting_backend"), agent.id,
            { { QStringLiteral("interface_language"), rawValue(lang) },
                { QStringLiteral("tool_count"), qint64(toolCatalog.size()) } });
    }

    TranscriptRequestPayload payload;
    payload.command = instruction.trimmed();
    payload.sourceText = sourceText.trimmed();
    payload.entryPoint = QString::fromLatin1(TranscriptRequestPayload::contentActionsEntryPoint);
    payload.toolCatalog = toolCatalog;
    payload.interfaceLanguage = lang;
    payload.currentDateTime = TranscriptRequestPayload::requestDateTime(now().toLocalTime());
    payload.currentTimeZone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    payload.currentLocale = QLocale().name();
    payload.appContext = appContext;
    payload.agentContext = AgentContextPayload::of(&agent);
    QCoro::Task<Result<VoiceWorkflowPlanResponse, CaughtError>> sending = sendPlan(std::move(payload), std::move(idToken));
    Result<VoiceWorkflowPlanResponse, CaughtError> planned = co_await std::move(sending);
    if (const auto held = alive.lock(); !held || !*held)
        co_return true;
    // Work cancelled or a new session meanwhile: nothing of this run is shown or counted.
    const bool stale = m_hub->panels().voiceWorkflowSessionGeneration() != generation;
    if (!planned) {
        if (!stale)
            presentPlanningFailure(planned.error(), QStringLiteral("planning"));
        co_return true;
    }
    if (stale)
        co_return true;
    m_hub->analytics().logEvent(QStringLiteral("smart_processing_voice_command_planned"),
        AnalyticsParameters { { QStringLiteral("operation"), AnalyticsValue(QStringLiteral("smart_processing_voice_command")) },
            { QStringLiteral("action"), AnalyticsValue(rawValue(planned->workflow.mode)) },
            { QStringLiteral("result"),
                AnalyticsValue(planned->workflow.steps.isEmpty() ? QStringLiteral("text_fallback") : QStringLiteral("content_action_review")) } });
    QCoro::Task<bool> resolving
        = resolvePlan(std::move(*planned), std::move(context), std::move(agent), runStartedAt, savingsStartedAt);
    co_return co_await std::move(resolving);
}

// --- Hand-off to the cast ---------------------------------------------------------------------

QCoro::Task<void> ContentActionVoicePlans::handoffToSmartWorkflow(
    VoiceWorkflowPlanResponse response, ExpressionAgent agent, ContentActionPlanningContext planningContext)
{
    const std::optional<SmartTranslateDraftState>& draft = m_hub->panels().smartTranslateDraft();
    const ContentActionSmartWorkflowHandoffRoute route = contentActionSmartWorkflowHandoffRoute(
        draft ? std::optional<QUuid>(draft->sourceSnapshotID) : std::nullopt,
        draft ? std::optional<QUuid>(draft->agentID) : std::nullopt, planningContext.sourceSnapshotID, agent.id);
    if (route == ContentActionSmartWorkflowHandoffRoute::previewRequired) {
        m_flow->presentSmartWorkflowHandoff(QStringLiteral("preview_required"));
        co_return;
    }
    if (!m_hub->panels().smartTranslateDraft())
        co_return;
    const QList<VoiceWorkflowConnectorConfig> connectors
        = voice_connector_availability::enabledVoiceWorkflowConnectors(m_hub->panels().voiceWorkflowConnectors(), true, m_hub->expressionAgent(agent.id));
    // No remembered destinations here: the cast asks again where a step is in doubt.
    const VoiceWorkflowPlanResolvedSteps resolved
        = VoiceWorkflowPlanStepResolver::resolve(response.workflow.steps, connectors, nullptr, false);
    const qint64 ready = resolved.readySteps.size();
    const qint64 attention = resolved.attentionSteps.size();
    m_hub->analytics().logEvent(QStringLiteral("content_action_resolved"),
        AnalyticsParameters { { QStringLiteral("action_kind"), AnalyticsValue(QStringLiteral("voice_instruction")) },
            { QStringLiteral("route"), AnalyticsValue(QStringLiteral("smart_workflow_handoff")) },
            { QStringLiteral("status"), AnalyticsValue(QStringLiteral("succeeded")) },
            { QStringLiteral("step_count"), AnalyticsValue(response.workflow.stepCount) },
            { QStringLiteral("ready_step_count"), AnalyticsValue(ready) },
            { QStringLiteral("attention_step_count"), AnalyticsValue(attention) } });
    m_hub->panels().modifySmartTranslateDraft([&](SmartTranslateDraftState& edited) {
        edited.isRecordingCommand = false;
        smart_actions_draft::setPhase(edited, SmartProcessingHUDPhase::Case::ready);
        if (edited.selectedActionID != QLatin1String("builtin.cast")) {
            edited.selectedActionID = QStringLiteral("builtin.cast");
            smart_actions_draft::setPendingOfficialParameters(edited, {});
        }
        edited.castInstruction = planningContext.instruction;
    });
    if (m_dependencies.submitCast) {
        QCoro::Task<void> casting = m_dependencies.submitCast(std::move(agent), planningContext.instruction);
        co_await std::move(casting);
    }
}

} // namespace venkal
