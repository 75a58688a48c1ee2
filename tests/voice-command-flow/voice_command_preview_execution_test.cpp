#include "voice-command-flow/voice_command_preview_flow.h"

#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "app/home/home_savings_observation.h"
#include "connector-errors/mcp_client_manager_error.h"
#include "tests/support/files/file_lock_holder.h"
#include "tests/support/runner/test_wait.h"
#include "tests/voice-command-flow/voice_command_flow_fixture.h"
#include "voice-commands/effects/file_voice_command_preview_effect_ledger.h"
#include "voice-command-flow/voice_command_preview_flow_texts.h"
#include "app/onboarding/onboarding_vozudi_ridi_lifecycle.h"
#include "voice-commands/models/confirmation/voice_command_continuous_clock.h"
#include "voice-commands/preview/voice_command_onboarding_report.h"
#include "voice-commands/recovery/voice_command_preview_recovery_key_provider.h"

#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace venkal {
namespace {

using namespace voice_command_flow_test;
using testing::waitUntil;
using DispatchAnswer = VoiceCommandPreviewFlow::DispatchAnswer;

class ExecutionKeys final : public VoiceCommandPreviewRecoveryKeyProviding {
public:
    QCoro::Task<KeyResult> loadOrCreateKey() override { co_return QByteArray(32, 'e'); }
};

VoiceCommandContinuousInstant seconds(double value) { return { qint64(std::llround(value * 1e9)) }; }

const QUuid kConnectorID = QUuid("{6b2f1a52-3d4e-4c1a-9f00-000000000001}");

VoiceCommandConfirmedOutcome executionOutcome(const QString& id)
{
    VoiceCommandConfirmedOutcome outcome;
    outcome.outcomeID = id;
    outcome.kind = VoiceCommandOutcomeKind::reminder;
    outcome.profileID = "reminders.default";
    outcome.connectorID = "apple_reminders";
    outcome.connectorKind = VoiceWorkflowConnectorKind::appleReminders;
    // Named in upper case: the match with the connector ignores case.
    outcome.connectorInstanceID = kConnectorID.toString(QUuid::WithoutBraces).toUpper();
    outcome.toolName = "reminders.create";
    outcome.schemaFingerprint = "fp";
    outcome.destinationRevision = "d1";
    outcome.targetToken = "list-1";
    outcome.capabilityRevision = "r1";
    outcome.executionLocation = "macos";
    outcome.projectedFields = { { "title", { VoiceCommandFieldValue::Text { "Pay rent " + id } } } };
    outcome.effectKey = "effect-" + id;
    return outcome;
}

VoiceCommandConfirmedPlan confirmedPlan(const QStringList& ids)
{
    QList<VoiceCommandConfirmedOutcome> outcomes;
    for (const QString& id : ids)
        outcomes.append(executionOutcome(id));
    return receiptBoundPlan(outcomes);
}

// The executor: every write asks the gate first, as the real one does right before the provider
// request; `beforeGate` runs first so that a test can change the world in between.
struct ExecutionRig {
    QTemporaryDir folder;
    FakeFlowHost host;
    FakePanel panel;
    VoiceCommandContinuousInstant clock = seconds(107);
    double uptimeNow = 50.0;
    QDateTime wallNow = QDateTime(QDate(2026, 12, 19), QTime(12, 0, 0), QTimeZone::utc());
    QStringList sent;
    QStringList refused;
    std::map<QString, std::function<void()>> beforeGate;
    std::map<QString, std::function<void()>> afterSend;
    std::map<QString, DispatchAnswer> answers;
    std::shared_ptr<FileVoiceCommandPreviewEffectLedger> ledger;
    std::unique_ptr<VoiceCommandPreviewFlow> flow;
    QString runToken = QStringLiteral("run-token");
    // What the onboarding demo was shown of the execution, in order.
    struct Observed {
        VoiceCommandEffectResult result;
        QSet<QString> outcomeIDs;
        bool settled = false;
    };
    QList<Observed> observed;

    // The ledger's wait for a lock held elsewhere: the program's bound unless a test shortens it.
    explicit ExecutionRig(int ledgerLockWaitMilliseconds = FileVoiceCommandPreviewEffectLedger::defaultLockWaitMilliseconds)
    {
        setVoiceCommandContinuousClockForTesting([this] { return clock; });
        VoiceWorkflowConnectorConfig connector;
        connector.id = kConnectorID;
        connector.displayName = "Reminders";
        connector.kind = VoiceWorkflowConnectorKind::appleReminders;
        host.connectors = { connector };

        VoiceCommandPreviewFlow::Dependencies deps;
        deps.panel = &panel;
        ledger = std::make_shared<FileVoiceCommandPreviewEffectLedger>(folder.filePath("ledger.json"), std::make_shared<ExecutionKeys>(),
            [now = wallNow] { return now; }, FileVoiceCommandPreviewEffectLedger::UnavailableReport {}, ledgerLockWaitMilliseconds);
        deps.effectLedger = ledger;
        deps.now = [this] { return wallNow; };
        deps.uptime = [this] { return uptimeNow; };
        deps.dispatchOutcome = [this](VoiceCommandConfirmedOutcome outcome, QList<VoiceWorkflowConnectorConfig>, InterfaceLanguage,
                                   QString, VoiceCommandPreviewFlow::FormattingContext,
                                   VoiceCommandPreviewFlow::AuthorizeWrite gate, CancellationToken) -> QCoro::Task<DispatchAnswer> {
            return write(std::move(outcome), std::move(gate));
        };
        deps.observeOnboardingEffects = [this](const VoiceCommandEffectResult& result, const QSet<QString>& outcomeIDs, bool settled) {
            observed.append({ result, outcomeIDs, settled });
        };
        flow = std::make_unique<VoiceCommandPreviewFlow>(host, std::move(deps));
        host.state.setActiveVoiceCommandPreviewAnalyticsRunToken(runToken);
    }
    ~ExecutionRig() { setVoiceCommandContinuousClockForTesting({}); }

    // A member, not a lambda: the coroutine frame keeps its arguments.
    QCoro::Task<DispatchAnswer> write(VoiceCommandConfirmedOutcome outcome, VoiceCommandPreviewFlow::AuthorizeWrite gate)
    {
        if (auto hook = beforeGate.find(outcome.outcomeID); hook != beforeGate.end())
            hook->second();
        if (std::optional<ConnectorFailure> failure = gate()) {
            refused.append(outcome.outcomeID);
            co_return Unexpected { VoiceCommandConnectorAdapter::Failure(*failure) };
        }
        sent.append(outcome.outcomeID);
        if (auto hook = afterSend.find(outcome.outcomeID); hook != afterSend.end())
            hook->second();
        if (auto answer = answers.find(outcome.outcomeID); answer != answers.end())
            co_return DispatchAnswer(answer->second); // a copy: what a coroutine returns is moved from
        MCPDispatchResult result;
        result.destinationName = "Reminders";
        result.toolName = outcome.toolName;
        result.createdEvidence = MCPDispatchCreatedEvidence { MCPDispatchCreatedEvidence::Kind::providerObjectID,
            "ref-" + outcome.outcomeID, "list-1" };
        co_return result;
    }

    void start(const VoiceCommandConfirmedPlan& plan, VoiceCommandPreviewFlow::ExecutionContent content = {},
        std::optional<QUuid> agentID = std::nullopt)
    {
        flow->startVoiceCommandPreviewV1Execution(plan, "acct", "live", agentID, content, runToken,
            host.state.voiceCommandPreviewLifecycleGeneration());
    }
    bool finished() const
    {
        return host.state.activeVoiceCommandPreviewExecutionGeneration() && !host.state.activeVoiceCommandPreviewExecutionTask();
    }
    QList<VoiceCommandEffectState> lastStates() const
    {
        QList<VoiceCommandEffectState> states;
        if (!panel.applied.isEmpty()) {
            for (const VoiceCommandEffectReceipt& receipt : panel.applied.last().receipts)
                states.append(receipt.state);
        }
        return states;
    }
};

TEST(VoiceCommandPreviewExecution, AConfirmedPlanIsCreatedOnceEachAndAccounted)
{
    ExecutionRig rig;
    rig.start(confirmedPlan({ "o1", "o2" }));
    ASSERT_TRUE(waitUntil([&] { return rig.finished(); }));

    EXPECT_EQ(rig.sent, QStringList({ "o1", "o2" }));
    EXPECT_EQ(rig.panel.resultShows, 1);
    EXPECT_EQ(rig.lastStates(), QList<VoiceCommandEffectState>({ VoiceCommandEffectState::created, VoiceCommandEffectState::created }));
    EXPECT_EQ(rig.host.status, QStringLiteral("Created"));

    const QList<AnalyticsParameters> effects = rig.host.all("vc_outcome_effect");
    ASSERT_EQ(effects.size(), 2);
    EXPECT_EQ(integerOf(effects[0], "order_index"), 1);
    EXPECT_EQ(integerOf(effects[1], "order_index"), 2);
    EXPECT_EQ(textOf(effects[0], "action_family"), QStringLiteral("reminder"));
    EXPECT_EQ(textOf(effects[0], "connector_kind"), QStringLiteral("apple_reminders"));
    EXPECT_EQ(textOf(effects[0], "gate_result"), QStringLiteral("issued"));
    // Per-execution outcome tokens: never the outcome identifiers, one per outcome.
    const std::optional<QString> firstToken = textOf(effects[0], "analytics_outcome_token");
    ASSERT_TRUE(firstToken);
    EXPECT_NE(*firstToken, QStringLiteral("o1"));
    EXPECT_NE(textOf(effects[1], "analytics_outcome_token"), firstToken);

    const QStringList names = rig.host.eventNames();
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(names.last(), QStringLiteral("vc_run_finished"));
    const QList<AnalyticsParameters> finished = rig.host.all("vc_outcome_finished");
    ASSERT_EQ(finished.size(), 2);
    EXPECT_EQ(textOf(finished[0], "terminal"), QStringLiteral("created"));
    EXPECT_EQ(textOf(finished[0], "analytics_outcome_token"), firstToken);
    const AnalyticsParameters run = rig.host.last("vc_run_finished");
    EXPECT_EQ(textOf(run, "aggregate_terminal"), QStringLiteral("created"));
    EXPECT_EQ(integerOf(run, "created_count"), 2);
    EXPECT_EQ(integerOf(run, "accepted_count"), 0);
    EXPECT_EQ(integerOf(run, "blocked_count"), 0);
    EXPECT_EQ(integerOf(run, "unknown_count"), 0);
    EXPECT_EQ(integerOf(run, "total_duration_ms"), 0);
    EXPECT_EQ(textOf(run, "analytics_run_token"), rig.runToken);
    EXPECT_FALSE(rig.host.completions.isEmpty());

    // The finished run keeps its generation and stop handler; a second start would run again
    // under the same ledger and issue nothing twice.
    EXPECT_TRUE(rig.host.state.activeVoiceCommandPreviewStop());
    rig.start(confirmedPlan({ "o1", "o2" }));
    ASSERT_TRUE(waitUntil([&] { return rig.finished() && rig.host.all("vc_run_finished").size() == 2; }));
    EXPECT_EQ(rig.sent, QStringList({ "o1", "o2" }));
}

// The onboarding demo ends on what the execution reports: each intermediate result unsettled,
// then the final one settled, with the confirmed plan's outcomes; the lifecycle bound to the run
// ends completed only on the settled one.
TEST(VoiceCommandPreviewExecution, TheOnboardingDemoIsShownEachResultAndTheSettledOneLast)
{
    ExecutionRig rig;
    OnboardingVozudiRidiLifecycle lifecycle = OnboardingVozudiRidiLifecycle::fresh();
    const QUuid agent = QUuid::createUuid();
    const QUuid recording = QUuid::createUuid();
    lifecycle.arm(agent);
    lifecycle.recordingStarted(recording, agent, lifecycle.activationID);
    lifecycle.processingStarted(recording, QUuid::createUuid());
    lifecycle.bindRun(recording, QStringLiteral("run-1"));
    lifecycle.previewChanged(QStringLiteral("run-1"), OnboardingVozudiRidiLifecycle::PreviewConfirmState::confirmed);
    ASSERT_EQ(lifecycle.phase, OnboardingVozudiRidiLifecycle::Phase::awaitingExecution);

    rig.start(confirmedPlan({ "o1", "o2" }));
    ASSERT_TRUE(waitUntil([&] { return rig.finished(); }));
    ASSERT_GE(rig.observed.size(), 2);
    const QSet<QString> outcomes { "o1", "o2" };
    for (qsizetype i = 0; i < rig.observed.size(); ++i) {
        const auto& seen = rig.observed.at(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(seen.outcomeIDs, outcomes);
        EXPECT_EQ(seen.result.runID, QStringLiteral("run-1"));
        EXPECT_EQ(seen.settled, i == rig.observed.size() - 1);
        lifecycle.observeEffects(seen.result.runID, onboardingEffectReceipts(seen.result), seen.outcomeIDs, seen.settled);
        if (!seen.settled) {
            EXPECT_NE(lifecycle.phase, OnboardingVozudiRidiLifecycle::Phase::outcomeUnknown);
        }
    }
    EXPECT_EQ(lifecycle.phase, OnboardingVozudiRidiLifecycle::Phase::completed);
}

TEST(VoiceCommandPreviewExecution, AReceiptThatExpiresBetweenOutcomesStopsTheRestAsExpired)
{
    ExecutionRig rig;
    rig.afterSend["o1"] = [&] { rig.clock = seconds(5000); };
    rig.start(confirmedPlan({ "o1", "o2", "o3" }));
    ASSERT_TRUE(waitUntil([&] { return rig.finished(); }));

    EXPECT_EQ(rig.sent, QStringList({ "o1" }));
    EXPECT_TRUE(rig.refused.isEmpty());
    const VoiceCommandEffectResult& last = rig.panel.applied.last();
    ASSERT_EQ(last.receipts.size(), 3);
    EXPECT_EQ(last.receipts[0].state, VoiceCommandEffectState::created);
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(last.receipts[i].state, VoiceCommandEffectState::cancelled);
        EXPECT_EQ(last.receipts[i].evidenceKind, QStringLiteral("confirmation_expired"));
    }
    const AnalyticsParameters run = rig.host.last("vc_run_finished");
    EXPECT_EQ(textOf(run, "aggregate_terminal"), QStringLiteral("partial"));
    EXPECT_EQ(integerOf(run, "created_count"), 1);
    EXPECT_EQ(integerOf(run, "blocked_count"), 0);
}

TEST(VoiceCommandPreviewExecution, AWriteAtItsGateWhenTheReceiptExpiresIsRefused)
{
    ExecutionRig rig;
    rig.beforeGate["o1"] = [&] { rig.clock = seconds(5000); };
    rig.start(confirmedPlan({ "o1", "o2" }));
    ASSERT_TRUE(waitUntil([&] { return rig.finished(); }));

    EXPECT_TRUE(rig.sent.isEmpty());
    EXPECT_EQ(rig.refused, QStringList({ "o1" }));
    const VoiceCommandEffectResult& last = rig.panel.applied.last();
    ASSERT_EQ(last.receipts.size(), 2);
    EXPECT_EQ(last.receipts[0].state, VoiceCommandEffectState::failedBeforeWrite);
    EXPECT_EQ(last.receipts[1].state, VoiceCommandEffectState::cancelled);
    EXPECT_EQ(last.receipts[1].evidenceKind, QStringLiteral("confirmation_expired"));
}

TEST(VoiceCommandPreviewExecution, AnExpiredReceiptCancelsTheRunWithItsStatus)
{
    const struct {
        InterfaceLanguage language;
        const char* status;
    } cases[] = { { InterfaceLanguage::english, "Confirmation expired" }, { InterfaceLanguage::chinese, "确认已过期" },
        { InterfaceLanguage::korean, "확인 만료" } };
    for (const auto& c : cases) {
        ExecutionRig rig;
        rig.host.language = c.language;
        rig.clock = seconds(5000);
        rig.start(confirmedPlan({ "o1", "o2" }));
        ASSERT_TRUE(waitUntil([&] { return rig.finished(); }));
        EXPECT_TRUE(rig.sent.isEmpty());
        EXPECT_TRUE(rig.refused.isEmpty());
        EXPECT_EQ(rig.host.status, QString::fromUtf8(c.status));
        for (const AnalyticsParameters& finished : rig.host.all("vc_outcome_finished")) {
            EXPECT_EQ(textOf(finished, "terminal"), QStringLiteral("cancelled"));
            EXPECT_EQ(textOf(finished, "evidence_kind"), QStringLiteral("confirmation_expired"));
        }
        const AnalyticsParameters run = rig.host.last("vc_run_finished");
        EXPECT_EQ(textOf(run, "aggregate_terminal"), QStringLiteral("cancelled"));
        for (const char* count : { "created_count", "accepted_count", "blocked_count", "unknown_count" })
            EXPECT_EQ(integerOf(run, count), 0) << count;
    }
}

TEST(VoiceCommandPreviewExecution, APlanWithAPolicyScopeOrWithoutReceiptIsNeverWritten)
{
    const struct {
        const char* label;
        std::function<void(VoiceCommandConfirmedPlan&)> change;
    } cases[] = {
        { "policy scope", [](VoiceCommandConfirmedPlan& plan) { plan.policyScope = "content_cast_preview_v1"; } },
        { "no receipt", [](VoiceCommandConfirmedPlan& plan) { plan.confirmationReceipt.reset(); } },
        { "receipt of another account", [](VoiceCommandConfirmedPlan& plan) {
             plan.confirmationReceipt->accountScopeDigest = VoiceCommandConfirmationReceipt::accountScopeDigestOf("other"); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ExecutionRig rig;
        VoiceCommandConfirmedPlan plan = confirmedPlan({ "o1" });
        c.change(plan);
        rig.start(plan);
        ASSERT_TRUE(waitUntil([&] { return rig.finished(); }));
        EXPECT_TRUE(rig.sent.isEmpty());
        EXPECT_TRUE(rig.refused.isEmpty());
        EXPECT_EQ(rig.lastStates(), QList<VoiceCommandEffectState>({ VoiceCommandEffectState::cancelled }));
    }
}

// What changes while the first write waits at its gate: the write is refused there, nothing
// further is issued, and a run that is no longer current sets and logs nothing at its end.
TEST(VoiceCommandPreviewExecution, AChangeDuringAWriteRefusesItAtTheGate)
{
    const struct {
        const char* label;
        std::function<void(ExecutionRig&)> change;
        bool staysCurrent;
        QStringList refused;
        QStringList sent;
    } cases[] = {
        // A disabled connector refuses every later write too; an edited one is the snapshot of
        // the next write, which goes ahead.
        { "connector disabled", [](ExecutionRig& rig) { rig.host.connectors[0].isEnabled = false; }, true, { "o1", "o2" }, {} },
        { "connector edited", [](ExecutionRig& rig) { rig.host.connectors[0].displayName = "Other"; }, true, { "o1" }, { "o2" } },
        { "signed out", [](ExecutionRig& rig) { rig.host.uid.reset(); }, false, { "o1" }, {} },
        { "test mode switched", [](ExecutionRig& rig) { rig.host.testMode = true; }, false, { "o1" }, {} },
        { "run token cleared", [](ExecutionRig& rig) { rig.host.state.setActiveVoiceCommandPreviewAnalyticsRunToken(std::nullopt); },
            false, { "o1" }, {} },
        { "execution stopped", [](ExecutionRig& rig) { rig.flow->stopVoiceCommandPreviewExecution(); }, false, { "o1" }, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ExecutionRig rig;
        rig.beforeGate["o1"] = [&] { c.change(rig); };
        rig.start(confirmedPlan({ "o1", "o2" }));
        ASSERT_TRUE(waitUntil([&] {
            return c.staysCurrent ? rig.finished() : !rig.host.state.activeVoiceCommandPreviewExecutionTask();
        }));
        QTest::qWait(20);
        EXPECT_EQ(rig.refused, c.refused);
        EXPECT_EQ(rig.sent, c.sent);
        if (c.staysCurrent) {
            EXPECT_EQ(rig.host.status, QStringLiteral("Not created"));
        } else {
            EXPECT_FALSE(rig.host.eventNames().contains("vc_run_finished"));
            EXPECT_FALSE(rig.host.status);
        }
    }
}

TEST(VoiceCommandPreviewExecution, AStaleStartOrARefusedResultPanelIssuesNothing)
{
    {
        ExecutionRig rig;
        const QUuid shown = rig.host.state.voiceCommandPreviewLifecycleGeneration();
        rig.host.state.replaceVoiceCommandPreviewLifecycleGeneration();
        rig.flow->startVoiceCommandPreviewV1Execution(confirmedPlan({ "o1" }), "acct", "live", std::nullopt, {}, rig.runToken, shown);
        EXPECT_FALSE(rig.host.state.activeVoiceCommandPreviewExecutionGeneration());
        EXPECT_FALSE(rig.host.state.activeVoiceCommandPreviewExecutionTask());
    }
    {
        ExecutionRig rig;
        rig.panel.acceptsResult = false;
        rig.start(confirmedPlan({ "o1" }));
        ASSERT_TRUE(waitUntil([&] { return !rig.host.state.activeVoiceCommandPreviewExecutionTask(); }));
        QTest::qWait(20);
        EXPECT_TRUE(rig.sent.isEmpty());
        EXPECT_FALSE(rig.host.state.activeVoiceCommandPreviewExecutionGeneration());
        EXPECT_FALSE(rig.host.eventNames().contains("vc_outcome_effect"));
    }
}

// What a damaged ledger no longer vouches for includes the run in memory: the flow answers with
// its confirmed items while they are written and while its result shows, and with none once the
// run is stopped.
TEST(VoiceCommandPreviewExecution, TheRunHeldAnswersWithItsConfirmedItemsUntilItIsStopped)
{
    ExecutionRig rig;
    EXPECT_TRUE(rig.flow->heldConfirmedItems().isEmpty());
    const QList<VoiceCommandWaitingItem> items { { QStringLiteral("Pay rent o1"), VoiceWorkflowConnectorKind::appleReminders },
        { QStringLiteral("Pay rent o2"), VoiceWorkflowConnectorKind::appleReminders } };
    std::optional<QList<VoiceCommandWaitingItem>> heldWhileWriting;
    rig.beforeGate["o2"] = [&] { heldWhileWriting = rig.flow->heldConfirmedItems(); };
    rig.start(confirmedPlan({ "o1", "o2" }));
    ASSERT_TRUE(waitUntil([&] { return rig.finished(); }));
    EXPECT_EQ(heldWhileWriting, items) << "while its items are written";
    EXPECT_EQ(rig.flow->heldConfirmedItems(), items) << "while its result shows";
    rig.flow->stopVoiceCommandPreviewExecution();
    EXPECT_TRUE(rig.flow->heldConfirmedItems().isEmpty()) << "once stopped";
}

TEST(VoiceCommandPreviewExecution, StoppingAPreviousExecutionCancelsItsPendingOutcomesFirst)
{
    ExecutionRig rig;
    bool releaseFirst = false;
    rig.beforeGate["o1"] = [&] { rig.start(confirmedPlan({ "p1" })); releaseFirst = true; };
    VoiceCommandConfirmedPlan first = confirmedPlan({ "o1", "o2" });
    rig.start(first);
    ASSERT_TRUE(waitUntil([&] { return releaseFirst && rig.finished() && rig.sent.contains("p1"); }));
    QTest::qWait(20);
    // The old execution's write at its gate is refused; its second outcome is never issued.
    EXPECT_EQ(rig.refused, QStringList({ "o1" }));
    EXPECT_EQ(rig.sent, QStringList({ "p1" }));
}

TEST(VoiceCommandPreviewExecution, SavingsCountTheCreatedItemsWithPreparationAndExecutionTime)
{
    ExecutionRig rig;
    VoiceCommandConfirmedPlan plan = confirmedPlan({ "o1", "o2" });
    rig.answers.insert_or_assign(QStringLiteral("o2"), DispatchAnswer(Unexpected { VoiceCommandConnectorAdapter::Failure(
        ConnectorFailure(MCPClientManagerError::httpError(500, "boom"))) }));
    rig.beforeGate["o1"] = [&] { rig.uptimeNow += 4.0; };
    HomeSavingsObservation::PreparedWorkflow prepared;
    prepared.runID = plan.runID;
    for (const QString id : { "o1", "o2" }) {
        HomeSavingsV1::Result result;
        result.id = HomeSavingsObservation::localID(plan.runID, id);
        result.kind = HomeTimeSavingsTask::reminder;
        prepared.results.append(result);
    }
    prepared.observedSeconds = 6.0;
    VoiceCommandPreviewFlow::ExecutionContent content;
    content.formattingContext = VoiceCommandPreviewFormattingContext {};
    content.formattingContext->preparedSavings = prepared;
    ExpressionAgent smartActions;
    smartActions.id = built_in_expression_agent_kind::id(BuiltInExpressionAgentKind::smartTranslate);
    smartActions.isBuiltIn = true;
    rig.host.agent = smartActions;

    rig.start(plan, content, smartActions.id);
    ASSERT_TRUE(waitUntil([&] { return rig.finished(); }));

    EXPECT_EQ(rig.host.status, QStringLiteral("Creation failed"));
    ASSERT_FALSE(rig.host.savings.isEmpty());
    const HomeSavingsV1::Observation& observation = rig.host.savings.last();
    EXPECT_EQ(observation.id, HomeSavingsObservation::localID(plan.runID, "run"));
    EXPECT_EQ(observation.feature, HomeTimeSavingsFeature::smartActions);
    EXPECT_EQ(observation.task, HomeTimeSavingsTask::create);
    ASSERT_EQ(observation.results.size(), 1);
    EXPECT_EQ(observation.results[0].id, HomeSavingsObservation::localID(plan.runID, "o1"));
    ASSERT_TRUE(observation.observedSeconds);
    EXPECT_DOUBLE_EQ(*observation.observedSeconds, 10.0);
    EXPECT_TRUE(observation.requiresConfirmation);
}

TEST(VoiceCommandPreviewExecution, SavingsWithoutAPricedResultForEveryCreatedItemCarryNoObservedTime)
{
    ExecutionRig rig;
    VoiceCommandConfirmedPlan plan = confirmedPlan({ "o1", "o2" });
    HomeSavingsObservation::PreparedWorkflow prepared;
    prepared.runID = plan.runID;
    HomeSavingsV1::Result result;
    result.id = HomeSavingsObservation::localID(plan.runID, "o2");
    prepared.results.append(result);
    prepared.observedSeconds = 6.0;
    VoiceCommandPreviewFlow::ExecutionContent content;
    content.formattingContext = VoiceCommandPreviewFormattingContext {};
    content.formattingContext->preparedSavings = prepared;

    rig.start(plan, content);
    ASSERT_TRUE(waitUntil([&] { return rig.finished(); }));
    ASSERT_FALSE(rig.host.savings.isEmpty());
    EXPECT_EQ(rig.host.savings.last().feature, HomeTimeSavingsFeature::vozudiRidi);
    ASSERT_EQ(rig.host.savings.last().results.size(), 1);
    EXPECT_FALSE(rig.host.savings.last().observedSeconds);
}

// Another process holds the ledger's lock: the run gives up after its one wait with nothing sent.
// Each item ends not created and is logged so, the run counts them blocked, not unknown, and the
// status line, a copy of what the panel says, tells why; once the lock is free a retry writes.
TEST(VoiceCommandPreviewExecution, ARunTheLedgerRefusesEndsNotCreatedAndSaysWhy)
{
    ExecutionRig rig(50);
    testing::HeldFileLock held(rig.ledger->lockFilePath());
    ASSERT_TRUE(held.isHeld());
    rig.start(confirmedPlan({ "o1", "o2" }));
    ASSERT_TRUE(waitUntil([&] { return rig.finished(); }));

    EXPECT_TRUE(rig.sent.isEmpty());
    EXPECT_EQ(rig.lastStates(),
        QList<VoiceCommandEffectState>({ VoiceCommandEffectState::failedBeforeWrite, VoiceCommandEffectState::failedBeforeWrite }));
    EXPECT_EQ(rig.host.status, voice_command_flow_texts::ledgerUnavailable(InterfaceLanguage::english));
    const QList<AnalyticsParameters> finished = rig.host.all("vc_outcome_finished");
    ASSERT_EQ(finished.size(), 2);
    for (const AnalyticsParameters& outcome : finished) {
        EXPECT_EQ(textOf(outcome, "terminal"), QStringLiteral("failed_before_write"));
        EXPECT_EQ(textOf(outcome, "evidence_kind"), QStringLiteral("ledger_unavailable"));
    }
    const AnalyticsParameters run = rig.host.last("vc_run_finished");
    EXPECT_EQ(integerOf(run, "blocked_count"), 2);
    EXPECT_EQ(integerOf(run, "unknown_count"), 0);

    held.release();
    const VoiceCommandEffectReceipt retried = testing::resultOf(rig.panel.handlers.onRetry("o1"));
    EXPECT_EQ(retried.state, VoiceCommandEffectState::created);
    EXPECT_EQ(rig.sent, QStringList { "o1" });
}

TEST(VoiceCommandPreviewExecution, ARetryOfAFailedItemCreatesItAndLogsItsOwnEvents)
{
    ExecutionRig rig;
    rig.answers.insert_or_assign(QStringLiteral("o1"), DispatchAnswer(Unexpected { VoiceCommandConnectorAdapter::Failure(
        VoiceCommandEffectAdapterError { VoiceCommandEffectAdapterError::Case::failedBeforeWrite, "offline" }) }));
    rig.start(confirmedPlan({ "o1" }));
    ASSERT_TRUE(waitUntil([&] { return rig.finished(); }));
    EXPECT_EQ(rig.host.status, QStringLiteral("Not created"));
    rig.answers.clear();

    const VoiceCommandEffectReceipt receipt = testing::resultOf(rig.panel.handlers.onRetry("o1"));
    EXPECT_EQ(receipt.state, VoiceCommandEffectState::created);
    EXPECT_EQ(rig.sent, QStringList({ "o1", "o1" }));
    const AnalyticsParameters requested = rig.host.last("vc_outcome_retry_requested");
    EXPECT_EQ(textOf(requested, "terminal"), QStringLiteral("failed_before_write"));
    EXPECT_EQ(textOf(rig.host.last("vc_outcome_finished"), "terminal"), QStringLiteral("created"));
    EXPECT_EQ(rig.host.eventNames().last(), QStringLiteral("vc_outcome_finished"));
}

// A run killed between o1's write and its record: the next run finds o1 unknown and holds back
// the rest, so the panel is left with those only prepared. The retry it offers for them writes
// each once; o1 is never sent again.
TEST(VoiceCommandPreviewExecution, TheOutcomesAKilledRunNeverStartedAreWrittenByTheirRetry)
{
    ExecutionRig rig;
    const VoiceCommandConfirmedPlan plan = confirmedPlan({ "o1", "o2", "o3" });
    {
        FileVoiceCommandPreviewEffectLedger killed(
            rig.folder.filePath("ledger.json"), std::make_shared<ExecutionKeys>(), [now = rig.wallNow] { return now; });
        for (const VoiceCommandConfirmedOutcome& outcome : plan.outcomes)
            ASSERT_TRUE(testing::resultOf(killed.prepare(outcome.effectKey, outcome.outcomeID)));
        ASSERT_EQ(testing::resultOf(killed.begin(plan.outcomes[0].effectKey, false)), VoiceCommandPreviewEffectBeginResult::issued(1));
    }
    rig.start(plan);
    ASSERT_TRUE(waitUntil([&] { return rig.finished(); }));
    EXPECT_EQ(rig.lastStates(), (QList<VoiceCommandEffectState> { VoiceCommandEffectState::outcomeUnknown,
                                    VoiceCommandEffectState::prepared, VoiceCommandEffectState::prepared }));
    EXPECT_TRUE(rig.sent.isEmpty());

    for (const char* id : { "o2", "o3", "o1" })
        testing::resultOf(rig.panel.handlers.onRetry(QString::fromLatin1(id)));
    EXPECT_EQ(rig.sent, (QStringList { "o2", "o3" })) << "the unknown write is not sent again";
    EXPECT_EQ(rig.lastStates(), (QList<VoiceCommandEffectState> { VoiceCommandEffectState::outcomeUnknown,
                                    VoiceCommandEffectState::created, VoiceCommandEffectState::created }));
}

TEST(VoiceCommandPreviewExecution, StatusTextsOfTheEnd)
{
    const auto result = [](VoiceCommandAggregateEffectState aggregate, QList<VoiceCommandEffectState> states) {
        VoiceCommandEffectResult made;
        made.aggregateState = aggregate;
        for (VoiceCommandEffectState state : states)
            made.receipts.append({ "k", "o", state, VoiceCommandAdapterFactCode::notIssued, std::nullopt, "e", 1, false, "" });
        return made;
    };
    using A = VoiceCommandAggregateEffectState;
    using S = VoiceCommandEffectState;
    const struct {
        VoiceCommandEffectResult result;
        InterfaceLanguage language;
        const char* text;
    } cases[] = {
        { result(A::created, { S::created }), InterfaceLanguage::japanese, "作成済み" },
        { result(A::completed, { S::accepted }), InterfaceLanguage::german, "Abgeschlossen" },
        { result(A::outcomeUnknown, { S::outcomeUnknown }), InterfaceLanguage::portuguese, "Não verificado" },
        { result(A::cancelled, { S::cancelled }), InterfaceLanguage::english, "" },
        { result(A::partial, { S::created, S::failed }), InterfaceLanguage::chinese, "创建失败" },
        { result(A::failed, { S::failedBeforeWrite }), InterfaceLanguage::chinese, "未创建" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(voice_command_flow_texts::executionEnd(c.result, c.language), QString::fromUtf8(c.text)) << c.text;
}

} // namespace
} // namespace venkal
