#include "voice-workflows/clarification/voice_workflow_field_clarification_flow.h"

#include "app/hub/hub_panel_state.h"
#include "voice-workflows/clarification/voice_workflow_field_clarification_presenter.h"
#include "voice-workflows/clarification/voice_workflow_pending_interactions.h"
#include "voice-workflows/diagnostics/voice_workflow_debug_timeline.h"
#include "voice-workflows/execution/voice_workflow_execution_coordinator.h"
#include "voice-workflows/plan/voice_workflow_plan_step.h"
#include "voice-workflows/plan/voice_workflow_resolution_request.h"
#include "voice-workflows/runs/voice_workflow_run_entry.h"
#include "voice-workflows/runs/voice_workflow_run_store.h"

#include <QLocale>
#include <QPointer>
#include <QMap>
#include <QSet>
#include <QTimeZone>

#include <array>
#include <utility>

namespace venkal {

namespace {

using Row = std::array<const char*, 8>;

constexpr Row kRequestNoLongerValid { "This clarification request is no longer valid. Say the complete command again.",
    "Esta solicitud de aclaración ya no es válida. Vuelve a decir el comando completo.",
    "Diese Rückfrage ist nicht mehr gültig. Sprich den vollständigen Befehl noch einmal.",
    "Cette demande de précision n’est plus valide. Redites la commande complète.",
    "Este pedido de esclarecimento já não é válido. Diga o comando completo novamente.",
    "补充请求已经失效，请重新说一次完整指令。", "この確認リクエストは無効になりました。コマンド全体をもう一度話してください。",
    "이 확인 요청은 더 이상 유효하지 않습니다. 전체 명령을 다시 말하세요." };
constexpr Row kInvalidRequest {
    "Vozudi Ridi returned an invalid clarification request. Say the complete command again to avoid an incorrect action.",
    "Vozudi Ridi devolvió una solicitud de aclaración no válida. Vuelve a decir el comando completo para evitar una acción incorrecta.",
    "Vozudi Ridi hat eine ungültige Rückfrage geliefert. Sprich den vollständigen Befehl noch einmal, um eine falsche Aktion zu vermeiden.",
    "Vozudi Ridi a renvoyé une demande de précision non valide. Redites la commande complète pour éviter une action incorrecte.",
    "O Vozudi Ridi devolveu um pedido de esclarecimento inválido. Diga o comando completo novamente para evitar uma ação incorreta.",
    "Vozudi Ridi 返回了无效的补充请求。为避免错误执行，请重新说出完整指令。",
    "Vozudi Ridi から無効な確認リクエストが返されました。誤った操作を避けるため、コマンド全体をもう一度話してください。",
    "Vozudi Ridi가 잘못된 확인 요청을 반환했습니다. 잘못된 작업을 피하려면 전체 명령을 다시 말하세요." };
constexpr Row kTranscriptionConflictPrompt { "The transcription is uncertain. Enter the correct full command.",
    "La transcripción no es segura. Escribe el comando completo correcto.",
    "Die Transkription ist unsicher. Gib den richtigen vollständigen Befehl ein.",
    "La transcription est incertaine. Saisissez la commande complète correcte.",
    "A transcrição é incerta. Introduza o comando completo correto.", "语音转写存在冲突，请输入正确的完整指令。",
    "文字起こしが不確かです。正しいコマンド全体を入力してください。", "음성 인식이 불확실합니다. 올바른 전체 명령을 입력하세요." };
constexpr Row kTranscriptionConflictHint { "Enter the correct full command", "Escribe el comando completo correcto",
    "Richtigen vollständigen Befehl eingeben", "Saisissez la commande complète correcte",
    "Introduza o comando completo correto", "输入正确的完整指令", "正しいコマンド全体を入力", "올바른 전체 명령 입력" };
constexpr Row kRevisionHint { "Choose an option or enter something else", "Elige una opción o escribe otra cosa",
    "Wähle eine Option oder gib etwas anderes ein", "Choisissez une option ou saisissez autre chose",
    "Escolha uma opção ou introduza outra coisa", "选择一个选项，或输入其他意思", "選択肢を選ぶか、別の内容を入力してください",
    "옵션을 선택하거나 다른 내용을 입력하세요" };
constexpr Row kTomorrow { "Tomorrow", "Mañana", "Morgen", "Demain", "Amanhã", "明天", "明日", "내일" };
constexpr Row kDayAfterTomorrow { "The day after tomorrow", "Pasado mañana", "Übermorgen", "Après-demain",
    "Depois de amanhã", "后天", "明後日", "모레" };

const QString kOutcomeContractV2 = QStringLiteral("venkal.voice-command.v2");

AnalyticsValue analyticsText(QString value) { return AnalyticsValue(std::move(value)); }
AnalyticsValue analyticsInteger(qint64 value) { return AnalyticsValue(value); }

bool isLedgerOpen(VoiceWorkflowRunStatus status)
{
    return status == VoiceWorkflowRunStatus::started || status == VoiceWorkflowRunStatus::classified
        || status == VoiceWorkflowRunStatus::awaitingUser || status == VoiceWorkflowRunStatus::dispatching;
}

// "yyyy-MM-dd" of the local day `days` after `now`, in the user's calendar and time zone.
std::optional<QString> localDateAfter(const QDateTime& now, int days)
{
    const QDate date = now.toLocalTime().date().addDays(days);
    if (!date.isValid())
        return std::nullopt;
    return QLocale::c().toString(date, QStringLiteral("yyyy-MM-dd"));
}

VoiceWorkflowResolutionRequest fieldInputRequest(
    const VoiceWorkflowPlanStep& step, const VoiceWorkflowFieldClarification& clarification, InterfaceLanguage language,
    const QDateTime& now)
{
    VoiceWorkflowResolutionRequest request;
    request.id = step.id + QStringLiteral(":field_input:") + clarification.field;
    request.kind = QStringLiteral("field_input");
    request.field = clarification.field;
    request.prompt = clarification.prompt;
    request.inputHint = clarification.inputHint;
    request.valueFormat = clarification.valueFormat;
    request.stepID = step.id;
    request.stepIndex = step.index;
    request.scope = QStringLiteral("step");
    request.control = QStringLiteral("text_input");
    request.required = true;
    request.allowCustom = true;
    request.skipAction = QStringLiteral("none");
    request.resolutionMode = QStringLiteral("field_patch");
    if (clarification.field == QLatin1String("start_date") || clarification.valueFormat == QLatin1String("local_date")) {
        const std::optional<QString> tomorrow = localDateAfter(now, 1);
        const std::optional<QString> dayAfter = localDateAfter(now, 2);
        if (tomorrow && dayAfter) {
            const auto shortcut = [&](const char* suffix, const Row& label, const QString& value) {
                VoiceWorkflowResolutionOption option;
                option.id = option.optionID = step.id + QString::fromLatin1(suffix);
                option.label = interface_language::textInRow(language, label);
                option.fieldValue = value;
                option.resolutionMode = QStringLiteral("field_patch");
                return option;
            };
            request.options = { shortcut(":tomorrow", kTomorrow, *tomorrow),
                shortcut(":day_after_tomorrow", kDayAfterTomorrow, *dayAfter) };
            request.control = QStringLiteral("single_select_with_custom");
        }
    }
    return request;
}

VoiceWorkflowResolutionRequest revisionRequest(
    const VoiceWorkflowPlanResponse& response, const VoiceWorkflowPlanStep& step, InterfaceLanguage language)
{
    VoiceWorkflowResolutionRequest request;
    request.id = step.id + QStringLiteral(":workflow_revision:instruction");
    request.kind = QStringLiteral("workflow_revision");
    request.field = QStringLiteral("instruction");
    if (step.confirmationReasons.contains(QStringLiteral("transcription_conflict"))) {
        request.prompt = interface_language::textInRow(language, kTranscriptionConflictPrompt);
        request.inputHint = interface_language::textInRow(language, kTranscriptionConflictHint);
    } else {
        request.prompt = step.reason ? *step.reason : (response.workflow.reason ? *response.workflow.reason : response.workflow.summary);
        request.inputHint = interface_language::textInRow(language, kRevisionHint);
    }
    request.valueFormat = QStringLiteral("text");
    request.stepID = step.id;
    request.stepIndex = step.index;
    request.scope = QStringLiteral("step");
    request.control = QStringLiteral("text_input");
    request.required = true;
    request.allowCustom = true;
    request.skipAction = QStringLiteral("none");
    request.resolutionMode = QStringLiteral("plan_revision");
    return request;
}

int shownOptionCount(const std::optional<VoiceWorkflowResolutionRequest>& request)
{
    if (!request)
        return 0;
    const qsizetype grounded = request->groundedOptions().size();
    return grounded >= 2 ? int(grounded) : 0;
}

} // namespace

VoiceWorkflowFieldClarificationFlow::VoiceWorkflowFieldClarificationFlow(
    VoiceWorkflowFieldClarificationFlowHost host, QObject* parent)
    : QObject(parent), m_host(std::move(host))
{
    // The run's driver asks its field and structured questions here.
    const QPointer<VoiceWorkflowFieldClarificationFlow> weak(this);
    auto& flows = m_host.coordinator->clarificationFlows();
    flows.presentField = [weak](const VoiceWorkflowExecutionSession& session, const VoiceWorkflowPlanStep& step, int completed) {
        if (weak)
            weak->presentVoiceWorkflowFieldClarification(
                session.runID, session.response, step, session.startedAt, session.agentID, completed);
    };
    flows.presentStructured = [weak](const VoiceWorkflowExecutionSession& session, const VoiceWorkflowPlanStep& step,
                                  const QString& preferredKind, const std::optional<VoiceWorkflowResolutionRequest>& active) {
        if (weak)
            weak->presentVoiceWorkflowStructuredClarification(
                session.runID, session.response, step, preferredKind, session.startedAt, session.agentID, active);
    };
}

VoiceWorkflowFieldClarificationFlow::~VoiceWorkflowFieldClarificationFlow() = default;

InterfaceLanguage VoiceWorkflowFieldClarificationFlow::language() const
{
    const auto& host = m_host.coordinator->host();
    return host.interfaceLanguage ? host.interfaceLanguage() : InterfaceLanguage::english;
}

QDateTime VoiceWorkflowFieldClarificationFlow::now() const
{
    const auto& host = m_host.coordinator->host();
    return host.now ? host.now() : QDateTime::currentDateTime();
}

std::optional<VoiceWorkflowExecutionSession> VoiceWorkflowFieldClarificationFlow::sessionOf(const QUuid& runID) const
{
    std::optional<VoiceWorkflowExecutionSession> session = m_host.coordinator->pendingSession();
    if (session && session->runID != runID)
        return std::nullopt;
    return session;
}

void VoiceWorkflowFieldClarificationFlow::recordDebugEvent(const QUuid& runID, const QString& event,
    const std::optional<QUuid>& agentID, const QVariantMap& details) const
{
    if (VoiceWorkflowDebugTimeline* timeline = m_host.coordinator->host().debugTimeline)
        timeline->recordEvent(runID, event, agentID, details);
}

void VoiceWorkflowFieldClarificationFlow::logEvent(const QString& name, const AnalyticsParameters& parameters) const
{
    if (AnalyticsService* analytics = m_host.coordinator->host().analytics)
        analytics->logEvent(name, parameters);
}

void VoiceWorkflowFieldClarificationFlow::render()
{
    if (m_host.presenter)
        m_host.presenter->renderVoiceWorkflowFieldClarificationHUD();
}

void VoiceWorkflowFieldClarificationFlow::hidePanel()
{
    if (m_host.coordinator->host().hideClarificationHUD)
        m_host.coordinator->host().hideClarificationHUD();
}

void VoiceWorkflowFieldClarificationFlow::restore()
{
    m_host.coordinator->restorePendingVoiceWorkflowInteractionIfNeeded();
}

void VoiceWorkflowFieldClarificationFlow::showStaleRequestRecovery(VoiceWorkflowExecutionSession session, const QString& stepID)
{
    VoiceWorkflowExecutionRecovery recovery;
    recovery.kind = VoiceWorkflowExecutionRecoveryKind::missingInformation;
    recovery.stepID = stepID;
    recovery.message = interface_language::textInRow(language(), kRequestNoLongerValid);
    recovery.allowsRetry = VoiceWorkflowExecutionRecovery::defaultAllowsRetry(VoiceWorkflowExecutionRecoveryKind::missingInformation);
    session.recovery = recovery;
    m_host.coordinator->storeSession(session);
    m_host.coordinator->renderVoiceWorkflowExecutionRecoveryHUD();
}

void VoiceWorkflowFieldClarificationFlow::recordAwaitingUser(const QUuid& runID, const VoiceWorkflowPlanResponse& response,
    const VoiceWorkflowPlanStep& step, const QDateTime& startedAt)
{
    VoiceWorkflowRunStore* store = m_host.coordinator->host().runStore;
    if (!store)
        return;
    const std::optional<VoiceWorkflowRunEntry> existing = store->entry(runID);
    if (existing && !isLedgerOpen(existing->status))
        return;
    const QDateTime at = now();
    VoiceWorkflowRunEntry entry;
    entry.id = runID;
    entry.createdAt = startedAt;
    entry.updatedAt = at;
    entry.status = VoiceWorkflowRunStatus::awaitingUser;
    entry.intentCategory = response.classificationResponse(step).intent.category;
    if (const std::optional<VoiceWorkflowCandidate> candidate = step.legacyCandidate()) {
        entry.destinationName = candidate->serverName;
        entry.toolName = candidate->toolName;
    } else if (existing) {
        entry.destinationName = existing->destinationName;
        entry.toolName = existing->toolName;
    }
    entry.durationMilliseconds = startedAt.msecsTo(at);
    store->append(entry);
}

void VoiceWorkflowFieldClarificationFlow::presentVoiceWorkflowFieldClarification(const QUuid& runID,
    const VoiceWorkflowPlanResponse& response, const VoiceWorkflowPlanStep& step, const QDateTime& startedAt,
    const std::optional<QUuid>& agentID, int completedStepCount)
{
    const std::optional<VoiceWorkflowExecutionSession> matching = sessionOf(runID);
    const bool contractSession = matching && matching->usesVoiceCommandV2HUDContract();
    const auto bundleShown = [&] {
        return m_host.presentClarificationBundleIfNeeded
            && m_host.presentClarificationBundleIfNeeded(runID, response, startedAt, completedStepCount, agentID);
    };

    std::optional<VoiceWorkflowResolutionRequest> request;
    if (contractSession) {
        request = matching->activeVoiceCommandV2ResolutionRequest(step.id);
        if (m_host.coordinator->transitionVoiceWorkflowResolutionAuthorizationFailureIfNeeded(runID, step.id, std::nullopt))
            return;
        if (bundleShown())
            return;
    } else {
        if (bundleShown())
            return;
        if (!step.hasFocusedFieldClarification()) {
            if (m_host.presentPlanNeedsAttention)
                m_host.presentPlanNeedsAttention(
                    runID, response, { step }, startedAt, agentID, completedStepCount, completedStepCount == 0);
            return;
        }
    }
    if (!request)
        request = voiceWorkflowResolutionRequest(response, step, QStringLiteral("field_input"));
    if (rejectMissingVoiceCommandV2ResolutionRequestIfNeeded(runID, step, request))
        return;

    std::optional<VoiceWorkflowResolutionIdentity> identity;
    const bool versioned = request && request->hasVersionedResolutionContext();
    if (versioned) {
        if (std::optional<VoiceWorkflowExecutionSession> session = sessionOf(runID)) {
            identity = session->activateResolution(request->id, now());
            m_host.coordinator->storeSession(*session);
            if (!identity) {
                showStaleRequestRecovery(*session, step.id);
                return;
            }
        }
    }

    const VoiceWorkflowPendingFieldClarification pending = voice_workflow_pending::makeFieldClarification(
        runID, response, step, request, startedAt, completedStepCount, agentID, identity);
    m_host.coordinator->host().panels->setPendingVoiceWorkflowFieldClarification(pending);
    recordAwaitingUser(runID, response, step, startedAt);

    const QString fieldCode = versioned ? request->field
                                        : (step.clarification ? step.clarification->field : QStringLiteral("unknown"));
    AnalyticsParameters shown;
    shown[QStringLiteral("field")] = analyticsText(fieldCode);
    shown[QStringLiteral("action_kind")] = analyticsText(step.kind);
    shown[QStringLiteral("completed_step_count")] = analyticsInteger(completedStepCount);
    shown[QStringLiteral("confirmation_reason")]
        = analyticsText(step.confirmationReasons.isEmpty() ? QStringLiteral("missing_required_field") : step.confirmationReasons.first());
    logEvent(QStringLiteral("voice_workflow_field_clarification_shown"), shown);
    if (request) {
        AnalyticsParameters asked;
        asked[QStringLiteral("clarification_kind")] = analyticsText(request->kind);
        asked[QStringLiteral("field_code")] = analyticsText(request->field);
        asked[QStringLiteral("action_kind")] = analyticsText(step.kind);
        asked[QStringLiteral("option_count")] = analyticsInteger(shownOptionCount(request));
        asked[QStringLiteral("required")] = AnalyticsValue(request->required);
        asked[QStringLiteral("plan_version")] = analyticsInteger(response.workflow.planVersion);
        logEvent(QStringLiteral("voice_workflow_clarification_shown"), asked);
        if (response.workflow.outcomeContractVersion == kOutcomeContractV2 && response.workflow.clarificationBundle) {
            const QList<VoiceCommandV2ClarificationItem>& items = response.workflow.clarificationBundle->items;
            QSet<QString> outcomes;
            QMap<QString, int> reasons;
            for (const VoiceCommandV2ClarificationItem& item : items) {
                for (const QString& outcome : item.outcomeIDs)
                    outcomes.insert(outcome);
                ++reasons[item.reasonCode];
            }
            QStringList reasonCounts;
            for (auto it = reasons.cbegin(); it != reasons.cend(); ++it)
                reasonCounts.append(it.key() + QLatin1Char(':') + QString::number(it.value()));
            AnalyticsParameters bundle;
            bundle[QStringLiteral("analytics_run_token")] = analyticsText(m_host.coordinator->voiceCommandAnalyticsRunToken(runID));
            bundle[QStringLiteral("phase")] = analyticsText(QStringLiteral("shown"));
            bundle[QStringLiteral("item_count")] = analyticsInteger(items.isEmpty() ? 1 : items.size());
            bundle[QStringLiteral("affected_outcome_count")] = analyticsInteger(outcomes.isEmpty() ? 1 : outcomes.size());
            bundle[QStringLiteral("reason_counts")]
                = analyticsText(reasonCounts.isEmpty() ? QStringLiteral("missing_required_field:1") : reasonCounts.join(QLatin1Char(',')));
            bundle[QStringLiteral("resolved")] = AnalyticsValue(false);
            bundle[QStringLiteral("duration_ms")] = analyticsInteger(startedAt.msecsTo(now()));
            logEvent(QStringLiteral("vc_clarification"), bundle);
        }
    }
    recordDebugEvent(runID, QStringLiteral("field_clarification_hud_presented"), agentID,
        { { QStringLiteral("step_id"), step.id }, { QStringLiteral("field"), fieldCode },
            { QStringLiteral("completed_step_count"), completedStepCount },
            { QStringLiteral("unresolved_field_count"), int(step.unresolvedFields.size()) } });
    render();
}

std::optional<VoiceWorkflowResolutionRequest> VoiceWorkflowFieldClarificationFlow::voiceWorkflowResolutionRequest(
    const VoiceWorkflowPlanResponse& response, const VoiceWorkflowPlanStep& step, const QString& preferredKind) const
{
    std::optional<VoiceWorkflowResolutionRequest> candidate;
    for (const VoiceWorkflowResolutionRequest& request : response.workflow.resolutionRequests) {
        if (request.stepID == step.id && request.kind == preferredKind) {
            candidate = request;
            break;
        }
    }
    if (!candidate) {
        for (const VoiceWorkflowResolutionRequest& request : response.workflow.resolutionRequests) {
            if (request.stepID == step.id) {
                candidate = request;
                break;
            }
        }
    }
    if (const std::optional<VoiceWorkflowExecutionSession> session = m_host.coordinator->pendingSession();
        session && session->response.planID == response.planID) {
        if (session->usesVoiceCommandV2HUDContract())
            return session->activeVoiceCommandV2ResolutionRequest(step.id);
        // A planned quick command is never asked with a question the device made up.
        if (session->quickCommandRequestContext)
            return candidate && candidate->hasVersionedResolutionContext() ? candidate : std::nullopt;
    }
    if (candidate)
        return candidate;
    if (preferredKind == QLatin1String("field_input") && step.clarification
        && step.clarification->kind == QLatin1String("field_input"))
        return fieldInputRequest(step, *step.clarification, language(), now());
    return revisionRequest(response, step, language());
}

bool VoiceWorkflowFieldClarificationFlow::rejectMissingVoiceCommandV2ResolutionRequestIfNeeded(
    const QUuid& runID, const VoiceWorkflowPlanStep& step, const std::optional<VoiceWorkflowResolutionRequest>& request)
{
    std::optional<VoiceWorkflowExecutionSession> session = sessionOf(runID);
    if (!session || !session->quickCommandRequestContext || (request && request->hasVersionedResolutionContext()))
        return false;
    VoiceWorkflowExecutionRecovery recovery;
    recovery.kind = session->usesVoiceCommandV2HUDContract() ? VoiceWorkflowExecutionRecoveryKind::policyBlocked
                                                             : VoiceWorkflowExecutionRecoveryKind::missingInformation;
    recovery.stepID = step.id;
    recovery.message = interface_language::textInRow(language(), kInvalidRequest);
    recovery.allowsRetry = VoiceWorkflowExecutionRecovery::defaultAllowsRetry(recovery.kind);
    session->recovery = recovery;
    m_host.coordinator->storeSession(*session);
    m_host.coordinator->host().panels->setPendingVoiceWorkflowFieldClarification(std::nullopt);
    hidePanel();
    m_host.coordinator->renderVoiceWorkflowExecutionRecoveryHUD();
    return true;
}

void VoiceWorkflowFieldClarificationFlow::presentVoiceWorkflowStructuredClarification(const QUuid& runID,
    const VoiceWorkflowPlanResponse& response, const VoiceWorkflowPlanStep& step, const QString& preferredKind,
    const QDateTime& startedAt, const std::optional<QUuid>& agentID,
    const std::optional<VoiceWorkflowResolutionRequest>& activeVoiceCommandV2Request)
{
    if (m_host.coordinator->transitionVoiceWorkflowResolutionAuthorizationFailureIfNeeded(runID, step.id, std::nullopt))
        return;
    if (m_host.presentClarificationBundleIfNeeded && m_host.presentClarificationBundleIfNeeded(runID, response, startedAt, 0, agentID))
        return;
    const std::optional<VoiceWorkflowResolutionRequest> request
        = activeVoiceCommandV2Request ? activeVoiceCommandV2Request : voiceWorkflowResolutionRequest(response, step, preferredKind);
    if (rejectMissingVoiceCommandV2ResolutionRequestIfNeeded(runID, step, request))
        return;

    std::optional<VoiceWorkflowResolutionIdentity> identity;
    if (request && request->hasVersionedResolutionContext()) {
        if (std::optional<VoiceWorkflowExecutionSession> session = sessionOf(runID)) {
            identity = session->activateResolution(request->id, now());
            m_host.coordinator->storeSession(*session);
            if (!identity) {
                showStaleRequestRecovery(*session, step.id);
                return;
            }
        }
    }

    m_host.coordinator->host().panels->setPendingVoiceWorkflowFieldClarification(voice_workflow_pending::makeFieldClarification(
        runID, response, step, request, startedAt, 0, agentID, identity));
    m_host.coordinator->recordVoiceWorkflowRun(runID, VoiceWorkflowRunStatus::awaitingUser,
        response.classificationResponse(step).intent, step.legacyCandidate(), std::nullopt, startedAt, std::nullopt);

    AnalyticsParameters shown;
    shown[QStringLiteral("clarification_kind")] = analyticsText(request ? request->kind : preferredKind);
    shown[QStringLiteral("field_code")] = analyticsText(request ? request->field : preferredKind);
    shown[QStringLiteral("action_kind")] = analyticsText(step.kind);
    shown[QStringLiteral("option_count")] = analyticsInteger(shownOptionCount(request));
    shown[QStringLiteral("required")] = AnalyticsValue(request ? request->required : true);
    shown[QStringLiteral("plan_version")] = analyticsInteger(response.workflow.planVersion);
    logEvent(QStringLiteral("voice_workflow_clarification_shown"), shown);
    render();
}

} // namespace venkal

#include "moc_voice_workflow_field_clarification_flow.cpp"
