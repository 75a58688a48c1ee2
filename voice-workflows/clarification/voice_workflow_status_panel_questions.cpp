#include "voice-workflows/clarification/voice_workflow_status_panel_questions.h"

#include "app/analytics/analytics_service.h"
#include "app/hub/hub_panel_state.h"
#include "app/shell/runtime_status_model.h"
#include "app/storage/raw_value_enum.h"
#include "app/workflows/voice_workflow_client_error.h"
#include "ui-kit/access/keyboard_focus.h"
#include "voice-workflows/clarification/voice_workflow_app_icon_asset.h"
#include "voice-workflows/clarification/voice_workflow_pending_interactions.h"
#include "voice-workflows/clarification/voice_workflow_plan_attention.h"
#include "voice-workflows/clarification/voice_workflow_plan_step_presentation.h"
#include "voice-workflows/connectors/voice_workflow_plan_step_resolver.h"
#include "voice-workflows/diagnostics/voice_workflow_debug_timeline.h"
#include "voice-workflows/execution/voice_workflow_execution_coordinator.h"
#include "voice-workflows/hub/voice_command_target_identity.h"
#include "voice-workflows/plan/voice_workflow_plan_step.h"
#include "voice-workflows/plan/voice_workflow_vocabularies.h"
#include "voice-workflows/runs/voice_workflow_run_entry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QVariantList>
#include <QWidget>

#include <algorithm>
#include <any>
#include <array>

namespace venkal {

namespace {

using Row = std::array<const char*, 8>;
using Key = VoiceWorkflowSelectionKeyMonitor::Key;

// "{0}" the number of actions the plan runs.
constexpr Row kConfirmActions { "Confirm {0} actions", "Confirmar {0} acciones", "{0} Aktionen bestätigen",
    "Confirmer {0} actions", "Confirmar {0} ações", "确认执行 {0} 个动作", "{0} 件の操作を確認", "작업 {0}개 확인" };
// On a row of the confirmation that will not run with the others: it waits for the person, and
// why ("{0}", what the plan says the step lacks).
constexpr Row kNeedsYouBecause { "Needs you: {0}", "Requiere tu acción: {0}", "Braucht dich: {0}",
    "Attend votre action : {0}", "Precisa de si: {0}", "需要你处理：{0}", "対応が必要です：{0}", "확인 필요: {0}" };
constexpr Row kNeedsYou { "Needs you", "Requiere tu acción", "Braucht dich", "Attend votre action", "Precisa de si",
    "需要你处理", "対応が必要です", "확인 필요" };
constexpr Row kCancelEscape { "Cancel ⎋", "Cancelar ⎋", "Abbrechen ⎋", "Annuler ⎋", "Cancelar ⎋", "取消 ⎋",
    "キャンセル ⎋", "취소 ⎋" };
constexpr Row kRunReturn { "Run ↵", "Ejecutar ↵", "Ausführen ↵", "Exécuter ↵", "Executar ↵", "执行 ↵", "実行 ↵", "실행 ↵" };
constexpr Row kChooseApp { "Choose app", "Elige la app", "App wählen", "Choisir l’app", "Escolher app", "选择写入 App",
    "アプリを選択", "앱 선택" };
constexpr Row kWrite { "Write ↵", "Escribir ↵", "Schreiben ↵", "Écrire ↵", "Escrever ↵", "写入 ↵", "書き込む ↵", "쓰기 ↵" };
constexpr Row kCreate { "Create ↵", "Crear ↵", "Erstellen ↵", "Créer ↵", "Criar ↵", "创建 ↵", "作成 ↵", "만들기 ↵" };
constexpr Row kCreateDraft { "Create draft ↵", "Crear borrador ↵", "Entwurf erstellen ↵", "Créer un brouillon ↵",
    "Criar rascunho ↵", "创建草稿 ↵", "下書きを作成 ↵", "초안 만들기 ↵" };
constexpr Row kConfirm { "Confirm ↵", "Confirmar ↵", "Bestätigen ↵", "Confirmer ↵", "Confirmar ↵", "确认 ↵", "確認 ↵", "확인 ↵" };

// Line breaks as spaces, trimmed, the first `limit` characters.
QString oneLine(const QString& text, int limit)
{
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    return line.trimmed().left(limit);
}

std::shared_ptr<VoiceWorkflowSelectionKeyMonitor> installedMonitor(const HubPanelState& panels)
{
    const std::optional<UntypedEventMonitor>& slot = panels.voiceWorkflowSelectionKeyMonitor();
    if (!slot)
        return nullptr;
    const auto* monitor = std::any_cast<std::shared_ptr<VoiceWorkflowSelectionKeyMonitor>>(&*slot);
    return monitor ? *monitor : nullptr;
}

QString modeName(VoiceWorkflowPlanMode mode) { return rawValue(mode); }

} // namespace

// --- Keys ------------------------------------------------------------------------------------

VoiceWorkflowSelectionKeyMonitor::VoiceWorkflowSelectionKeyMonitor(
    std::function<QWidget*()> statusWindow, std::function<bool(Key)> handler)
    : m_statusWindow(std::move(statusWindow)), m_handler(std::move(handler))
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

VoiceWorkflowSelectionKeyMonitor::~VoiceWorkflowSelectionKeyMonitor() = default;

void VoiceWorkflowSelectionKeyMonitor::remove()
{
    m_removed = true;
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

std::optional<Key> VoiceWorkflowSelectionKeyMonitor::keyOf(const QKeyEvent& event)
{
    constexpr Qt::KeyboardModifiers held = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (event.modifiers() & held)
        return std::nullopt;
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return Key::confirm;
    case Qt::Key_Escape: return Key::cancel;
    case Qt::Key_Down: return Key::down;
    case Qt::Key_Up: return Key::up;
    default: return std::nullopt;
    }
}

bool VoiceWorkflowSelectionKeyMonitor::eventFilter(QObject* watched, QEvent* event)
{
    if (m_removed || event->type() != QEvent::KeyPress || !m_statusWindow)
        return false;
    QWidget* window = m_statusWindow();
    auto* widget = qobject_cast<QWidget*>(watched);
    // Each key reaches the filter once per widget it is offered to; only the window's own
    // delivery (or the focused widget's inside it) counts, and only the first of them.
    if (!window || !widget || widget->window() != window)
        return false;
    const std::optional<Key> key = keyOf(*static_cast<QKeyEvent*>(event));
    // Return on a control the user moved to by Tab presses that control, not the default.
    if (key == Key::confirm) {
        QWidget* focused = window->focusWidget();
        if (qobject_cast<QAbstractButton*>(focused) && KeyboardFocus::cameByKeyboard(*focused))
            return false;
    }
    return key && m_handler && m_handler(*key);
}

// --- Shared ----------------------------------------------------------------------------------

VoiceWorkflowStatusPanelQuestions::VoiceWorkflowStatusPanelQuestions(VoiceWorkflowStatusPanelQuestionsHost host, QObject* parent)
    : QObject(parent), m_host(std::move(host))
{
    const QPointer<VoiceWorkflowStatusPanelQuestions> weak(this);
    m_host.coordinator->clarificationFlows().presentPlanConfirmation
        = [weak](const VoiceWorkflowExecutionSession& session, const QList<VoiceWorkflowPlanStep>& steps) {
              if (weak)
                  weak->presentVoiceWorkflowPlanConfirmation(
                      session.runID, session.response, steps, {}, session.startedAt, session.agentID);
          };
}

VoiceWorkflowStatusPanelQuestions::~VoiceWorkflowStatusPanelQuestions() = default;

InterfaceLanguage VoiceWorkflowStatusPanelQuestions::language() const
{
    const auto& host = m_host.coordinator->host();
    return host.interfaceLanguage ? host.interfaceLanguage() : InterfaceLanguage::english;
}

void VoiceWorkflowStatusPanelQuestions::tellStillProcessing() const
{
    const auto& host = m_host.coordinator->host();
    RuntimeStatusModel* status = host.runtimeStatus;
    voice_workflow_pending::showStillProcessing(
        language(),
        [status](const QString& message) {
            if (status)
                status->setStatusMessage(message);
        },
        host.statusHUD);
}

QDateTime VoiceWorkflowStatusPanelQuestions::now() const
{
    const auto& host = m_host.coordinator->host();
    return host.now ? host.now() : QDateTime::currentDateTime();
}

void VoiceWorkflowStatusPanelQuestions::installVoiceWorkflowSelectionHotkeys()
{
    removeVoiceWorkflowSelectionHotkeys();
    const QPointer<VoiceWorkflowStatusPanelQuestions> weak(this);
    auto monitor = std::make_shared<VoiceWorkflowSelectionKeyMonitor>(
        m_host.statusPanelWindow, [weak](Key key) { return weak && weak->handleVoiceWorkflowSelectionKey(key); });
    m_host.coordinator->host().panels->setVoiceWorkflowSelectionKeyMonitor(std::any(std::move(monitor)));
}

void VoiceWorkflowStatusPanelQuestions::removeVoiceWorkflowSelectionHotkeys()
{
    HubPanelState* panels = m_host.coordinator->host().panels;
    if (const std::shared_ptr<VoiceWorkflowSelectionKeyMonitor> monitor = installedMonitor(*panels))
        monitor->remove();
    if (panels->voiceWorkflowSelectionKeyMonitor())
        panels->setVoiceWorkflowSelectionKeyMonitor(std::nullopt);
}

bool VoiceWorkflowStatusPanelQuestions::handleVoiceWorkflowSelectionKey(Key key)
{
    const HubPanelState* panels = m_host.coordinator->host().panels;
    const QString reason = QStringLiteral("user_canceled");
    if (panels->pendingVoiceWorkflowPlanConfirmation()) {
        if (key == Key::confirm) {
            confirmVoiceWorkflowPlanConfirmation(std::nullopt);
            return true;
        }
        if (key == Key::cancel) {
            if (m_host.cancelPlanConfirmation)
                m_host.cancelPlanConfirmation(std::nullopt, reason, true);
            return true;
        }
        return false;
    }
    if (!panels->pendingVoiceWorkflowSelection())
        return false;
    switch (key) {
    case Key::confirm: confirmVoiceWorkflowCandidateSelection(std::nullopt); return true;
    case Key::cancel:
        if (m_host.cancelCandidateSelection)
            m_host.cancelCandidateSelection(std::nullopt, reason, true);
        return true;
    case Key::down: moveVoiceWorkflowCandidateSelection(1); return true;
    case Key::up: moveVoiceWorkflowCandidateSelection(-1); return true;
    }
    return false;
}

// --- Plan confirmation -------------------------------------------------------------------------

QList<VoiceWorkflowPlanStep> VoiceWorkflowStatusPanelQuestions::voiceWorkflowPlanDisplaySteps(
    const QList<VoiceWorkflowPlanStep>& readySteps, const QList<VoiceWorkflowPlanStep>& attentionSteps)
{
    QList<VoiceWorkflowPlanStep> shown = readySteps + attentionSteps;
    std::stable_sort(shown.begin(), shown.end(), [](const VoiceWorkflowPlanStep& a, const VoiceWorkflowPlanStep& b) {
        return a.index != b.index ? a.index < b.index : a.id < b.id;
    });
    return shown;
}

void VoiceWorkflowStatusPanelQuestions::presentVoiceWorkflowPlanConfirmation(const QUuid& runID,
    const VoiceWorkflowPlanResponse& response, const QList<VoiceWorkflowPlanStep>& steps,
    const QList<VoiceWorkflowPlanStep>& attentionSteps, const QDateTime& startedAt, const std::optional<QUuid>& agentID)
{
    const VoiceWorkflowExecutionHost& host = m_host.coordinator->host();
    const QDateTime at = now();
    host.panels->setPendingVoiceWorkflowPlanConfirmation(
        voice_workflow_pending::makePlanConfirmation(runID, response, steps, attentionSteps, startedAt, agentID, at));

    if (VoiceWorkflowRunStore* store = host.runStore) {
        const std::optional<VoiceWorkflowRunEntry> existing = store->entry(runID);
        if (!existing || !isTerminal(existing->status)) {
            VoiceWorkflowRunEntry entry;
            entry.id = runID;
            entry.createdAt = startedAt;
            entry.updatedAt = at;
            entry.status = VoiceWorkflowRunStatus::awaitingUser;
            const std::optional<VoiceWorkflowCandidate> candidate = steps.isEmpty() ? std::nullopt : steps.first().legacyCandidate();
            if (!steps.isEmpty())
                entry.intentCategory = response.classificationResponse(steps.first()).intent.category;
            else if (existing)
                entry.intentCategory = existing->intentCategory;
            entry.destinationName = candidate ? std::optional(candidate->serverName) : (existing ? existing->destinationName : std::nullopt);
            entry.toolName = candidate ? std::optional(candidate->toolName) : (existing ? existing->toolName : std::nullopt);
            entry.durationMilliseconds = startedAt.msecsTo(at);
            store->append(entry);
        }
    }
    installVoiceWorkflowSelectionHotkeys();
    if (host.analytics) {
        AnalyticsParameters shown;
        shown[QStringLiteral("workflow_mode")] = AnalyticsValue(modeName(response.workflow.mode));
        shown[QStringLiteral("step_count")] = AnalyticsValue(qint64(steps.size()));
        shown[QStringLiteral("attention_step_count")] = AnalyticsValue(qint64(attentionSteps.size()));
        shown[QStringLiteral("duration_ms")] = AnalyticsValue(startedAt.msecsTo(at));
        host.analytics->logEvent(QStringLiteral("voice_workflow_plan_confirmation_shown"), shown);
    }
    if (host.debugTimeline) {
        const QList<VoiceWorkflowConnectorConfig> connectors
            = host.enabledConnectors ? host.enabledConnectors(agentID) : QList<VoiceWorkflowConnectorConfig> {};
        QVariantList ready;
        for (const VoiceWorkflowPlanStep& step : steps)
            ready.append(VoiceWorkflowDebugTimeline::stepPayload(step, connectors));
        QVariantList attention;
        for (const VoiceWorkflowPlanStep& step : attentionSteps)
            attention.append(VoiceWorkflowDebugTimeline::stepPayload(step, connectors));
        host.debugTimeline->recordEvent(runID, QStringLiteral("plan_confirmation_hud_presented"), agentID,
            { { QStringLiteral("workflow_mode"), modeName(response.workflow.mode) },
                { QStringLiteral("workflow_requires_confirmation"), response.workflow.requiresConfirmation },
                { QStringLiteral("step_count"), int(steps.size()) },
                { QStringLiteral("attention_step_count"), int(attentionSteps.size()) },
                { QStringLiteral("steps"), ready }, { QStringLiteral("attention_steps"), attention } });
    }
    renderVoiceWorkflowPlanConfirmationHUD();
}

void VoiceWorkflowStatusPanelQuestions::renderVoiceWorkflowPlanConfirmationHUD()
{
    const VoiceWorkflowExecutionHost& host = m_host.coordinator->host();
    const std::optional<VoiceWorkflowPendingPlanConfirmation>& pending = host.panels->pendingVoiceWorkflowPlanConfirmation();
    if (!pending || !host.statusHUD)
        return;
    const InterfaceLanguage lang = language();
    const QList<VoiceWorkflowPlanStep> ready = voice_workflow_pending::stepsOf(pending->steps);
    const QList<VoiceWorkflowPlanStep> attention = voice_workflow_pending::stepsOf(pending->attentionSteps);
    StatusHUDController::Presentation shown;
    shown.kind = StatusHUDController::Kind::candidateSelection;
    // One pass over the template: the count goes into its one slot.
    shown.title = interface_language::textInRow(lang, kConfirmActions).replace(QStringLiteral("{0}"), QString::number(ready.size()));
    shown.detail = pending->response ? pending->response->workflow.summary : QString();
    shown.showsDetail = true;
    shown.progressStartedAt = now();
    const QPointer<VoiceWorkflowStatusPanelQuestions> weak(this);
    const QUuid runID = pending->runID;
    StatusHUDController::Action cancel;
    cancel.title = interface_language::textInRow(lang, kCancelEscape);
    cancel.role = StatusHUDController::Action::Role::secondary;
    cancel.handler = [weak, runID] {
        if (weak && weak->m_host.cancelPlanConfirmation)
            weak->m_host.cancelPlanConfirmation(runID, QStringLiteral("user_canceled"), true);
    };
    StatusHUDController::Action run;
    run.title = interface_language::textInRow(lang, kRunReturn);
    run.role = StatusHUDController::Action::Role::primary;
    run.handler = [weak, runID] {
        if (weak)
            weak->confirmVoiceWorkflowPlanConfirmation(runID);
    };
    shown.actions = { cancel, run };
    shown.candidateRows = m_host.coordinator->voiceWorkflowPlanRows(voiceWorkflowPlanDisplaySteps(ready, attention), pending->agentID);
    // The title counts the steps that run; a step that waits for the person says so on its row,
    // with the plan's reason, so that no row reads as one of those counted.
    for (StatusHUDController::CandidateRow& row : shown.candidateRows) {
        const auto waiting = std::find_if(attention.cbegin(), attention.cend(), [&](const VoiceWorkflowPlanStep& step) { return step.id == row.id; });
        if (waiting == attention.cend())
            continue;
        // A step's own `reason` says what it does ("Buy oat milk"); what it lacks says why it waits.
        const QString reason = waiting->missingCapability.value_or(QString()).simplified();
        const QString note = reason.isEmpty() ? interface_language::textInRow(lang, kNeedsYou)
                                              : interface_language::textInRow(lang, kNeedsYouBecause).replace(QStringLiteral("{0}"), reason);
        row.subtitle = row.subtitle.isEmpty() ? note : row.subtitle + QStringLiteral(" \u00b7 ") + note;
    }
    shown.selectedCandidateIndex = -1;
    shown.requestsKeyWindow = true;
    shown.lifecycleID = QStringLiteral("voice_workflow_plan_confirmation_") + runID.toString(QUuid::WithoutBraces).toUpper();
    host.statusHUD->show(shown, std::nullopt, true);
}

void VoiceWorkflowStatusPanelQuestions::confirmVoiceWorkflowPlanConfirmation(const std::optional<QUuid>& expectedRunID)
{
    const VoiceWorkflowExecutionHost& host = m_host.coordinator->host();
    const std::optional<VoiceWorkflowPendingPlanConfirmation> pending = host.panels->pendingVoiceWorkflowPlanConfirmation();
    if (!pending || !voice_workflow_pending::answersRun(expectedRunID, pending->runID)) {
        m_host.coordinator->restorePendingVoiceWorkflowInteractionIfNeeded();
        return;
    }
    const QList<VoiceWorkflowPlanStep> ready = voice_workflow_pending::stepsOf(pending->steps);
    const QList<VoiceWorkflowPlanStep> attention = voice_workflow_pending::stepsOf(pending->attentionSteps);
    if (host.debugTimeline) {
        const QList<VoiceWorkflowConnectorConfig> connectors
            = host.enabledConnectors ? host.enabledConnectors(pending->agentID) : QList<VoiceWorkflowConnectorConfig> {};
        QVariantList payloads;
        for (const VoiceWorkflowPlanStep& step : ready)
            payloads.append(VoiceWorkflowDebugTimeline::stepPayload(step, connectors));
        host.debugTimeline->recordEvent(pending->runID, QStringLiteral("plan_confirmation_confirmed"), pending->agentID,
            { { QStringLiteral("step_count"), int(ready.size()) }, { QStringLiteral("attention_step_count"), int(attention.size()) },
                { QStringLiteral("steps"), payloads } });
    }
    host.panels->setPendingVoiceWorkflowPlanConfirmation(std::nullopt);
    removeVoiceWorkflowSelectionHotkeys();
    if (host.analytics) {
        AnalyticsParameters confirmed;
        confirmed[QStringLiteral("workflow_mode")]
            = AnalyticsValue(modeName(pending->response ? pending->response->workflow.mode : VoiceWorkflowPlanMode::none));
        confirmed[QStringLiteral("step_count")] = AnalyticsValue(qint64(ready.size()));
        confirmed[QStringLiteral("duration_ms")] = AnalyticsValue(pending->startedAt.msecsTo(now()));
        host.analytics->logEvent(QStringLiteral("voice_workflow_plan_confirmed"), confirmed);
    }
    if (std::optional<VoiceWorkflowExecutionSession> session = m_host.coordinator->pendingSession();
        session && session->runID == pending->runID) {
        if (session->requiresFullPlanConfirmation && !session->fullPlanConfirmationGranted)
            session->fullPlanConfirmationGranted = true;
        for (const VoiceWorkflowPlanStep& step : ready)
            session->confirmedStepIDs.insert(step.id);
        m_host.coordinator->storeSession(*session);
        m_host.coordinator->runVoiceWorkflowExecutionSession(pending->runID);
        return;
    }
    const QPointer<VoiceWorkflowStatusPanelQuestions> weak(this);
    const VoiceWorkflowPendingPlanConfirmation copy = *pending;
    const auto work = [weak, copy]() -> QCoro::Task<void> {
        if (weak) {
            QCoro::Task<void> dispatching = weak->dispatchConfirmedPlan(copy);
            co_await std::move(dispatching);
        }
    };
    if (host.startTrackedTask && host.startTrackedTask(true, work))
        return;
    // Another task holds the application: the plan is asked again, with its keys, and the user
    // told why it did not run yet, rather than the confirmation being lost.
    host.panels->setPendingVoiceWorkflowPlanConfirmation(copy);
    installVoiceWorkflowSelectionHotkeys();
    renderVoiceWorkflowPlanConfirmationHUD();
    tellStillProcessing();
}

QCoro::Task<void> VoiceWorkflowStatusPanelQuestions::dispatchConfirmedPlan(VoiceWorkflowPendingPlanConfirmation pending)
{
    if (!m_host.dispatch.dispatchPlanSteps || !pending.response)
        co_return;
    const QPointer<VoiceWorkflowStatusPanelQuestions> weak(this);
    const QList<VoiceWorkflowPlanStep> ready = voice_workflow_pending::stepsOf(pending.steps);
    const QList<VoiceWorkflowPlanStep> attention = voice_workflow_pending::stepsOf(pending.attentionSteps);
    VoiceWorkflowPlanDispatchHost::Dispatch dispatch;
    dispatch.steps = ready;
    dispatch.response = *pending.response;
    dispatch.runID = pending.runID;
    dispatch.startedAt = pending.startedAt;
    dispatch.agentID = pending.agentID;
    dispatch.showsSuccessHUD = dispatch.finalizesWorkflow = attention.isEmpty();
    QCoro::Task<Result<bool, CaughtError>> dispatching = m_host.dispatch.dispatchPlanSteps(std::move(dispatch));
    const Result<bool, CaughtError> result = co_await std::move(dispatching);
    if (!weak)
        co_return;
    if (result) {
        if (*result && !attention.isEmpty() && m_host.attention)
            m_host.attention->presentVoiceWorkflowRemainingAttention(
                pending.runID, *pending.response, attention, pending.startedAt, pending.agentID);
        co_return;
    }
    const VoiceWorkflowExecutionHost& host = m_host.coordinator->host();
    const CaughtError& error = result.error();
    CaughtError reported = error;
    if (host.runStore && host.runStore->dispatchedStepCount(pending.runID) >= 1
        && !host.runStore->pendingSteps(ready, pending.runID).isEmpty() && !host.runStore->hasUncertainStep(ready, pending.runID))
        reported = voice_workflow_pending::makePlanRetryError(
            error, pending.runID, *pending.response, ready, attention, pending.startedAt, pending.agentID, std::nullopt);
    reportVoiceWorkflowDispatchFailure(m_host.dispatch, host, error, reported, *pending.response, pending.runID, ready,
        pending.startedAt, [&] {
            const QString code = voiceWorkflowAnalyticsErrorCode(reported);
            if (host.analytics) {
                AnalyticsParameters failed;
                failed[QStringLiteral("step_count")] = AnalyticsValue(qint64(ready.size()));
                failed[QStringLiteral("error_code")] = AnalyticsValue(code);
                failed[QStringLiteral("duration_ms")] = AnalyticsValue(pending.startedAt.msecsTo(now()));
                host.analytics->logEvent(QStringLiteral("voice_workflow_plan_dispatch_failed"), failed);
            }
            if (host.debugTimeline)
                host.debugTimeline->recordEvent(pending.runID, QStringLiteral("plan_confirmation_dispatch_failed"),
                    pending.agentID, { { QStringLiteral("step_count"), int(ready.size()) }, { QStringLiteral("error"), code } });
        });
}

// --- Destination chooser -----------------------------------------------------------------------

QString VoiceWorkflowStatusPanelQuestions::voiceWorkflowSelectionConfirmTitle(
    const std::optional<VoiceWorkflowCandidate>& candidate, InterfaceLanguage language)
{
    if (!candidate)
        return interface_language::textInRow(language, kConfirm);
    switch (candidate->safetyPolicy) {
    case VoiceWorkflowActionSafetyPolicy::personalCapture: return interface_language::textInRow(language, kWrite);
    case VoiceWorkflowActionSafetyPolicy::workspaceCreate: return interface_language::textInRow(language, kCreate);
    case VoiceWorkflowActionSafetyPolicy::communicationDraft: return interface_language::textInRow(language, kCreateDraft);
    default: return interface_language::textInRow(language, kConfirm);
    }
}

StatusHUDController::CandidateRow VoiceWorkflowStatusPanelQuestions::candidateRow(const VoiceWorkflowCandidate& candidate,
    const QList<VoiceWorkflowConnectorConfig>& connectors, InterfaceLanguage language)
{
    StatusHUDController::CandidateRow row;
    row.id = candidate.serverID + QStringLiteral("::") + candidate.toolName;
    row.title = candidate.displayName;
    QStringList subtitle;
    if (candidate.actionMode)
        subtitle.append(voiceWorkflowTitle(*candidate.actionMode, language));
    if (!candidate.reason.isEmpty())
        subtitle.append(candidate.reason);
    subtitle.removeAll(QString());
    row.subtitle = subtitle.join(QStringLiteral(" · "));
    row.preview = oneLine(candidate.contentPreview.value_or(QString()), 96);
    row.badge = candidate.formatProfile ? voiceWorkflowTitle(*candidate.formatProfile, language)
                                        : voiceWorkflowTitle(candidate.safetyPolicy, language);
    row.iconResourceName = VoiceWorkflowAppIconAsset::resourceName(candidate, connectors);
    row.iconFallbackText = voiceWorkflowDestinationName(candidate, connectors);
    return row;
}

void VoiceWorkflowStatusPanelQuestions::parkSelection(const QUuid& runID, const VoiceWorkflowClassificationResponse& response,
    const QList<VoiceWorkflowCandidate>& candidates, const QDateTime& startedAt, const std::optional<QUuid>& agentID,
    const VoiceWorkflowPlanResponse& planResponse, const QString& planStepID)
{
    const VoiceWorkflowExecutionHost& host = m_host.coordinator->host();
    const QDateTime at = now();
    host.panels->setPendingVoiceWorkflowSelection(voice_workflow_pending::makeSelection(
        runID, response, planResponse, planStepID, candidates, startedAt, agentID, at));
    m_host.coordinator->recordVoiceWorkflowRun(
        runID, VoiceWorkflowRunStatus::awaitingUser, response.intent, std::nullopt, std::nullopt, startedAt, std::nullopt);
    installVoiceWorkflowSelectionHotkeys();
    if (host.analytics) {
        AnalyticsParameters shown;
        shown[QStringLiteral("intent_category")] = AnalyticsValue(rawValue(response.intent.category));
        shown[QStringLiteral("candidate_count")] = AnalyticsValue(qint64(candidates.size()));
        shown[QStringLiteral("duration_ms")] = AnalyticsValue(startedAt.msecsTo(at));
        host.analytics->logEvent(QStringLiteral("voice_workflow_candidate_selection_shown"), shown);
    }
    renderVoiceWorkflowCandidateSelectionHUD();
}

void VoiceWorkflowStatusPanelQuestions::presentVoiceWorkflowCandidateSelection(const QUuid& runID,
    const VoiceWorkflowClassificationResponse& response, const QList<VoiceWorkflowCandidate>& candidates,
    const QDateTime& startedAt, const std::optional<QUuid>& agentID, const VoiceWorkflowPlanResponse& planResponse,
    const QString& planStepID)
{
    parkSelection(runID, response, candidates, startedAt, agentID, planResponse, planStepID);
}

void VoiceWorkflowStatusPanelQuestions::renderVoiceWorkflowCandidateSelectionHUD()
{
    const VoiceWorkflowExecutionHost& host = m_host.coordinator->host();
    const std::optional<VoiceWorkflowPendingSelection>& pending = host.panels->pendingVoiceWorkflowSelection();
    if (!pending || !host.statusHUD)
        return;
    const InterfaceLanguage lang = language();
    const QList<VoiceWorkflowConnectorConfig> connectors
        = host.enabledConnectors ? host.enabledConnectors(pending->agentID) : QList<VoiceWorkflowConnectorConfig> {};
    const QList<VoiceWorkflowCandidate> candidates = pending->candidates ? *pending->candidates : QList<VoiceWorkflowCandidate> {};
    const int index = candidates.isEmpty() ? 0 : std::clamp(pending->selectedIndex, 0, int(candidates.size()) - 1);
    std::optional<VoiceWorkflowCandidate> selected;
    if (!candidates.isEmpty())
        selected = candidates.at(index);

    StatusHUDController::Presentation shown;
    shown.kind = StatusHUDController::Kind::candidateSelection;
    shown.title = interface_language::textInRow(lang, kChooseApp);
    QString detail;
    if (selected && selected->contentPreview)
        detail = *selected->contentPreview;
    else if (pending->response && pending->response->plan)
        detail = pending->response->plan->rationale;
    else if (pending->response)
        detail = pending->response->transcript;
    shown.detail = oneLine(detail, 80);
    shown.showsDetail = true;
    shown.progressStartedAt = now();
    for (const VoiceWorkflowCandidate& candidate : candidates)
        shown.candidateRows.append(candidateRow(candidate, connectors, lang));
    shown.selectedCandidateIndex = index;
    if (selected) {
        shown.appIconResourceName = VoiceWorkflowAppIconAsset::resourceName(*selected, connectors);
        shown.appIconFallbackText = voiceWorkflowDestinationName(*selected, connectors);
    }
    const QPointer<VoiceWorkflowStatusPanelQuestions> weak(this);
    const QUuid runID = pending->runID;
    StatusHUDController::Action cancel;
    cancel.title = interface_language::textInRow(lang, kCancelEscape);
    cancel.role = StatusHUDController::Action::Role::secondary;
    cancel.handler = [weak, runID] {
        if (weak && weak->m_host.cancelCandidateSelection)
            weak->m_host.cancelCandidateSelection(runID, QStringLiteral("user_canceled"), true);
    };
    StatusHUDController::Action confirm;
    confirm.title = voiceWorkflowSelectionConfirmTitle(selected, lang);
    confirm.role = StatusHUDController::Action::Role::primary;
    confirm.handler = [weak, runID] {
        if (weak)
            weak->confirmVoiceWorkflowCandidateSelection(runID);
    };
    shown.actions = { cancel, confirm };
    shown.requestsKeyWindow = true;
    shown.lifecycleID = QStringLiteral("voice_workflow_selection_") + runID.toString(QUuid::WithoutBraces).toUpper();
    host.statusHUD->show(shown, std::nullopt, true);
}

void VoiceWorkflowStatusPanelQuestions::moveVoiceWorkflowCandidateSelection(int delta)
{
    HubPanelState* panels = m_host.coordinator->host().panels;
    std::optional<VoiceWorkflowPendingSelection> pending = panels->pendingVoiceWorkflowSelection();
    if (!pending || !pending->candidates || pending->candidates->isEmpty())
        return;
    const int count = int(pending->candidates->size());
    pending->selectedIndex = ((pending->selectedIndex + delta) % count + count) % count;
    panels->setPendingVoiceWorkflowSelection(pending);
    renderVoiceWorkflowCandidateSelectionHUD();
}

void VoiceWorkflowStatusPanelQuestions::learn(
    const VoiceWorkflowClassificationResponse& classification, const VoiceWorkflowCandidate& candidate)
{
    if (m_host.learnDestination)
        m_host.learnDestination(classification.intent.category, classification.actionKind, candidate.serverID, candidate.toolName);
}

void VoiceWorkflowStatusPanelQuestions::confirmVoiceWorkflowCandidateSelection(const std::optional<QUuid>& expectedRunID)
{
    const VoiceWorkflowExecutionHost& host = m_host.coordinator->host();
    const std::optional<VoiceWorkflowPendingSelection> pending = host.panels->pendingVoiceWorkflowSelection();
    const qsizetype count = pending && pending->candidates ? pending->candidates->size() : 0;
    if (!pending || pending->selectedIndex < 0 || pending->selectedIndex >= count
        || !voice_workflow_pending::answersRun(expectedRunID, pending->runID)) {
        m_host.coordinator->restorePendingVoiceWorkflowInteractionIfNeeded();
        return;
    }
    const VoiceWorkflowCandidate candidate = pending->candidates->at(pending->selectedIndex);
    removeVoiceWorkflowSelectionHotkeys();
    host.panels->setPendingVoiceWorkflowSelection(std::nullopt);
    if (host.analytics) {
        AnalyticsParameters selected;
        selected[QStringLiteral("intent_category")]
            = AnalyticsValue(rawValue(pending->response ? pending->response->intent.category : VoiceWorkflowIntentCategory::other));
        selected[QStringLiteral("candidate_count")] = AnalyticsValue(qint64(count));
        selected[QStringLiteral("selected_index")] = AnalyticsValue(qint64(pending->selectedIndex));
        selected[QStringLiteral("server_id")] = AnalyticsValue(candidate.serverID);
        selected[QStringLiteral("tool_name")] = AnalyticsValue(candidate.toolName);
        selected[QStringLiteral("safety_policy")] = AnalyticsValue(rawValue(candidate.safetyPolicy));
        selected[QStringLiteral("duration_ms")] = AnalyticsValue(pending->startedAt.msecsTo(now()));
        host.analytics->logEvent(QStringLiteral("voice_workflow_candidate_selected"), selected);
    }
    if (std::optional<VoiceWorkflowExecutionSession> session = m_host.coordinator->pendingSession();
        session && session->runID == pending->runID) {
        const QList<VoiceWorkflowPlanStep>& steps = session->response.workflow.steps;
        const auto step = std::find_if(steps.cbegin(), steps.cend(),
            [&](const VoiceWorkflowPlanStep& s) { return s.id == pending->planStepID; });
        if (step != steps.cend()) {
            const VoiceWorkflowPlanStep routed = step->selectingRoute(candidate, QStringLiteral("user_selection"));
            session->updateStep(routed, std::nullopt);
            m_host.coordinator->storeSession(*session);
            learn(session->response.classificationResponse(routed), candidate);
            m_host.coordinator->runVoiceWorkflowExecutionSession(pending->runID);
            return;
        }
    }
    const QPointer<VoiceWorkflowStatusPanelQuestions> weak(this);
    const VoiceWorkflowPendingSelection copy = *pending;
    const auto work = [weak, copy, candidate]() -> QCoro::Task<void> {
        if (weak) {
            QCoro::Task<void> continuing = weak->continueAfterSelection(copy, candidate);
            co_await std::move(continuing);
        }
    };
    if (host.startTrackedTask && host.startTrackedTask(true, work))
        return;
    // Another task holds the application: the choice is asked again rather than lost.
    host.panels->setPendingVoiceWorkflowSelection(copy);
    installVoiceWorkflowSelectionHotkeys();
    renderVoiceWorkflowCandidateSelectionHUD();
    tellStillProcessing();
}

QCoro::Task<void> VoiceWorkflowStatusPanelQuestions::continueAfterSelection(
    VoiceWorkflowPendingSelection pending, VoiceWorkflowCandidate candidate)
{
    const QPointer<VoiceWorkflowStatusPanelQuestions> weak(this);
    QCoro::Task<Result<bool, CaughtError>> continuing = continueVoiceWorkflowPlanAfterDestinationSelection(pending, candidate);
    const Result<bool, CaughtError> result = co_await std::move(continuing);
    if (!weak || result || !pending.planResponse)
        co_return;
    reportVoiceWorkflowDispatchFailure(m_host.dispatch, m_host.coordinator->host(), result.error(), result.error(),
        *pending.planResponse, pending.runID, pending.planResponse->workflow.steps, pending.startedAt);
}

QCoro::Task<Result<bool, CaughtError>> VoiceWorkflowStatusPanelQuestions::continueVoiceWorkflowPlanAfterDestinationSelection(
    VoiceWorkflowPendingSelection pending, VoiceWorkflowCandidate candidate)
{
    const QPointer<VoiceWorkflowStatusPanelQuestions> weak(this);
    const CaughtError noCandidates = VoiceWorkflowClientError { VoiceWorkflowClientError::Case::noCandidates };
    if (!pending.planResponse)
        co_return Unexpected { noCandidates };
    VoiceWorkflowPlanResponse response = *pending.planResponse;
    QList<VoiceWorkflowPlanStep>& steps = response.workflow.steps;
    const auto found = std::find_if(steps.cbegin(), steps.cend(), [&](const VoiceWorkflowPlanStep& s) { return s.id == pending.planStepID; });
    if (found == steps.cend())
        co_return Unexpected { noCandidates };
    const VoiceWorkflowPlanStep routed = found->selectingRoute(candidate, QStringLiteral("user_selection"));
    for (VoiceWorkflowPlanStep& step : steps) {
        if (step.id == pending.planStepID)
            step = routed;
    }
    response.workflow.dispatchableStepCount
        = std::count_if(steps.cbegin(), steps.cend(), [](const VoiceWorkflowPlanStep& s) { return s.isDispatchable; });
    response.workflow.requiresConfirmation
        = std::any_of(steps.cbegin(), steps.cend(), [](const VoiceWorkflowPlanStep& s) { return s.requiresConfirmation; });

    const VoiceWorkflowExecutionHost& host = m_host.coordinator->host();
    const QList<VoiceWorkflowConnectorConfig> connectors
        = host.enabledConnectors ? host.enabledConnectors(pending.agentID) : QList<VoiceWorkflowConnectorConfig> {};
    const VoiceWorkflowPlanResolvedSteps resolved
        = VoiceWorkflowPlanStepResolver::resolve(steps, connectors, host.preferenceStore, false);

    const auto asking = std::find_if(resolved.readySteps.cbegin(), resolved.readySteps.cend(),
        [](const VoiceWorkflowPlanStep& s) { return s.onlyAmbiguousDestinationNeedsConfirmation(); });
    if (asking != resolved.readySteps.cend()) {
        const QList<VoiceWorkflowCandidate> available = voiceWorkflowAvailableCandidates(asking->routeCandidates, connectors);
        if (available.size() >= 2) {
            parkSelection(pending.runID, response.classificationResponse(*asking), available, pending.startedAt,
                pending.agentID, response, asking->id);
            co_return true;
        }
    }
    const bool confirms = std::any_of(resolved.readySteps.cbegin(), resolved.readySteps.cend(),
        [](const VoiceWorkflowPlanStep& s) { return s.requiresConfirmation; });
    if (confirms) {
        presentVoiceWorkflowPlanConfirmation(
            pending.runID, response, resolved.readySteps, resolved.attentionSteps, pending.startedAt, pending.agentID);
        co_return true;
    }
    if (resolved.readySteps.isEmpty()) {
        if (m_host.attention)
            m_host.attention->presentVoiceWorkflowRemainingAttention(
                pending.runID, response, resolved.attentionSteps, pending.startedAt, pending.agentID);
        co_return true;
    }
    learn(response.classificationResponse(routed), candidate);
    if (!m_host.dispatch.dispatchPlanSteps)
        co_return true;
    // A run planned against a frozen catalog keeps its bindings: the write is checked against
    // the same request context as the session's own writes.
    std::optional<VoiceWorkflowQuickCommandRequestContext> context;
    if (const std::optional<VoiceWorkflowExecutionSession> session = m_host.coordinator->pendingSession();
        session && session->runID == pending.runID)
        context = session->quickCommandRequestContext;
    VoiceWorkflowPlanDispatchHost::Dispatch dispatch;
    dispatch.requestContext = context;
    dispatch.steps = resolved.readySteps;
    dispatch.response = response;
    dispatch.runID = pending.runID;
    dispatch.startedAt = pending.startedAt;
    dispatch.agentID = pending.agentID;
    dispatch.showsSuccessHUD = dispatch.finalizesWorkflow = resolved.attentionSteps.isEmpty();
    QCoro::Task<Result<bool, CaughtError>> dispatching = m_host.dispatch.dispatchPlanSteps(std::move(dispatch));
    const Result<bool, CaughtError> result = co_await std::move(dispatching);
    if (!weak)
        co_return false;
    if (!result) {
        const CaughtError& error = result.error();
        if (!host.runStore || host.runStore->dispatchedStepCount(pending.runID) <= 0
            || host.runStore->pendingSteps(resolved.readySteps, pending.runID).isEmpty()
            || host.runStore->hasUncertainStep(resolved.readySteps, pending.runID))
            co_return Unexpected { error };
        co_return Unexpected { CaughtError(voice_workflow_pending::makePlanRetryError(error, pending.runID, response,
            resolved.readySteps, resolved.attentionSteps, pending.startedAt, pending.agentID, context)) };
    }
    if (*result && !resolved.attentionSteps.isEmpty() && m_host.attention)
        m_host.attention->presentVoiceWorkflowRemainingAttention(
            pending.runID, response, resolved.attentionSteps, pending.startedAt, pending.agentID);
    co_return *result;
}

} // namespace venkal

#include "moc_voice_workflow_status_panel_questions.cpp"
