#include "voice-command-flow/voice_command_preview_flow.h"

#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "app/home/home_savings_observation.h"
#include "app/hub/hub_panel_state.h"
#include "connector-errors/mcp_client_manager_error.h"
#include "dictation/recording/voice_connector_availability.h"
#include "voice-commands/effects/voice_command_preview_execution_authority.h"
#include "voice-command-flow/voice_command_preview_flow_texts.h"
#include "voice-commands/models/confirmation/voice_command_continuous_clock.h"
#include "voice-commands/recovery/voice_command_preview_recovery_store.h"

#include <QHash>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace venkal {

namespace {

using Adapter = VoiceCommandConnectorAdapter;

QString executionToken() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(); }

qint64 truncatedMilliseconds(double seconds) { return qint64(std::trunc(seconds * 1000.0)); }

QString actionFamily(VoiceCommandOutcomeKind kind)
{
    switch (kind) {
    case VoiceCommandOutcomeKind::calendarEvent: return QStringLiteral("calendar_event");
    case VoiceCommandOutcomeKind::note: return QStringLiteral("note");
    case VoiceCommandOutcomeKind::reminder: return QStringLiteral("reminder");
    case VoiceCommandOutcomeKind::task: return QStringLiteral("task");
    case VoiceCommandOutcomeKind::draft: return QStringLiteral("draft");
    }
    return QString();
}

Adapter::Failure failedBeforeWrite(const QString& detail)
{
    return Adapter::Failure(VoiceCommandEffectAdapterError { VoiceCommandEffectAdapterError::Case::failedBeforeWrite, detail });
}

Adapter::Failure outcomeUnknown(const QString& detail)
{
    return Adapter::Failure(VoiceCommandEffectAdapterError { VoiceCommandEffectAdapterError::Case::outcomeUnknown, detail });
}

} // namespace

// The working state one execution's task and handlers share. Holds the flow weakly: once the
// flow is gone every handler does nothing.
// It never owns the coordinator: the coordinator's callbacks hold the state weakly, and the
// state's end must not be where they end too.
class VoiceCommandPreviewFlow::Execution {
public:
    QPointer<VoiceCommandPreviewFlow> flow;
    VoiceCommandPreviewExecutionAuthority authority;
    std::optional<QUuid> agentID;
    ExecutionContent content;
    QString runToken;
    CancellationToken task;

    // Accounting.
    QDateTime startedAt;
    HomeWorkflowActivityProjectionScope scope;
    HomeTimeSavingsFeature feature = HomeTimeSavingsFeature::vozudiRidi;
    std::optional<HomeSavingsObservation::PreparedWorkflow> preparedSavings;
    std::optional<double> preparationSeconds;
    std::optional<QDateTime> completionDate;
    double elapsedSeconds = 0;
    std::optional<double> stopwatchStart;
    QHash<QString, QString> outcomeTokens;
    QHash<QString, qint64> positions;
    // The recovery store's generation when the run was stopped (see `stop`).
    std::optional<quint64> recoveryGenerationAtStop;

    VoiceCommandPreviewFlowHost& host() const { return flow->m_host; }

    bool isCurrent() const
    {
        if (!flow)
            return false;
        HubPanelState& panels = host().panels();
        if (!authority.isCurrent(panels.activeVoiceCommandPreviewExecutionGeneration(), host().signedInUID(),
                flow->currentEnvironment()))
            return false;
        const std::optional<QString>& token = panels.activeVoiceCommandPreviewAnalyticsRunToken();
        return token && *token == runToken;
    }

    // The run as a stop finds it: the hub clears the execution's generation before it calls the
    // stop handler that it took out, so only the account, environment and run token can say
    // whether the run still belongs to the user who stops it.
    bool isCurrentAtStop() const
    {
        if (!flow)
            return false;
        const std::optional<QString> uid = host().signedInUID();
        if (!uid || *uid != authority.accountScope || flow->currentEnvironment() != authority.environment)
            return false;
        const std::optional<QString>& token = host().panels().activeVoiceCommandPreviewAnalyticsRunToken();
        return token && *token == runToken;
    }

    bool isWriteAuthorized() const
    {
        if (task.isCancelled() || !isCurrent())
            return false;
        if (!authority.hasExpectedPolicyScope())
            return false;
        const VoiceCommandConfirmedPlan& plan = authority.plan;
        if (!plan.confirmationReceipt)
            return false;
        return !plan.confirmationReceipt->bindingFailure(
            plan, authority.accountScope, authority.environment, std::nullopt, voiceCommandContinuousNow());
    }

    QString cancellationEvidence() const
    {
        const VoiceCommandConfirmedPlan& plan = authority.plan;
        if (isCurrent() && plan.confirmationReceipt) {
            const std::optional<VoiceCommandReceiptBindingFailure> failure = plan.confirmationReceipt->bindingFailure(
                plan, authority.accountScope, authority.environment, std::nullopt, voiceCommandContinuousNow());
            if (failure == VoiceCommandReceiptBindingFailure::expired)
                return QStringLiteral("confirmation_expired");
        }
        return VoiceCommandExecutionCoordinator::cancelledBeforeIssue;
    }

    QList<VoiceWorkflowConnectorConfig> enabledConnectors() const
    {
        return voice_connector_availability::enabledVoiceWorkflowConnectors(
            host().savedVoiceWorkflowConnectors(), agentID.has_value(), host().expressionAgent(agentID));
    }

    // The connector the outcome names, taken from the snapshot and still enabled exactly as it
    // was then.
    bool connectorStillEnabled(const VoiceCommandConfirmedOutcome& outcome, const QList<VoiceWorkflowConnectorConfig>& snapshot) const
    {
        if (!outcome.connectorInstanceID)
            return false;
        const QString wanted = outcome.connectorInstanceID->toLower();
        for (const VoiceWorkflowConnectorConfig& connector : snapshot) {
            if (connector.id.toString(QUuid::WithoutBraces).toLower() != wanted)
                continue;
            return enabledConnectors().contains(connector);
        }
        return false;
    }

    // --- Accounting ------------------------------------------------------------------------

    void prepareAccounting()
    {
        startedAt = flow->now();
        scope = { host().firebaseDataNamespace(), agentID };
        feature = HomeTimeSavingsFeature::vozudiRidi;
        if (agentID) {
            const std::optional<ExpressionAgent> agent = host().expressionAgent(agentID);
            if (agent && agent->isBuiltIn
                && built_in_expression_agent_kind::fromAgentID(agent->id) == BuiltInExpressionAgentKind::smartTranslate)
                feature = HomeTimeSavingsFeature::smartActions;
        }
        const VoiceCommandConfirmedPlan& plan = authority.plan;
        if (content.formattingContext && content.formattingContext->preparedSavings
            && content.formattingContext->preparedSavings->runID == plan.runID)
            preparedSavings = content.formattingContext->preparedSavings;
        if (preparedSavings && preparedSavings->observedSeconds) {
            preparationSeconds = preparedSavings->observedSeconds;
        } else if (const std::optional<VoiceCommandPreviewFlowHost::PreviewPreparation> preparation
                   = host().homeSavingsPreviewPreparation();
                   preparation && preparation->first == plan.runID) {
            preparationSeconds = preparation->second;
        }
        stopwatchStart = flow->uptime();
        qint64 position = 1;
        for (const VoiceCommandConfirmedOutcome& outcome : plan.outcomes) {
            outcomeTokens.insert(outcome.outcomeID, executionToken());
            positions.insert(outcome.outcomeID, position++);
        }
    }

    std::optional<AnalyticsValue> outcomeToken(const QString& outcomeID) const
    {
        if (const auto found = outcomeTokens.constFind(outcomeID); found != outcomeTokens.constEnd())
            return AnalyticsValue(*found);
        return std::nullopt;
    }

    void logOutcomeEffect(const VoiceCommandConfirmedOutcome& outcome)
    {
        std::optional<AnalyticsValue> order;
        if (const auto found = positions.constFind(outcome.outcomeID); found != positions.constEnd())
            order = AnalyticsValue(*found);
        host().logEvent(QStringLiteral("vc_outcome_effect"),
            { { QStringLiteral("analytics_run_token"), AnalyticsValue(runToken) },
                { QStringLiteral("analytics_outcome_token"), outcomeToken(outcome.outcomeID) },
                { QStringLiteral("connector_kind"), AnalyticsValue(outcome.connectorID) },
                { QStringLiteral("action_family"), AnalyticsValue(actionFamily(outcome.kind)) },
                { QStringLiteral("gate_result"), AnalyticsValue(QStringLiteral("issued")) },
                { QStringLiteral("order_index"), order } });
    }

    void logRetryRequested(const QString& outcomeID)
    {
        host().logEvent(QStringLiteral("vc_outcome_retry_requested"),
            { { QStringLiteral("analytics_run_token"), AnalyticsValue(runToken) },
                { QStringLiteral("analytics_outcome_token"), outcomeToken(outcomeID) },
                { QStringLiteral("terminal"), AnalyticsValue(QStringLiteral("failed_before_write")) } });
    }

    void logOutcomeFinished(const VoiceCommandEffectReceipt& receipt, const QDateTime& since)
    {
        host().logEvent(QStringLiteral("vc_outcome_finished"),
            { { QStringLiteral("analytics_run_token"), AnalyticsValue(runToken) },
                { QStringLiteral("analytics_outcome_token"), outcomeToken(receipt.outcomeID) },
                { QStringLiteral("terminal"), AnalyticsValue(rawValue(receipt.state)) },
                { QStringLiteral("evidence_kind"), AnalyticsValue(receipt.evidenceKind) },
                { QStringLiteral("duration_ms"),
                    AnalyticsValue(truncatedMilliseconds(double(since.msecsTo(flow->now())) / 1000.0)) } });
    }

    void logRunFinished(const VoiceCommandEffectResult& result)
    {
        qint64 created = 0;
        qint64 accepted = 0;
        qint64 blocked = 0;
        qint64 unknown = 0;
        for (const VoiceCommandEffectReceipt& receipt : result.receipts) {
            switch (receipt.state) {
            case VoiceCommandEffectState::created: ++created; break;
            case VoiceCommandEffectState::accepted: ++accepted; break;
            case VoiceCommandEffectState::prepared:
            case VoiceCommandEffectState::failedBeforeWrite:
            case VoiceCommandEffectState::failed: ++blocked; break;
            case VoiceCommandEffectState::outcomeUnknown: ++unknown; break;
            case VoiceCommandEffectState::dispatching:
            case VoiceCommandEffectState::cancelled: break;
            }
        }
        host().logEvent(QStringLiteral("vc_run_finished"),
            { { QStringLiteral("analytics_run_token"), AnalyticsValue(runToken) },
                { QStringLiteral("aggregate_terminal"), AnalyticsValue(rawValue(result.aggregateState)) },
                { QStringLiteral("created_count"), AnalyticsValue(created) },
                { QStringLiteral("accepted_count"), AnalyticsValue(accepted) },
                { QStringLiteral("blocked_count"), AnalyticsValue(blocked) },
                { QStringLiteral("unknown_count"), AnalyticsValue(unknown) },
                { QStringLiteral("total_duration_ms"),
                    AnalyticsValue(truncatedMilliseconds(double(startedAt.msecsTo(flow->now())) / 1000.0)) } });
    }

    void restartStopwatch() { stopwatchStart = flow ? flow->uptime() : 0.0; }

    void recordHomeActivity(const VoiceCommandEffectResult& result, bool current)
    {
        if (!current)
            return;
        const std::optional<QString> currentNamespace = host().firebaseDataNamespace();
        if (scope.firebaseDataNamespace) {
            if (currentNamespace != scope.firebaseDataNamespace)
                return;
        } else if (currentNamespace && !host().isGuestSignedIn()) {
            return;
        }
        QList<VoiceCommandEffectState> states;
        for (const VoiceCommandEffectReceipt& receipt : result.receipts)
            states.append(receipt.state);
        host().recordPreviewCompletion(authority.plan.runID, states, agentID, completionDate.value_or(flow->now()));
    }

    void settleAccounting(const VoiceCommandEffectResult& result, bool current)
    {
        if (!current)
            return;
        if (stopwatchStart) {
            elapsedSeconds += std::max(0.0, flow->uptime() - *stopwatchStart);
            stopwatchStart.reset();
        }
        QSet<QString> createdIDs;
        for (const VoiceCommandEffectReceipt& receipt : result.receipts) {
            if (receipt.state == VoiceCommandEffectState::created)
                createdIDs.insert(receipt.outcomeID);
        }
        if (createdIDs.isEmpty())
            return;
        const VoiceCommandConfirmedPlan& plan = authority.plan;
        QList<QUuid> localIDs;
        for (const VoiceCommandConfirmedOutcome& outcome : plan.outcomes) {
            if (createdIDs.contains(outcome.outcomeID))
                localIDs.append(HomeSavingsObservation::localID(plan.runID, outcome.outcomeID));
        }
        QList<HomeSavingsV1::Result> results;
        if (preparedSavings) {
            for (const HomeSavingsV1::Result& priced : preparedSavings->results) {
                if (localIDs.contains(priced.id))
                    results.append(priced);
            }
        }
        if (!completionDate)
            completionDate = flow->now();
        HomeSavingsV1::Observation observation;
        observation.id = HomeSavingsObservation::localID(plan.runID, QStringLiteral("run"));
        observation.completedAt = *completionDate;
        observation.feature = feature;
        observation.task = HomeTimeSavingsTask::create;
        observation.input = { 0, 0 };
        observation.output = { 0, 0 };
        if (localIDs.size() == results.size() && preparationSeconds)
            observation.observedSeconds = *preparationSeconds + elapsedSeconds;
        observation.results = std::move(results);
        observation.requiresConfirmation = true;
        host().recordHomeSavings(observation, scope);
    }

    // --- Handlers --------------------------------------------------------------------------

    // The onboarding demo follows the run's results as the panel does.
    void reportToOnboarding(const VoiceCommandEffectResult& result, bool settled) const
    {
        if (!flow->m_dependencies.observeOnboardingEffects)
            return;
        QSet<QString> outcomeIDs;
        for (const VoiceCommandConfirmedOutcome& outcome : authority.plan.outcomes)
            outcomeIDs.insert(outcome.outcomeID);
        flow->m_dependencies.observeOnboardingEffects(result, outcomeIDs, settled);
    }

    void onProgress(const VoiceCommandEffectResult& result)
    {
        if (!isCurrent())
            return;
        reportToOnboarding(result, false);
        recordHomeActivity(result, true);
        if (flow->m_dependencies.panel)
            flow->m_dependencies.panel->applyResult(result, authority.plan);
        if (voice_command_flow_texts::hasExpiredConfirmation(result))
            host().setStatusMessage(voice_command_flow_texts::confirmationExpired(host().interfaceLanguage()));
    }

    // The settle of a result: accounting, and the recovery snapshot dropped once nothing of the
    // preview is left to come back to.
    void settle(const VoiceCommandEffectResult& result, bool current)
    {
        if (!current)
            return;
        reportToOnboarding(result, true);
        recordHomeActivity(result, true);
        settleAccounting(result, true);
        if (content.notCreatedAttentionItems.isEmpty() && content.notCreatedOutcomes.isEmpty()
            && !shouldRetainVoiceCommandPreviewRecovery(result.receipts, authority.plan.outcomes.size()))
            deleteRecoverySnapshot();
    }

    // The bridges and handlers that outlive a call; each holds the state weakly.
    static QCoro::Task<VoiceCommandPreviewFlow::DispatchAnswer> writeBridge(std::weak_ptr<Execution> weak, VoiceCommandConfirmedOutcome outcome, QString confirmedAt,
                   FormattingContext formatting, CancellationToken cancellation);
    static QCoro::Task<VoiceCommandPreviewFlow::DispatchAnswer> readBackBridge(std::weak_ptr<Execution> weak, VoiceCommandConfirmedOutcome outcome, QString reference, QString confirmedAt,
                   FormattingContext formatting, CancellationToken cancellation);
    static QCoro::Task<VoiceCommandEffectReceipt> retry(std::weak_ptr<Execution> weak, std::shared_ptr<VoiceCommandExecutionCoordinator> coordinator,
                   QString outcomeID);
    static QCoro::Task<VoiceCommandEffectReceipt> check(std::weak_ptr<Execution> weak, std::shared_ptr<VoiceCommandExecutionCoordinator> coordinator,
                   QString outcomeID);
    static QCoro::Task<void> stop(std::shared_ptr<Execution> stopped, std::shared_ptr<VoiceCommandExecutionCoordinator> coordinator);

    void deleteRecoverySnapshot()
    {
        if (!flow || !flow->m_dependencies.recoveryStore)
            return;
        if (recoveryGenerationAtStop)
            flow->m_dependencies.recoveryStore->deleteCurrentIfUnchangedSince(*recoveryGenerationAtStop);
        else
            flow->m_dependencies.recoveryStore->deleteCurrent();
    }
};

QCoro::Task<VoiceCommandPreviewFlow::DispatchAnswer> VoiceCommandPreviewFlow::Execution::writeBridge(std::weak_ptr<Execution> weak, VoiceCommandConfirmedOutcome outcome, QString confirmedAt,
    FormattingContext formatting, CancellationToken cancellation)
{
    std::shared_ptr<Execution> running = weak.lock();
    if (!running || !running->flow || !running->isWriteAuthorized())
        co_return Unexpected { failedBeforeWrite(QStringLiteral("The confirmed plan may no longer be written.")) };
    running->logOutcomeEffect(outcome);
    const QList<VoiceWorkflowConnectorConfig> snapshot = running->enabledConnectors();
    bool refusedAtGate = false;
    // The gate holds what it reads by address: this frame keeps all of it alive until the
    // executor has answered, and the executor asks the gate only before that.
    Execution* gated = running.get();
    const VoiceCommandConfirmedOutcome* gatedOutcome = &outcome;
    const QList<VoiceWorkflowConnectorConfig>* gatedSnapshot = &snapshot;
    bool* refused = &refusedAtGate;
    AuthorizeWrite gate = [gated, gatedOutcome, gatedSnapshot, refused]() -> std::optional<ConnectorFailure> {
        if (gated->isWriteAuthorized() && gated->connectorStillEnabled(*gatedOutcome, *gatedSnapshot))
            return std::nullopt;
        *refused = true;
        return ConnectorFailure(MCPClientManagerError::plain(MCPClientManagerError::Case::missingConnector));
    };
    auto write = running->flow->m_dependencies.dispatchOutcome;
    if (!write)
        co_return Unexpected { failedBeforeWrite(QStringLiteral("No connector executor.")) };
    const InterfaceLanguage language = running->host().interfaceLanguage();
    auto writing = write(outcome, snapshot, language, confirmedAt, formatting, gate, cancellation);
    DispatchAnswer answer = co_await std::move(writing);
    // A refusal of the gate sent nothing, whatever the executor made of it.
    if (refusedAtGate)
        co_return Unexpected { failedBeforeWrite(QStringLiteral("The write was refused before it was sent.")) };
    co_return answer;
}

QCoro::Task<VoiceCommandPreviewFlow::DispatchAnswer> VoiceCommandPreviewFlow::Execution::readBackBridge(std::weak_ptr<Execution> weak, VoiceCommandConfirmedOutcome outcome, QString reference, QString confirmedAt,
    FormattingContext formatting, CancellationToken cancellation)
{
    std::shared_ptr<Execution> running = weak.lock();
    if (!running || running->task.isCancelled() || !running->isCurrent())
        co_return Unexpected { failedBeforeWrite(QStringLiteral("The execution is no longer current.")) };
    const QList<VoiceWorkflowConnectorConfig> snapshot = running->enabledConnectors();
    auto read = running->flow->m_dependencies.reconcileOutcome;
    if (!read)
        co_return Unexpected { failedBeforeWrite(QStringLiteral("No connector executor.")) };
    const InterfaceLanguage language = running->host().interfaceLanguage();
    running.reset();
    auto reading = read(outcome, reference, snapshot, language, confirmedAt, formatting, cancellation);
    DispatchAnswer answer = co_await std::move(reading);
    running = weak.lock();
    if (!running || running->task.isCancelled() || !running->isCurrent()
        || !running->connectorStillEnabled(outcome, snapshot))
        co_return Unexpected { outcomeUnknown(QStringLiteral("The read-back can no longer be trusted.")) };
    co_return answer;
}

QCoro::Task<VoiceCommandEffectReceipt> VoiceCommandPreviewFlow::Execution::retry(std::weak_ptr<Execution> weak, std::shared_ptr<VoiceCommandExecutionCoordinator> coordinator,
    QString outcomeID)
{
    std::shared_ptr<Execution> running = weak.lock();
    if (!running || !running->flow)
        co_return VoiceCommandEffectReceipt {};
    running->restartStopwatch();
    const QDateTime retryStart = running->flow->now();
    running->logRetryRequested(outcomeID);
    // The coordinator's callbacks hold the state by address: this frame keeps it alive until
    // the coordinator is done with them, and a capture with nothing to release stays
    // sound however often the coordinator's own frames copy and drop them.
    Execution* inner = running.get();
    auto retrying = coordinator->retry(outcomeID, running->authority.plan,
        running->authority.accountScope, running->authority.environment,
        [inner](const VoiceCommandEffectResult& result) { inner->onProgress(result); },
        [inner] { return !inner->isWriteAuthorized(); });
    const VoiceCommandEffectReceipt receipt = co_await std::move(retrying);
    if (!running->flow)
        co_return receipt;
    auto shownSnapshot = coordinator->snapshot(running->authority.plan);
    const VoiceCommandEffectResult shown = co_await std::move(shownSnapshot);
    running->onProgress(shown);
    auto settledSnapshot = coordinator->snapshot(running->authority.plan);
    const VoiceCommandEffectResult settled = co_await std::move(settledSnapshot);
    running->settle(settled, running->isCurrent());
    if (running->flow)
        running->logOutcomeFinished(receipt, retryStart);
    co_return receipt;
}

QCoro::Task<VoiceCommandEffectReceipt> VoiceCommandPreviewFlow::Execution::check(std::weak_ptr<Execution> weak, std::shared_ptr<VoiceCommandExecutionCoordinator> coordinator,
    QString outcomeID)
{
    std::shared_ptr<Execution> running = weak.lock();
    if (!running || !running->flow)
        co_return VoiceCommandEffectReceipt {};
    running->restartStopwatch();
    Execution* inner = running.get();
    auto checking = coordinator->reconcile(outcomeID,
        running->authority.plan, running->authority.accountScope, running->authority.environment,
        [inner](const VoiceCommandEffectResult& result) { inner->onProgress(result); },
        [inner] { return inner->cancellationEvidence(); },
        [inner] { return inner->isCurrent(); },
        [inner] { return !inner->isWriteAuthorized(); });
    const VoiceCommandEffectReceipt receipt = co_await std::move(checking);
    if (!running->flow)
        co_return receipt;
    auto shownSnapshot = coordinator->snapshot(running->authority.plan);
    const VoiceCommandEffectResult shown = co_await std::move(shownSnapshot);
    running->onProgress(shown);
    auto settledSnapshot = coordinator->snapshot(running->authority.plan);
    const VoiceCommandEffectResult settled = co_await std::move(settledSnapshot);
    running->settle(settled, running->isCurrent());
    co_return receipt;
}

QCoro::Task<void> VoiceCommandPreviewFlow::Execution::stop(std::shared_ptr<Execution> stopped, std::shared_ptr<VoiceCommandExecutionCoordinator> coordinator)
{
    // The stop frees the voice command at once, so while the ledger records the cancellations a
    // pending task can be picked or a new preview saved: the snapshot this run leaves behind is
    // the one current now, and only that one may go when the stop ends.
    if (stopped->flow && stopped->flow->m_dependencies.recoveryStore)
        stopped->recoveryGenerationAtStop = stopped->flow->m_dependencies.recoveryStore->currentStorageGeneration();
    // Outcomes held back behind an unknown one stay waiting, and with them the snapshot.
    auto cancelling = coordinator->stop(stopped->authority.plan);
    const VoiceCommandEffectResult result = co_await std::move(cancelling);
    if (!stopped->flow)
        co_return;
    stopped->settle(result, stopped->isCurrentAtStop());
    if (!shouldRetainVoiceCommandPreviewRecovery(result.receipts, stopped->authority.plan.outcomes.size())) {
        stopped->deleteRecoverySnapshot();
        co_return;
    }
    // What waits behind the unknown outcome is parked at once, listed with the pending voice
    // commands: the next preview would take the current snapshot's place.
    if (VoiceCommandExecutionCoordinator::isHeldBehindUnknownOutcome(stopped->authority.plan, result)) {
        auto parking = stopped->flow->refreshPendingVozudiRidiTasks();
        co_await std::move(parking);
    }
}

void VoiceCommandPreviewFlow::startVoiceCommandPreviewV1Execution(const VoiceCommandConfirmedPlan& plan,
    const QString& accountScope, const QString& environment, const std::optional<QUuid>& agentID,
    const ExecutionContent& content, const QString& analyticsRunToken, const QUuid& lifecycle, const CancellationToken& task)
{
    HubPanelState& panels = m_host.panels();
    if (task.isCancelled() || panels.voiceCommandPreviewLifecycleGeneration() != lifecycle)
return;
    const std::optional<QString> uid = m_host.signedInUID();
    if (!uid || *uid != accountScope || currentEnvironment() != environment)
return;
    const std::optional<QString>& token = panels.activeVoiceCommandPreviewAnalyticsRunToken();
    if (!token || *token != analyticsRunToken)
return;

    stopVoiceCommandPreviewExecution();
    const QUuid generation = QUuid::createUuid();
    panels.setActiveVoiceCommandPreviewExecutionGeneration(generation);

    auto execution = std::make_shared<Execution>();
    execution->flow = this;
    execution->authority = { plan, accountScope, environment, generation, std::nullopt };
    execution->agentID = agentID;
    execution->content = content;
    execution->runToken = analyticsRunToken;
    m_lastExecution = execution;
    const HubTaskHandle handle = HubTaskHandle::start();
    execution->task = handle.token();
    panels.setActiveVoiceCommandPreviewExecutionTask(handle);
    QCoro::connect(runExecution(std::move(execution), handle), this, [] { });
}

QList<VoiceCommandWaitingItem> VoiceCommandPreviewFlow::heldConfirmedItems() const
{
    const std::shared_ptr<Execution> held = m_lastExecution.lock();
    if (!held || m_host.panels().activeVoiceCommandPreviewExecutionGeneration() != held->authority.generation)
        return {};
    return waitingItems(held->authority.plan);
}

QCoro::Task<void> VoiceCommandPreviewFlow::runExecution(std::shared_ptr<Execution> execution, HubTaskHandle handle)
{
    QPointer<VoiceCommandPreviewFlow> self(this);
    const QUuid generation = execution->authority.generation;
    const VoiceCommandConfirmedPlan plan = execution->authority.plan;
    std::weak_ptr<Execution> weak = execution;

    // 2.2 The accounting starts with the execution.
    execution->prepareAccounting();

    // 2.3 The write and read-back bridges; each re-checks its execution before and after the
    // executor.
    VoiceCommandConnectorAdapter::Dispatch dispatch = [weak](VoiceCommandConfirmedOutcome outcome, QString confirmedAt,
    FormattingContext formatting, CancellationToken cancellation)
-> QCoro::Task<DispatchAnswer> {
return Execution::writeBridge(weak, std::move(outcome), std::move(confirmedAt), std::move(formatting), std::move(cancellation));
    };
    VoiceCommandConnectorAdapter::ReconcileDispatch reconcile
= [weak](VoiceCommandConfirmedOutcome outcome, QString reference, QString confirmedAt, FormattingContext formatting,
      CancellationToken cancellation) -> QCoro::Task<DispatchAnswer> {
return Execution::readBackBridge(weak, std::move(outcome), std::move(reference), std::move(confirmedAt), std::move(formatting), std::move(cancellation));
    };
    auto adapter
= std::make_shared<VoiceCommandConnectorAdapter>(execution->content.formattingContext, std::move(dispatch), std::move(reconcile));
    const std::shared_ptr<VoiceCommandExecutionCoordinator> coordinator = VoiceCommandExecutionCoordinator::make(adapter, m_dependencies.effectLedger,
m_dependencies.appPreferenceStore, m_dependencies.targetPreferences, m_dependencies.readBackOffered,
[weak] {
    std::shared_ptr<Execution> running = weak.lock();
    return running && running->flow ? running->flow->now() : QDateTime::currentDateTimeUtc();
});

    // By address, as in the retry: this frame holds the state while the coordinator runs.
    Execution* state = execution.get();
    const VoiceCommandExecutionCoordinator::Progress progress = [state](const VoiceCommandEffectResult& result) {
state->onProgress(result);
    };
    const VoiceCommandExecutionCoordinator::Evidence evidence = [state] { return state->cancellationEvidence(); };
    const VoiceCommandExecutionCoordinator::Test notAuthorized = [state] { return !state->isWriteAuthorized(); };

    // 2.4 The stop handler: pending outcomes end cancelled, the result settles, and the
    // snapshot goes once nothing is left to retain. It holds the execution itself: after a
    // normal end it is the only one left that does.
    m_host.panels().setActiveVoiceCommandPreviewStop([execution, coordinator, self] {
if (!self)
    return;
QCoro::connect(
    Execution::stop(execution, coordinator),
    self.data(), [] { });
    });

    // 2.5
    if (!execution->isCurrent())
co_return;

    // 2.6-2.7 The result panel takes over from the preview.
    VoiceCommandPreviewHUDController::ResultHandlers handlers;
    handlers.onRetry = [weak, coordinator](QString outcomeID) -> QCoro::Task<VoiceCommandEffectReceipt> {
return Execution::retry(weak, coordinator, std::move(outcomeID));
    };
    handlers.onReconcile = [weak, coordinator](QString outcomeID) -> QCoro::Task<VoiceCommandEffectReceipt> {
return Execution::check(weak, coordinator, std::move(outcomeID));
    };
    handlers.onStop = [weak, self] {
std::shared_ptr<Execution> running = weak.lock();
if (!self || !running)
    return;
if (self->m_host.panels().activeVoiceCommandPreviewExecutionGeneration() == running->authority.generation)
    self->stopVoiceCommandPreviewExecution();
    };
    VoiceCommandPreviewHUDController* panel = m_dependencies.panel;
    const VoiceCommandPreviewHUDController::ResultContent resultContent { execution->content.notCreatedOutcomes,
execution->content.notCreatedAttentionItems, execution->content.sourceInputs, execution->content.canonicalOutcomes };
    if (!panel
|| !panel->showResult(plan, VoiceCommandPreviewHUDController::pendingResult(plan), m_host.interfaceLanguage(),
    resultContent, std::move(handlers))) {
stopVoiceCommandPreviewExecution();
co_return;
    }

    // 2.8 The plan, outcome by outcome, under the effect ledger.
    auto executing = coordinator->execute(plan, execution->authority.accountScope,
execution->authority.environment, progress, evidence, notAuthorized, execution->task);
    const VoiceCommandEffectResult result = co_await std::move(executing);

    // 8. The end of the run.
    if (!self)
co_return;
    if (handle.isCancelled() || !execution->isCurrent()) {
if (self && self->m_host.panels().activeVoiceCommandPreviewExecutionGeneration() == generation)
    self->m_host.panels().setActiveVoiceCommandPreviewExecutionTask(std::nullopt);
co_return;
    }
    for (const VoiceCommandEffectReceipt& receipt : result.receipts)
execution->logOutcomeFinished(receipt, execution->startedAt);
    execution->logRunFinished(result);
    execution->settle(result, execution->isCurrent());
    m_host.setStatusMessage(voice_command_flow_texts::executionEnd(result, m_host.interfaceLanguage()));
    if (m_host.panels().activeVoiceCommandPreviewExecutionGeneration() == generation)
m_host.panels().setActiveVoiceCommandPreviewExecutionTask(std::nullopt);
}

} // namespace venkal
