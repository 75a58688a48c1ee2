// Ending a run: its run-ledger row, the Home activity, the analytics events, the cleared panels
// and the final status panel; a run that cannot go on by itself stops in a recovery instead,
// and a run whose write may have happened ends as unknown.

#include "voice-workflows/execution/voice_workflow_execution_coordinator.h"

#include "app/analytics/analytics_service.h"
#include "app/home/home_savings_observation.h"
#include "app/hub/hub_panel_state.h"
#include "app/localization/interface_language.h"
#include "app/shell/runtime_status_model.h"
#include "voice-workflows/execution/voice_workflow_execution_texts.h"
#include "voice-workflows/plan/voice_workflow_plan_contract.h"
#include "voice-workflows/runs/voice_workflow_outcome_projection.h"
#include "voice-workflows/runs/voice_workflow_run_entry.h"

#include <algorithm>

namespace venkal {

namespace {

using Aggregate = VoiceWorkflowAggregateOutcomeStatus;
using LedgerStatus = VoiceWorkflowPlanStepLedgerStatus;

struct LedgerCounts {
    int dispatched = 0;
    int accepted = 0;
    int created = 0;
};

LedgerCounts countLedger(const QList<VoiceWorkflowPlanStepLedgerEntry>& entries)
{
    LedgerCounts counts;
    for (const VoiceWorkflowPlanStepLedgerEntry& entry : entries) {
        if (entry.status != LedgerStatus::dispatched)
            continue;
        ++counts.dispatched;
        if (entry.effectTerminal == VoiceCommandEffectTerminal::accepted)
            ++counts.accepted;
        else if (!entry.effectTerminal || entry.effectTerminal == VoiceCommandEffectTerminal::created)
            ++counts.created;
    }
    return counts;
}

int unknownCount(const VoiceWorkflowLedgerStatuses& statuses)
{
    return int(std::count(statuses.cbegin(), statuses.cend(), LedgerStatus::outcomeUnknown));
}

bool isVoiceCommandContract(const VoiceWorkflowPlanResponse& response)
{
    return response.workflow.outcomeContractVersion == QString::fromLatin1(kVoiceCommandOutcomeContractVersion);
}

QString workflowModeName(VoiceWorkflowPlanMode mode)
{
    switch (mode) {
    case VoiceWorkflowPlanMode::single: return QStringLiteral("single");
    case VoiceWorkflowPlanMode::multi: return QStringLiteral("multi");
    case VoiceWorkflowPlanMode::clarificationRequired: return QStringLiteral("clarification_required");
    case VoiceWorkflowPlanMode::none: break;
    }
    return QStringLiteral("none");
}

AnalyticsValue finishAnalyticsInteger(qint64 value)
{
    return AnalyticsValue(value);
}

AnalyticsValue finishAnalyticsText(const QString& value)
{
    return AnalyticsValue(value);
}

} // namespace

VoiceWorkflowExecutionCoordinator::LastDispatched VoiceWorkflowExecutionCoordinator::lastDispatchedStep(
    const VoiceWorkflowExecutionSession& session) const
{
    const QList<VoiceWorkflowPlanStep>& steps = session.response.workflow.steps;
    for (auto step = steps.crbegin(); step != steps.crend(); ++step) {
        const auto entry = m_host.runStore->stepLedgerEntry(session.runID, step->id);
        if (entry && entry->status == LedgerStatus::dispatched)
            return { session.response.classificationResponse(*step).intent, step->legacyCandidate() };
    }
    return {};
}

bool VoiceWorkflowExecutionCoordinator::recordVoiceWorkflowRun(const QUuid& id, VoiceWorkflowRunStatus status,
    const std::optional<VoiceWorkflowIntent>& intent, const std::optional<VoiceWorkflowCandidate>& candidate,
    const std::optional<QString>& errorCode, const QDateTime& startedAt, std::optional<int> resultCount,
    const std::optional<HomeWorkflowActivityProjectionScope>& homeActivityScope)
{
    const std::optional<VoiceWorkflowRunEntry> existing = m_host.runStore->entry(id);
    if (existing && isTerminal(existing->status))
        return false;
    const QDateTime at = now();
    VoiceWorkflowRunEntry entry;
    entry.id = id;
    entry.createdAt = startedAt;
    entry.updatedAt = at;
    entry.status = status;
    entry.intentCategory = intent ? std::optional(intent->category) : (existing ? existing->intentCategory : std::nullopt);
    entry.destinationName = candidate ? std::optional(candidate->serverName) : (existing ? existing->destinationName : std::nullopt);
    entry.toolName = candidate ? std::optional(candidate->toolName) : (existing ? existing->toolName : std::nullopt);
    entry.errorCode = errorCode;
    entry.durationMilliseconds = voice_workflow_ledger_json::durationMilliseconds(startedAt, at);
    m_host.runStore->append(entry);

    // The Home page counts a run that created something once, and forgets the scope of one that
    // created nothing.
    const int count = resultCount.value_or(0);
    switch (status) {
    case VoiceWorkflowRunStatus::started:
        if (homeActivityScope) {
            HomeWorkflowActivityProjectionTracker tracker = m_host.panels->homeWorkflowActivityProjectionTracker();
            tracker.scopesByRunID.insert(id, *homeActivityScope);
            m_host.panels->setHomeWorkflowActivityProjectionTracker(std::move(tracker));
        }
        break;
    case VoiceWorkflowRunStatus::dispatched:
        projectSuccessfulVoiceWorkflowOutcome(id, at, candidate, std::max(count, 1));
        break;
    case VoiceWorkflowRunStatus::partiallyDispatched:
    case VoiceWorkflowRunStatus::outcomeUnknown:
        if (count > 0) {
            // What remains uncertain names no destination on the Home page.
            projectSuccessfulVoiceWorkflowOutcome(id, at,
                status == VoiceWorkflowRunStatus::outcomeUnknown ? std::nullopt : candidate, count);
            break;
        }
        [[fallthrough]];
    case VoiceWorkflowRunStatus::canceled:
    case VoiceWorkflowRunStatus::failed: {
        HomeWorkflowActivityProjectionTracker tracker = m_host.panels->homeWorkflowActivityProjectionTracker();
        tracker.finish(id);
        m_host.panels->setHomeWorkflowActivityProjectionTracker(std::move(tracker));
        break;
    }
    case VoiceWorkflowRunStatus::classified:
    case VoiceWorkflowRunStatus::awaitingUser:
    case VoiceWorkflowRunStatus::dispatching:
        break;
    }
    return true;
}

void VoiceWorkflowExecutionCoordinator::projectSuccessfulVoiceWorkflowOutcome(
    const QUuid& id, const QDateTime& completedAt, const std::optional<VoiceWorkflowCandidate>& candidate, int resultCount)
{
    Q_UNUSED(resultCount);
    HomeWorkflowActivityProjectionTracker tracker = m_host.panels->homeWorkflowActivityProjectionTracker();
    const auto scope = tracker.scopesByRunID.constFind(id);
    if (scope != tracker.scopesByRunID.constEnd() && m_host.recordWorkflowActivity) {
        const QString topic = candidate ? candidate->homeWorkflowTopicPreview().value_or(QString()) : QString();
        m_host.recordWorkflowActivity(id, scope->agentID, completedAt, topic, *scope);
    }
    tracker.finish(id);
    m_host.panels->setHomeWorkflowActivityProjectionTracker(std::move(tracker));
}

void VoiceWorkflowExecutionCoordinator::trackWorkflowCompleted(const QString& status, std::optional<qint64> stepCount,
    std::optional<qint64> durationMilliseconds, const std::optional<QString>& errorCode)
{
    AnalyticsParameters parameters;
    parameters[QStringLiteral("workflow_kind")] = finishAnalyticsText(QStringLiteral("voice_workflow"));
    parameters[QStringLiteral("status")] = finishAnalyticsText(status);
    parameters[QStringLiteral("connector_kind")] = std::nullopt;
    parameters[QStringLiteral("step_count")] = stepCount ? std::optional(finishAnalyticsInteger(*stepCount)) : std::nullopt;
    parameters[QStringLiteral("success_count")]
        = finishAnalyticsInteger(WorkflowSuccessAccountingPolicy::confirmedResultCountForAnalytics(status, stepCount));
    parameters[QStringLiteral("duration_ms")]
        = durationMilliseconds ? std::optional(finishAnalyticsInteger(*durationMilliseconds)) : std::nullopt;
    parameters[QStringLiteral("error_code")] = errorCode ? std::optional(finishAnalyticsText(*errorCode)) : std::nullopt;
    m_host.analytics->logEvent(QStringLiteral("workflow_completed"), parameters);
}

void VoiceWorkflowExecutionCoordinator::finishVoiceWorkflowExecutionSessionWithUnknown(
    const VoiceWorkflowExecutionSession& session)
{
    const QUuid runID = session.runID;
    const int dispatched = m_host.runStore->dispatchedStepCount(runID);
    if (recordVoiceWorkflowRun(runID, VoiceWorkflowRunStatus::outcomeUnknown, std::nullopt, std::nullopt,
            QStringLiteral("outcome_unknown"), session.startedAt, dispatched)) {

        if (isVoiceCommandContract(session.response)) {
            const LedgerCounts counts = countLedger(m_host.runStore->stepLedgerEntries(runID));
            const int unknown = unknownCount(voiceWorkflowExecutionLedgerStatuses(runID));
            const int steps = int(session.response.workflow.steps.size());
            AnalyticsParameters parameters;
            parameters[QStringLiteral("analytics_run_token")] = finishAnalyticsText(voiceCommandAnalyticsRunToken(runID));
            parameters[QStringLiteral("aggregate_terminal")] = finishAnalyticsText(QStringLiteral("unknown"));
            parameters[QStringLiteral("created_count")] = finishAnalyticsInteger(std::max(0, dispatched - counts.accepted));
            parameters[QStringLiteral("accepted_count")] = finishAnalyticsInteger(counts.accepted);
            parameters[QStringLiteral("blocked_count")] = finishAnalyticsInteger(std::max(0, steps - dispatched - unknown));
            parameters[QStringLiteral("unknown_count")] = finishAnalyticsInteger(unknown);
            parameters[QStringLiteral("total_duration_ms")]
                = finishAnalyticsInteger(voice_workflow_ledger_json::durationMilliseconds(session.startedAt, now()));
            m_host.analytics->logEvent(QStringLiteral("vc_run_finished"), parameters);
            clearVoiceCommandAnalyticsTokens(runID);
        }
        trackWorkflowCompleted(QStringLiteral("outcome_unknown"), dispatched,
            voice_workflow_ledger_json::durationMilliseconds(session.startedAt, now()), QStringLiteral("outcome_unknown"));
    }

    hideClarification();
    clearPendingInteractions();
    const InterfaceLanguage lang = language();
    const QString title = voice_workflow_execution_texts::unknownEndingTitle(lang);
    setStatusMessage(title);
    StatusHUDController::Presentation presentation;
    presentation.kind = StatusHUDController::Kind::error;
    presentation.title = title;
    presentation.detail = voice_workflow_execution_texts::unknownEndingDetail(lang);
    presentation.showsDetail = true;
    presentation.progressStartedAt = now();
    presentation.entrance = StatusHUDController::Entrance::animated;
    m_host.statusHUD->show(std::move(presentation), 4.0, true, nullptr);
}

void VoiceWorkflowExecutionCoordinator::finishVoiceWorkflowExecutionSession(const VoiceWorkflowExecutionSession& given)
{
    const QUuid runID = given.runID;
    const LedgerCounts counts = countLedger(m_host.runStore->stepLedgerEntries(runID));
    const VoiceWorkflowLedgerStatuses statuses = voiceWorkflowExecutionLedgerStatuses(runID);
    const VoiceWorkflowWorkflow& workflow = given.response.workflow;
    const Aggregate aggregate
        = voice_workflow_outcome_projection::project(workflow.steps, statuses, workflow.removedOutcomeIDs);
    const InterfaceLanguage lang = language();

    if (aggregate == Aggregate::blocked) {
        VoiceWorkflowExecutionSession session = given;
        VoiceWorkflowExecutionRecovery recovery;
        recovery.kind = VoiceWorkflowExecutionRecoveryKind::noAction;
        // A run that already wrote something must not tell the user that nothing exists: the new
        // instruction would then ask for those items again.
        recovery.message = counts.dispatched > 0
            ? voice_workflow_execution_texts::closedRunTitle(Aggregate::partiallyCompleted, lang)
            : voice_workflow_execution_texts::nothingCreatedYet(lang);
        recovery.allowsRetry = VoiceWorkflowExecutionRecovery::defaultAllowsRetry(recovery.kind);
        session.recovery = recovery;
        storeSession(session);
        renderVoiceWorkflowExecutionRecoveryHUD();
        return;
    }
    if (aggregate == Aggregate::outcomeUnknown) {
        finishVoiceWorkflowExecutionSessionWithUnknown(given);
        return;
    }

    const LastDispatched last = lastDispatchedStep(given);
    VoiceWorkflowRunStatus status = VoiceWorkflowRunStatus::dispatched;
    std::optional<QString> errorCode;
    QString completionStatus = QStringLiteral("completed");
    switch (aggregate) {
    case Aggregate::partiallyCompleted:
        status = VoiceWorkflowRunStatus::partiallyDispatched;
        errorCode = completionStatus = QStringLiteral("partially_completed");
        break;
    case Aggregate::canceled:
        status = VoiceWorkflowRunStatus::canceled;
        errorCode = completionStatus = QStringLiteral("canceled");
        break;
    case Aggregate::failed:
        status = VoiceWorkflowRunStatus::failed;
        errorCode = completionStatus = QStringLiteral("failed");
        break;
    default:
        break;
    }
    // A closed entry is never replaced, nor the run reported again.
    if (recordVoiceWorkflowRun(runID, status, last.intent, last.candidate, errorCode, given.startedAt,
            aggregate == Aggregate::completed || aggregate == Aggregate::partiallyCompleted
                ? std::optional(counts.dispatched)
                : std::optional(0))) {
        const int steps = int(workflow.steps.size());
        const auto duration = [&] { return voice_workflow_ledger_json::durationMilliseconds(given.startedAt, now()); };
        if (isVoiceCommandContract(given.response)) {
            QString terminal = completionStatus;
            if (aggregate == Aggregate::completed) {
                terminal = counts.accepted == 0 ? QStringLiteral("created")
                    : counts.created == 0        ? QStringLiteral("accepted")
                                                 : QStringLiteral("created_and_accepted");
            }
            const int unknown = unknownCount(statuses);
            const qint64 total = duration();
            AnalyticsParameters parameters;
            parameters[QStringLiteral("analytics_run_token")] = finishAnalyticsText(voiceCommandAnalyticsRunToken(runID));
            parameters[QStringLiteral("aggregate_terminal")] = finishAnalyticsText(terminal);
            parameters[QStringLiteral("created_count")] = finishAnalyticsInteger(counts.created);
            parameters[QStringLiteral("accepted_count")] = finishAnalyticsInteger(counts.accepted);
            parameters[QStringLiteral("blocked_count")] = finishAnalyticsInteger(std::max(0, steps - counts.dispatched - unknown));
            parameters[QStringLiteral("unknown_count")] = finishAnalyticsInteger(unknown);
            parameters[QStringLiteral("total_duration_ms")] = finishAnalyticsInteger(total);
            if (counts.created > 0)
                parameters[QStringLiteral("first_created_latency_ms")] = finishAnalyticsInteger(total);
            // Measured too, but kept off the event's allow-list: it never reaches the client.
            if (counts.accepted > 0)
                parameters[QStringLiteral("first_accepted_latency_ms")] = finishAnalyticsInteger(total);
            m_host.analytics->logEvent(QStringLiteral("vc_run_finished"), parameters);
            clearVoiceCommandAnalyticsTokens(runID);
        } else if (aggregate == Aggregate::completed) {
            AnalyticsParameters parameters;
            parameters[QStringLiteral("workflow_mode")] = finishAnalyticsText(workflowModeName(workflow.mode));
            parameters[QStringLiteral("step_count")] = finishAnalyticsInteger(counts.dispatched);
            parameters[QStringLiteral("duration_ms")] = finishAnalyticsInteger(duration());
            m_host.analytics->logEvent(QStringLiteral("voice_workflow_plan_dispatched"), parameters);
        } else {
            AnalyticsParameters parameters;
            parameters[QStringLiteral("workflow_mode")] = finishAnalyticsText(workflowModeName(workflow.mode));
            parameters[QStringLiteral("step_count")] = finishAnalyticsInteger(steps);
            parameters[QStringLiteral("blocking_step_count")] = finishAnalyticsInteger(std::max(0, steps - counts.dispatched));
            parameters[QStringLiteral("completed_step_count")] = finishAnalyticsInteger(counts.dispatched);
            parameters[QStringLiteral("duration_ms")] = finishAnalyticsInteger(duration());
            m_host.analytics->logEvent(QStringLiteral("voice_workflow_plan_needs_attention"), parameters);
        }
        trackWorkflowCompleted(completionStatus, counts.dispatched, duration(), std::nullopt);
    }

    hideClarification();
    clearPendingInteractions();
    const QString title = voice_workflow_execution_texts::closedRunTitle(aggregate, lang);
    setStatusMessage(title);
    const bool completed = aggregate == Aggregate::completed;
    StatusHUDController::Presentation presentation;
    presentation.kind = completed ? StatusHUDController::Kind::success : StatusHUDController::Kind::error;
    presentation.title = title;
    presentation.detail = completed
        ? QString()
        : voice_workflow_execution_texts::outcomeSummary(workflow.steps, statuses, workflow.removedOutcomeIDs, lang);
    presentation.showsDetail = !completed;
    presentation.progressStartedAt = now();
    presentation.entrance = StatusHUDController::Entrance::animated;
    m_host.statusHUD->show(std::move(presentation), completed ? 1.4 : 4.0, true, nullptr);
}

} // namespace venkal
