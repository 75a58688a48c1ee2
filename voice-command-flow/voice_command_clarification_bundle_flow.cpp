#include "voice-command-flow/voice_command_clarification_bundle_flow.h"

#include "app/analytics/analytics_service.h"
#include "app/hub/hub_panel_state.h"
#include "app/localization/interface_language.h"
#include "app/shell/runtime_status_model.h"
#include "insertion/hud/status_hud_controller.h"
#include "voice-command-flow/voice_command_clarification_bundle.h"
#include "voice-workflows/clarification/voice_workflow_pending_interactions.h"
#include "voice-workflows/execution/voice_workflow_execution_coordinator.h"
#include "voice-workflows/hud/voice_workflow_hud_stage.h"
#include "voice-workflows/plan/voice_workflow_plan_step.h"
#include "voice-workflows/plan/voice_workflow_resolution_request.h"
#include "voice-workflows/runs/voice_workflow_run_entry.h"
#include "voice-workflows/session/voice_workflow_execution_session.h"

#include <QHash>
#include <QMap>
#include <QPointer>
#include <QSet>

#include <array>
#include <utility>
#include <variant>

namespace venkal {

namespace {

using Row = std::array<const char*, 8>;
using Presentation = VoiceWorkflowClarificationHUDPresentation;
using Coordinator = VoiceWorkflowExecutionCoordinator;

constexpr Row kStaleBundle { "The clarification bundle expired. Nothing was written; say the complete command again.",
    "El conjunto de aclaraciones caducó. No se escribió nada; vuelve a decir el comando completo.",
    "Das Rückfragenpaket ist abgelaufen. Es wurde nichts geschrieben; sprich den vollständigen Befehl erneut.",
    "L’ensemble de précisions a expiré. Rien n’a été écrit ; répétez la commande complète.",
    "O conjunto de esclarecimentos expirou. Nada foi gravado; diga novamente o comando completo.",
    "补充信息包已经失效。没有执行任何写入，请重新说一次完整指令。",
    "確認情報の有効期限が切れました。書き込みは行われていません。完全な指示をもう一度話してください。",
    "확인 정보 묶음이 만료되었습니다. 아무것도 작성되지 않았습니다. 전체 명령을 다시 말해 주세요." };
constexpr Row kChangedBundle {
    "The clarification changed while it was being submitted. Nothing was written; say the complete command again.",
    "La aclaración cambió mientras se enviaba. No se escribió nada; vuelve a decir el comando completo.",
    "Die Rückfrage hat sich beim Senden geändert. Es wurde nichts geschrieben; sprich den vollständigen Befehl erneut.",
    "La précision a changé pendant son envoi. Rien n’a été écrit ; répétez la commande complète.",
    "O esclarecimento mudou enquanto era enviado. Nada foi gravado; diga novamente o comando completo.",
    "补充信息在提交期间发生了变化。没有执行任何写入，请重新说一次完整指令。",
    "送信中に確認内容が変わりました。書き込みは行われていません。完全な指示をもう一度話してください。",
    "제출하는 동안 확인 내용이 바뀌었습니다. 아무것도 작성되지 않았습니다. 전체 명령을 다시 말해 주세요." };

const QString kInvalidCode = QStringLiteral("voice_command_contract_invalid_clarification_bundle");
const QString kStaleCode = QStringLiteral("voice_command_contract_stale_clarification_bundle");
const QString kChangedCode = QStringLiteral("voice_command_contract_changed_clarification_bundle");

InterfaceLanguage languageOf(const Coordinator& coordinator)
{
    return coordinator.host().interfaceLanguage ? coordinator.host().interfaceLanguage() : InterfaceLanguage::english;
}

QDateTime nowOf(const Coordinator& coordinator)
{
    return coordinator.host().now ? coordinator.host().now() : QDateTime::currentDateTime();
}

void logEvent(const Coordinator& coordinator, const QString& name, const AnalyticsParameters& parameters)
{
    if (AnalyticsService* analytics = coordinator.host().analytics)
        analytics->logEvent(name, parameters);
}

// "code:count" per reason code, ascending by code, and the distinct outcomes of the items.
QString reasonCounts(const VoiceCommandV2ClarificationBundle& bundle)
{
    QMap<QString, qint64> reasons;
    for (const VoiceCommandV2ClarificationItem& item : bundle.items)
        ++reasons[item.reasonCode];
    QStringList counted;
    for (auto reason = reasons.cbegin(); reason != reasons.cend(); ++reason)
        counted.append(reason.key() + QLatin1Char(':') + QString::number(reason.value()));
    return counted.join(QLatin1Char(','));
}

qint64 affectedOutcomeCount(const VoiceCommandV2ClarificationBundle& bundle)
{
    QSet<QString> outcomes;
    for (const VoiceCommandV2ClarificationItem& item : bundle.items) {
        for (const QString& outcome : item.outcomeIDs)
            outcomes.insert(outcome);
    }
    return outcomes.size();
}

AnalyticsParameters clarificationEvent(Coordinator& coordinator, const QUuid& runID, const QString& phase,
    const VoiceCommandV2ClarificationBundle& bundle, bool resolved, qint64 durationMilliseconds)
{
    AnalyticsParameters parameters;
    parameters[QStringLiteral("analytics_run_token")] = AnalyticsValue(coordinator.voiceCommandAnalyticsRunToken(runID));
    parameters[QStringLiteral("phase")] = AnalyticsValue(phase);
    parameters[QStringLiteral("item_count")] = AnalyticsValue(qint64(bundle.items.size()));
    parameters[QStringLiteral("affected_outcome_count")] = AnalyticsValue(affectedOutcomeCount(bundle));
    parameters[QStringLiteral("reason_counts")] = AnalyticsValue(reasonCounts(bundle));
    parameters[QStringLiteral("resolved")] = AnalyticsValue(resolved);
    parameters[QStringLiteral("duration_ms")] = AnalyticsValue(durationMilliseconds);
    return parameters;
}

std::optional<QString> firstRequestStep(const VoiceWorkflowWorkflow& workflow)
{
    if (workflow.resolutionRequests.isEmpty())
        return std::nullopt;
    return workflow.resolutionRequests.first().stepID;
}

// The question of an answer in the plan as it is now: the request of the same identifier, else
// the first one asking the same kind and field about the same outcomes.
const VoiceWorkflowResolutionRequest* questionOf(const VoiceWorkflowWorkflow& workflow, const VoiceCommandBundleResolutionAnswer& answer)
{
    for (const VoiceWorkflowResolutionRequest& request : workflow.resolutionRequests) {
        if (request.id == answer.itemID)
            return &request;
    }
    const QSet<QString> outcomes(answer.affectedOutcomeIDs.cbegin(), answer.affectedOutcomeIDs.cend());
    for (const VoiceWorkflowResolutionRequest& request : workflow.resolutionRequests) {
        if (request.kind != answer.requestKind || request.field != answer.field)
            continue;
        const QStringList scope = VoiceCommandClarificationBundleFlow::scopeOutcomes(request);
        if (QSet<QString>(scope.cbegin(), scope.cend()) == outcomes)
            return &request;
    }
    return nullptr;
}

bool isUsable(const VoiceCommandBundleResolutionAnswer& answer, const VoiceWorkflowResolutionRequest& request)
{
    if (answer.customText && !answer.customText->isEmpty() && request.allowCustom)
        return true;
    if (!answer.selectedOptionID)
        return false;
    for (const VoiceWorkflowResolutionOption& option : request.groundedOptions()) {
        if (option.optionID == *answer.selectedOptionID)
            return true;
    }
    return false;
}

// The submission's tracked task: its arguments live in its own frame, not in the callable
// that started it.
QCoro::Task<void> resolveThenAdvance(QPointer<VoiceCommandClarificationBundleFlow> flow, QPointer<Coordinator> runs,
    QList<VoiceCommandBundleResolutionAnswer> answers, VoiceCommandV2ClarificationBundle bundle, QUuid runID)
{
    if (!flow || !runs)
        co_return;
    // The panel makes way for the progress here, at the task's start: the work runs at once, and
    // an answer refused before anything is sent draws its recovery before this call returns,
    // which a progress shown afterwards would cover.
    if (runs->host().hideClarificationHUD)
        runs->host().hideClarificationHUD();
    if (runs->host().showProgress)
        runs->host().showProgress(VoiceWorkflowHUDStage::planningWorkflow());
    QCoro::Task<bool> resolving = flow->performVoiceCommandClarificationBundle(std::move(answers), std::move(bundle), runID);
    const bool resolved = co_await std::move(resolving);
    if (!resolved || !runs)
        co_return;
    QCoro::Task<void> advancing = runs->advanceVoiceWorkflowExecutionSession(runID);
    co_await std::move(advancing);
}

} // namespace

VoiceCommandClarificationBundleFlow::VoiceCommandClarificationBundleFlow(VoiceCommandClarificationBundleFlowHost host, QObject* parent)
    : QObject(parent), m_host(std::move(host))
{
}

VoiceCommandClarificationBundleFlow::~VoiceCommandClarificationBundleFlow() = default;

QStringList VoiceCommandClarificationBundleFlow::scopeOutcomes(const VoiceWorkflowResolutionRequest& request)
{
    if (request.scope == QLatin1String("shared"))
        return request.affectedOutcomeIDs;
    return { request.stepID };
}

void VoiceCommandClarificationBundleFlow::showBundleRecovery(
    const std::optional<QString>& stepID, const QString& message, const QString& errorCode)
{
    Coordinator& runs = *m_host.coordinator;
    std::optional<VoiceWorkflowExecutionSession> session = runs.pendingSession();
    if (session) {
        VoiceWorkflowExecutionRecovery recovery;
        recovery.kind = VoiceWorkflowExecutionRecoveryKind::policyBlocked;
        recovery.stepID = stepID;
        recovery.message = message;
        recovery.allowsRetry = false;
        recovery.errorCode = errorCode;
        session->recovery = recovery;
        runs.storeSession(*session);
    }
    if (runs.host().panels)
        runs.host().panels->setPendingVoiceWorkflowFieldClarification(std::nullopt);
    if (runs.host().hideClarificationHUD)
        runs.host().hideClarificationHUD();
    runs.renderVoiceWorkflowExecutionRecoveryHUD();
}

bool VoiceCommandClarificationBundleFlow::presentVoiceCommandClarificationBundleIfNeeded(const QUuid& runID,
    const VoiceWorkflowPlanResponse& response, const QDateTime& startedAt, int completedStepCount,
    const std::optional<QUuid>& agentID)
{
    if (!m_host.coordinator || !m_host.showClarificationHUD)
        return false;
    Coordinator& runs = *m_host.coordinator;
    const VoiceWorkflowWorkflow& workflow = response.workflow;
    if (!VoiceCommandClarificationBundle::isEligible(workflow))
        return false;
    const std::optional<VoiceWorkflowExecutionSession> session = runs.pendingSession();
    if (!session || session->runID != runID || !session->usesVoiceCommandV2HUDContract())
        return false;
    if (runs.transitionVoiceWorkflowResolutionAuthorizationFailureIfNeeded(runID, firstRequestStep(workflow), std::nullopt))
        return true;

    const InterfaceLanguage language = languageOf(runs);
    const auto prepared = VoiceCommandClarificationBundle::prepare(workflow, language);
    if (const auto* invalid = std::get_if<VoiceCommandClarificationBundle::Invalid>(&prepared)) {
        showBundleRecovery(invalid->stepID, VoiceCommandClarificationBundle::invalidBundleMessage(language), kInvalidCode);
        return true;
    }
    const auto& bundle = std::get<VoiceCommandClarificationBundle::Prepared>(prepared);
    const VoiceCommandV2ClarificationBundle& shownBundle = *workflow.clarificationBundle;

    if (runs.host().panels) {
        runs.host().panels->setPendingVoiceWorkflowFieldClarification(voice_workflow_pending::makeFieldClarification(
            runID, response, bundle.step, bundle.firstRequest, startedAt, completedStepCount, agentID, std::nullopt));
    }
    // A run whose entry is closed already keeps it: the coordinator leaves closed entries alone.
    if (runs.host().runStore) {
        runs.recordVoiceWorkflowRun(runID, VoiceWorkflowRunStatus::awaitingUser, response.classificationResponse(bundle.step).intent,
            bundle.step.legacyCandidate(), std::nullopt, startedAt, std::nullopt);
    }
    logEvent(runs, QStringLiteral("vc_clarification"),
        clarificationEvent(runs, runID, QStringLiteral("shown"), shownBundle, false, startedAt.msecsTo(nowOf(runs))));
    if (runs.host().runtimeStatus)
        runs.host().runtimeStatus->setStatusMessage(bundle.heading);
    if (runs.host().statusHUD)
        runs.host().statusHUD->hide(StatusHUDController::DismissReason::manual);

    const VoiceCommandClarificationBundle::PanelTexts texts = VoiceCommandClarificationBundle::panelTexts(language);
    Presentation presentation;
    presentation.interfaceLanguage = language;
    presentation.surface = VoiceWorkflowPresentationSurface::voiceCommand;
    presentation.surfaceTitle = texts.surfaceTitle;
    presentation.question = bundle.heading;
    presentation.bundleItems = bundle.cards;
    presentation.cancelTitle = texts.cancelTitle;
    presentation.continueTitle = texts.continueTitle;
    presentation.lifecycleID = bundle.lifecycleID;
    const QPointer<VoiceCommandClarificationBundleFlow> self(this);
    const QString bundleID = shownBundle.bundleID;
    presentation.onBundleSubmit = [self, runID, bundleID](const QList<Presentation::BundleAnswer>& answers) {
        if (self)
            self->submitVoiceCommandClarificationBundle(answers, runID, bundleID);
    };
    const QPointer<Coordinator> held(&runs);
    presentation.onCancel = [held, runID] {
        if (held)
            held->cancelVoiceWorkflowFieldClarification(runID, std::nullopt, QStringLiteral("user_canceled"), true);
    };
    m_host.showClarificationHUD(presentation);
    return true;
}

void VoiceCommandClarificationBundleFlow::submitVoiceCommandClarificationBundle(
    const QList<Presentation::BundleAnswer>& answers, const QUuid& expectedRunID, const QString& expectedBundleID)
{
    if (!m_host.coordinator)
        return;
    Coordinator& runs = *m_host.coordinator;
    const std::optional<VoiceWorkflowExecutionSession> session = runs.pendingSession();
    const VoiceWorkflowWorkflow* workflow = session ? &session->response.workflow : nullptr;
    if (!session || session->runID != expectedRunID || !workflow->clarificationBundle
        || workflow->clarificationBundle->bundleID != expectedBundleID
        || workflow->clarificationBundle->items.size() != answers.size()) {
        // Whatever is really pending comes back instead.
        runs.restorePendingVoiceWorkflowInteractionIfNeeded();
        return;
    }
    if (runs.transitionVoiceWorkflowResolutionAuthorizationFailureIfNeeded(expectedRunID, firstRequestStep(*workflow), std::nullopt))
        return;

    QHash<QString, const VoiceWorkflowResolutionRequest*> requests;
    for (const VoiceWorkflowResolutionRequest& request : workflow->resolutionRequests) {
        if (!requests.contains(request.id))
            requests.insert(request.id, &request);
    }
    QList<VoiceCommandBundleResolutionAnswer> resolutions;
    for (const Presentation::BundleAnswer& answer : answers) {
        const VoiceWorkflowResolutionRequest* request = requests.value(answer.itemID);
        if (!request)
            continue;
        resolutions.append({ answer.itemID, request->kind, request->field, scopeOutcomes(*request), answer.selectedOptionID,
            answer.customText });
    }
    const VoiceCommandV2ClarificationBundle bundle = *workflow->clarificationBundle;
    if (resolutions.size() < bundle.items.size()) {
        const std::optional<QString> firstStep
            = workflow->steps.isEmpty() ? std::nullopt : std::optional<QString>(workflow->steps.first().id);
        showBundleRecovery(firstStep, interface_language::textInRow(languageOf(runs), kStaleBundle), kStaleCode);
        return;
    }

    const QPointer<VoiceCommandClarificationBundleFlow> self(this);
    const QPointer<Coordinator> held(&runs);
    const auto work = [self, held, resolutions, bundle, expectedRunID] {
        return resolveThenAdvance(self, held, resolutions, bundle, expectedRunID);
    };
    // Another voice task holds the application: the panel stays, its one submission used.
    if (runs.host().startTrackedTask)
        runs.host().startTrackedTask(true, work);
}

QCoro::Task<bool> VoiceCommandClarificationBundleFlow::performVoiceCommandClarificationBundle(
    QList<VoiceCommandBundleResolutionAnswer> answers, VoiceCommandV2ClarificationBundle originalBundle, QUuid expectedRunID)
{
    const QPointer<VoiceCommandClarificationBundleFlow> self(this);
    const QPointer<Coordinator> held(m_host.coordinator);
    for (const VoiceCommandBundleResolutionAnswer& answer : answers) {
        // The session may have been cancelled or replaced while the previous answer was out.
        if (!self || !held)
            co_return false;
        std::optional<VoiceWorkflowExecutionSession> session = held->pendingSession();
        if (!session || session->runID != expectedRunID)
            co_return false;
        const QString changed = interface_language::textInRow(languageOf(*held), kChangedBundle);
        const VoiceWorkflowResolutionRequest* found = questionOf(session->response.workflow, answer);
        if (!found) {
            showBundleRecovery(std::nullopt, changed, kChangedCode);
            co_return false;
        }
        const VoiceWorkflowResolutionRequest request = *found;
        if (!isUsable(answer, request)) {
            showBundleRecovery(request.stepID, changed, kChangedCode);
            co_return false;
        }
        const std::optional<VoiceWorkflowResolutionIdentity> identity = session->activateResolution(request.id, nowOf(*held));
        if (!identity) {
            showBundleRecovery(request.stepID, changed, kChangedCode);
            co_return false;
        }
        held->storeSession(*session);
        Coordinator::ResolutionAnswer sent;
        sent.selectedOptionID = answer.selectedOptionID;
        sent.customText = answer.customText;
        sent.logsVoiceCommandClarificationAnalytics = false;
        QCoro::Task<bool> sending = held->performVoiceWorkflowResolution(*identity, std::move(sent));
        const bool taken = co_await std::move(sending);
        if (!taken)
            co_return false;
    }
    if (!held)
        co_return false;
    const std::optional<VoiceWorkflowExecutionSession> session = held->pendingSession();
    const qint64 duration = session ? session->startedAt.msecsTo(nowOf(*held)) : 0;
    logEvent(*held, QStringLiteral("vc_clarification"),
        clarificationEvent(*held, expectedRunID, QStringLiteral("resolved"), originalBundle, true, duration));
    co_return true;
}

} // namespace venkal

#include "moc_voice_command_clarification_bundle_flow.cpp"
