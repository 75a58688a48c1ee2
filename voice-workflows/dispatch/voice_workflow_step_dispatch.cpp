// Writing the dispatchable steps of a run, one connector write per step in the given order: the
// checks before each write, the gate the connector executor calls right before the provider
// request, what each outcome leaves in the run, step and effect ledgers and the analytics, and
// the close of the call once every step was written or skipped.
//
// Four records stay consistent for every write: the run entry, the step entry, the hub's write
// phase (which tells a failure before the request from one after it) and, for a contract run,
// the effect record that keeps an outcome from being written twice. The gate re-reads everything
// it depends on, because the hub may have changed while the step was prepared.

#include "voice-workflows/execution/voice_workflow_execution_coordinator.h"

#include "app/actions/content_action_effect_ledger_error.h"
#include "app/analytics/analytics_service.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/venkal_runtime_features.h"
#include "app/localization/interface_language.h"
#include "app/shell/runtime_status_model.h"
#include "app/storage/raw_value_enum.h"
#include "app/workflows/voice_workflow_client_error.h"
#include "connector-errors/mcp_client_manager_error.h"
#include "insertion/hud/status_hud_controller.h"
#include "voice-commands/effects/ledger/file_voice_command_effect_ledger.h"
#include "voice-workflows/clarification/voice_workflow_app_icon_asset.h"
#include "voice-workflows/clarification/voice_workflow_plan_step_presentation.h"
#include "voice-workflows/connectors/voice_workflow_tool_catalog.h"
#include "voice-workflows/diagnostics/voice_workflow_debug_timeline.h"
#include "voice-workflows/dispatch/voice_workflow_step_failure.h"
#include "voice-workflows/dispatch/voice_workflow_step_route.h"
#include "voice-workflows/hub/voice_command_target_identity.h"
#include "voice-workflows/plan/voice_workflow_candidate.h"
#include "voice-workflows/plan/voice_workflow_destination.h"
#include "voice-workflows/plan/voice_workflow_plan_contract.h"
#include "voice-workflows/plan/voice_workflow_plan_response.h"
#include "voice-workflows/runs/voice_workflow_run_entry.h"
#include "voice-workflows/voice_workflow_client_execution_policy.h"

#include <QPointer>

#include <algorithm>
#include <array>
#include <memory>

namespace venkal {

namespace {

using LedgerStatus = VoiceWorkflowPlanStepLedgerStatus;

bool runHasOutcomeContract(const VoiceWorkflowPlanResponse& response)
{
    return response.workflow.outcomeContractVersion == QString::fromLatin1(kVoiceCommandOutcomeContractVersion);
}

QString dispatchedModeName(VoiceWorkflowPlanMode mode)
{
    switch (mode) {
    case VoiceWorkflowPlanMode::single: return QStringLiteral("single");
    case VoiceWorkflowPlanMode::multi: return QStringLiteral("multi");
    case VoiceWorkflowPlanMode::clarificationRequired: return QStringLiteral("clarification_required");
    case VoiceWorkflowPlanMode::none: break;
    }
    return QStringLiteral("none");
}

QString effectTerminalName(VoiceCommandEffectTerminal terminal)
{
    switch (terminal) {
    case VoiceCommandEffectTerminal::created: return QStringLiteral("created");
    case VoiceCommandEffectTerminal::accepted: return QStringLiteral("accepted");
    case VoiceCommandEffectTerminal::notCreated: return QStringLiteral("not_created");
    case VoiceCommandEffectTerminal::unknown: break;
    }
    return QStringLiteral("unknown");
}

// The name of a begin result in "vc_outcome_effect": a settled record names its terminal too.
QString effectGateResultName(const VoiceCommandEffectBeginResult& result)
{
    switch (result.kind) {
    case VoiceCommandEffectBeginResult::Kind::issued: return QStringLiteral("issued");
    case VoiceCommandEffectBeginResult::Kind::alreadyIssued: return QStringLiteral("alreadyIssued");
    case VoiceCommandEffectBeginResult::Kind::unavailable: return QStringLiteral("unavailable");
    case VoiceCommandEffectBeginResult::Kind::terminal:
        return QStringLiteral("terminal_") + effectTerminalName(result.terminal.value_or(VoiceCommandEffectTerminal::unknown));
    }
    return QStringLiteral("unavailable");
}

VoiceWorkflowClientError writeClientError(VoiceWorkflowClientError::Case errorCase, const QString& name = {})
{
    VoiceWorkflowClientError error;
    error.errorCase = errorCase;
    error.name = name;
    return error;
}

// The step's binding is locked, valid, and made for this very plan and catalog.
bool hasCurrentLockedBinding(const VoiceWorkflowPlanStep& step, const VoiceWorkflowWorkflow& workflow)
{
    const std::optional<VoiceWorkflowDestinationBinding>& binding = step.destinationBinding;
    return binding && step.hasValidLockedDestinationBinding() && binding->planVersion == workflow.planVersion
        && binding->catalogFingerprint == workflow.catalogFingerprint;
}

qint64 msSinceRunStart(const QDateTime& startedAt, const QDateTime& at)
{
    return voice_workflow_ledger_json::durationMilliseconds(startedAt, at);
}

// "Done", held here in every interface language.
constexpr std::array<const char*, 8> dispatchDoneRow { "Done", "Listo", "Fertig", "Terminé", "Concluído", "完成", "完了", "완료" };

} // namespace

// What one dispatch call keeps from its start to its close.
struct VoiceWorkflowExecutionCoordinator::DispatchCall {
    QUuid runID;
    QDateTime startedAt;
    QUuid generation;
    bool contract = false;
    std::optional<QUuid> agentID;
    VoiceWorkflowPlanResponse response;
    std::optional<VoiceWorkflowQuickCommandRequestContext> requestContext;
    DispatchOptions options;
    std::optional<VoiceWorkflowCandidate> firstCandidate;
    VoiceWorkflowClassificationResponse firstClassification;
    int createdCount = 0;
    int acceptedCount = 0;
    // The connector's name of the latest write of this call; none while no step was written.
    std::optional<QString> lastDestinationName;
    int stepCount = 0;
    // The call began for the run's pending session: it goes on only while that session is
    // pending. A call for a plan without session (a panel's confirmation, the plan retry) is
    // stopped by its run entry instead.
    bool sessionBound = false;
};

// One write, as its gate and its outcome recording see it.
struct VoiceWorkflowExecutionCoordinator::StepWrite {
    VoiceWorkflowPlanStep step;
    int position = 0;
    VoiceWorkflowCandidate candidate;
    VoiceWorkflowClassificationResponse classification;
    VoiceWorkflowConnectorConfig connector;
    QString destinationName;
    std::optional<QString> iconName;
    std::optional<VoiceCommandEffectKey> effectKey;
    QString outcomeID;
    // Set by the gate: why it refused, and the settled terminal of an effect claimed before.
    GateRefusal refusal = GateRefusal::none;
    std::optional<VoiceCommandEffectTerminal> settledTerminal;
};

bool VoiceWorkflowExecutionCoordinator::isUncertainStep(const VoiceWorkflowLedgerStatuses& statuses, const QString& stepID)
{
    const auto found = statuses.constFind(stepID);
    return found != statuses.constEnd() && isUncertain(*found);
}

void VoiceWorkflowExecutionCoordinator::recordDebugEvent(
    const QUuid& runID, const QString& event, const std::optional<QUuid>& agentID, const QVariantMap& details) const
{
    if (m_host.debugTimeline)
        m_host.debugTimeline->recordEvent(runID, event, agentID, details);
}

VoiceWorkflowExecutionCoordinator::GateRefusal VoiceWorkflowExecutionCoordinator::authorizeStepWrite(
    StepWrite& write, DispatchCall& call)
{
    // The order matters: nothing is written for a run that moved on, and the effect is claimed
    // only once the run entry says a write is under way.
    if (m_host.panels->voiceWorkflowSessionGeneration() != call.generation)
        return GateRefusal::stale;
    if (call.sessionBound) {
        const std::optional<VoiceWorkflowExecutionSession> live = pendingSession();
        if (!live || live->runID != call.runID)
            return GateRefusal::stale;
    }
    if (const auto entry = m_host.runStore->entry(call.runID); entry && isTerminal(entry->status))
        return GateRefusal::stale;
    // Another loop of the run holds this step, or its write may have happened: never twice.
    if (const auto stepEntry = m_host.runStore->stepLedgerEntry(call.runID, write.step.id);
        stepEntry && (isUncertain(stepEntry->status) || stepEntry->status == LedgerStatus::dispatched))
        return GateRefusal::inFlight;

    const QDateTime at = now();
    VoiceWorkflowRunEntry runEntry;
    runEntry.id = call.runID;
    runEntry.createdAt = call.startedAt;
    runEntry.updatedAt = at;
    runEntry.status = VoiceWorkflowRunStatus::dispatching;
    runEntry.intentCategory = write.classification.intent.category;
    runEntry.destinationName = write.candidate.serverName;
    runEntry.toolName = write.candidate.toolName;
    runEntry.durationMilliseconds = msSinceRunStart(call.startedAt, at);
    m_host.runStore->append(runEntry);

    if (call.contract) {
        VoiceCommandEffectBeginResult result;
        if (m_host.effectLedger && m_host.effectLedger->isAvailable() && write.effectKey)
            result = m_host.effectLedger->begin(*write.effectKey, call.startedAt);
        AnalyticsParameters parameters;
        parameters[QStringLiteral("analytics_run_token")] = AnalyticsValue(voiceCommandAnalyticsRunToken(call.runID));
        parameters[QStringLiteral("analytics_outcome_token")]
            = AnalyticsValue(voiceCommandAnalyticsOutcomeToken(call.runID, write.outcomeID));
        parameters[QStringLiteral("connector_kind")] = AnalyticsValue(rawValue(write.connector.kind));
        parameters[QStringLiteral("action_family")] = AnalyticsValue(write.step.kind);
        parameters[QStringLiteral("gate_result")] = AnalyticsValue(effectGateResultName(result));
        parameters[QStringLiteral("order_index")]
            = AnalyticsValue(write.step.utteranceActionOrdinal.value_or(qint64(write.position) + 1));
        m_host.analytics->logEvent(QStringLiteral("vc_outcome_effect"), parameters);
        switch (result.kind) {
        case VoiceCommandEffectBeginResult::Kind::issued: break;
        case VoiceCommandEffectBeginResult::Kind::unavailable: return GateRefusal::effectUnavailable;
        case VoiceCommandEffectBeginResult::Kind::alreadyIssued: return GateRefusal::effectIssuedBefore;
        case VoiceCommandEffectBeginResult::Kind::terminal:
            write.settledTerminal = result.terminal.value_or(VoiceCommandEffectTerminal::unknown);
            return GateRefusal::effectSettled;
        }
    }

    VoiceWorkflowRunStore::StepRecord record;
    record.runID = call.runID;
    record.backendRunID = call.response.runID;
    record.stepID = write.step.id;
    record.stepIndex = write.step.index;
    record.status = LedgerStatus::dispatching;
    record.connectorID = write.connector.id;
    record.serverID = write.candidate.serverID;
    record.toolName = write.candidate.toolName;
    record.at = now();
    m_host.runStore->recordStepStatus(record);

    // From here on a failure of the write counts as possibly written.
    m_host.panels->setVoiceWorkflowWritePhase(VoiceWorkflowWritePhase::requestIssued(call.runID, write.destinationName));
    if (m_host.showProgress) {
        m_host.showProgress(call.stepCount == 1
                ? VoiceWorkflowHUDStage::writing(write.destinationName)
                : VoiceWorkflowHUDStage::writingStep(write.position + 1, call.stepCount, write.destinationName));
    }
    return GateRefusal::none;
}

void VoiceWorkflowExecutionCoordinator::logOutcomeFinished(const StepWrite& write, const DispatchCall& call,
    const QString& terminal, const QString& evidenceKind, const std::optional<QString>& errorCode)
{
    if (!call.contract)
        return;
    AnalyticsParameters parameters;
    parameters[QStringLiteral("analytics_run_token")] = AnalyticsValue(voiceCommandAnalyticsRunToken(call.runID));
    parameters[QStringLiteral("analytics_outcome_token")]
        = AnalyticsValue(voiceCommandAnalyticsOutcomeToken(call.runID, write.outcomeID));
    parameters[QStringLiteral("terminal")] = AnalyticsValue(terminal);
    parameters[QStringLiteral("evidence_kind")] = AnalyticsValue(evidenceKind);
    parameters[QStringLiteral("duration_ms")] = AnalyticsValue(msSinceRunStart(call.startedAt, now()));
    if (errorCode)
        parameters[QStringLiteral("error_code")] = AnalyticsValue(*errorCode);
    m_host.analytics->logEvent(QStringLiteral("vc_outcome_finished"), parameters);
}

namespace {

VoiceWorkflowRunStore::StepRecord settledStepRecord(const QUuid& runID, const std::optional<QString>& backendRunID,
    const VoiceWorkflowPlanStep& step, const VoiceWorkflowConnectorConfig& connector, const VoiceWorkflowCandidate& candidate,
    LedgerStatus status, VoiceCommandEffectTerminal terminal, const std::optional<QString>& errorCode, const QDateTime& at)
{
    VoiceWorkflowRunStore::StepRecord record;
    record.runID = runID;
    record.backendRunID = backendRunID;
    record.stepID = step.id;
    record.stepIndex = step.index;
    record.status = status;
    record.effectTerminal = terminal;
    record.connectorID = connector.id;
    record.serverID = candidate.serverID;
    record.toolName = candidate.toolName;
    record.errorCode = errorCode;
    record.at = at;
    return record;
}

} // namespace

void VoiceWorkflowExecutionCoordinator::recordRefusedStep(const StepWrite& write, DispatchCall& call, DispatchOutcome& outcome)
{
    const auto record = [&](LedgerStatus status, VoiceCommandEffectTerminal terminal, const QString& code) {
        m_host.runStore->recordStepStatus(settledStepRecord(call.runID, call.response.runID, write.step, write.connector,
            write.candidate, status, terminal, code, now()));
    };
    switch (write.refusal) {
    case GateRefusal::none:
    case GateRefusal::inFlight:
        // Another loop of the run holds the step: its entry is that loop's to write.
        return;
    case GateRefusal::stale:
        // The run moved on (cancelled, closed, another account): nothing is shown for it. A
        // session generation that changed drops the step without a word.
        if (m_host.panels->voiceWorkflowSessionGeneration() == call.generation)
            record(LedgerStatus::failed, VoiceCommandEffectTerminal::notCreated, QStringLiteral("canceled"));
        return;
    case GateRefusal::effectUnavailable:
        record(LedgerStatus::failed, VoiceCommandEffectTerminal::notCreated, QStringLiteral("effect_ledger_unavailable"));
        logOutcomeFinished(write, call, QStringLiteral("not_created"), QStringLiteral("none"),
            QStringLiteral("effect_ledger_unavailable"));
        outcome.error = CaughtError(ContentActionEffectLedgerError::unavailable);
        return;
    case GateRefusal::effectIssuedBefore:
        break;
    case GateRefusal::effectSettled:
        if (write.settledTerminal == VoiceCommandEffectTerminal::notCreated) {
            record(LedgerStatus::failed, VoiceCommandEffectTerminal::notCreated, QStringLiteral("duplicate_or_replay"));
            logOutcomeFinished(write, call, QStringLiteral("not_created"), QStringLiteral("none"),
                QStringLiteral("duplicate_or_replay"));
            outcome.error = CaughtError(ContentActionEffectLedgerError::duplicateOrReplay);
            return;
        }
        break;
    }
    // An earlier attempt of this very outcome was issued and never settled, or settled unknown:
    // the item may exist, so the step is uncertain, never "nothing was created".
    record(LedgerStatus::outcomeUnknown, VoiceCommandEffectTerminal::unknown, QStringLiteral("duplicate_or_replay"));
    logOutcomeFinished(write, call, QStringLiteral("unknown"), QStringLiteral("none"), QStringLiteral("duplicate_or_replay"));
    outcome.error = CaughtError(writeClientError(VoiceWorkflowClientError::Case::outcomeUnknown, write.destinationName));
}

bool VoiceWorkflowExecutionCoordinator::recordStepSuccess(const StepWrite& write, DispatchCall& call,
    const VoiceWorkflowStepWriter::Receipt& receipt, DispatchOutcome& outcome)
{
    const VoiceWorkflowWritePhase& phase = m_host.panels->voiceWorkflowWritePhase();
    if (phase.runID() == call.runID)
        m_host.panels->setVoiceWorkflowWritePhase(VoiceWorkflowWritePhase::idle());
    // Another account, or the run's session replaced: nothing more is written for it.
    if (m_host.panels->voiceWorkflowSessionGeneration() != call.generation)
        return false;

    const VoiceCommandEffectTerminal terminal = receipt.effectTerminal == VoiceCommandEffectTerminal::accepted
        ? VoiceCommandEffectTerminal::accepted
        : VoiceCommandEffectTerminal::created;
    const auto recordUnknown = [&](const QString& code) {
        m_host.runStore->recordStepStatus(settledStepRecord(call.runID, call.response.runID, write.step, write.connector,
            write.candidate, LedgerStatus::outcomeUnknown, VoiceCommandEffectTerminal::unknown, code, now()));
    };
    if (call.contract && terminal == VoiceCommandEffectTerminal::created && !receipt.createdEvidenceKind) {
        if (m_host.effectLedger && write.effectKey)
            m_host.effectLedger->markTerminal(VoiceCommandEffectTerminal::unknown, *write.effectKey);
        recordUnknown(QStringLiteral("created_evidence_missing"));
        logOutcomeFinished(write, call, QStringLiteral("unknown"), QStringLiteral("none"), QStringLiteral("created_evidence_missing"));
        outcome.error = CaughtError(writeClientError(VoiceWorkflowClientError::Case::outcomeUnknown, write.destinationName));
        return false;
    }
    const QString evidenceKind = receipt.createdEvidenceKind.value_or(
        terminal == VoiceCommandEffectTerminal::accepted ? QStringLiteral("accepted_unverified") : QStringLiteral("none"));
    if (call.contract
        && !(m_host.effectLedger && write.effectKey && m_host.effectLedger->markTerminal(terminal, *write.effectKey))) {
        recordUnknown(QStringLiteral("effect_ledger_terminal_write_failed"));
        logOutcomeFinished(write, call, QStringLiteral("unknown"), evidenceKind,
            QStringLiteral("effect_ledger_terminal_write_failed"));
        outcome.error = CaughtError(ContentActionEffectLedgerError::unavailable);
        return false;
    }
    if (call.contract && terminal == VoiceCommandEffectTerminal::created && call.requestContext && m_host.learnTarget)
        m_host.learnTarget(write.step, write.connector, receipt.createdTargetContainerID, *call.requestContext);

    m_host.runStore->recordStepStatus(settledStepRecord(call.runID, call.response.runID, write.step, write.connector,
        write.candidate, LedgerStatus::dispatched, terminal, std::nullopt, now()));
    if (call.contract) {
        if (terminal == VoiceCommandEffectTerminal::accepted)
            ++call.acceptedCount;
        else
            ++call.createdCount;
        logOutcomeFinished(write, call, effectTerminalName(terminal), evidenceKind, std::nullopt);
    }
    recordDebugEvent(call.runID, QStringLiteral("plan_step_dispatch_succeeded"), call.agentID,
        { { QStringLiteral("step_index"), write.position }, { QStringLiteral("step_id"), write.step.id } });
    call.lastDestinationName = receipt.destinationName.isEmpty() ? write.destinationName : receipt.destinationName;
    recordVoiceWorkflowRun(call.runID, VoiceWorkflowRunStatus::classified, write.classification.intent, write.candidate,
        std::nullopt, call.startedAt, 0);
    if (!call.contract) {
        AnalyticsParameters parameters;
        parameters[QStringLiteral("step_index")] = AnalyticsValue(qint64(write.position));
        parameters[QStringLiteral("step_count")] = AnalyticsValue(qint64(call.stepCount));
        parameters[QStringLiteral("intent_category")] = AnalyticsValue(rawValue(write.classification.intent.category));
        parameters[QStringLiteral("safety_policy")] = AnalyticsValue(rawValue(write.candidate.safetyPolicy));
        parameters[QStringLiteral("server_id")] = AnalyticsValue(write.candidate.serverID);
        parameters[QStringLiteral("tool_name")] = AnalyticsValue(write.candidate.toolName);
        parameters[QStringLiteral("duration_ms")] = AnalyticsValue(msSinceRunStart(call.startedAt, now()));
        m_host.analytics->logEvent(QStringLiteral("voice_workflow_plan_step_dispatched"), parameters);
    }
    return true;
}

void VoiceWorkflowExecutionCoordinator::recordStepFailure(const StepWrite& write, DispatchCall& call,
    const VoiceWorkflowStepWriter::Failure& failure, DispatchOutcome& outcome)
{
    // Read before anything else: the phase says whether the request had left.
    const VoiceWorkflowWritePhase& phase = m_host.panels->voiceWorkflowWritePhase();
    const bool requestIssued = phase.runID() == call.runID || failure.requestWasIssued;
    if (call.contract && requestIssued && m_host.effectLedger && write.effectKey)
        m_host.effectLedger->markTerminal(VoiceCommandEffectTerminal::unknown, *write.effectKey);
    if (phase.runID() == call.runID)
        m_host.panels->setVoiceWorkflowWritePhase(VoiceWorkflowWritePhase::idle());
    if (m_host.panels->voiceWorkflowSessionGeneration() != call.generation)
        return;

    const auto* connectorError = failure.error.as<MCPClientManagerError>();
    const LedgerStatus status = VoiceWorkflowClientExecutionPolicy::failedWriteLedgerStatus(
        requestIssued, connectorError ? std::optional(*connectorError) : std::nullopt);
    const QString code = voiceWorkflowAnalyticsErrorCode(failure.error);
    recordDebugEvent(call.runID, QStringLiteral("plan_step_dispatch_failed"), call.agentID,
        { { QStringLiteral("step_index"), write.position }, { QStringLiteral("step_id"), write.step.id },
            { QStringLiteral("error"), QVariantMap { { QStringLiteral("analytics_error_code"), code } } } });
    const bool unknown = status == LedgerStatus::outcomeUnknown;
    m_host.runStore->recordStepStatus(settledStepRecord(call.runID, call.response.runID, write.step, write.connector,
        write.candidate, status, unknown ? VoiceCommandEffectTerminal::unknown : VoiceCommandEffectTerminal::notCreated,
        code, now()));
    logOutcomeFinished(write, call, unknown ? QStringLiteral("unknown") : QStringLiteral("not_created"),
        QStringLiteral("none"), code);
    if (!unknown) {
        outcome.error = failure.error;
        return;
    }
    // Told as an unknown outcome at the destination; the connector's own words on it (which app
    // did not answer, what to check there) go along for the panel that asks what to do next.
    VoiceWorkflowClientError told = writeClientError(VoiceWorkflowClientError::Case::outcomeUnknown, write.destinationName);
    if (connectorError)
        told.underlyingMessage = connectorError->message(language());
    outcome.error = CaughtError(std::move(told));
}

CaughtError VoiceWorkflowExecutionCoordinator::partialFailureWrapped(
    const CaughtError& error, int completedSteps, const DispatchCall& call, int listCount) const
{
    // The run's written steps count too: a retry's list may leave out those an earlier call wrote.
    const int completed = std::max(completedSteps, m_host.runStore->dispatchedStepCount(call.runID));
    const int total = int(std::max<qint64>(call.response.workflow.stepCount, listCount));
    return voiceWorkflowPartialFailure(error, completed, total, errorMessage(error), call.requestContext.has_value());
}

QCoro::Task<VoiceWorkflowExecutionCoordinator::DispatchOutcome> VoiceWorkflowExecutionCoordinator::dispatchVoiceWorkflowPlanSteps(
    QList<VoiceWorkflowPlanStep> steps, VoiceWorkflowPlanResponse response, QUuid runID, std::optional<QUuid> agentID,
    DispatchOptions options)
{
    QPointer<VoiceWorkflowExecutionCoordinator> self(this);
    DispatchOutcome outcome;
    auto call = std::make_shared<DispatchCall>();
    call->runID = runID;
    call->generation = m_host.panels->voiceWorkflowSessionGeneration();
    call->contract = runHasOutcomeContract(response);
    call->agentID = agentID;
    call->options = options;
    call->stepCount = int(steps.size());
    {
        const std::optional<VoiceWorkflowExecutionSession> atStart = pendingSession();
        const bool own = atStart && atStart->runID == runID;
        call->sessionBound = own;
        call->startedAt = options.startedAt.isValid() ? options.startedAt : own ? atStart->startedAt : now();
        call->requestContext = options.requestContext ? options.requestContext
            : own                                     ? atStart->quickCommandRequestContext
                                                      : std::nullopt;
    }
    call->response = std::move(response);
    if (steps.isEmpty() || !steps.first().legacyCandidate()) {
        recordDebugEvent(runID, QStringLiteral("plan_dispatch_failed_no_first_candidate"), agentID,
            { { QStringLiteral("step_count"), int(steps.size()) } });
        outcome.error = CaughtError(writeClientError(VoiceWorkflowClientError::Case::noCandidates));
        co_return outcome;
    }
    call->firstCandidate = steps.first().legacyCandidate();
    call->firstClassification = call->response.classificationResponse(steps.first());
    recordDebugEvent(runID, QStringLiteral("plan_dispatch_started"), agentID,
        { { QStringLiteral("step_count"), int(steps.size()) }, { QStringLiteral("shows_success_hud"), options.showsSuccessHUD },
            { QStringLiteral("finalizes_workflow"), options.finalizesWorkflow } });

    // Every step failure ends the call through here: a failure after written steps is reported
    // with the counts of what is already done.
    const auto stopped = [&](qsizetype position) -> DispatchOutcome {
        if (outcome.error)
            outcome.error = partialFailureWrapped(*outcome.error, int(position), *call, int(steps.size()));
        return outcome;
    };
    for (qsizetype position = 0; position < steps.size(); ++position) {
        const VoiceWorkflowPlanStep& step = steps.at(position);
        if (!self)
            co_return outcome;
        if (call->sessionBound) {
            const std::optional<VoiceWorkflowExecutionSession> live = pendingSession();
            if (!live || live->runID != runID)
                co_return outcome;
        }
        const std::optional<VoiceWorkflowCandidate> candidate = step.legacyCandidate();
        if (!candidate) {
            outcome.error = CaughtError(writeClientError(VoiceWorkflowClientError::Case::noCandidates));
            co_return stopped(position);
        }
        if (const auto entry = m_host.runStore->stepLedgerEntry(runID, step.id)) {
            // Written by an earlier call: skipped, nothing is written for it.
            if (entry->status == LedgerStatus::dispatched) {
                recordDebugEvent(runID, QStringLiteral("plan_step_dispatch_skipped_existing_success"), agentID,
                    { { QStringLiteral("step_index"), int(position) }, { QStringLiteral("step_id"), step.id } });
                continue;
            }
            // Possibly written: never sent again, and the run stops for the user.
            if (isUncertain(entry->status))
                co_return outcome;
        }
        if (!m_host.writer) {
            outcome.error = CaughtError(writeClientError(VoiceWorkflowClientError::Case::noConnectors));
            co_return stopped(position);
        }

        auto write = std::make_shared<StepWrite>();
        write->step = step;
        write->position = int(position);
        write->candidate = *candidate;
        write->classification = call->response.classificationResponse(step);
        const QList<VoiceWorkflowConnectorConfig> connectors
            = m_host.enabledConnectors ? m_host.enabledConnectors(agentID) : QList<VoiceWorkflowConnectorConfig> {};
        const bool bindsDestination = call->requestContext.has_value();
        const VoiceWorkflowStepRoute route = voiceWorkflowStepRoute(step, *candidate, connectors, bindsDestination);
        write->destinationName = route.destinationName;
        // A frozen-route run writes only where the plan locked the step, under the plan and the
        // catalog it was made against.
        if (bindsDestination && !hasCurrentLockedBinding(step, call->response.workflow)) {
            outcome.error
                = CaughtError(writeClientError(VoiceWorkflowClientError::Case::invalidDestinationBinding, route.destinationName));
            co_return stopped(position);
        }
        if (!route.connector) {
            recordDebugEvent(runID, QStringLiteral("plan_step_failed_connector_unavailable"), agentID,
                { { QStringLiteral("step_index"), int(position) }, { QStringLiteral("step_id"), step.id } });
            outcome.error = CaughtError(writeClientError(VoiceWorkflowClientError::Case::connectorUnavailable, route.destinationName));
            co_return stopped(position);
        }
        if (bindsDestination) {
            if (!call->requestContext->containsExactFrozenRoute(*step.destinationBinding)) {
                outcome.error = CaughtError(
                    writeClientError(VoiceWorkflowClientError::Case::invalidDestinationBinding, route.destinationName));
                co_return stopped(position);
            }
            // The tools the connectors offer now must be those the plan was made against, or the
            // locked route may name another destination.
            QList<VoiceWorkflowToolDescriptor> live;
            if (m_host.toolCatalog) {
                QCoro::Task<QList<VoiceWorkflowToolDescriptor>> fetching = m_host.toolCatalog(connectors, true);
                live = co_await std::move(fetching);
                if (!self)
                    co_return outcome;
                if (call->sessionBound) {
                    const std::optional<VoiceWorkflowExecutionSession> after = pendingSession();
                    if (!after || after->runID != runID)
                        co_return outcome;
                }
            }
            if (!VoiceWorkflowQuickCommandRequestContext::catalogsMatch(call->requestContext->toolCatalog, live)) {
                outcome.error
                    = CaughtError(writeClientError(VoiceWorkflowClientError::Case::catalogChanged, route.destinationName));
                co_return stopped(position);
            }
        }
        if (candidate->needsCalendarDateTimeBeforeDispatch()) {
            recordDebugEvent(runID, QStringLiteral("plan_step_failed_calendar_datetime_missing"), agentID,
                { { QStringLiteral("step_index"), int(position) }, { QStringLiteral("step_id"), step.id } });
            outcome.error = CaughtError(MCPClientManagerError::plain(MCPClientManagerError::Case::calendarTimeMissingOrAmbiguous));
            co_return stopped(position);
        }
        write->connector = *route.connector;
        write->iconName = VoiceWorkflowAppIconAsset::resourceName(*candidate, connectors);
        write->outcomeID = step.outcomeID.value_or(step.id);
        if (call->contract) {
            const std::optional<QString> container = voiceCommandEffectTargetContainerID(*candidate, &*route.connector,
                call->requestContext ? &*call->requestContext : nullptr);
            const QString environment = m_host.effectEnvironment ? m_host.effectEnvironment()
                : VenkalRuntimeFeatures::internalTestMode()                             ? QStringLiteral("test")
                                                                 : QStringLiteral("live");
            write->effectKey = VoiceCommandEffectKey::make(m_host.accountNamespace ? m_host.accountNamespace() : std::nullopt,
                environment, call->response.runID, write->outcomeID, step.effectID,
                route.connector->id.toString(QUuid::WithoutBraces).toLower(), container.value_or(QString()),
                call->response.workflow.catalogFingerprint);
            if (!write->effectKey) {
                outcome.error = CaughtError(ContentActionEffectLedgerError::invalidScope);
                co_return stopped(position);
            }
        }
        if (m_host.showProgress) {
            m_host.showProgress(call->stepCount == 1
                    ? VoiceWorkflowHUDStage::writing(write->destinationName)
                    : VoiceWorkflowHUDStage::writingStep(int(position) + 1, call->stepCount, write->destinationName));
        }
        outcome.attemptedStepIDs.append(step.id);

        VoiceWorkflowStepWriter::Write request { runID, step, call->response.runID, agentID, write->classification,
            bindsDestination, {} };
        request.authorize = [self, write, call]() -> bool {
            if (!self) {
                write->refusal = GateRefusal::stale;
                return false;
            }
            write->refusal = self->authorizeStepWrite(*write, *call);
            return write->refusal == GateRefusal::none;
        };
        QCoro::Task<Result<VoiceWorkflowStepWriter::Receipt, VoiceWorkflowStepWriter::Failure>> writing
            = m_host.writer->write(std::move(request));
        auto result = co_await std::move(writing);
        if (!self)
            co_return outcome;
        if (write->refusal != GateRefusal::none) {
            if (write->refusal == GateRefusal::effectSettled
                && (write->settledTerminal == VoiceCommandEffectTerminal::created
                    || write->settledTerminal == VoiceCommandEffectTerminal::accepted)) {
                // The outcome was written and recorded by an earlier attempt: the step is done.
                m_host.runStore->recordStepStatus(settledStepRecord(runID, call->response.runID, step, write->connector,
                    write->candidate, LedgerStatus::dispatched, *write->settledTerminal, std::nullopt, now()));
                continue;
            }
            recordRefusedStep(*write, *call, outcome);
            co_return stopped(position);
        }
        if (result) {
            if (!recordStepSuccess(*write, *call, *result, outcome))
                co_return stopped(position);
            continue;
        }
        recordStepFailure(*write, *call, result.error(), outcome);
        co_return stopped(position);
    }
    outcome.completed = completeDispatch(steps, *call);
    co_return outcome;
}

QCoro::Task<VoiceWorkflowExecutionCoordinator::DispatchOutcome> VoiceWorkflowExecutionCoordinator::dispatchVoiceWorkflowPlanSteps(
    QList<VoiceWorkflowPlanStep> steps, VoiceWorkflowPlanResponse response, QUuid runID, std::optional<QUuid> agentID)
{
    return dispatchVoiceWorkflowPlanSteps(std::move(steps), std::move(response), runID, agentID, DispatchOptions {});
}

bool VoiceWorkflowExecutionCoordinator::completeDispatch(const QList<VoiceWorkflowPlanStep>& steps, DispatchCall& call)
{
    const int dispatched = m_host.runStore->dispatchedStepCount(call.runID);
    if (const auto entry = m_host.runStore->entry(call.runID); entry && isTerminal(entry->status))
        return false;
    const DispatchOptions& options = call.options;
    const QDateTime at = now();
    const std::optional<VoiceWorkflowIntent> intent = call.firstClassification.intent;

    if (options.finalizesWorkflow) {
        // A plan step whose write may have happened is never reported as done.
        const VoiceWorkflowLedgerStatuses statuses = voiceWorkflowExecutionLedgerStatuses(call.runID);
        const bool uncertain = std::any_of(call.response.workflow.steps.cbegin(), call.response.workflow.steps.cend(),
            [&](const VoiceWorkflowPlanStep& step) { return isUncertainStep(statuses, step.id); });
        if (uncertain) {
            std::optional<VoiceWorkflowExecutionSession> session = pendingSession();
            if (!session || session->runID != call.runID)
                session = VoiceWorkflowExecutionSession::create(
                    call.runID, call.startedAt, call.agentID, call.requestContext, call.response);
            finishVoiceWorkflowExecutionSessionWithUnknown(*session);
            return true;
        }
        recordVoiceWorkflowRun(call.runID, VoiceWorkflowRunStatus::dispatched, intent, call.firstCandidate, std::nullopt,
            call.startedAt, std::max(dispatched, 1));
        const qint64 duration = msSinceRunStart(call.startedAt, now());
        if (call.contract) {
            const QString aggregate = call.createdCount > 0 && call.acceptedCount > 0 ? QStringLiteral("created_and_accepted")
                : call.acceptedCount > 0                                              ? QStringLiteral("accepted")
                                                                                      : QStringLiteral("created");
            AnalyticsParameters parameters;
            parameters[QStringLiteral("analytics_run_token")] = AnalyticsValue(voiceCommandAnalyticsRunToken(call.runID));
            parameters[QStringLiteral("aggregate_terminal")] = AnalyticsValue(aggregate);
            parameters[QStringLiteral("created_count")] = AnalyticsValue(qint64(call.createdCount));
            parameters[QStringLiteral("accepted_count")] = AnalyticsValue(qint64(call.acceptedCount));
            parameters[QStringLiteral("blocked_count")] = AnalyticsValue(qint64(0));
            parameters[QStringLiteral("unknown_count")] = AnalyticsValue(qint64(0));
            parameters[QStringLiteral("total_duration_ms")] = AnalyticsValue(duration);
            if (call.createdCount > 0)
                parameters[QStringLiteral("first_created_latency_ms")] = AnalyticsValue(msSinceRunStart(call.startedAt, now()));
            if (call.acceptedCount > 0)
                parameters[QStringLiteral("first_accepted_latency_ms")] = AnalyticsValue(msSinceRunStart(call.startedAt, now()));
            m_host.analytics->logEvent(QStringLiteral("vc_run_finished"), parameters);
            clearVoiceCommandAnalyticsTokens(call.runID);
        } else {
            AnalyticsParameters parameters;
            parameters[QStringLiteral("workflow_mode")] = AnalyticsValue(dispatchedModeName(call.response.workflow.mode));
            parameters[QStringLiteral("step_count")] = AnalyticsValue(qint64(dispatched));
            parameters[QStringLiteral("duration_ms")] = AnalyticsValue(duration);
            m_host.analytics->logEvent(QStringLiteral("voice_workflow_plan_dispatched"), parameters);
        }
        trackWorkflowCompleted(QStringLiteral("succeeded"), dispatched, duration, std::nullopt);
    } else {
        recordVoiceWorkflowRun(call.runID, VoiceWorkflowRunStatus::awaitingUser, intent, call.firstCandidate, std::nullopt,
            call.startedAt, 0);
    }

    if (options.rememberPreferenceForSingleStep && steps.size() == 1 && call.firstCandidate && m_host.recordIntentPreference)
        m_host.recordIntentPreference(call.firstClassification.intent.category, call.firstClassification.actionKind,
            call.firstCandidate->serverID, call.firstCandidate->toolName);
    recordDebugEvent(call.runID, QStringLiteral("plan_dispatch_completed"), call.agentID,
        { { QStringLiteral("step_count"), dispatched }, { QStringLiteral("finalizes_workflow"), options.finalizesWorkflow } });

    if (options.finalizesWorkflow && options.showsSuccessHUD) {
        QString destination;
        if (call.lastDestinationName) {
            destination = *call.lastDestinationName;
        } else if (call.firstCandidate) {
            const QList<VoiceWorkflowConnectorConfig> connectors
                = m_host.enabledConnectors ? m_host.enabledConnectors(call.agentID) : QList<VoiceWorkflowConnectorConfig> {};
            destination = voiceWorkflowDestinationName(*call.firstCandidate, connectors);
        }
        const QString done = interface_language::textInRow(language(), dispatchDoneRow);
        setStatusMessage(done);
        recordDebugEvent(call.runID, QStringLiteral("plan_success_hud_presented"), call.agentID,
            { { QStringLiteral("step_count"), dispatched } });
        StatusHUDController::Presentation presentation;
        presentation.kind = StatusHUDController::Kind::success;
        presentation.title = done;
        presentation.progressStartedAt = at;
        presentation.showsDetail = false;
        if (dispatched == 1) {
            presentation.appIconResourceName = VoiceWorkflowAppIconAsset::resourceName(destination);
            presentation.appIconFallbackText = destination;
        }
        presentation.entrance = StatusHUDController::Entrance::animated;
        m_host.statusHUD->show(std::move(presentation), 1.4, true, nullptr);
    }
    return true;
}

} // namespace venkal
