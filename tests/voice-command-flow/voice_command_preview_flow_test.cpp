#include "voice-command-flow/voice_command_preview_flow.h"

#include "account/backend/exchange/backend_http_response.h"
#include "voice-command-flow/voice_command_preview_flow_hub_service.h"

#include "tests/support/runner/test_wait.h"
#include "tests/voice-command-flow/voice_command_flow_fixture.h"
#include "tests/voice-commands/preview/voice_command_preview_plan_builder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

namespace venkal {
namespace {

using namespace voice_command_flow_test;
using voice_command_test::planOf;
using voice_command_test::readyOutcome;
using testing::resultOf;
using Failure = VoiceCommandPreviewFlow::Failure;

// One flow over the fake hub, a real preview store and scripted planning steps; each of the
// three awaited steps can be held.
struct FlowRig {
    FakeFlowHost host;
    FakePanel panel;
    std::shared_ptr<VoiceCommandPreviewStore> store = std::make_shared<VoiceCommandPreviewStore>(nullptr);
    VoiceCommandPreviewPlan plan = planOf({ readyOutcome("o1") });
    // What the planning call fails with instead of the plan, when set.
    std::optional<Failure> planFailure;
    Hold capabilityHold;
    Hold tokenHold;
    Hold planHold;
    QList<VoiceCommandPreviewFlow::PreviewRequest> requests;
    int recoveries = 0;
    std::unique_ptr<VoiceCommandPreviewFlow> flow;

    FlowRig()
    {
        VoiceCommandPreviewFlow::Dependencies deps;
        deps.store = store;
        deps.panel = &panel;
        deps.capabilityPresentation = [this](QList<VoiceWorkflowConnectorConfig>, QString, QString)
            -> QCoro::Task<VoiceCommandCapabilityPresentation> {
            return [](FlowRig* rig) -> QCoro::Task<VoiceCommandCapabilityPresentation> {
                auto holding = rig->capabilityHold.wait();
                co_await std::move(holding);
                co_return VoiceCommandCapabilityPresentation {};
            }(this);
        };
        deps.recordingIDToken = [this](RecordingSession) -> QCoro::Task<Result<QString, Failure>> {
            return [](FlowRig* rig) -> QCoro::Task<Result<QString, Failure>> {
                auto holding = rig->tokenHold.wait();
                co_await std::move(holding);
                co_return QStringLiteral("id-token");
            }(this);
        };
        deps.startConnectionRecovery = [this](const VoiceCommandPreviewOutcome&) { ++recoveries; };
        deps.createPreview = [this](VoiceCommandPreviewFlow::PreviewRequest request)
            -> QCoro::Task<Result<VoiceCommandPreviewPlan, Failure>> {
            requests.append(request);
            return [](FlowRig* rig) -> QCoro::Task<Result<VoiceCommandPreviewPlan, Failure>> {
                auto holding = rig->planHold.wait();
                co_await std::move(holding);
                if (rig->planFailure)
                    co_return Unexpected { *rig->planFailure };
                // A copy: what a coroutine returns is moved from.
                co_return VoiceCommandPreviewPlan(rig->plan);
            }(this);
        };
        flow = std::make_unique<VoiceCommandPreviewFlow>(host, std::move(deps));
    }

    RecordingSession session(std::optional<QUuid> agentID = std::nullopt) const
    {
        RecordingSession recording;
        recording.id = QUuid::createUuid();
        recording.startedAt = QDateTime::currentDateTimeUtc().addSecs(-3);
        recording.agentID = agentID;
        return recording;
    }

    Result<Done, Failure> run(std::optional<QUuid> agentID = std::nullopt, CancellationToken task = {})
    {
        return resultOf(flow->processVoiceCommandPreviewV1Recording(QStringLiteral("/tmp/rec.wav"), session(agentID), task));
    }
};

TEST(VoiceCommandPreviewRecording, AnEmptyPlanEndsWithTheNoActionTextInTheUsersLanguageAndShowsNothing)
{
    FlowRig rig;
    rig.host.language = InterfaceLanguage::german;
    rig.plan = planOf({});
    rig.plan.sourceInputs.clear();

    ASSERT_TRUE(rig.run());

    EXPECT_EQ(rig.host.status, QString::fromUtf8("Keine klare Aktion"));
    // Where the person spoke too: a desktop may have no tray to read the status line in.
    EXPECT_EQ(rig.host.notices, QStringList { QString::fromUtf8("Keine klare Aktion") });
    EXPECT_EQ(rig.panel.shows, 0);
    EXPECT_FALSE(rig.store->plan());
    EXPECT_FALSE(rig.host.state.activeVoiceCommandPreviewAnalyticsRunToken());
    EXPECT_FALSE(rig.host.preparation);
    EXPECT_EQ(rig.host.eventNames(), QStringList({ "vc_run_started", "vc_plan_decided", "vc_preview_shown" }));
    EXPECT_EQ(textOf(rig.host.last("vc_plan_decided"), "outcome_count_bucket"), QStringLiteral("0"));
    EXPECT_EQ(textOf(rig.host.last("vc_preview_shown"), "outcome_count_bucket"), QStringLiteral("0"));
}

TEST(VoiceCommandPreviewRecording, APlanWithOnlyRequestsOrOnlySourceInputsIsShown)
{
    VoiceCommandPreviewAttentionItem request;
    request.attentionID = "a1";
    request.code = "unsupported_request";
    const struct {
        const char* label;
        std::function<void(VoiceCommandPreviewPlan&)> shape;
    } cases[] = {
        { "attention only", [&](VoiceCommandPreviewPlan& plan) { plan = planOf({}, { request }); plan.sourceInputs.clear(); } },
        { "source inputs only", [](VoiceCommandPreviewPlan& plan) { plan = planOf({}); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FlowRig rig;
        c.shape(rig.plan);
        ASSERT_TRUE(rig.run());
        EXPECT_EQ(rig.panel.shows, 1);
        EXPECT_FALSE(rig.host.status);
        EXPECT_TRUE(rig.host.notices.isEmpty());
        ASSERT_TRUE(rig.host.preparation);
        EXPECT_EQ(rig.host.preparation->first, rig.plan.runID);
        EXPECT_GE(rig.host.preparation->second, 2.5);
    }
}

TEST(VoiceCommandPreviewRecording, ThePlanIsCountedLoadedAndShown)
{
    FlowRig rig;
    VoiceCommandPreviewOutcome blocked = readyOutcome("o2");
    blocked.validation.state = VoiceCommandValidationState::needsInput;
    blocked.availability.state = VoiceCommandCapabilityAvailability::notSupported;
    VoiceCommandPreviewOutcome unready = readyOutcome("o3");
    unready.availability.state = VoiceCommandCapabilityAvailability::connectRequired;
    VoiceCommandPreviewAttentionItem request;
    request.attentionID = "a1";
    request.code = "unsupported_request";
    rig.plan = planOf({ readyOutcome("o1"), blocked, unready }, { request });
    rig.plan.version = 4;

    ASSERT_TRUE(rig.run());

    const AnalyticsParameters decided = rig.host.last("vc_plan_decided");
    EXPECT_EQ(textOf(decided, "outcome_count_bucket"), QStringLiteral("3_5"));
    EXPECT_EQ(integerOf(decided, "ready_count"), 1);
    EXPECT_EQ(integerOf(decided, "clarification_count"), 2);
    EXPECT_EQ(integerOf(decided, "blocked_count"), 1);
    EXPECT_EQ(integerOf(decided, "dependency_edge_count"), 0);
    EXPECT_GE(integerOf(decided, "plan_latency_ms").value_or(-1), 0);
    const AnalyticsParameters shown = rig.host.last("vc_preview_shown");
    EXPECT_EQ(integerOf(shown, "ready_count"), 1);
    EXPECT_EQ(integerOf(shown, "needs_input_count"), 1);
    EXPECT_EQ(integerOf(shown, "unsupported_count"), 1);
    EXPECT_EQ(integerOf(shown, "preview_version"), 4);
    // One token for the run, never the run's identifier.
    const std::optional<QString> token = textOf(rig.host.last("vc_run_started"), "analytics_run_token");
    ASSERT_TRUE(token);
    EXPECT_EQ(rig.host.state.activeVoiceCommandPreviewAnalyticsRunToken(), token);
    EXPECT_EQ(textOf(decided, "analytics_run_token"), token);
    ASSERT_EQ(rig.requests.size(), 1);
    EXPECT_NE(rig.requests[0].runID, *token);
    EXPECT_EQ(rig.requests[0].idToken, QStringLiteral("id-token"));

    EXPECT_EQ(rig.panel.shows, 1);
    EXPECT_EQ(rig.panel.dismissals, 1);
    EXPECT_EQ(rig.host.statusHUDHides, 1);
    ASSERT_TRUE(rig.store->serverPlan());
    EXPECT_EQ(rig.store->accountScope(), QStringLiteral("acct"));
    EXPECT_EQ(rig.store->environment(), QStringLiteral("live"));
}

TEST(VoiceCommandPreviewRecording, NoSignedInAccountFailsAfterTheRunStartedAndKeepsTheToken)
{
    for (const std::optional<QString>& uid : { std::optional<QString>(), std::optional<QString>(QString()) }) {
        FlowRig rig;
        rig.host.uid = uid;
        const Result<Done, Failure> ran = rig.run();
        ASSERT_FALSE(ran);
        ASSERT_TRUE(ran.error().as<VoiceCommandPreviewUIError>());
        EXPECT_EQ(*ran.error().as<VoiceCommandPreviewUIError>(), VoiceCommandPreviewUIError::confirmationFailed);
        EXPECT_EQ(rig.host.eventNames(), QStringList({ "vc_run_started" }));
        EXPECT_TRUE(rig.host.state.activeVoiceCommandPreviewAnalyticsRunToken());
        EXPECT_TRUE(rig.requests.isEmpty());
    }
}

// Every awaited step is followed by a currency test: whatever changed during the wait, the run
// ends cancelled and neither loads nor shows a plan.
TEST(VoiceCommandPreviewRecording, ARunThatWentStaleDuringAWaitChangesNothing)
{
    struct Change {
        const char* label;
        std::function<void(FlowRig&, CancellationToken&)> apply;
    };
    const Change changes[] = {
        { "new recording", [](FlowRig& rig, CancellationToken&) { rig.host.state.replaceVoiceCommandPreviewLifecycleGeneration(); } },
        { "signed out", [](FlowRig& rig, CancellationToken&) { rig.host.uid.reset(); } },
        { "other account", [](FlowRig& rig, CancellationToken&) { rig.host.uid = QStringLiteral("other"); } },
        { "test mode switched", [](FlowRig& rig, CancellationToken&) { rig.host.testMode = true; } },
        { "run token cleared", [](FlowRig& rig, CancellationToken&) { rig.host.state.setActiveVoiceCommandPreviewAnalyticsRunToken(std::nullopt); } },
        { "task cancelled", [](FlowRig&, CancellationToken& task) { task.cancel(); } },
    };
    const struct {
        const char* label;
        Hold FlowRig::*hold;
    } steps[] = { { "capabilities", &FlowRig::capabilityHold }, { "token", &FlowRig::tokenHold }, { "plan", &FlowRig::planHold } };
    for (const auto& step : steps) {
        for (const Change& change : changes) {
            SCOPED_TRACE(std::string(step.label) + " / " + change.label);
            FlowRig rig;
            Hold& hold = rig.*(step.hold);
            hold.held = true;
            CancellationToken task;
            auto running = rig.flow->processVoiceCommandPreviewV1Recording(QStringLiteral("/tmp/rec.wav"), rig.session(), task);
            ASSERT_TRUE(testing::waitUntil([&] { return hold.reached; }));
            change.apply(rig, task);
            hold.held = false;
            const Result<Done, Failure> ran = resultOf(running);
            ASSERT_FALSE(ran);
            EXPECT_TRUE(ran.error().isCancelled());
            EXPECT_FALSE(rig.store->plan());
            EXPECT_EQ(rig.panel.shows, 0);
            EXPECT_FALSE(rig.host.eventNames().contains("vc_plan_decided"));
            EXPECT_FALSE(rig.host.status);
        }
    }
}

TEST(VoiceCommandPreviewRecording, TheInputLanguageIsTheAssistantsOrElseTheInterfaceLanguage)
{
    FlowRig rig;
    rig.host.language = InterfaceLanguage::french;
    ExpressionAgent agent;
    agent.id = QUuid::createUuid();
    agent.inputLanguage = ExpressionInputLanguage::japanese;
    rig.host.agent = agent;

    ASSERT_TRUE(rig.run(agent.id));
    ASSERT_TRUE(rig.run(QUuid::createUuid()));
    ASSERT_TRUE(rig.run());
    ASSERT_EQ(rig.requests.size(), 3);
    EXPECT_EQ(rig.requests[0].inputLanguage, QStringLiteral("japanese"));
    EXPECT_EQ(rig.requests[0].sourceContext.inputLanguage, QStringLiteral("japanese"));
    EXPECT_EQ(rig.requests[1].inputLanguage, QStringLiteral("french"));
    EXPECT_EQ(rig.requests[2].inputLanguage, QStringLiteral("french"));
    const QList<AnalyticsParameters> started = rig.host.all("vc_run_started");
    ASSERT_EQ(started.size(), 3);
    EXPECT_EQ(textOf(started[0], "input_language"), QStringLiteral("japanese"));
    EXPECT_EQ(textOf(started[2], "input_language"), QStringLiteral("french"));
}

TEST(VoiceCommandPreviewRecording, InternalTestModeRunsUnderTheTestEnvironment)
{
    FlowRig rig;
    rig.host.testMode = true;
    ASSERT_TRUE(rig.run());
    EXPECT_EQ(rig.store->environment(), QStringLiteral("test"));
    EXPECT_EQ(rig.panel.shows, 1);
}

// A planning call whose body had no room on this machine names why, for the person to be
// told of the disk; a call that went out and failed names no such cause.
TEST(VoiceCommandPreviewRecording, APlanningBodyTheDiskRefusedIsToldByTheSystemsReason)
{
    using Kind = BackendTransportError::Kind;
    const struct {
        const char* label;
        BackendTransportError failure;
        int unwrittenBodyError;
        bool hasReason;
    } cases[] = {
        { "the disk full", { Kind::bodyUnavailable, QStringLiteral("no space"), false, ENOSPC }, ENOSPC, false },
        { "over the quota", { Kind::bodyUnavailable, QStringLiteral("quota"), false, EDQUOT }, EDQUOT, false },
        { "the network", { Kind::network, QStringLiteral("refused") }, 0, false },
        { "no answer in time", { Kind::timedOut, QStringLiteral("timed out") }, 0, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FlowRig rig;
        rig.planFailure = Failure { c.failure };
        VoiceCommandPreviewFlowHubService service(*rig.flow);
        const std::optional<VoiceCommandPreviewHubService::RunFailure> failed
            = resultOf(service.processVoiceCommandPreviewRecording(QStringLiteral("/tmp/rec.wav"), rig.session(), {}));
        ASSERT_TRUE(failed);
        EXPECT_FALSE(failed->cancelled);
        EXPECT_EQ(failed->unwrittenBodyError, c.unwrittenBodyError);
        EXPECT_EQ(failed->reason != nullptr, c.hasReason);
    }
}

// --- Presentation --------------------------------------------------------------------------

TEST(VoiceCommandPreviewPresentation, CancellingLogsTheNotStartedOutcomesAndMakesTheRunInert)
{
    FlowRig rig;
    rig.plan = planOf({ readyOutcome("o1"), readyOutcome("o2") });
    ASSERT_TRUE(rig.run());
    rig.host.status = QStringLiteral("Planning…");
    // The recovery callback of a live run goes through; after the cancel nothing does.
    rig.panel.callbacks.onRecovery(rig.plan.outcomes[0]);
    EXPECT_EQ(rig.recoveries, 1);

    rig.panel.callbacks.onCancel();
    const AnalyticsParameters cancelled = rig.host.last("vc_preview_cancelled");
    EXPECT_EQ(textOf(cancelled, "phase"), QStringLiteral("preview"));
    EXPECT_EQ(integerOf(cancelled, "not_started_count"), 2);
    EXPECT_EQ(rig.host.status, QString());
    EXPECT_FALSE(rig.host.state.activeVoiceCommandPreviewAnalyticsRunToken());

    const qsizetype logged = rig.host.events.size();
    rig.panel.callbacks.onCancel();
    rig.panel.callbacks.onRecovery(rig.plan.outcomes[0]);
    EXPECT_EQ(rig.recoveries, 1);
    VoiceCommandConfirmedPlan confirmed;
    confirmed.runID = rig.plan.runID;
    rig.panel.callbacks.onConfirmed(confirmed);
    EXPECT_EQ(rig.host.events.size(), logged);
    EXPECT_FALSE(rig.host.state.activeVoiceCommandPreviewExecutionGeneration());
}

TEST(VoiceCommandPreviewPresentation, AConfirmationOfAReplacedOrForeignRunStartsNothing)
{
    const struct {
        const char* label;
        std::function<void(FlowRig&, VoiceCommandConfirmedPlan&)> apply;
    } cases[] = {
        { "newer voice command", [](FlowRig& rig, VoiceCommandConfirmedPlan&) { rig.host.state.replaceVoiceCommandPreviewLifecycleGeneration(); } },
        { "other run's plan", [](FlowRig&, VoiceCommandConfirmedPlan& plan) { plan.runID = "run-2"; } },
        { "test mode switched", [](FlowRig& rig, VoiceCommandConfirmedPlan&) { rig.host.testMode = true; } },
        { "other account", [](FlowRig& rig, VoiceCommandConfirmedPlan&) { rig.host.uid = QStringLiteral("b"); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FlowRig rig;
        ASSERT_TRUE(rig.run());
        VoiceCommandConfirmedPlan confirmed;
        confirmed.runID = rig.plan.runID;
        c.apply(rig, confirmed);
        const qsizetype logged = rig.host.events.size();
        rig.panel.callbacks.onConfirmed(confirmed);
        EXPECT_EQ(rig.host.events.size(), logged);
        EXPECT_FALSE(rig.host.state.activeVoiceCommandPreviewExecutionGeneration());
        EXPECT_EQ(rig.panel.resultShows, 0);
    }
}

TEST(VoiceCommandPreviewPresentation, AnOutcomesAnalyticsTokenIsStableWithinARunAndNewInTheNext)
{
    FlowRig rig;
    ASSERT_TRUE(rig.run());
    const QString first = rig.flow->activeVoiceCommandPreviewAnalyticsOutcomeToken("o1");
    EXPECT_EQ(rig.flow->activeVoiceCommandPreviewAnalyticsOutcomeToken("o1"), first);
    EXPECT_NE(rig.flow->activeVoiceCommandPreviewAnalyticsOutcomeToken("o2"), first);
    EXPECT_NE(first, QStringLiteral("o1"));
    ASSERT_TRUE(rig.run());
    EXPECT_NE(rig.flow->activeVoiceCommandPreviewAnalyticsOutcomeToken("o1"), first);
}

TEST(VoiceCommandPreviewPresentation, OutcomeCountBuckets)
{
    const std::pair<qsizetype, const char*> cases[]
        = { { 0, "0" }, { 1, "1" }, { 2, "2" }, { 3, "3_5" }, { 5, "3_5" }, { 6, "6_plus" }, { 40, "6_plus" } };
    for (const auto& [count, bucket] : cases)
        EXPECT_EQ(VoiceCommandPreviewFlow::outcomeCountBucket(count), QString::fromLatin1(bucket)) << count;
}

} // namespace
} // namespace venkal
