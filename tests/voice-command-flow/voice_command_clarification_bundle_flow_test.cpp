// The clarification bundle on the hub over the real coordinator, session, run store and panel
// state: when the bundle takes over from the single question, what it leaves on the hub, and how
// the answers are resolved one by one against the newest plan.

#include "voice-command-flow/voice_command_clarification_bundle_flow.h"

#include "tests/voice-workflows/execution/execution_test_fixture.h"
#include "voice-workflows/clarification/voice_workflow_pending_interactions.h"
#include "voice-workflows/runs/voice_workflow_run_entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace venkal {
namespace clarification_bundle_flow_test {

using execution_test::Fixture;
using execution_test::integerOf;
using execution_test::textOf;
using session_test::now;
using session_test::readyStep;
using session_test::withReceipt;
using Presentation = VoiceWorkflowClarificationHUDPresentation;
using Answer = Presentation::BundleAnswer;
using Kind = VoiceWorkflowExecutionRecoveryKind;

const QString kInvalid = QStringLiteral("voice_command_contract_invalid_clarification_bundle");
const QString kStale = QStringLiteral("voice_command_contract_stale_clarification_bundle");
const QString kChanged = QStringLiteral("voice_command_contract_changed_clarification_bundle");

VoiceWorkflowPlanStep askingStep(const QString& id, qint64 index, qint64 planVersion = 1)
{
    VoiceWorkflowPlanStep step = readyStep(id, index, VoiceWorkflowOutcomeDispatchPolicy::independent, {}, planVersion);
    step.status = VoiceWorkflowPlanStepStatus::needsClarification;
    step.needsClarification = true;
    step.isDispatchable = false;
    step.requiresConfirmation = true;
    step.decision = VoiceWorkflowStepDecision::clarifyField;
    return step;
}

// A versioned question of plan `planVersion` about `stepID`, with two grounded options.
VoiceWorkflowResolutionRequest question(const QString& id, const QString& kind, const QString& field, const QString& stepID,
    qint64 planVersion = 1)
{
    VoiceWorkflowResolutionRequest request;
    request.id = id;
    request.runID = QStringLiteral("backend-run-1");
    request.planID = QStringLiteral("plan-1");
    request.planVersion = planVersion;
    request.catalogFingerprint = session_test::catalog;
    request.kind = kind;
    request.field = field;
    request.prompt = QStringLiteral("Which?");
    request.stepID = stepID;
    request.stepIndex = stepID == QLatin1String("b") ? 1 : 0;
    request.resolutionMode = QStringLiteral("resolution_event");
    request.control = QStringLiteral("single_select_with_custom");
    request.allowCustom = true;
    for (int i = 0; i < 2; ++i) {
        VoiceWorkflowResolutionOption option;
        option.id = option.optionID = id + QStringLiteral("-option-%1").arg(i);
        option.label = QStringLiteral("Option %1").arg(i);
        option.bindingToken = QStringLiteral("bind-%1").arg(i);
        option.writeSignature = QStringLiteral("sig-%1").arg(i);
        option.resolutionMode = QStringLiteral("resolution_event");
        request.options.append(option);
    }
    return request;
}

VoiceCommandV2ClarificationItem item(const QString& id, const QStringList& outcomes, const QString& reason)
{
    VoiceCommandV2ClarificationItem item;
    item.itemID = id;
    item.outcomeIDs = outcomes;
    item.fieldName = QStringLiteral("start_date");
    item.reasonCode = reason;
    item.answerMode = QStringLiteral("date");
    // Never shown: the cards offer the request's grounded options.
    item.options = { VoiceCommandV2ClarificationOption { QStringLiteral("own"), QStringLiteral("x"), QStringLiteral("Own") } };
    return item;
}

// Plan 1 of a run whose two steps each lack a detail, asked together as bundle "bundle-1".
VoiceWorkflowExecutionSession bundleSession()
{
    VoiceWorkflowExecutionSession session = session_test::contractSession({ askingStep("a", 0), askingStep("b", 1) });
    VoiceWorkflowWorkflow& workflow = session.response.workflow;
    workflow.resolutionRequests = { question("q-date", "field_value", "start_date", "a"),
        question("q-list", "field_value", "list_name", "b") };
    VoiceCommandV2ClarificationBundle bundle;
    bundle.bundleID = QStringLiteral("bundle-1");
    bundle.runID = QStringLiteral("backend-run-1");
    bundle.planRevision = 3;
    bundle.items = { item("q-date", { "a" }, "missing_date"), item("q-list", { "b" }, "ambiguous_destination") };
    workflow.clarificationBundle = bundle;
    session.basePlanSnapshot = withReceipt(VoiceWorkflowBasePlanSnapshot::fromWorkflow(workflow), now.toSecsSinceEpoch() + 600);
    session.response.basePlanSnapshot = session.basePlanSnapshot;
    return session;
}

// The backend's plan after an answer: `requests` still open, the rest of the plan as before.
VoiceWorkflowPlanResponse revised(qint64 planVersion, QList<VoiceWorkflowResolutionRequest> requests)
{
    QList<VoiceWorkflowPlanStep> steps;
    for (const char* id : { "a", "b" }) {
        const bool open = std::any_of(requests.cbegin(), requests.cend(),
            [id](const VoiceWorkflowResolutionRequest& r) { return r.stepID == QLatin1String(id); });
        const qint64 index = steps.size();
        steps.append(open ? askingStep(id, index, planVersion)
                          : readyStep(id, index, VoiceWorkflowOutcomeDispatchPolicy::independent, {}, planVersion));
    }
    VoiceWorkflowPlanResponse plan = session_test::contractPlan(steps, planVersion);
    plan.workflow.resolutionRequests = std::move(requests);
    plan.basePlanSnapshot = withReceipt(plan.basePlanSnapshot, now.toSecsSinceEpoch() + 600);
    return plan;
}

struct Rig {
    Fixture run;
    QList<Presentation> shown;
    std::unique_ptr<VoiceCommandClarificationBundleFlow> flow;
    VoiceWorkflowExecutionSession session = bundleSession();

    Rig()
    {
        VoiceCommandClarificationBundleFlowHost host;
        host.coordinator = run.coordinator.get();
        host.showClarificationHUD = [this](const Presentation& presentation) { shown.append(presentation); };
        flow = std::make_unique<VoiceCommandClarificationBundleFlow>(std::move(host));
        run.toolCatalogReply = session_test::requestContext().toolCatalog;
        // The fixture's catalog reply is handed over once; every answer asks for it again.
        run.duringResolution = [this] { run.toolCatalogReply = session_test::requestContext().toolCatalog; };
    }
    bool present()
    {
        run.open(session);
        return flow->presentVoiceCommandClarificationBundleIfNeeded(session.runID, session.response, now, 0, std::nullopt);
    }
    void submit(const QList<Answer>& answers, const QString& bundleID = QStringLiteral("bundle-1"))
    {
        flow->submitVoiceCommandClarificationBundle(answers, session.runID, bundleID);
        for (QCoro::Task<void>& task : run.tasks)
            testing::resultOf(std::move(task));
        run.tasks.clear();
    }
    std::optional<VoiceWorkflowExecutionRecovery> recovery() const
    {
        const auto pending = run.pending();
        return pending ? pending->recovery : std::nullopt;
    }
};

const QList<Answer> bothAnswered { { QStringLiteral("q-date"), QStringLiteral("q-date-option-1"), std::nullopt },
    { QStringLiteral("q-list"), std::nullopt, QStringLiteral("Groceries") } };

TEST(VoiceCommandClarificationBundleFlow, TheBundleIsAskedInOnePanelAndTheRunWaitsForTheUser)
{
    Rig rig;
    VoiceCommandV2ClarificationItem& second = rig.session.response.workflow.clarificationBundle->items[1];
    second.outcomeIDs = { QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c") };
    second.reasonCode = QStringLiteral("missing_date");
    ASSERT_TRUE(rig.present());

    ASSERT_EQ(rig.shown.size(), 1);
    const Presentation& panel = rig.shown.first();
    EXPECT_EQ(panel.question, QStringLiteral("Complete 2 required details once"));
    EXPECT_EQ(panel.surfaceTitle, QStringLiteral("Vozudi Ridi"));
    EXPECT_EQ(panel.continueTitle, QStringLiteral("Complete and continue"));
    EXPECT_EQ(panel.lifecycleID, QStringLiteral("voice_command_bundle_bundle-1_3"));
    EXPECT_TRUE(panel.options.isEmpty());
    EXPECT_FALSE(panel.allowsCustomInput);
    ASSERT_EQ(panel.bundleItems.size(), 2);
    EXPECT_EQ(panel.bundleItems.at(1).id, QStringLiteral("q-list"));
    ASSERT_EQ(panel.bundleItems.at(1).options.size(), 2);
    EXPECT_EQ(panel.bundleItems.at(1).options.first().id, QStringLiteral("q-list-option-0"));
    EXPECT_EQ(rig.run.status.statusMessage(), panel.question);

    // The pending question is the first item's, with no resolution activated for it.
    const auto pending = rig.run.panels.pendingVoiceWorkflowFieldClarification();
    ASSERT_TRUE(pending);
    ASSERT_TRUE(pending->step);
    EXPECT_EQ(pending->step->id, QStringLiteral("a"));
    ASSERT_TRUE(voice_workflow_pending::resolutionRequestOf(*pending));
    EXPECT_EQ(voice_workflow_pending::resolutionRequestOf(*pending)->id, QStringLiteral("q-date"));
    EXPECT_FALSE(voice_workflow_pending::resolutionIdentityOf(*pending));
    EXPECT_TRUE(pending->input.isEmpty());

    const auto entry = rig.run.store.entry(rig.session.runID);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->status, VoiceWorkflowRunStatus::awaitingUser);
    EXPECT_EQ(entry->durationMilliseconds, 2000);

    const auto events = rig.run.eventsNamed(QStringLiteral("vc_clarification"));
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.first().parameters.size(), 7u);
    EXPECT_EQ(textOf(events.first(), "phase"), QStringLiteral("shown"));
    EXPECT_EQ(integerOf(events.first(), "item_count"), 2);
    EXPECT_EQ(integerOf(events.first(), "affected_outcome_count"), 3);
    EXPECT_EQ(textOf(events.first(), "reason_counts"), QStringLiteral("missing_date:2"));
    EXPECT_EQ(integerOf(events.first(), "duration_ms"), 2000);
    EXPECT_FALSE(textOf(events.first(), "analytics_run_token").isEmpty());
    EXPECT_FALSE(rig.recovery());
}

TEST(VoiceCommandClarificationBundleFlow, ThePanelsCancelClosesTheRunsQuestion)
{
    Rig rig;
    ASSERT_TRUE(rig.present());
    ASSERT_TRUE(rig.run.panels.pendingVoiceWorkflowFieldClarification());
    rig.shown.first().onCancel();
    EXPECT_FALSE(rig.run.panels.pendingVoiceWorkflowFieldClarification());
    EXPECT_TRUE(rig.run.resolutionEvents.isEmpty());
    const auto entry = rig.run.store.entry(rig.session.runID);
    ASSERT_TRUE(entry);
    EXPECT_NE(entry->status, VoiceWorkflowRunStatus::awaitingUser);
}

TEST(VoiceCommandClarificationBundleFlow, APlanThatIsNotEligibleLeavesTheSingleQuestionToTheCaller)
{
    struct Case {
        const char* name;
        std::function<void(VoiceWorkflowExecutionSession&)> bend;
        bool otherRun = false;
    };
    const std::vector<Case> cases {
        { "one item", [](auto& s) { s.response.workflow.clarificationBundle->items.removeLast(); } },
        { "no contract", [](auto& s) { s.response.workflow.outcomeContractVersion.reset(); } },
        { "other contract", [](auto& s) { s.response.workflow.outcomeContractVersion = QStringLiteral("venkal.voice-command.v1"); } },
        { "no bundle", [](auto& s) { s.response.workflow.clarificationBundle.reset(); } },
        { "typed run", [](auto& s) { s.response.inputMode = QStringLiteral("text"); } },
        { "another run", [](auto&) {}, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        c.bend(rig.session);
        rig.run.open(rig.session);
        const QUuid runID = c.otherRun ? QUuid::createUuid() : rig.session.runID;
        EXPECT_FALSE(rig.flow->presentVoiceCommandClarificationBundleIfNeeded(runID, rig.session.response, now, 0, std::nullopt));
        EXPECT_TRUE(rig.shown.isEmpty());
        EXPECT_FALSE(rig.run.panels.pendingVoiceWorkflowFieldClarification());
        EXPECT_FALSE(rig.run.store.entry(rig.session.runID));
        EXPECT_TRUE(rig.run.eventsNamed(QStringLiteral("vc_clarification")).isEmpty());
        EXPECT_FALSE(rig.recovery());
    }
}

TEST(VoiceCommandClarificationBundleFlow, ABundleThatDoesNotFitItsPlanBecomesARecoveryWithoutAnEvent)
{
    struct Case {
        const char* name;
        std::function<void(VoiceWorkflowWorkflow&)> bend;
        std::optional<QString> stepID;
    };
    const std::vector<Case> cases {
        { "item without its request", [](auto& w) { w.clarificationBundle->items[1].itemID = QStringLiteral("q-none"); },
            QStringLiteral("a") },
        { "no item matches", [](auto& w) { w.resolutionRequests.clear(); }, std::nullopt },
        { "two items for one request", [](auto& w) { w.clarificationBundle->items[1].itemID = QStringLiteral("q-date"); },
            QStringLiteral("a") },
        { "request without versioned context", [](auto& w) { w.resolutionRequests[1].planVersion.reset(); }, QStringLiteral("a") },
        { "first request on no step", [](auto& w) { w.resolutionRequests[0].stepID = QStringLiteral("gone"); },
            QStringLiteral("gone") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        c.bend(rig.session.response.workflow);
        rig.run.panels.setPendingVoiceWorkflowFieldClarification(VoiceWorkflowPendingFieldClarification {});
        ASSERT_TRUE(rig.present());
        EXPECT_TRUE(rig.shown.isEmpty());
        const auto recovery = rig.recovery();
        ASSERT_TRUE(recovery);
        EXPECT_EQ(recovery->kind, Kind::policyBlocked);
        EXPECT_EQ(recovery->errorCode, kInvalid);
        EXPECT_EQ(recovery->stepID, c.stepID);
        EXPECT_FALSE(recovery->allowsRetry);
        EXPECT_EQ(recovery->message,
            QStringLiteral("Vozudi Ridi returned an incomplete clarification bundle. Nothing was written; say the complete "
                           "command again."));
        EXPECT_FALSE(rig.run.panels.pendingVoiceWorkflowFieldClarification());
        EXPECT_EQ(rig.run.clarificationHides, 1);
        EXPECT_FALSE(rig.run.store.entry(rig.session.runID));
        EXPECT_TRUE(rig.run.eventsNamed(QStringLiteral("vc_clarification")).isEmpty());
    }
}

TEST(VoiceCommandClarificationBundleFlow, AClosedRunEntryAndALapsedAuthorizationAreRespected)
{
    {
        SCOPED_TRACE("dispatched entry");
        Rig rig;
        VoiceWorkflowRunEntry entry;
        entry.id = rig.session.runID;
        entry.createdAt = now;
        entry.updatedAt = now;
        entry.status = VoiceWorkflowRunStatus::dispatched;
        rig.run.store.append(entry);
        ASSERT_TRUE(rig.present());
        EXPECT_EQ(rig.shown.size(), 1);
        EXPECT_EQ(rig.run.store.entry(rig.session.runID)->status, VoiceWorkflowRunStatus::dispatched);
    }
    {
        SCOPED_TRACE("expired receipt");
        Rig rig;
        rig.session.basePlanSnapshot = withReceipt(rig.session.basePlanSnapshot, now.toSecsSinceEpoch() - 1);
        rig.session.response.basePlanSnapshot = rig.session.basePlanSnapshot;
        ASSERT_TRUE(rig.present());
        EXPECT_TRUE(rig.shown.isEmpty());
        EXPECT_TRUE(rig.run.eventsNamed(QStringLiteral("vc_clarification")).isEmpty());
        ASSERT_TRUE(rig.recovery());
        EXPECT_EQ(rig.recovery()->errorCode, QStringLiteral("voice_workflow_resolution_integrity_expired"));
    }
}

TEST(VoiceCommandClarificationBundleFlow, AnswersAreResolvedInSequenceEachFoundAgainInTheNewestPlan)
{
    Rig rig;
    ASSERT_TRUE(rig.present());
    // After the first answer the backend renumbers the remaining question; after the second,
    // nothing is left to ask.
    rig.run.resolutionReplies.push_back(revised(2, { question("q-list-2", "field_value", "list_name", "b", 2) }));
    rig.run.resolutionReplies.push_back(revised(3, {}));
    rig.shown.first().onBundleSubmit(bothAnswered);
    for (QCoro::Task<void>& task : rig.run.tasks)
        testing::resultOf(std::move(task));

    EXPECT_EQ(rig.run.trackedTasks, 1);
    ASSERT_FALSE(rig.run.progress.isEmpty());
    EXPECT_EQ(rig.run.progress.first(), VoiceWorkflowHUDStage::planningWorkflow());
    EXPECT_GE(rig.run.clarificationHides, 1);
    ASSERT_EQ(rig.run.resolutionEvents.size(), 2);
    EXPECT_EQ(rig.run.resolutionEvents.at(0).requestID, QStringLiteral("q-date"));
    EXPECT_EQ(rig.run.resolutionEvents.at(1).requestID, QStringLiteral("q-list-2"));
    EXPECT_EQ(rig.run.resolutionEvents.at(1).customText, QStringLiteral("Groceries"));

    const auto events = rig.run.eventsNamed(QStringLiteral("vc_clarification"));
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(textOf(events.last(), "phase"), QStringLiteral("resolved"));
    EXPECT_EQ(integerOf(events.last(), "item_count"), 2);
    EXPECT_EQ(integerOf(events.last(), "affected_outcome_count"), 2);
    EXPECT_EQ(textOf(events.last(), "reason_counts"), QStringLiteral("ambiguous_destination:1,missing_date:1"));
    // The workflow went on with the plan the last answer left: both steps written.
    EXPECT_EQ(rig.run.writer->writes, (QStringList { QStringLiteral("a"), QStringLiteral("b") }));
}

TEST(VoiceCommandClarificationBundleFlow, AQuestionThatChangedUnderTheAnswersStopsWithTheChangedRecovery)
{
    struct Case {
        const char* name;
        VoiceWorkflowResolutionRequest next;
        QList<Answer> answers;
        std::optional<QString> stepID;
    };
    VoiceWorkflowResolutionRequest moved = question("q-list-2", "field_value", "list_name", "a", 2);
    VoiceWorkflowResolutionRequest closed = question("q-list-2", "field_value", "list_name", "b", 2);
    closed.allowCustom = false;
    const QList<Answer> typedList { bothAnswered.first(), { QStringLiteral("q-list"), std::nullopt, QStringLiteral("Groceries") } };
    const QList<Answer> unknownOption { bothAnswered.first(), { QStringLiteral("q-list"), QStringLiteral("nope"), std::nullopt } };
    const std::vector<Case> cases {
        { "moved to other outcomes", moved, bothAnswered, std::nullopt },
        { "custom text no longer allowed", closed, typedList, QStringLiteral("b") },
        { "option not offered", question("q-list-2", "field_value", "list_name", "b", 2), unknownOption,
            QStringLiteral("b") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        ASSERT_TRUE(rig.present());
        rig.run.resolutionReplies.push_back(revised(2, { c.next }));
        std::optional<bool> recoveredBeforeProgress;
        rig.run.coordinator->host().showProgress = [&rig, &recoveredBeforeProgress](const VoiceWorkflowHUDStage&) {
            recoveredBeforeProgress = rig.recovery().has_value();
        };
        rig.submit(c.answers);
        EXPECT_EQ(recoveredBeforeProgress, false) << "the progress never covers the recovery";
        EXPECT_EQ(rig.run.resolutionEvents.size(), 1) << "the first answer stays resolved, the second is never sent";
        const auto recovery = rig.recovery();
        ASSERT_TRUE(recovery);
        EXPECT_EQ(recovery->kind, Kind::policyBlocked);
        EXPECT_EQ(recovery->errorCode, kChanged);
        EXPECT_EQ(recovery->stepID, c.stepID);
        EXPECT_EQ(recovery->message,
            QStringLiteral("The clarification changed while it was being submitted. Nothing was written; say the complete "
                           "command again."));
        EXPECT_EQ(rig.run.pending()->response.workflow.planVersion, 2);
        EXPECT_EQ(rig.run.eventsNamed(QStringLiteral("vc_clarification")).size(), 1) << "no resolved event";
    }
}

TEST(VoiceCommandClarificationBundleFlow, ASubmissionThatNoLongerFitsSendsNothing)
{
    struct Case {
        const char* name;
        QList<Answer> answers;
        QString bundleID;
        bool busy = false;
    };
    const std::vector<Case> cases {
        { "another bundle", bothAnswered, QStringLiteral("bundle-0") },
        { "fewer answers than items", { bothAnswered.first() }, QStringLiteral("bundle-1") },
        { "another voice task runs", bothAnswered, QStringLiteral("bundle-1"), true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        ASSERT_TRUE(rig.present());
        rig.run.refusesTrackedTask = c.busy;
        const int restores = rig.run.coordinator->restoreCount();
        rig.submit(c.answers, c.bundleID);
        EXPECT_TRUE(rig.run.resolutionEvents.isEmpty());
        EXPECT_EQ(rig.run.clarificationHides, 0) << "the panel stays on screen";
        EXPECT_TRUE(rig.run.progress.isEmpty());
        EXPECT_FALSE(rig.recovery());
        EXPECT_EQ(rig.run.coordinator->restoreCount() > restores, !c.busy);
    }
    {
        SCOPED_TRACE("another run");
        Rig rig;
        ASSERT_TRUE(rig.present());
        rig.flow->submitVoiceCommandClarificationBundle(bothAnswered, QUuid::createUuid(), QStringLiteral("bundle-1"));
        EXPECT_TRUE(rig.run.tasks.empty());
        EXPECT_TRUE(rig.run.resolutionEvents.isEmpty());
    }
}

TEST(VoiceCommandClarificationBundleFlow, AnAnswerWithoutItsQuestionMakesTheBundleStale)
{
    Rig rig;
    ASSERT_TRUE(rig.present());
    rig.submit({ bothAnswered.first(), { QStringLiteral("q-other"), QStringLiteral("x"), std::nullopt } });
    EXPECT_TRUE(rig.run.resolutionEvents.isEmpty());
    EXPECT_EQ(rig.run.trackedTasks, 0);
    const auto recovery = rig.recovery();
    ASSERT_TRUE(recovery);
    EXPECT_EQ(recovery->kind, Kind::policyBlocked);
    EXPECT_EQ(recovery->errorCode, kStale);
    EXPECT_EQ(recovery->stepID, QStringLiteral("a"));
    EXPECT_FALSE(recovery->allowsRetry);
    EXPECT_EQ(recovery->message,
        QStringLiteral("The clarification bundle expired. Nothing was written; say the complete command again."));
    EXPECT_FALSE(rig.run.panels.pendingVoiceWorkflowFieldClarification());
    EXPECT_EQ(rig.run.clarificationHides, 1);
}

TEST(VoiceCommandClarificationBundleFlow, ARunReplacedWhileAnAnswerIsOutStopsWithoutAWord)
{
    Rig rig;
    ASSERT_TRUE(rig.present());
    rig.run.resolutionReplies.push_back(revised(2, { question("q-list-2", "field_value", "list_name", "b", 2) }));
    rig.run.duringResolution = [&rig] {
        rig.run.toolCatalogReply = session_test::requestContext().toolCatalog;
        rig.run.open(bundleSession());
    };
    rig.submit(bothAnswered);
    EXPECT_EQ(rig.run.resolutionEvents.size(), 1);
    EXPECT_FALSE(rig.recovery());
    EXPECT_EQ(rig.run.eventsNamed(QStringLiteral("vc_clarification")).size(), 1);
}

TEST(VoiceCommandClarificationBundleFlow, AnAnswerCarriesTheOutcomesItsQuestionIsAbout)
{
    VoiceWorkflowResolutionRequest own = question("q", "field_value", "start_date", "b");
    own.affectedOutcomeIDs = { QStringLiteral("a"), QStringLiteral("b") };
    EXPECT_EQ(VoiceCommandClarificationBundleFlow::scopeOutcomes(own), QStringList { QStringLiteral("b") });
    VoiceWorkflowResolutionRequest shared = own;
    shared.scope = QStringLiteral("shared");
    EXPECT_EQ(VoiceCommandClarificationBundleFlow::scopeOutcomes(shared), (QStringList { QStringLiteral("a"), QStringLiteral("b") }));

    // A shared question renumbered with its outcomes listed the other way round is still the
    // same question.
    Rig rig;
    VoiceWorkflowResolutionRequest& second = rig.session.response.workflow.resolutionRequests[1];
    second.scope = QStringLiteral("shared");
    second.affectedOutcomeIDs = { QStringLiteral("a"), QStringLiteral("b") };
    rig.session.basePlanSnapshot = withReceipt(
        VoiceWorkflowBasePlanSnapshot::fromWorkflow(rig.session.response.workflow), now.toSecsSinceEpoch() + 600);
    rig.session.response.basePlanSnapshot = rig.session.basePlanSnapshot;
    ASSERT_TRUE(rig.present());
    VoiceWorkflowResolutionRequest renumbered = question("q-list-2", "field_value", "list_name", "b", 2);
    renumbered.scope = QStringLiteral("shared");
    renumbered.affectedOutcomeIDs = { QStringLiteral("b"), QStringLiteral("a") };
    rig.run.resolutionReplies.push_back(revised(2, { renumbered }));
    rig.run.resolutionReplies.push_back(revised(3, {}));
    rig.submit(bothAnswered);
    ASSERT_EQ(rig.run.resolutionEvents.size(), 2);
    EXPECT_EQ(rig.run.resolutionEvents.at(1).requestID, QStringLiteral("q-list-2"));
}

} // namespace clarification_bundle_flow_test
} // namespace venkal
