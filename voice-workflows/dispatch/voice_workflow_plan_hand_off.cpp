// A new plan for a running workflow, and the runner that goes on with the pending session after
// the user answered: what the hand-off records about the plan before the session runs, and how
// the runner waits for a processing task that holds the application.

#include "voice-workflows/execution/voice_workflow_execution_coordinator.h"

#include "app/analytics/analytics_service.h"
#include "app/shell/runtime_status_model.h"
#include "app/storage/raw_value_enum.h"
#include "insertion/hud/status_hud_controller.h"
#include "voice-workflows/connectors/voice_workflow_plan_step_resolver.h"
#include "voice-workflows/diagnostics/voice_workflow_debug_timeline.h"
#include "voice-workflows/dispatch/voice_workflow_route_analytics.h"
#include "voice-workflows/execution/voice_workflow_execution_texts.h"
#include "voice-workflows/runs/voice_workflow_run_entry.h"

#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>

namespace venkal {

namespace {

QVariantList idsOf(const QList<VoiceWorkflowPlanStep>& steps)
{
    QVariantList ids;
    for (const VoiceWorkflowPlanStep& step : steps)
        ids.append(step.id);
    return ids;
}

} // namespace

namespace voice_workflow_route_analytics {

QString scoreBucket(double value)
{
    if (value <= 0)
        return QStringLiteral("0_0.5");
    if (value > 1)
        return QStringLiteral("0.9_1.0");
    if (value < 0.5)
        return QStringLiteral("0_0.5");
    if (value < 0.7)
        return QStringLiteral("0.5_0.7");
    if (value < 0.8)
        return QStringLiteral("0.7_0.8");
    if (value < 0.9)
        return QStringLiteral("0.8_0.9");
    return QStringLiteral("0.9_1.0");
}

AnalyticsParameters routeDecidedParameters(const VoiceWorkflowPlanStep& step)
{
    const QString decision = step.decision ? rawValue(*step.decision)
        : step.requiresConfirmation      ? QStringLiteral("clarify_instruction")
                                         : QStringLiteral("auto_execute");
    const qint64 candidates = step.legacyCandidate() ? std::max<qint64>(step.routeCandidates.size(), 1) : 0;
    return {
        { QStringLiteral("action_kind"), AnalyticsValue(step.kind) },
        { QStringLiteral("decision"), AnalyticsValue(decision) },
        { QStringLiteral("candidate_count"), AnalyticsValue(candidates) },
        { QStringLiteral("top_score_bucket"), AnalyticsValue(scoreBucket(step.routeConfidence.value_or(step.score))) },
        { QStringLiteral("margin_bucket"), AnalyticsValue(scoreBucket(step.routeMargin.value_or(1.0))) },
        { QStringLiteral("decision_source"), AnalyticsValue(step.decisionSource.value_or(QStringLiteral("legacy"))) },
        { QStringLiteral("confirmation_reason"),
            AnalyticsValue(step.confirmationReasons.isEmpty() ? QStringLiteral("none") : step.confirmationReasons.first()) },
    };
}

QList<VoiceWorkflowPlanStep> inRouteOrder(QList<VoiceWorkflowPlanStep> steps)
{
    std::stable_sort(steps.begin(), steps.end(),
        [](const VoiceWorkflowPlanStep& a, const VoiceWorkflowPlanStep& b) { return a.index < b.index; });
    return steps;
}

} // namespace voice_workflow_route_analytics

void VoiceWorkflowExecutionCoordinator::recordHandOff(const PlanHandOff& handOff)
{
    const VoiceWorkflowPlanResponse& response = handOff.response;
    const VoiceWorkflowWorkflow& workflow = response.workflow;
    const QString prefix = handOff.debugEventPrefix;
    const QDateTime pipelineStart = handOff.pipelineStartedAt.isValid() ? handOff.pipelineStartedAt : handOff.runStartedAt;
    const QString mode = rawValue(workflow.mode);
    auto debug = [&](const QString& event, const QVariantMap& details) {
        if (m_host.debugTimeline)
            m_host.debugTimeline->recordEvent(handOff.runID, prefix + event, handOff.agentID, details);
    };

    debug(QStringLiteral("_backend_response"),
        { { QStringLiteral("transcript_length"), qint64(response.transcript.size()) },
            { QStringLiteral("classification_source"), response.classificationSource.value_or(QString()) },
            { QStringLiteral("input_mode"), response.inputMode.value_or(QString()) },
            { QStringLiteral("workflow_mode"), mode },
            { QStringLiteral("requires_confirmation"), workflow.requiresConfirmation },
            { QStringLiteral("step_count"), workflow.stepCount },
            { QStringLiteral("dispatchable_step_count"), workflow.dispatchableStepCount } });

    const QList<VoiceWorkflowConnectorConfig> connectors
        = m_host.enabledConnectors ? m_host.enabledConnectors(handOff.agentID) : QList<VoiceWorkflowConnectorConfig> {};
    if (m_host.debugTimeline) {
        QVariantList payloads;
        for (const VoiceWorkflowConnectorConfig& connector : connectors)
            payloads.append(VoiceWorkflowDebugTimeline::connectorPayload(connector));
        debug(QStringLiteral("_latest_connectors_loaded"),
            { { QStringLiteral("connector_count"), qint64(connectors.size()) }, { QStringLiteral("connectors"), payloads } });
    }

    // For the records only: the session resolves its steps itself as it runs.
    const VoiceWorkflowPlanResolvedSteps resolved
        = VoiceWorkflowPlanStepResolver::resolve(workflow.steps, connectors, m_host.preferenceStore, true);
    if (m_host.debugTimeline) {
        QVariantList steps;
        for (const VoiceWorkflowPlanStep& step : workflow.steps)
            steps.append(VoiceWorkflowDebugTimeline::stepPayload(step, connectors));
        debug(QStringLiteral("_steps_resolved"),
            { { QStringLiteral("latest_connector_count"), qint64(connectors.size()) },
                { QStringLiteral("ready_step_ids"), idsOf(resolved.readySteps) },
                { QStringLiteral("attention_step_ids"), idsOf(resolved.attentionSteps) },
                { QStringLiteral("steps"), steps } });
        m_host.debugTimeline->recordPlanSnapshot(
            handOff.runID, QStringLiteral("resolved"), handOff.agentID, connectors, {}, response, resolved);
    }

    const QDateTime at = now();
    const qint64 pipelineMilliseconds = voice_workflow_ledger_json::durationMilliseconds(pipelineStart, at);
    const qint64 readyCount = resolved.readySteps.size();
    const qint64 attentionCount = resolved.attentionSteps.size();
    if (attentionCount > 0) {
        m_host.analytics->logEvent(QStringLiteral("voice_workflow_plan_partial_ready"),
            { { QStringLiteral("workflow_mode"), AnalyticsValue(mode) },
                { QStringLiteral("step_count"), AnalyticsValue(workflow.stepCount) },
                { QStringLiteral("ready_step_count"), AnalyticsValue(readyCount) },
                { QStringLiteral("attention_step_count"), AnalyticsValue(attentionCount) },
                { QStringLiteral("duration_ms"), AnalyticsValue(pipelineMilliseconds) } });
    }

    // An entry already closed stays as it is (the run store's rule).
    std::optional<VoiceWorkflowIntent> intent;
    std::optional<VoiceWorkflowCandidate> candidate;
    if (!workflow.steps.isEmpty()) {
        intent = response.classificationResponse(workflow.steps.first()).intent;
        candidate = workflow.steps.first().legacyCandidate();
    }
    recordVoiceWorkflowRun(handOff.runID, VoiceWorkflowRunStatus::classified, intent, candidate, std::nullopt,
        handOff.runStartedAt, std::nullopt);

    if (!handOff.plannedAnalyticsEvent.isEmpty()) {
        AnalyticsParameters parameters = handOff.plannedAnalyticsBaseParameters;
        parameters[QStringLiteral("workflow_mode")] = AnalyticsValue(mode);
        parameters[QStringLiteral("step_count")] = AnalyticsValue(workflow.stepCount);
        parameters[QStringLiteral("dispatchable_step_count")] = AnalyticsValue(readyCount);
        parameters[QStringLiteral("attention_step_count")] = AnalyticsValue(attentionCount);
        parameters[QStringLiteral("duration_ms")] = AnalyticsValue(pipelineMilliseconds);
        m_host.analytics->logEvent(handOff.plannedAnalyticsEvent, parameters);
    }

    for (const VoiceWorkflowPlanStep& step : voice_workflow_route_analytics::inRouteOrder(workflow.steps))
        m_host.analytics->logEvent(
            QStringLiteral("voice_workflow_route_decided"), voice_workflow_route_analytics::routeDecidedParameters(step));
}

QCoro::Task<bool> VoiceWorkflowExecutionCoordinator::resolveAndDispatchVoiceWorkflowPlan(PlanHandOff handOff)
{
    QPointer<VoiceWorkflowExecutionCoordinator> self(this);
    VoiceWorkflowExecutionSession session = handOff.executionSession
        ? *handOff.executionSession
        : VoiceWorkflowExecutionSession::create(
            handOff.runID, handOff.runStartedAt, handOff.agentID, handOff.requestContext, handOff.response);
    recordHandOff(handOff);
    const QUuid runID = session.runID;
    storeSession(session);
    co_await advanceVoiceWorkflowExecutionSession(runID);
    co_return bool(self);
}

void VoiceWorkflowExecutionCoordinator::runVoiceWorkflowExecutionSession(const QUuid& expectedRunID)
{
    if (m_host.showProgress)
        m_host.showProgress(VoiceWorkflowHUDStage::planningWorkflow());
    QPointer<VoiceWorkflowExecutionCoordinator> self(this);
    const auto work = [self, expectedRunID]() -> QCoro::Task<void> {
        if (self)
            co_await self->advanceVoiceWorkflowExecutionSession(expectedRunID);
    };
    if (m_host.startTrackedTask && m_host.startTrackedTask(true, work))
        return;
    const std::optional<VoiceWorkflowExecutionSession> session = pendingSession();
    if (!session || session->runID != expectedRunID) {
        restorePendingVoiceWorkflowInteractionIfNeeded();
        return;
    }
    const QString message = voice_workflow_execution_texts::stepStillProcessing(language());
    setStatusMessage(message);
    m_host.statusHUD->showToast(message, 1.8);
    std::erase_if(m_detached, [](const QCoro::Task<void>& task) { return task.isReady(); });
    m_detached.push_back(continueWhenIdle(expectedRunID));
}

// The notice promised the command goes on when the step finishes: it waits for every task that
// holds the application, also one started while it waited, and goes on only for its own run.
QCoro::Task<void> VoiceWorkflowExecutionCoordinator::continueWhenIdle(QUuid expectedRunID)
{
    QPointer<VoiceWorkflowExecutionCoordinator> self(this);
    if (!m_host.trackedTaskEnded)
        co_return;
    do {
        QCoro::Task<void> ended = m_host.trackedTaskEnded();
        co_await std::move(ended);
        if (!self)
            co_return;
    } while (m_host.isProcessingTaskRunning && m_host.isProcessingTaskRunning());
    const std::optional<VoiceWorkflowExecutionSession> session = pendingSession();
    if (!session || session->runID != expectedRunID)
        co_return;
    co_await advanceVoiceWorkflowExecutionSession(expectedRunID);
}

} // namespace venkal
