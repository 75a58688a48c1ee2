// The execution session as a value: its model, plan predicates, effect selection and checks,
// the resolution exchange and the course changes, over contract plans built in code, a ledger
// map and an explicit clock.

#include "tests/voice-workflows/session/session_test_plans.h"

#include <gtest/gtest.h>

#include <limits>

namespace venkal {
namespace {

using namespace session_test;
using Effect = VoiceWorkflowExecutionEffect;
using Kind = VoiceWorkflowExecutionRecoveryKind;
using Ledger = VoiceWorkflowPlanStepLedgerStatus;
using Policy = VoiceWorkflowOutcomeDispatchPolicy;

// A versioned field question on `step` with the given grounded options.
VoiceWorkflowResolutionRequest requestFor(const VoiceWorkflowExecutionSession& session, const VoiceWorkflowPlanStep& step,
    const QString& id, int optionCount, const char* kind = "destination_choice")
{
    VoiceWorkflowResolutionRequest request;
    request.id = id;
    request.runID = session.response.runID;
    request.planID = session.response.planID;
    request.planVersion = session.response.workflow.planVersion;
    request.catalogFingerprint = catalog;
    request.kind = QString::fromLatin1(kind);
    request.field = QStringLiteral("destination");
    request.prompt = QStringLiteral("Where?");
    request.stepID = step.id;
    request.stepIndex = step.index;
    request.control = QStringLiteral("single_select");
    request.resolutionMode = QStringLiteral("resolution_event");
    request.allowCustom = false;
    for (int i = 0; i < optionCount; ++i) {
        VoiceWorkflowResolutionOption option;
        option.id = option.optionID = QStringLiteral("option-%1").arg(i);
        option.label = QStringLiteral("Option %1").arg(i);
        option.bindingToken = QStringLiteral("bind-%1").arg(i);
        option.writeSignature = QStringLiteral("sig-%1").arg(i);
        option.resolutionMode = QStringLiteral("resolution_event");
        request.options.append(option);
    }
    return request;
}

// A session whose second step waits for a destination: a contract plan with one request.
VoiceWorkflowExecutionSession askingSession(int optionCount = 2)
{
    VoiceWorkflowPlanStep asking = readyStep("b", 1);
    asking.status = VoiceWorkflowPlanStepStatus::needsClarification;
    asking.needsClarification = true;
    asking.isDispatchable = false;
    asking.requiresConfirmation = true;
    asking.decision = VoiceWorkflowStepDecision::clarifyDestination;
    VoiceWorkflowExecutionSession session = contractSession({ readyStep("a", 0), asking });
    session.response.workflow.resolutionRequests = { requestFor(session, asking, "req-1", optionCount) };
    session.basePlanSnapshot = withReceipt(
        VoiceWorkflowBasePlanSnapshot::fromWorkflow(session.response.workflow), now.toSecsSinceEpoch() + 600);
    session.response.basePlanSnapshot = session.basePlanSnapshot;
    return session;
}

TEST(VoiceWorkflowExecutionSession, AFreshSessionAndItsRecoveries)
{
    VoiceWorkflowExecutionSession session = contractSession({ readyStep("a", 0) });
    EXPECT_EQ(session.cursor, 0);
    EXPECT_FALSE(session.recovery || session.unknownOutcomeGate || session.activeResolutionIdentity);
    EXPECT_TRUE(session.deferredOutcomeStepIDs.isEmpty() && session.confirmedStepIDs.isEmpty());
    EXPECT_EQ(session.resolutionLifecycleGeneration + session.revisionGeneration + session.unknownGateRevisionCounter, 0);
    EXPECT_EQ(session.basePlanSnapshot.catalogFingerprint(), catalog);

    for (const Kind kind : allCases<Kind>()) {
        session.recovery = VoiceWorkflowExecutionRecovery { Kind::noAction, {}, "m", "typed", QStringLiteral("bad"), true, {} };
        session.setRecovery(kind, QStringLiteral("a"), QStringLiteral("message"));
        const bool retries = kind == Kind::connectorUnavailable || kind == Kind::rateLimited
            || kind == Kind::planningServiceUnavailable || kind == Kind::retryableFailure;
        EXPECT_EQ(session.recovery->allowsRetry, retries) << rawValue(kind).toStdString();
        EXPECT_TRUE(session.recovery->input.isEmpty());
        EXPECT_FALSE(session.recovery->validationMessage);
        // Deferred from the outcome-unknown recovery on, and never taken back.
        EXPECT_EQ(session.deferredOutcomeStepIDs.contains("a"), int(kind) >= int(Kind::outcomeUnknown));
        EXPECT_EQ(fromRawValue<Kind>(rawValue(kind)), kind);
    }
    EXPECT_TRUE(session.deferredOutcomeStepIDs.contains("a"));
    VoiceWorkflowExecutionSession other = contractSession({ readyStep("a", 0) });
    other.setRecovery(Kind::outcomeUnknown, std::nullopt, "m");
    other.setRecovery(Kind::policyBlocked, QStringLiteral("a"), "m", true);
    EXPECT_TRUE(other.deferredOutcomeStepIDs.isEmpty());
    EXPECT_TRUE(other.recovery->allowsRetry) << "an explicit flag is used as given";
    EXPECT_FALSE(fromRawValue<Kind>(u"Outcome_Unknown"));

    VoiceWorkflowExecutionRecovery recovery;
    for (const auto& [code, expected] : std::initializer_list<std::pair<std::optional<QString>, QString>> {
             { std::nullopt, "user_finished_recovery" }, { QString(), "user_finished_recovery" },
             { QStringLiteral(" \t"), "user_finished_recovery" }, { QStringLiteral("  code_1\n"), "code_1" } }) {
        recovery.errorCode = code;
        EXPECT_EQ(recovery.terminalErrorCode(), expected);
    }
    const VoiceWorkflowResolutionIdentity identity { QUuid::createUuid(), "p", 1, "r", 1 };
    VoiceWorkflowResolutionIdentity later = identity;
    later.lifecycleGeneration = 2;
    EXPECT_NE(identity, later);
}

TEST(VoiceWorkflowExecutionSession, PlanPredicates)
{
    VoiceWorkflowExecutionSession session = contractSession({ readyStep("a", 0) });
    EXPECT_TRUE(session.usesVoiceCommandV2HUDContract());
    session.response.inputMode = QStringLiteral("TeXt");
    EXPECT_FALSE(session.usesVoiceCommandV2HUDContract());
    session.response.inputMode.reset();
    EXPECT_TRUE(session.usesVoiceCommandV2HUDContract());
    EXPECT_TRUE(session.hasCompleteQuickCommandEnvelope());

    const struct {
        std::function<void(VoiceWorkflowExecutionSession&)> bend;
        const char* why;
    } incomplete[] = {
        { [](auto& s) { s.response.runID = QStringLiteral("   "); }, "blank run id" },
        { [](auto& s) { s.response.workflow.catalogFingerprint = QStringLiteral("  "); }, "blank fingerprint" },
        { [](auto& s) { s.response.workflow.planVersion = 0; }, "version 0" },
        { [](auto& s) { s.response.workflow.planVersion = 2; }, "snapshot on version 1" },
        { [](auto& s) {
              QJsonObject o = s.basePlanSnapshot.encode().toObject();
              o.insert("catalog_fingerprint", "cat-2");
              s.basePlanSnapshot = { *VoiceWorkflowJSONValue::decode(o) };
          },
            "snapshot of another catalog" },
    };
    for (const auto& c : incomplete) {
        VoiceWorkflowExecutionSession bent = session;
        c.bend(bent);
        EXPECT_FALSE(bent.hasCompleteQuickCommandEnvelope()) << c.why;
    }
    // A snapshot without "plan_version" counts as version 1.
    QJsonObject bare = session.basePlanSnapshot.encode().toObject();
    bare.remove("plan_version");
    session.basePlanSnapshot = { *VoiceWorkflowJSONValue::decode(bare) };
    EXPECT_TRUE(session.hasCompleteQuickCommandEnvelope());
    session.response.workflow.planVersion = 2;
    EXPECT_EQ(session.quickCommandPlanContractIssue()->kind, VoiceWorkflowQuickCommandPlanContractIssue::Kind::incompleteEnvelope);

    using Auth = VoiceWorkflowResolutionAuthorizationState;
    VoiceWorkflowExecutionSession asking = askingSession();
    EXPECT_EQ(asking.resolutionAuthorizationState(now), Auth::authorized);
    EXPECT_EQ(asking.resolutionAuthorizationState(now.addSecs(599)), Auth::authorized);
    EXPECT_EQ(asking.resolutionAuthorizationState(now.addSecs(600)), Auth::expired);
    VoiceWorkflowExecutionSession unsigned_ = asking;
    unsigned_.basePlanSnapshot = VoiceWorkflowBasePlanSnapshot::fromWorkflow(asking.response.workflow);
    EXPECT_EQ(unsigned_.resolutionAuthorizationState(now), Auth::invalid);
    unsigned_.contentActionContext = ContentActionPlanningContext {};
    EXPECT_EQ(unsigned_.resolutionAuthorizationState(now), Auth::authorized);
}

TEST(VoiceWorkflowExecutionSession, IndependentStepsGoOneAtATimeAndABarrierWaitsForItsDependencies)
{
    VoiceWorkflowExecutionSession session = contractSession({ readyStep("b", 1), readyStep("a", 0),
        readyStep("c", 2, Policy::barrier, { "d" }), readyStep("d", 3, Policy::barrier) });
    const auto connectors = session_test::connectors();
    VoiceWorkflowLedgerStatuses ledger;
    QStringList order;
    for (int turn = 0; turn < 6; ++turn) {
        const VoiceWorkflowExecutionSession before = session;
        const Effect effect = session.nextEffect(connectors, nullptr, ledger);
        VoiceWorkflowExecutionSession again = before;
        EXPECT_EQ(again.nextEffect(connectors, nullptr, ledger), effect) << "the same ledger gives the same effect";
        if (effect.kind != Effect::Kind::dispatch) {
            EXPECT_EQ(effect.kind, Effect::Kind::finish);
            break;
        }
        ASSERT_EQ(effect.stepIDs.size(), 1);
        order.append(effect.stepIDs.first());
        ledger.insert(effect.stepIDs.first(), Ledger::dispatched);
    }
    EXPECT_EQ(order, (QStringList { "a", "b", "d", "c" }));

    // A dependency that failed or is still being sent holds the barrier back.
    VoiceWorkflowExecutionSession waiting = contractSession({ readyStep("c", 0, Policy::barrier, { "d" }),
        readyStep("d", 1, Policy::barrier) });
    waiting.response.inputMode = QStringLiteral("text"); // no unknown-outcome gate on a typed request
    EXPECT_EQ(waiting.nextEffect(connectors, nullptr, { { "d", Ledger::failed } }), Effect::finish());
    EXPECT_EQ(waiting.nextEffect(connectors, nullptr, { { "d", Ledger::dispatching } }), Effect::finish());
}

// A step deferred with its outcome unknown may have no ledger entry (an answer to its question
// whose outcome is unknown): ready and open in the ledger, it is still never sent again, and the
// steps beside it go on.
TEST(VoiceWorkflowExecutionSession, ADeferredStepWithoutALedgerEntryIsNeverSentAgain)
{
    const auto connectors = session_test::connectors();
    VoiceWorkflowExecutionSession session = contractSession({ readyStep("a", 0), readyStep("b", 1),
        readyStep("c", 2, Policy::barrier), readyStep("d", 3, Policy::barrier) });
    session.setRecovery(Kind::outcomeUnknown, QStringLiteral("a"), QStringLiteral("unknown"));
    session.setRecovery(Kind::outcomeUnknown, QStringLiteral("c"), QStringLiteral("unknown"));
    ASSERT_EQ(session.deferredOutcomeStepIDs, (QSet<QString> { "a", "c" }));
    EXPECT_EQ(session.nextEffect(connectors, nullptr, {}), Effect::dispatch({ "b" }));
    EXPECT_EQ(session.nextEffect(connectors, nullptr, { { "b", Ledger::dispatched } }), Effect::dispatch({ "d" }));
    const Effect last = session.nextEffect(connectors, nullptr, { { "b", Ledger::dispatched }, { "d", Ledger::dispatched } });
    EXPECT_NE(last.kind, Effect::Kind::dispatch) << "nothing is sent again";
}

TEST(VoiceWorkflowExecutionSession, AWriteThatMayHaveHappenedOpensTheGateAndADecisionAppliesOnce)
{
    VoiceWorkflowExecutionSession session = contractSession({ readyStep("b", 0), readyStep("a", 1), readyStep("c", 2),
        readyStep("e", 3, Policy::barrier), readyStep("f", 4, Policy::barrier, { "e" }) });
    const auto connectors = session_test::connectors();
    const VoiceWorkflowLedgerStatuses ledger { { "b", Ledger::dispatching }, { "a", Ledger::outcomeUnknown } };
    Effect effect = session.nextEffect(connectors, nullptr, ledger);
    ASSERT_EQ(effect.kind, Effect::Kind::requestRecovery);
    EXPECT_EQ(effect.recovery->kind, Kind::outcomeUnknown);
    EXPECT_EQ(effect.recovery->stepID, QStringLiteral("a")) << "the id that sorts first";
    EXPECT_EQ(effect.recovery->errorCode, QStringLiteral("outcome_unknown"));
    EXPECT_EQ(session.deferredOutcomeStepIDs, (QSet<QString> { "a", "b" }));
    ASSERT_TRUE(session.unknownOutcomeGate);
    EXPECT_EQ(session.unknownOutcomeGate->unknownOutcomeIDs, (QStringList { "a", "b" }));
    EXPECT_EQ(session.unknownOutcomeGate->unknownGateRevision, 1);
    EXPECT_EQ(session.eligibleUnrelatedOutcomeStepIDs, (QSet<QString> { "c" })) << "barriers are never signed";
    EXPECT_EQ(session.nextEffect(connectors, nullptr, ledger), effect) << "the gate stays; no dispatch while open";
    EXPECT_EQ(session.unknownGateRevisionCounter, 1);

    const VoiceWorkflowUnknownOutcomeGate gate = *session.unknownOutcomeGate;
    VoiceWorkflowUnknownOutcomeDecisionEvent stale
        = decisionFor(gate, VoiceWorkflowUnknownOutcomeDecisionKind::continueUnrelated, "d-0");
    stale.unknownGateRevision = 2;
    EXPECT_FALSE(session.applyUnknownOutcomeDecision(stale, ledger));
    VoiceWorkflowUnknownOutcomeDecisionEvent reordered
        = decisionFor(gate, VoiceWorkflowUnknownOutcomeDecisionKind::continueUnrelated, "d-1");
    reordered.unknownOutcomeIDs = { "b", "a", "b" };
    const auto applied = session.applyUnknownOutcomeDecision(reordered, ledger);
    ASSERT_TRUE(applied);
    EXPECT_EQ(applied->kind, VoiceWorkflowUnknownOutcomeDecisionApplication::Kind::continueUnrelated);
    EXPECT_EQ(applied->stepIDs, (QStringList { "c" }));
    EXPECT_FALSE(session.recovery);
    EXPECT_FALSE(session.applyUnknownOutcomeDecision(reordered, ledger)) << "applied once";
    EXPECT_FALSE(session.applyUnknownOutcomeDecision(
        decisionFor(gate, VoiceWorkflowUnknownOutcomeDecisionKind::stopRemaining, "d-2"), ledger))
        << "one decision per gate";

    // Only eligible unrelated steps run; then the run ends with its outcome unknown, even
    // though the barrier "e" would be ready.
    effect = session.nextEffect(connectors, nullptr, ledger);
    EXPECT_EQ(effect, Effect::dispatch({ "c" }));
    VoiceWorkflowLedgerStatuses after = ledger;
    after.insert("c", Ledger::dispatched);
    EXPECT_EQ(session.nextEffect(connectors, nullptr, after), Effect::finishWithUnknown());

    // A wider scope is a new question: the revision moves on and the decision is dropped.
    after.insert("c", Ledger::outcomeUnknown);
    effect = session.nextEffect(connectors, nullptr, after);
    EXPECT_EQ(effect.kind, Effect::Kind::requestRecovery);
    EXPECT_EQ(session.unknownOutcomeGate->unknownGateRevision, 2);
    EXPECT_FALSE(session.acceptedUnknownOutcomeDecision);
    EXPECT_TRUE(session.deferredOutcomeStepIDs.contains("c"));

    const auto stop = session.applyUnknownOutcomeDecision(
        decisionFor(*session.unknownOutcomeGate, VoiceWorkflowUnknownOutcomeDecisionKind::stopRemaining, "d-3"), after);
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->stepIDs, (QStringList { "e", "f" }));
    EXPECT_EQ(session.nextEffect(connectors, nullptr, after), Effect::finishWithUnknown());
}

TEST(VoiceWorkflowExecutionSession, ContinueUnrelatedWithNothingLeftIsNotAccepted)
{
    VoiceWorkflowExecutionSession session = contractSession({ readyStep("a", 0), readyStep("b", 1) });
    const VoiceWorkflowLedgerStatuses ledger { { "a", Ledger::outcomeUnknown }, { "b", Ledger::dispatched } };
    session.nextEffect(connectors(), nullptr, ledger);
    const auto event = decisionFor(*session.unknownOutcomeGate, VoiceWorkflowUnknownOutcomeDecisionKind::continueUnrelated, "d");
    EXPECT_FALSE(session.applyUnknownOutcomeDecision(event, ledger));
    EXPECT_FALSE(session.consumedUnknownOutcomeDecisionIDs.contains("d"));
    const auto stop = session.applyUnknownOutcomeDecision(
        decisionFor(*session.unknownOutcomeGate, VoiceWorkflowUnknownOutcomeDecisionKind::stopRemaining, "d"), ledger);
    ASSERT_TRUE(stop);
    EXPECT_TRUE(stop->stepIDs.isEmpty()) << "accepted with nothing left to stop";
}

TEST(VoiceWorkflowExecutionSession, ContractFailuresStopInFixedRecoveries)
{
    const auto connectors = session_test::connectors();
    VoiceWorkflowExecutionSession noMarker = contractSession({ readyStep("a", 0) });
    noMarker.response.workflow.outcomeContractVersion.reset();
    Effect effect = noMarker.nextEffect(connectors, nullptr, {});
    EXPECT_EQ(effect.recovery->kind, Kind::invalidPlan);
    EXPECT_EQ(effect.recovery->stepID, QStringLiteral("a"));
    EXPECT_EQ(effect.recovery->errorCode, QStringLiteral("voice_command_contract_incompatible_outcome_version"));
    EXPECT_EQ(noMarker.nextEffect(connectors, nullptr, { { "a", Ledger::dispatched } }), effect)
        << "a standing recovery is returned unchanged, whatever the ledger says";

    VoiceWorkflowExecutionSession moved = contractSession({ readyStep("a", 0) });
    moved.response.workflow.planVersion = 2;
    effect = moved.nextEffect(connectors, nullptr, {});
    EXPECT_EQ(effect.recovery->message, QStringLiteral("Voice Command returned an invalid plan contract. Run the command again."));
    EXPECT_EQ(effect.recovery->errorCode, QStringLiteral("voice_command_contract_incomplete_envelope"));

    // A route the frozen catalog did not offer, a binding of an older plan, no binding.
    VoiceWorkflowExecutionSession outside = contractSession({ readyStep("a", 0) });
    outside.quickCommandRequestContext->toolCatalog.first().toolName = QStringLiteral("create_note");
    effect = outside.nextEffect(connectors, nullptr, {});
    EXPECT_EQ(effect.recovery->kind, Kind::invalidPlan);
    EXPECT_EQ(effect.recovery->errorCode, QStringLiteral("voice_command_contract_route_outside_frozen_catalog"));

    VoiceWorkflowExecutionSession old = contractSession({ readyStep("a", 0) });
    old.response.workflow.steps[0].destinationBinding->planVersion = 0;
    effect = old.nextEffect(connectors, nullptr, {});
    EXPECT_EQ(effect.recovery->kind, Kind::connectorUnavailable);
    EXPECT_EQ(effect.recovery->message, QStringLiteral("Add tasks"));
    EXPECT_FALSE(effect.recovery->errorCode);

    VoiceWorkflowExecutionSession unbound = contractSession({ readyStep("a", 0) });
    unbound.response.workflow.steps[0].destinationBinding.reset();
    EXPECT_EQ(unbound.nextEffect(connectors, nullptr, {}).recovery->kind, Kind::policyBlocked);

    // Without a connector for the route the step cannot be written.
    VoiceWorkflowExecutionSession lost = contractSession({ readyStep("a", 0) });
    effect = lost.nextEffect({}, nullptr, {});
    EXPECT_EQ(effect.recovery->kind, Kind::connectorUnavailable);
    EXPECT_FALSE(effect.recovery->allowsRetry);
}

TEST(VoiceWorkflowExecutionSession, AnEmptyPlanStopsInItsTerminalRecovery)
{
    VoiceWorkflowExecutionSession session = contractSession({});
    VoiceWorkflowWorkflow& w = session.response.workflow;
    w.terminalDecision = VoiceWorkflowTerminalDecision::noAction;
    w.terminalReason = QStringLiteral("nothing_to_do");
    w.reason = QStringLiteral("  Nothing to add. ");
    const VoiceWorkflowExecutionRecovery terminal
        = VoiceWorkflowExecutionSession::emptyWorkflowRecovery(session.response, std::nullopt, true, true);
    EXPECT_EQ(terminal.kind, Kind::noAction);
    EXPECT_EQ(terminal.message, QStringLiteral("Nothing to add."));
    EXPECT_FALSE(terminal.errorCode);
    session.response.workflow.hasMoreSteps = true;
    const auto invalid = VoiceWorkflowExecutionSession::emptyWorkflowRecovery(session.response, std::nullopt, true, true);
    EXPECT_EQ(invalid.errorCode, QStringLiteral("voice_command_contract_invalid_terminal_plan"));
    EXPECT_EQ(VoiceWorkflowExecutionSession::emptyWorkflowRecovery(session.response, std::nullopt, false, true).kind,
        Kind::noAction);
    w.hasMoreSteps = false;
    w.terminalDecision = VoiceWorkflowTerminalDecision::exception;
    w.terminalReason = QStringLiteral("too_many_outcomes");
    EXPECT_EQ(VoiceWorkflowExecutionSession::emptyWorkflowRecovery(session.response, std::nullopt, true, true).kind,
        Kind::policyBlocked);
    EXPECT_FALSE(VoiceWorkflowExecutionSession::emptyWorkflowRecovery(session.response, std::nullopt, true, true).errorCode);
}

TEST(VoiceWorkflowExecutionSession, TheStepWalkOfAPlanWithoutTheContract)
{
    const auto connectors = session_test::connectors();
    VoiceWorkflowExecutionSession session = legacySession({ readyStep("a", 0), readyStep("b", 1), readyStep("c", 2) });
    EXPECT_EQ(session.nextEffect(connectors, nullptr, {}), Effect::dispatch({ "a", "b", "c" }));
    EXPECT_EQ(session.nextEffect(connectors, nullptr, { { "a", Ledger::dispatched }, { "c", Ledger::dispatched } }),
        Effect::dispatch({ "b" }));
    EXPECT_EQ(session.cursor, 1) << "the cursor passes only the done steps at its own position";

    const Effect unknown = session.nextEffect(connectors, nullptr, { { "a", Ledger::dispatched }, { "b", Ledger::dispatching } });
    EXPECT_EQ(unknown.recovery->kind, Kind::outcomeUnknown);
    EXPECT_EQ(unknown.recovery->stepID, QStringLiteral("b"));
    EXPECT_FALSE(unknown.recovery->errorCode);
    session.recovery.reset();
    // The deferred step is passed, never dispatched again; at the end it is reported.
    const Effect end = session.nextEffect(connectors, nullptr,
        { { "a", Ledger::dispatched }, { "b", Ledger::failed }, { "c", Ledger::dispatched } });
    EXPECT_EQ(end.recovery->stepID, QStringLiteral("b"));
    EXPECT_EQ(session.cursor, 3);

    // A write under way after the cursor is not sent again with the steps before it.
    VoiceWorkflowExecutionSession retrying = legacySession({ readyStep("a", 0), readyStep("b", 1) });
    const Effect held = retrying.nextEffect(connectors, nullptr, { { "a", Ledger::failed }, { "b", Ledger::dispatching } });
    ASSERT_EQ(held.kind, Effect::Kind::requestRecovery);
    EXPECT_EQ(held.recovery->stepID, QStringLiteral("b"));
    EXPECT_TRUE(retrying.deferredOutcomeStepIDs.contains("b"));

    VoiceWorkflowExecutionSession confirming = legacySession({ readyStep("a", 0), readyStep("b", 1) });
    confirming.requiresFullPlanConfirmation = true;
    EXPECT_EQ(confirming.nextEffect(connectors, nullptr, {}), Effect::requestConfirmation({ "a", "b" }, true));
    confirming.fullPlanConfirmationGranted = true;
    EXPECT_EQ(confirming.nextEffect(connectors, nullptr, {}), Effect::dispatch({ "a", "b" }));
}

TEST(VoiceWorkflowExecutionSession, OneResolutionExchange)
{
    VoiceWorkflowExecutionSession session = askingSession();
    const auto connectors = session_test::connectors();
    ASSERT_FALSE(session.quickCommandPlanContractIssue());
    EXPECT_EQ(session.nextEffect(connectors, nullptr, {}), Effect::dispatch({ "a" }));
    EXPECT_EQ(session.nextEffect(connectors, nullptr, { { "a", Ledger::dispatched } }), Effect::requestDestination("b"));

    const auto identity = session.activateResolution("req-1", now);
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->lifecycleGeneration, 1);
    EXPECT_EQ(session.activateResolution("req-1", now), identity) << "nothing in flight: the same identity";
    EXPECT_FALSE(session.activateResolution("req-1", now.addSecs(600))) << "expired receipt";

    using EventKind = VoiceWorkflowResolutionEventKind;
    VoiceWorkflowExecutionSession refused = session;
    EXPECT_FALSE(refused.beginResolution(*identity, QStringLiteral("option-0"), std::nullopt, EventKind::selectOption, now));
    EXPECT_FALSE(refused.beginResolution(*identity, QStringLiteral("option-0"), QStringLiteral("  "), std::nullopt, now));
    EXPECT_FALSE(refused.beginResolution(*identity, QStringLiteral("nope"), std::nullopt, std::nullopt, now));
    EXPECT_FALSE(refused.beginResolution(*identity, std::nullopt, std::nullopt, EventKind::skipOptionalField, now));
    EXPECT_FALSE(refused.resolvingIdentity);

    const auto event = session.beginResolution(*identity, QStringLiteral("option-1"), std::nullopt, std::nullopt, now);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->eventKind, EventKind::selectOption);
    EXPECT_EQ(event->bindingToken, QStringLiteral("bind-1"));
    EXPECT_EQ(event->basePlanVersion, 1);
    EXPECT_EQ(session.resolvingIdentity, identity);
    EXPECT_FALSE(session.beginResolution(*identity, QStringLiteral("option-1"), std::nullopt, std::nullopt, now));
    EXPECT_TRUE(VoiceWorkflowResolutionCompletionGate::owns(*identity, &session));

    // The backend's re-plan: version 2, the question gone, the step now bound.
    VoiceWorkflowPlanResponse resolved = contractPlan({ readyStep("a", 0, Policy::independent, {}, 2),
        readyStep("b", 1, Policy::independent, {}, 2) }, 2);
    resolved.basePlanSnapshot = withReceipt(resolved.basePlanSnapshot, now.toSecsSinceEpoch() + 600);
    const struct {
        std::function<void(VoiceWorkflowPlanResponse&)> bend;
        const char* why;
    } refusals[] = {
        { [](auto& r) { r.workflow.planVersion = 3; }, "version + 2" },
        // Plan and snapshot agree here: only the rule of the next version refuses them.
        { [](auto& r) {
              r.workflow.planVersion = 3;
              QJsonObject o = r.basePlanSnapshot.encode().toObject();
              o.insert("plan_version", 3);
              r.basePlanSnapshot = { *VoiceWorkflowJSONValue::decode(o) };
          },
            "version + 2 with its snapshot" },
        { [](auto& r) {
              r.workflow.planVersion = 1;
              QJsonObject o = r.basePlanSnapshot.encode().toObject();
              o.insert("plan_version", 1);
              r.basePlanSnapshot = { *VoiceWorkflowJSONValue::decode(o) };
          },
            "the same version with its snapshot" },
        { [&](auto& r) { r.workflow.resolutionRequests = session.response.workflow.resolutionRequests; }, "question kept" },
        { [](auto& r) {
              QJsonObject o = r.basePlanSnapshot.encode().toObject();
              o.remove("plan_version");
              r.basePlanSnapshot = { *VoiceWorkflowJSONValue::decode(o) };
          },
            "snapshot without version 2" },
        { [](auto& r) { r.workflow.steps.append(readyStep("z", 2, Policy::independent, {}, 2)); }, "adds a step" },
        { [](auto& r) { r.workflow.steps.removeFirst(); }, "removes another step" },
        { [](auto& r) { r.planID = QStringLiteral("plan-2"); }, "another plan" },
    };
    for (const auto& c : refusals) {
        VoiceWorkflowExecutionSession attempt = session;
        VoiceWorkflowPlanResponse bent = resolved;
        c.bend(bent);
        EXPECT_FALSE(attempt.acceptResolvedPlan(bent, *identity)) << c.why;
        EXPECT_EQ(attempt.response.workflow, session.response.workflow) << c.why;
        EXPECT_EQ(attempt.resolvingIdentity, identity) << c.why;
    }
    VoiceWorkflowExecutionSession failed = session;
    const auto resumed = failed.resumeResolutionAfterFailure(*identity, now);
    ASSERT_TRUE(resumed);
    EXPECT_EQ(resumed->lifecycleGeneration, 2);
    EXPECT_FALSE(failed.resolvingIdentity);
    EXPECT_FALSE(failed.acceptResolvedPlan(resolved, *identity)) << "a superseded identity is refused";

    ASSERT_TRUE(session.acceptResolvedPlan(resolved, *identity));
    EXPECT_EQ(session.cursor, 1) << "on the answered step";
    EXPECT_EQ(session.resolutionLifecycleGeneration, 2);
    EXPECT_FALSE(session.activeResolutionIdentity || session.resolvingIdentity);
    EXPECT_FALSE(VoiceWorkflowResolutionCompletionGate::owns(*identity, &session));
    EXPECT_FALSE(session.acceptResolvedPlan(resolved, *identity));
    EXPECT_EQ(session.nextEffect(connectors, nullptr, { { "a", Ledger::dispatched } }), Effect::dispatch({ "b" }));
}

TEST(VoiceWorkflowExecutionSession, ASingleGroundedOptionIsAnsweredWithoutAsking)
{
    VoiceWorkflowExecutionSession session = askingSession(1);
    session.response.workflow.resolutionRequests[0].control = QStringLiteral("single_select_with_custom");
    session.response.workflow.resolutionRequests[0].allowCustom = true;
    EXPECT_EQ(session.nextEffect(connectors(), nullptr, { { "a", Ledger::dispatched } }),
        Effect::resolveOption("b", "req-1", "option-0"));
}

TEST(VoiceWorkflowExecutionSession, ReplacingTheRemainingStepsKeepsWhatIsDoneAndNeverReusesAnId)
{
    VoiceWorkflowExecutionSession session = contractSession(
        { readyStep("a", 0), readyStep("b", 1), readyStep("revision_3_step_1", 2), readyStep("d", 3), readyStep("e", 4) });
    session.cursor = 2;
    session.revisionGeneration = 2;
    session.confirmedStepIDs = { "revision_4_step_2" };
    VoiceWorkflowPlanResponse replan = contractPlan({ readyStep("x", 0), readyStep("y", 1), readyStep("w", 2) }, 1);
    replan.planID = QStringLiteral("plan-9");
    VoiceWorkflowResolutionRequest request;
    request.id = "r";
    request.stepID = "y";
    request.scope = "shared";
    request.affectedOutcomeIDs = { "y", "a" };
    replan.workflow.resolutionRequests = { request };

    VoiceWorkflowExecutionSession deferring = session;
    session.replaceRemainingSteps(replan, false);
    QStringList ids;
    QList<qint64> indexes;
    for (const auto& step : session.response.workflow.steps) {
        ids.append(step.id);
        indexes.append(step.index);
    }
    EXPECT_EQ(ids, (QStringList { "a", "b", "revision_3_step_1", "revision_3_step_2", "revision_3_step_3" }))
        << "without deferral the kept prefix is two steps; revision 3 collides with nothing kept";
    EXPECT_EQ(indexes, (QList<qint64> { 0, 1, 2, 3, 4 }));
    EXPECT_EQ(session.cursor, 2);
    EXPECT_EQ(session.revisionGeneration, 3);
    EXPECT_EQ(session.response.workflow.planVersion, 2) << "one above the current, though the re-plan says 1";
    EXPECT_EQ(session.response.workflow.resolutionRequests.first().stepID, QStringLiteral("revision_3_step_2"));
    EXPECT_EQ(session.response.workflow.resolutionRequests.first().affectedOutcomeIDs, (QStringList { "revision_3_step_2", "a" }));
    EXPECT_EQ(session.response.planID, QStringLiteral("plan-9"));
    EXPECT_EQ(session.basePlanSnapshot.integerValue("plan_version"), 2);
    EXPECT_EQ(session.resolutionLifecycleGeneration, 1);

    // With deferral "revision_3_step_1" is kept, so revision 3 would name it twice: 4 is used.
    deferring.replaceRemainingSteps(replan, true);
    ids.clear();
    for (const auto& step : deferring.response.workflow.steps)
        ids.append(step.id);
    EXPECT_EQ(ids, (QStringList { "a", "b", "revision_3_step_1", "revision_4_step_1", "revision_4_step_2", "revision_4_step_3" }));
    EXPECT_EQ(deferring.revisionGeneration, 4);
    EXPECT_EQ(deferring.cursor, 3);
    EXPECT_EQ(deferring.response.workflow.steps.at(3).index, 3);
    EXPECT_FALSE(deferring.confirmedStepIDs.contains("revision_4_step_2"));

    // A re-plan without steps leaves the plan and counters as they were and sets a recovery.
    VoiceWorkflowExecutionSession empty = contractSession({ readyStep("a", 0) });
    VoiceWorkflowPlanResponse nothing = contractPlan({});
    nothing.transcript = QStringLiteral("never mind");
    empty.replaceRemainingSteps(nothing, false);
    EXPECT_EQ(empty.response.workflow.steps.size(), 1);
    EXPECT_EQ(empty.revisionGeneration, 0);
    EXPECT_EQ(empty.response.transcript, QStringLiteral("never mind"));
    ASSERT_TRUE(empty.recovery);
    EXPECT_EQ(empty.recovery->stepID, QStringLiteral("a"));

    // Counters at their end refuse the replacement instead of wrapping.
    VoiceWorkflowExecutionSession full = contractSession({ readyStep("a", 0) });
    full.revisionGeneration = std::numeric_limits<qint64>::max();
    const VoiceWorkflowExecutionSession before = full;
    full.replaceRemainingSteps(replan, false);
    EXPECT_EQ(full.response.workflow, before.response.workflow);
    full = before;
    full.revisionGeneration = 0;
    full.response.workflow.planVersion = std::numeric_limits<qint64>::max();
    full.replaceRemainingSteps(replan, false);
    EXPECT_EQ(full.revisionGeneration, 0);
}

TEST(VoiceWorkflowExecutionSession, OverflowContinuation)
{
    VoiceWorkflowExecutionSession session
        = legacySession({ readyStep("a", 0), readyStep("b", 1), readyStep("c", 2), readyStep("d", 3), readyStep("o", 4),
            readyStep("f", 5) });
    session.response.workflow.continuationSteps = { readyStep("x", 6), readyStep("y", 7) };
    session.response.workflow.hasMoreSteps = true;
    EXPECT_FALSE(session.continueOverflow());
    session.setRecovery(Kind::stepOverflow, QStringLiteral("o"), "too many");
    EXPECT_TRUE(session.submitContinuesOverflow());
    session.recovery->input = QStringLiteral(" x ");
    EXPECT_FALSE(session.submitContinuesOverflow());
    session.recovery->input = QStringLiteral(" \n");
    EXPECT_TRUE(session.submitContinuesOverflow());
    ASSERT_TRUE(session.continueOverflow());
    QStringList ids;
    for (const auto& step : session.response.workflow.steps)
        ids.append(step.id);
    EXPECT_EQ(ids, (QStringList { "a", "b", "c", "d", "x", "y", "f" }));
    EXPECT_EQ(session.cursor, 4);
    EXPECT_FALSE(session.response.workflow.hasMoreSteps);
    EXPECT_FALSE(session.recovery);
    EXPECT_FALSE(session.continueOverflow());
}

TEST(VoiceWorkflowExecutionSession, LocalEditsOfThePlan)
{
    VoiceWorkflowExecutionSession session = askingSession();
    VoiceWorkflowResolutionRequest optional = requestFor(session, session.response.workflow.steps.at(1), "req-2", 0);
    optional.control = QStringLiteral("text_input");
    optional.allowCustom = true;
    optional.required = false;
    optional.skipAction = QStringLiteral("skip_optional_field");
    optional.field = QStringLiteral("due");
    session.response.workflow.resolutionRequests.prepend(optional);
    session.response.workflow.steps[1].unresolvedFields = { "due" };
    ASSERT_FALSE(session.quickCommandPlanContractIssue());
    ASSERT_TRUE(session.activeVoiceCommandV2ResolutionRequest("b"));
    EXPECT_EQ(session.activeVoiceCommandV2ResolutionRequest("b")->id, QStringLiteral("req-1")) << "the required one wins";

    EXPECT_FALSE(session.skipOptionalField("b", "req-1")) << "a required question cannot be skipped";
    ASSERT_TRUE(session.skipOptionalField("b", "req-2"));
    EXPECT_TRUE(session.response.workflow.steps.at(1).unresolvedFields.isEmpty());
    EXPECT_TRUE(session.response.workflow.steps.at(1).needsClarification) << "req-1 still asks about the step";

    VoiceWorkflowPlanStep answered = session.response.workflow.steps.at(1);
    answered.status = VoiceWorkflowPlanStepStatus::ready;
    answered.needsClarification = false;
    answered.isDispatchable = true;
    session.updateStep(answered, std::nullopt);
    EXPECT_TRUE(session.response.workflow.resolutionRequests.isEmpty());
    EXPECT_EQ(session.response.workflow.mode, VoiceWorkflowPlanMode::multi);
    EXPECT_EQ(session.response.workflow.dispatchableStepCount, 2);
    VoiceWorkflowPlanStep stranger = answered;
    stranger.id = QStringLiteral("zz");
    const VoiceWorkflowWorkflow before = session.response.workflow;
    session.updateStep(stranger, std::nullopt);
    EXPECT_EQ(session.response.workflow, before);
}

TEST(VoiceWorkflowExecutionSession, CountersAtTheEndOfTheirRangeRefuseRatherThanWrap)
{
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    VoiceWorkflowExecutionSession session = askingSession();
    session.resolutionLifecycleGeneration = max;
    EXPECT_FALSE(session.activateResolution("req-1", now));
    EXPECT_FALSE(session.activeResolutionIdentity);

    // An identity of the last plan version has no next version to accept.
    VoiceWorkflowExecutionSession last = askingSession();
    const auto identity = last.activateResolution("req-1", now);
    ASSERT_TRUE(last.beginResolution(*identity, QStringLiteral("option-0"), std::nullopt, std::nullopt, now));
    VoiceWorkflowResolutionIdentity forged = *identity;
    forged.planVersion = max;
    last.activeResolutionIdentity = last.resolvingIdentity = forged;
    VoiceWorkflowPlanResponse wrapped = contractPlan({ readyStep("a", 0), readyStep("b", 1) }, std::numeric_limits<qint64>::min());
    EXPECT_FALSE(last.acceptResolvedPlan(wrapped, forged));

    // A gate whose revision cannot rise is not opened: the run ends with its outcome unknown
    // rather than let an answer to the old question bind to the new one.
    VoiceWorkflowExecutionSession gated = contractSession({ readyStep("a", 0), readyStep("b", 1) });
    gated.unknownGateRevisionCounter = max;
    EXPECT_EQ(gated.nextEffect(connectors(), nullptr, { { "a", Ledger::outcomeUnknown } }), Effect::finishWithUnknown());
    EXPECT_EQ(gated.unknownGateRevisionCounter, max);
}

TEST(VoiceWorkflowExecutionSession, DependencyPathsAndCycles)
{
    const VoiceWorkflowDependencyGraph chain { { "a", { "b" } }, { "b", { "c" } }, { "c", {} } };
    EXPECT_TRUE(VoiceWorkflowExecutionSession::hasDependencyPath("a", "c", chain));
    EXPECT_FALSE(VoiceWorkflowExecutionSession::hasDependencyPath("c", "a", chain));
    EXPECT_FALSE(VoiceWorkflowExecutionSession::hasDependencyPath("a", "a", chain));
    EXPECT_FALSE(VoiceWorkflowExecutionSession::hasDependencyCycle(chain));
    const VoiceWorkflowDependencyGraph loop { { "a", { "b" } }, { "b", { "a" } } };
    EXPECT_TRUE(VoiceWorkflowExecutionSession::hasDependencyCycle(loop));
    EXPECT_TRUE(VoiceWorkflowExecutionSession::hasDependencyPath("a", "a", loop));
}

} // namespace
} // namespace venkal
