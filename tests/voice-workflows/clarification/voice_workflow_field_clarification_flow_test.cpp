#include "voice-workflows/clarification/voice_workflow_field_clarification_flow.h"

#include "app/design/hud/venkal_hud_presentation_arbiter.h"
#include "platform/fake/scripted_screen_environment.h"
#include "tests/voice-workflows/execution/execution_test_fixture.h"
#include "tests/voice-workflows/plan/plan_test_json.h"
#include "voice-workflows/clarification/panel/voice_workflow_clarification_hud_controller.h"
#include "voice-workflows/clarification/voice_workflow_field_clarification_presenter.h"
#include "voice-workflows/clarification/voice_workflow_pending_interactions.h"
#include "voice-workflows/runs/voice_workflow_run_entry.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <limits>

namespace venkal {
namespace field_clarification_flow_test {

using execution_test::textOf;
using session_test::readyStep;

// A step that lacks its title: the focused text field of a field question.
VoiceWorkflowPlanStep titleStep(const QString& id, qint64 index)
{
    VoiceWorkflowPlanStep step = readyStep(id, index);
    step.status = VoiceWorkflowPlanStepStatus::needsClarification;
    step.needsClarification = true;
    step.isDispatchable = false;
    step.decision = VoiceWorkflowStepDecision::clarifyField;
    step.unresolvedFields = { QStringLiteral("title") };
    VoiceWorkflowFieldClarification clarification;
    clarification.kind = QStringLiteral("field_input");
    clarification.field = QStringLiteral("title");
    clarification.prompt = QStringLiteral("What should the task be called?");
    clarification.valueFormat = QStringLiteral("text");
    step.clarification = clarification;
    return step;
}

// A versioned question of the session's plan on `step`.
VoiceWorkflowResolutionRequest versioned(const VoiceWorkflowExecutionSession& session, const VoiceWorkflowPlanStep& step,
    int optionCount, bool allowCustom = true)
{
    VoiceWorkflowResolutionRequest request;
    request.id = QStringLiteral("req-1");
    request.runID = session.response.runID;
    request.planID = session.response.planID;
    request.planVersion = session.response.workflow.planVersion;
    request.catalogFingerprint = session_test::catalog;
    request.kind = QStringLiteral("field_input");
    request.field = QStringLiteral("title");
    request.prompt = QStringLiteral("Which title?");
    request.stepID = step.id;
    request.stepIndex = step.index;
    request.resolutionMode = QStringLiteral("resolution_event");
    request.allowCustom = allowCustom;
    request.control = allowCustom ? QStringLiteral("single_select_with_custom") : QStringLiteral("single_select");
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

// A planned quick command whose second step is asked with a versioned request.
VoiceWorkflowExecutionSession askingSession(int optionCount, bool allowCustom = true, qint64 receiptSeconds = 600)
{
    VoiceWorkflowPlanStep asking = titleStep(QStringLiteral("b"), 1);
    asking.requiresConfirmation = true;
    VoiceWorkflowExecutionSession session = session_test::contractSession({ readyStep(QStringLiteral("a"), 0), asking });
    session.response.workflow.resolutionRequests = { versioned(session, asking, optionCount, allowCustom) };
    session.basePlanSnapshot = session_test::withReceipt(VoiceWorkflowBasePlanSnapshot::fromWorkflow(session.response.workflow),
        session_test::now.toSecsSinceEpoch() + receiptSeconds);
    session.response.basePlanSnapshot = session.basePlanSnapshot;
    return session;
}

class VoiceWorkflowFieldClarificationFlowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        screens.setScreens({ { QStringLiteral("DP-1"), { 0, 0, 1440, 900 }, { 0, 25, 1440, 875 } } });
        hud = std::make_unique<VoiceWorkflowClarificationHUDController>(&screens, &arbiter);
        VoiceWorkflowFieldClarificationHost panelHost;
        panelHost.panels = &run.panels;
        panelHost.clarificationHUD = hud.get();
        panelHost.statusHUD = &run.hud;
        panelHost.runtimeStatus = &run.status;
        panelHost.interfaceLanguage = [this] { return run.language; };
        panelHost.now = [this] { return run.clock; };
        panelHost.pendingSession = [this] { return run.pending(); };
        presenter = std::make_unique<VoiceWorkflowFieldClarificationPresenter>(std::move(panelHost));

        VoiceWorkflowFieldClarificationFlowHost host;
        host.coordinator = run.coordinator.get();
        host.presenter = presenter.get();
        host.presentClarificationBundleIfNeeded
            = [this](const QUuid&, const VoiceWorkflowPlanResponse&, const QDateTime&, int, const std::optional<QUuid>&) {
                  return showsBundle;
              };
        host.presentPlanNeedsAttention = [this](const QUuid&, const VoiceWorkflowPlanResponse&,
                                             const QList<VoiceWorkflowPlanStep>& blocking, const QDateTime&,
                                             const std::optional<QUuid>&, int, bool recordsFailure) {
            calls.append(QStringLiteral("attention:") + blocking.first().id + (recordsFailure ? ":fails" : ""));
        };
        host.performResolution = [this](VoiceWorkflowResolutionIdentity identity, std::optional<QString> optionID,
                                     std::optional<QString> custom, std::optional<VoiceWorkflowResolutionEventKind> control,
                                     VoiceWorkflowPendingFieldClarification) -> QCoro::Task<bool> {
            calls.append(QStringLiteral("resolve:%1:%2:%3")
                    .arg(identity.lifecycleGeneration)
                    .arg(optionID.value_or(QStringLiteral("-")), custom.value_or(QStringLiteral("-")))
                + (control ? QStringLiteral(":") + rawValue(*control) : QString()));
            co_return false;
        };
        host.idToken = [this]() -> QCoro::Task<std::optional<QString>> {
            calls.append(QStringLiteral("token"));
            if (duringToken)
                duringToken();
            co_return QStringLiteral("id-token");
        };
        host.notifyCancellation = [this](QString transcript, VoiceWorkflowQuickCommandRequestContext, std::optional<QUuid>,
                                      VoiceWorkflowResolutionEvent event, QString token) -> QCoro::Task<void> {
            calls.append(QStringLiteral("notice:") + rawValue(event.eventKind) + QLatin1Char(':') + token + QLatin1Char(':')
                + transcript);
            co_return;
        };
        host.presentPlanConfirmation = [this](const QUuid&, const VoiceWorkflowPlanResponse& plan,
                                           const QList<VoiceWorkflowPlanStep>& steps, const QList<VoiceWorkflowPlanStep>&,
                                           const QDateTime&, const std::optional<QUuid>&) {
            confirmedPlan = plan;
            calls.append(QStringLiteral("confirm:%1").arg(steps.size()));
        };
        host.dispatch.dispatchPlanSteps = [this](VoiceWorkflowPlanDispatchHost::Dispatch dispatch) -> QCoro::Task<Result<bool, CaughtError>> {
            calls.append(QStringLiteral("dispatch:") + dispatch.steps.first().id + QLatin1Char('=')
                + dispatch.steps.first().fields.value(QStringLiteral("title")));
            co_return true;
        };
        flow = std::make_unique<VoiceWorkflowFieldClarificationFlow>(std::move(host));
    }

    std::optional<VoiceWorkflowPendingFieldClarification> open() const
    {
        return run.panels.pendingVoiceWorkflowFieldClarification();
    }
    void type(const QString& text, int selected = 0)
    {
        VoiceWorkflowPendingFieldClarification pending = *open();
        pending.input = text;
        pending.selectedOptionIndex = selected;
        run.panels.setPendingVoiceWorkflowFieldClarification(pending);
    }
    // A question asked without a session: the plan's own steps, a local request.
    void askLocally(const VoiceWorkflowPlanResponse& plan, const VoiceWorkflowPlanStep& step)
    {
        flow->presentVoiceWorkflowFieldClarification(runID, plan, step, session_test::now, std::nullopt, 0);
    }

    execution_test::Fixture run;
    ScriptedScreenEnvironment screens;
    VenkalHUDPresentationArbiter arbiter { nullptr };
    std::unique_ptr<VoiceWorkflowClarificationHUDController> hud;
    std::unique_ptr<VoiceWorkflowFieldClarificationPresenter> presenter;
    std::unique_ptr<VoiceWorkflowFieldClarificationFlow> flow;
    bool showsBundle = false;
    std::function<void()> duringToken;
    QStringList calls;
    std::optional<VoiceWorkflowPlanResponse> confirmedPlan;
    QUuid runID = QUuid::fromString(QStringLiteral("{0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d}"));
};

TEST_F(VoiceWorkflowFieldClarificationFlowTest, AStepWithoutASessionIsAskedWithALocalRequest)
{
    const VoiceWorkflowPlanStep step = titleStep(QStringLiteral("a"), 0);
    const VoiceWorkflowPlanResponse plan = session_test::contractPlan({ step });
    askLocally(plan, step);

    ASSERT_TRUE(open());
    const auto request = voice_workflow_pending::resolutionRequestOf(*open());
    ASSERT_TRUE(request);
    EXPECT_EQ(request->id, QStringLiteral("a:field_input:title"));
    EXPECT_EQ(request->control, QStringLiteral("text_input"));
    EXPECT_FALSE(voice_workflow_pending::resolutionIdentityOf(*open()));
    ASSERT_TRUE(hud->currentPresentation());
    EXPECT_EQ(hud->currentPresentation()->question, QStringLiteral("What should the task be called?"));
    EXPECT_EQ(hud->currentPresentation()->lifecycleID,
        QStringLiteral("voice_workflow_field_clarification_0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D_a:field_input:title_0"));

    const auto entry = run.store.entry(runID);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->status, VoiceWorkflowRunStatus::awaitingUser);
    EXPECT_EQ(entry->durationMilliseconds, 2000);
    ASSERT_EQ(run.eventsNamed("voice_workflow_field_clarification_shown").size(), 1);
    const auto shown = run.eventsNamed("voice_workflow_field_clarification_shown").first();
    EXPECT_EQ(textOf(shown, "field"), QStringLiteral("title"));
    EXPECT_EQ(textOf(shown, "confirmation_reason"), QStringLiteral("missing_required_field"));
    ASSERT_EQ(run.eventsNamed("voice_workflow_clarification_shown").size(), 1);
    EXPECT_EQ(textOf(run.eventsNamed("voice_workflow_clarification_shown").first(), "clarification_kind"),
        QStringLiteral("field_input"));
}

TEST_F(VoiceWorkflowFieldClarificationFlowTest, WhatIsShownInsteadOfTheQuestion)
{
    // A step without a focused field goes to the needs-attention panel; the bundle goes first.
    VoiceWorkflowPlanStep vague = titleStep(QStringLiteral("a"), 0);
    vague.clarification->kind = QStringLiteral("workflow_revision");
    const VoiceWorkflowPlanResponse plan = session_test::contractPlan({ vague });
    askLocally(plan, vague);
    flow->presentVoiceWorkflowFieldClarification(runID, plan, vague, session_test::now, std::nullopt, 2);
    EXPECT_EQ(calls, (QStringList { "attention:a:fails", "attention:a" }));
    showsBundle = true;
    askLocally(plan, titleStep(QStringLiteral("a"), 0));
    EXPECT_EQ(calls.size(), 2);
    EXPECT_FALSE(open());
    EXPECT_FALSE(run.store.entry(runID));
}

TEST_F(VoiceWorkflowFieldClarificationFlowTest, AVersionedRequestIsActivatedOnTheRunsSession)
{
    VoiceWorkflowExecutionSession session = askingSession(2);
    run.open(session);
    flow->presentVoiceWorkflowFieldClarification(
        session.runID, session.response, session.response.workflow.steps.at(1), session.startedAt, std::nullopt, 1);

    ASSERT_TRUE(open());
    const auto identity = voice_workflow_pending::resolutionIdentityOf(*open());
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->requestID, QStringLiteral("req-1"));
    EXPECT_EQ(run.pending()->activeResolutionIdentity, identity) << "the activation is stored on the session";
    EXPECT_TRUE(hud->currentPresentation()->lifecycleID.endsWith(QStringLiteral("_req-1_1")));
    EXPECT_EQ(textOf(run.eventsNamed("voice_workflow_field_clarification_shown").first(), "field"), QStringLiteral("title"));
}

TEST_F(VoiceWorkflowFieldClarificationFlowTest, RequestsThatCannotBeAskedEndInARecovery)
{
    struct Case {
        const char* name;
        VoiceWorkflowExecutionSession session;
        VoiceWorkflowExecutionRecoveryKind kind;
        QString message;
        bool keepsEarlierQuestion;
    };
    VoiceWorkflowExecutionSession noRequest = askingSession(2);
    noRequest.response.workflow.resolutionRequests.clear();
    VoiceWorkflowExecutionSession lastGeneration = askingSession(2);
    lastGeneration.resolutionLifecycleGeneration = std::numeric_limits<qint64>::max();
    const QString invalid = QStringLiteral(
        "Vozudi Ridi returned an invalid clarification request. Say the complete command again to avoid an incorrect action.");
    const std::vector<Case> cases {
        { "a planned quick command without its request", noRequest, VoiceWorkflowExecutionRecoveryKind::policyBlocked,
            invalid, false },
        { "an activation the session can no longer count", lastGeneration,
            VoiceWorkflowExecutionRecoveryKind::missingInformation,
            QStringLiteral("This clarification request is no longer valid. Say the complete command again."), true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VoiceWorkflowPlanStep other = titleStep(QStringLiteral("z"), 9);
        run.panels.setPendingVoiceWorkflowFieldClarification(voice_workflow_pending::makeFieldClarification(
            c.session.runID, c.session.response, other, std::nullopt, session_test::now, 0, std::nullopt, std::nullopt));
        run.open(c.session);
        run.analytics.events.clear();
        flow->presentVoiceWorkflowFieldClarification(
            c.session.runID, c.session.response, c.session.response.workflow.steps.at(1), c.session.startedAt, std::nullopt, 1);
        ASSERT_TRUE(run.pending()->recovery);
        EXPECT_EQ(run.pending()->recovery->kind, c.kind);
        EXPECT_EQ(run.pending()->recovery->message, c.message);
        EXPECT_FALSE(run.pending()->recovery->allowsRetry);
        EXPECT_EQ(open().has_value(), c.keepsEarlierQuestion);
        EXPECT_TRUE(run.eventsNamed("voice_workflow_clarification_shown").isEmpty());
    }
}

TEST_F(VoiceWorkflowFieldClarificationFlowTest, TheLedgerOfAClosedRunIsLeftAlone)
{
    const VoiceWorkflowPlanStep step = titleStep(QStringLiteral("a"), 0);
    const VoiceWorkflowPlanResponse plan = session_test::contractPlan({ step });
    for (const VoiceWorkflowRunStatus status : { VoiceWorkflowRunStatus::dispatched, VoiceWorkflowRunStatus::classified }) {
        runID = QUuid::createUuid();
        VoiceWorkflowRunEntry entry;
        entry.id = runID;
        entry.createdAt = entry.updatedAt = session_test::now;
        entry.status = status;
        entry.toolName = QStringLiteral("earlier_tool");
        run.store.append(entry);
        askLocally(plan, step);
        const auto after = run.store.entry(runID);
        EXPECT_EQ(after->status, status == VoiceWorkflowRunStatus::dispatched ? status : VoiceWorkflowRunStatus::awaitingUser);
        EXPECT_EQ(after->toolName,
            status == VoiceWorkflowRunStatus::dispatched ? QStringLiteral("earlier_tool") : QStringLiteral("create_task"));
        EXPECT_TRUE(open());
    }
}

TEST_F(VoiceWorkflowFieldClarificationFlowTest, ChoosingTheRequestOfAStep)
{
    const VoiceWorkflowPlanStep step = titleStep(QStringLiteral("a"), 0);
    VoiceWorkflowPlanResponse plan = session_test::contractPlan({ step });
    VoiceWorkflowResolutionRequest first;
    first.id = QStringLiteral("first");
    first.stepID = QStringLiteral("a");
    first.kind = QStringLiteral("action_choice");
    VoiceWorkflowResolutionRequest second = first;
    second.id = QStringLiteral("second");
    second.kind = QStringLiteral("destination_choice");
    VoiceWorkflowResolutionRequest elsewhere = second;
    elsewhere.id = QStringLiteral("elsewhere");
    elsewhere.stepID = QStringLiteral("b");
    plan.workflow.resolutionRequests = { elsewhere, first, second };
    EXPECT_EQ(flow->voiceWorkflowResolutionRequest(plan, step, QStringLiteral("destination_choice"))->id, QStringLiteral("second"));
    EXPECT_EQ(flow->voiceWorkflowResolutionRequest(plan, step, QStringLiteral("transcript_choice"))->id, QStringLiteral("first"));

    // A session of the same plan with a request context allows only versioned requests.
    VoiceWorkflowExecutionSession legacy = session_test::legacySession({ step });
    legacy.quickCommandRequestContext = session_test::requestContext();
    legacy.response.inputMode = QStringLiteral("text");
    legacy.response.workflow.resolutionRequests = plan.workflow.resolutionRequests;
    run.open(legacy);
    EXPECT_FALSE(flow->voiceWorkflowResolutionRequest(legacy.response, step, QStringLiteral("field_input")));
    EXPECT_TRUE(flow->rejectMissingVoiceCommandV2ResolutionRequestIfNeeded(legacy.runID, step, std::nullopt));
    EXPECT_EQ(run.pending()->recovery->kind, VoiceWorkflowExecutionRecoveryKind::missingInformation);
    // Another plan's session neither supplies nor restricts it.
    plan.planID = QStringLiteral("plan-2");
    EXPECT_EQ(flow->voiceWorkflowResolutionRequest(plan, step, QStringLiteral("action_choice"))->id, QStringLiteral("first"));
}

TEST_F(VoiceWorkflowFieldClarificationFlowTest, RequestsMadeOnTheDevice)
{
    VoiceWorkflowPlanStep date = titleStep(QStringLiteral("a"), 0);
    date.clarification->field = QStringLiteral("start_date");
    const auto built = flow->voiceWorkflowResolutionRequest(session_test::contractPlan({ date }), date, QStringLiteral("field_input"));
    ASSERT_TRUE(built);
    EXPECT_EQ(built->control, QStringLiteral("single_select_with_custom"));
    ASSERT_EQ(built->options.size(), 2);
    const QDate today = run.clock.toLocalTime().date();
    EXPECT_EQ(built->options.at(0).label, QStringLiteral("Tomorrow"));
    EXPECT_EQ(built->options.at(0).fieldValue, today.addDays(1).toString(QStringLiteral("yyyy-MM-dd")));
    EXPECT_EQ(built->options.at(1).optionID, QStringLiteral("a:day_after_tomorrow"));
    EXPECT_EQ(built->options.at(1).fieldValue, today.addDays(2).toString(QStringLiteral("yyyy-MM-dd")));
    EXPECT_FALSE(built->hasVersionedResolutionContext());

    struct Case {
        const char* name;
        QStringList reasons;
        std::optional<QString> stepReason;
        QString prompt;
    };
    const std::vector<Case> cases {
        { "a transcription conflict", { QStringLiteral("transcription_conflict") }, QStringLiteral("Add a"),
            QStringLiteral("The transcription is uncertain. Enter the correct full command.") },
        { "the step's reason", {}, QStringLiteral("Add a"), QStringLiteral("Add a") },
        { "the plan's summary at last", {}, std::nullopt, QStringLiteral("Add tasks") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VoiceWorkflowPlanStep step = titleStep(QStringLiteral("a"), 0);
        step.confirmationReasons = c.reasons;
        step.reason = c.stepReason;
        const auto revision = flow->voiceWorkflowResolutionRequest(session_test::contractPlan({ step }), step, QStringLiteral("field_input"));
        EXPECT_EQ(revision->kind, QStringLiteral("field_input")) << "a field-input clarification is asked as one";
        const auto other = flow->voiceWorkflowResolutionRequest(session_test::contractPlan({ step }), step, QStringLiteral("action_choice"));
        EXPECT_EQ(other->kind, QStringLiteral("workflow_revision"));
        EXPECT_EQ(other->id, QStringLiteral("a:workflow_revision:instruction"));
        EXPECT_EQ(other->prompt, c.prompt);
    }
}

TEST_F(VoiceWorkflowFieldClarificationFlowTest, RefusedAnswersKeepTheQuestionAndWhatWasTyped)
{
    struct Case {
        const char* name;
        int options;
        bool allowCustom;
        QString typed;
        int selected;
        bool dropsIdentity;
        QString refusal;
    };
    const std::vector<Case> cases {
        { "one grounded option is no choice", 1, true, QStringLiteral("  \n"), 0, false,
            QStringLiteral("Choose an option or fill in this detail.") },
        { "an index past the options", 3, true, QString(), 5, false, QStringLiteral("Choose an option or fill in this detail.") },
        { "typed text where only options count", 2, false, QStringLiteral("Mine"), 1, false,
            QStringLiteral("Choose one of the available options.") },
        { "a question that lost its activation", 2, true, QStringLiteral("Mine"), 0, true,
            QStringLiteral("This clarification request expired. Cancel and say the command again.") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VoiceWorkflowExecutionSession session = askingSession(c.options, c.allowCustom);
        run.open(session);
        flow->presentVoiceWorkflowFieldClarification(
            session.runID, session.response, session.response.workflow.steps.at(1), session.startedAt, std::nullopt, 1);
        type(c.typed, c.selected);
        if (c.dropsIdentity) {
            VoiceWorkflowPendingFieldClarification pending = *open();
            pending.resolutionIdentity.reset();
            run.panels.setPendingVoiceWorkflowFieldClarification(pending);
        }
        flow->confirmVoiceWorkflowFieldClarification(session.runID, std::nullopt);
        ASSERT_TRUE(open());
        EXPECT_EQ(open()->validationMessage, c.refusal);
        EXPECT_EQ(open()->input, c.typed);
        EXPECT_EQ(open()->selectedOptionIndex, c.selected);
        EXPECT_EQ(hud->currentPresentation()->validationMessage, c.refusal);
        EXPECT_EQ(run.status.statusMessage(), c.refusal);
        EXPECT_EQ(run.trackedTasks, 0);
    }
}

TEST_F(VoiceWorkflowFieldClarificationFlowTest, AVersionedAnswerGoesToTheBackendOnce)
{
    VoiceWorkflowExecutionSession session = askingSession(2);
    run.open(session);
    flow->presentVoiceWorkflowFieldClarification(
        session.runID, session.response, session.response.workflow.steps.at(1), session.startedAt, std::nullopt, 1);
    const auto identity = voice_workflow_pending::resolutionIdentityOf(*open());

    // Another lifecycle of the same request is stale: the question stays as it is.
    VoiceWorkflowResolutionIdentity older = *identity;
    older.lifecycleGeneration += 1;
    type(QStringLiteral("Draft"), 1);
    flow->confirmVoiceWorkflowFieldClarification(session.runID, older);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(open()->input, QStringLiteral("Draft"));

    type(QString(), 1);
    flow->confirmVoiceWorkflowFieldClarification(session.runID, identity);
    EXPECT_EQ(calls, QStringList { QStringLiteral("resolve:1:option-1:-") });
    EXPECT_TRUE(open()) << "the question stays while the backend works";
    EXPECT_EQ(run.clarificationHides, 1);
    ASSERT_EQ(run.progress.size(), 1);

    type(QStringLiteral(" Custom title "), 0);
    run.refusesTrackedTask = true;
    flow->confirmVoiceWorkflowFieldClarification(std::nullopt, std::nullopt);
    EXPECT_EQ(calls.size(), 1) << "a refused task sends nothing";
    EXPECT_EQ(open()->validationMessage, QStringLiteral("Vozudi Ridi is still processing."));
    EXPECT_EQ(open()->input, QStringLiteral(" Custom title "));
    run.refusesTrackedTask = false;
    flow->confirmVoiceWorkflowFieldClarification(std::nullopt, std::nullopt);
    EXPECT_EQ(calls.last(), QStringLiteral("resolve:1:-:Custom title"));
}

TEST_F(VoiceWorkflowFieldClarificationFlowTest, ALocalAnswerIsWrittenAndTheRunGoesOn)
{
    // With the run's session: the step is updated there and the loop continues.
    VoiceWorkflowExecutionSession session = session_test::legacySession({ titleStep(QStringLiteral("a"), 0) });
    run.open(session);
    flow->presentVoiceWorkflowFieldClarification(
        session.runID, session.response, session.response.workflow.steps.at(0), session.startedAt, std::nullopt, 0);
    ASSERT_TRUE(open());
    type(QStringLiteral("Buy milk"));
    QString written;
    testing::ScriptedVoiceWorkflowStepWriter::Answer created;
    created.during = [&] { written = run.pending()->response.workflow.steps.at(0).fields.value(QStringLiteral("title")); };
    run.writer->script(QStringLiteral("a"), created);
    flow->confirmVoiceWorkflowFieldClarification(session.runID, std::nullopt);
    EXPECT_FALSE(open());
    EXPECT_EQ(run.trackedTasks, 1) << "the loop runs as the tracked task";
    EXPECT_EQ(run.writer->writes, QStringList { QStringLiteral("a") });
    EXPECT_EQ(written, QStringLiteral("Buy milk")) << "the session's step carries the answer";
    const auto answered = run.eventsNamed("voice_workflow_clarification_answered");
    ASSERT_EQ(answered.size(), 1);
    EXPECT_EQ(textOf(answered.first(), "answer_source"), QStringLiteral("custom"));
    EXPECT_EQ(answered.first().parameters.size(), 5u);
    EXPECT_EQ(run.eventsNamed("voice_workflow_field_clarified").size(), 1);
}

TEST_F(VoiceWorkflowFieldClarificationFlowTest, WithoutASessionTheAnsweredStepIsDispatchedOrConfirmed)
{
    const VoiceWorkflowPlanStep step = titleStep(QStringLiteral("a"), 0);
    VoiceWorkflowPlanStep confirming = titleStep(QStringLiteral("b"), 1);
    confirming.requiresConfirmation = true;
    confirming.confirmationReasons = { QStringLiteral("missing_required_field"), QStringLiteral("external_write") };
    const VoiceWorkflowPlanResponse plan = session_test::contractPlan({ step, readyStep(QStringLiteral("c"), 2) });

    askLocally(plan, step);
    type(QStringLiteral("Buy milk"));
    run.refusesTrackedTask = true;
    flow->confirmVoiceWorkflowFieldClarification(runID, std::nullopt);
    ASSERT_TRUE(open()) << "an answer another task blocks comes back, not lost";
    EXPECT_EQ(open()->input, QStringLiteral("Buy milk"));
    EXPECT_EQ(open()->validationMessage, QStringLiteral("Vozudi Ridi is still processing."));
    EXPECT_TRUE(calls.isEmpty());

    run.refusesTrackedTask = false;
    flow->confirmVoiceWorkflowFieldClarification(runID, std::nullopt);
    EXPECT_EQ(calls, QStringList { QStringLiteral("dispatch:a=Buy milk") });
    EXPECT_FALSE(open());

    askLocally(session_test::contractPlan({ confirming, readyStep(QStringLiteral("c"), 2), step }), confirming);
    type(QStringLiteral("Call Ann"));
    flow->confirmVoiceWorkflowFieldClarification(runID, std::nullopt);
    EXPECT_EQ(calls.last(), QStringLiteral("confirm:1"));
    ASSERT_TRUE(confirmedPlan);
    EXPECT_TRUE(confirmedPlan->workflow.requiresConfirmation);
    EXPECT_EQ(confirmedPlan->workflow.mode, VoiceWorkflowPlanMode::multi);
    EXPECT_EQ(confirmedPlan->workflow.stepCount, 3) << "the step count is the plan's own";
}

TEST_F(VoiceWorkflowFieldClarificationFlowTest, TheUpdatedPlanTakesItsFiguresFromTheNewSteps)
{
    VoiceWorkflowPlanStep asked = titleStep(QStringLiteral("a"), 0);
    VoiceWorkflowPlanResponse plan = session_test::contractPlan({ asked });
    plan.workflow.mode = VoiceWorkflowPlanMode::clarificationRequired;
    plan.workflow.requiresConfirmation = true;
    asked.isDispatchable = true;
    asked.requiresConfirmation = false;
    const VoiceWorkflowPlanResponse updated = VoiceWorkflowFieldClarificationFlow::planWithUpdatedStep(plan, asked);
    EXPECT_EQ(updated.workflow.mode, VoiceWorkflowPlanMode::single);
    EXPECT_FALSE(updated.workflow.requiresConfirmation);
    EXPECT_EQ(updated.workflow.dispatchableStepCount, 1);
    EXPECT_EQ(updated.workflow.steps.first(), asked);
}

TEST_F(VoiceWorkflowFieldClarificationFlowTest, LocalRefusalsByTheFieldsFailure)
{
    struct Case {
        const char* name;
        QString field;
        QString format;
        QString typed;
        QString refusal;
    };
    const std::vector<Case> cases {
        { "a date and time that is none", QStringLiteral("start_datetime"), QStringLiteral("local_datetime"), QStringLiteral("banana"),
            QStringLiteral("Enter a future date and time, such as tomorrow at 3:00 PM or 2026-07-15 15:00.") },
        { "nothing typed, nothing chosen", QStringLiteral("title"), QStringLiteral("text"), QString(),
            QStringLiteral("Enter the missing detail first.") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VoiceWorkflowPlanStep step = titleStep(QStringLiteral("a"), 0);
        step.clarification->field = c.field;
        step.clarification->valueFormat = c.format;
        step.clarification->timeZone = QStringLiteral("Europe/Berlin");
        step.unresolvedFields = { c.field == QLatin1String("start_datetime") ? QStringLiteral("start_date") : c.field };
        askLocally(session_test::contractPlan({ step }), step);
        ASSERT_TRUE(open());
        type(c.typed);
        flow->confirmVoiceWorkflowFieldClarification(runID, std::nullopt);
        ASSERT_TRUE(open());
        EXPECT_EQ(open()->validationMessage, c.refusal);
    }
}

TEST_F(VoiceWorkflowFieldClarificationFlowTest, SkipAndRemoveAreControlsOfTheBackendForVersionedQuestions)
{
    VoiceWorkflowExecutionSession session = askingSession(2);
    session.response.workflow.resolutionRequests.first().required = false;
    session.response.workflow.resolutionRequests.first().skipAction = QStringLiteral("remove_outcome");
    run.open(session);
    flow->presentVoiceWorkflowFieldClarification(
        session.runID, session.response, session.response.workflow.steps.at(1), session.startedAt, std::nullopt, 1);
    const auto identity = voice_workflow_pending::resolutionIdentityOf(*open());
    const VoiceWorkflowPendingFieldClarification asked = *open();

    flow->skipVoiceWorkflowOptionalField(session.runID, std::nullopt);
    flow->removeVoiceWorkflowClarificationStep(session.runID, std::nullopt);
    EXPECT_EQ(run.trackedTasks, 0) << "an absent identity does not answer a question that has one";
    flow->skipVoiceWorkflowOptionalField(session.runID, identity);
    EXPECT_EQ(run.trackedTasks, 0) << "a skip the request does not offer is refused, and never applied on the device";
    EXPECT_EQ(open(), asked);
    flow->removeVoiceWorkflowClarificationStep(session.runID, identity);
    EXPECT_EQ(calls, QStringList { QStringLiteral("resolve:1:-:-:remove_outcome") });
    EXPECT_EQ(run.clarificationHides, 1);
    EXPECT_EQ(run.progress.size(), 1);

    // An optional field the request lets skip.
    VoiceWorkflowResolutionRequest skippable = *voice_workflow_pending::resolutionRequestOf(asked);
    skippable.skipAction = QStringLiteral("skip_optional_field");
    VoiceWorkflowPendingFieldClarification optional = asked;
    optional.resolutionRequest = std::make_shared<const VoiceWorkflowResolutionRequest>(skippable);
    run.panels.setPendingVoiceWorkflowFieldClarification(optional);
    flow->skipVoiceWorkflowOptionalField(session.runID, identity);
    EXPECT_EQ(calls.last(), QStringLiteral("resolve:1:-:-:skip_optional_field"));

    // A one-step plan never removes its step; a busy application shows why nothing happened.
    calls.clear();
    VoiceWorkflowPendingFieldClarification single = asked;
    VoiceWorkflowPlanResponse alone = *single.response;
    alone.workflow.steps.removeFirst();
    single.response = std::make_shared<const VoiceWorkflowPlanResponse>(alone);
    run.panels.setPendingVoiceWorkflowFieldClarification(single);
    flow->removeVoiceWorkflowClarificationStep(session.runID, identity);
    EXPECT_TRUE(calls.isEmpty());
    run.panels.setPendingVoiceWorkflowFieldClarification(asked);
    run.refusesTrackedTask = true;
    flow->removeVoiceWorkflowClarificationStep(session.runID, identity);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(open()->validationMessage, QStringLiteral("Vozudi Ridi is still processing."));
}

TEST_F(VoiceWorkflowFieldClarificationFlowTest, ACancelEndsTheRunFirstAndTellsTheBackendOnlyWhileAllowed)
{
    struct Case {
        const char* name;
        qint64 receiptSeconds;
        bool changesSessionDuringToken;
        bool notifies;
    };
    const std::vector<Case> cases {
        { "within the answer window", 600, false, true },
        { "the account's session changed while the token came", 600, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        run.analytics.events.clear();
        duringToken = c.changesSessionDuringToken ? std::function<void()>([this] { run.panels.replaceVoiceWorkflowSessionGeneration(); })
                                                  : std::function<void()>();
        VoiceWorkflowExecutionSession session = askingSession(2, true, c.receiptSeconds);
        run.open(session);
        flow->presentVoiceWorkflowFieldClarification(
            session.runID, session.response, session.response.workflow.steps.at(1), session.startedAt, std::nullopt, 1);
        ASSERT_TRUE(open());
        EXPECT_TRUE(flow->startVoiceWorkflowControlResolutionIfNeeded(*open(), VoiceWorkflowResolutionEventKind::cancel));
        EXPECT_FALSE(run.pending()) << "the run is cancelled on the device at once";
        const auto answered = run.eventsNamed("voice_workflow_clarification_answered");
        ASSERT_EQ(answered.size(), 1);
        EXPECT_EQ(textOf(answered.first(), "status"), QStringLiteral("canceled"));
        EXPECT_EQ(calls.contains(QStringLiteral("notice:cancel:id-token:add the tasks")), c.notifies);
        EXPECT_TRUE(calls.contains(QStringLiteral("token")));
    }

    // A question without a versioned request, or a plan without a valid receipt, is the caller's
    // to cancel locally; nothing is sent.
    calls.clear();
    duringToken = {};
    VoiceWorkflowExecutionSession session = askingSession(2);
    run.open(session);
    flow->presentVoiceWorkflowFieldClarification(
        session.runID, session.response, session.response.workflow.steps.at(1), session.startedAt, std::nullopt, 1);
    VoiceWorkflowExecutionSession withoutReceipt = *run.pending();
    withoutReceipt.basePlanSnapshot = VoiceWorkflowBasePlanSnapshot::fromWorkflow(withoutReceipt.response.workflow);
    run.coordinator->storeSession(withoutReceipt);
    VoiceWorkflowPendingFieldClarification local = *open();
    const VoiceWorkflowPendingFieldClarification versionedQuestion = local;
    local.resolutionRequest.reset();
    EXPECT_FALSE(flow->startVoiceWorkflowControlResolutionIfNeeded(local, VoiceWorkflowResolutionEventKind::cancel));
    EXPECT_TRUE(run.pending());
    EXPECT_FALSE(flow->startVoiceWorkflowControlResolutionIfNeeded(versionedQuestion, VoiceWorkflowResolutionEventKind::cancel))
        << "a session that cannot begin the cancel event leaves it to the local cancel";
    EXPECT_TRUE(run.pending());
    EXPECT_TRUE(calls.isEmpty()) << "no receipt, no notice";
}

// The question the three-step fixture plan asks first, and a step of its plan at that index.
VoiceWorkflowResolutionRequest fixtureQuestion()
{
    VoiceWorkflowResolutionRequest request;
    request.id = QStringLiteral("earlier");
    request.kind = QStringLiteral("destination_choice");
    request.field = QStringLiteral("destination");
    request.prompt = QStringLiteral("Where?");
    request.stepID = QStringLiteral("a");
    request.stepIndex = 1;
    request.resolutionMode = QStringLiteral("plan_revision");
    return request;
}

class VoiceWorkflowClarificationRevisionTest : public VoiceWorkflowFieldClarificationFlowTest {
protected:
    VoiceWorkflowPendingFieldClarification parkOn(const VoiceWorkflowExecutionSession& session,
        const std::optional<VoiceWorkflowResolutionRequest>& request)
    {
        run.open(session);
        VoiceWorkflowPendingFieldClarification pending = voice_workflow_pending::makeFieldClarification(session.runID,
            session.response, session.response.workflow.steps.at(0), request, session.startedAt, 0, std::nullopt, std::nullopt);
        run.panels.setPendingVoiceWorkflowFieldClarification(pending);
        return pending;
    }
    QJsonObject sent(qsizetype index = 0) const { return QJsonDocument::fromJson(run.planRequests.at(index)).object(); }
    QString answeredStatus() const
    {
        const auto answered = run.eventsNamed("voice_workflow_clarification_answered");
        return answered.isEmpty() ? QString() : textOf(answered.last(), "status");
    }
};

TEST_F(VoiceWorkflowClarificationRevisionTest, TheInstructionsRevisionAndWhatItSends)
{
    VoiceWorkflowPlanStep step = titleStep(QStringLiteral("a"), 4);
    step.clarification->kind = QStringLiteral("workflow_revision");
    const VoiceWorkflowExecutionSession session = session_test::legacySession({ step });
    const VoiceWorkflowPendingFieldClarification pending = parkOn(session, std::nullopt);
    run.planReplies.push_back(plan_test::fixture("three_step_plan.json"));
    flow->reviseVoiceWorkflowClarification(pending, QStringLiteral("to the inbox"), QStringLiteral("custom"));

    ASSERT_EQ(run.planRequests.size(), 1);
    const QJsonObject body = sent();
    EXPECT_EQ(body.value("transcript").toString(), QStringLiteral("add the tasks"));
    EXPECT_EQ(body.value("entry_point").toString(), QStringLiteral("voice_quick_command"));
    EXPECT_TRUE(body.contains("client_capabilities"));
    const QJsonObject revision = body.value("revision_context").toObject();
    EXPECT_EQ(revision.value("clarification_id").toString(), QStringLiteral("workflow_revision:instruction:4"));
    EXPECT_EQ(revision.value("step_id").toString(), QStringLiteral("a"));
    EXPECT_EQ(revision.value("field").toString(), QStringLiteral("title"));
    EXPECT_EQ(revision.value("question").toString(), QStringLiteral("Add a"));
    EXPECT_EQ(revision.value("answer").toString(), QStringLiteral("to the inbox"));
    EXPECT_EQ(revision.value("value_format").toString(), QStringLiteral("text")) << "the step's format without a request's";
    EXPECT_FALSE(revision.contains("resolution_mode"));
    EXPECT_EQ(revision.value("base_plan_version").toInt(), 1);
    EXPECT_FALSE(open()) << "the revised plan took the question's place";
    EXPECT_EQ(answeredStatus(), QStringLiteral("succeeded"));
    const auto answered = run.eventsNamed("voice_workflow_clarification_answered").last();
    EXPECT_EQ(textOf(answered, "clarification_kind"), QStringLiteral("workflow_revision"));
    EXPECT_EQ(answered.parameters.size(), 5u);
}

TEST_F(VoiceWorkflowClarificationRevisionTest, ThePlanAskingTheSameQuestionAgain)
{
    // A voice session stops in a recovery that offers no retry.
    const VoiceWorkflowExecutionSession voice = session_test::legacySession({ titleStep(QStringLiteral("a"), 1) });
    run.planReplies.push_back(plan_test::fixture("three_step_plan.json"));
    flow->reviseVoiceWorkflowClarification(parkOn(voice, fixtureQuestion()), QStringLiteral("Todoist"), QStringLiteral("suggested"));
    EXPECT_EQ(answeredStatus(), QStringLiteral("no_progress"));
    EXPECT_FALSE(open());
    ASSERT_TRUE(run.pending() && run.pending()->recovery);
    EXPECT_EQ(run.pending()->recovery->message,
        QStringLiteral("That detail did not resolve the ambiguity. Cancel and say the complete command again."));
    EXPECT_FALSE(run.pending()->recovery->allowsRetry);

    // A content action with its cursor on a step is asked again at once.
    VoiceWorkflowExecutionSession content = session_test::legacySession({ titleStep(QStringLiteral("a"), 1) });
    ContentActionPlanningContext action;
    action.instruction = QStringLiteral("  summarize this  ");
    action.sourceText = QStringLiteral(" The text.\n");
    content.contentActionContext = action;
    run.planReplies.push_back(plan_test::fixture("three_step_plan.json"));
    flow->reviseVoiceWorkflowClarification(parkOn(content, fixtureQuestion()), QStringLiteral("Todoist"), QStringLiteral("suggested"));
    const QJsonObject body = sent(1);
    EXPECT_EQ(body.value("command").toString(), QStringLiteral("summarize this"));
    EXPECT_EQ(body.value("source_text").toString(), QStringLiteral("The text."));
    EXPECT_FALSE(body.contains("transcript") || body.contains("client_capabilities"));
    EXPECT_EQ(answeredStatus(), QStringLiteral("needs_more_detail"));
    ASSERT_TRUE(open());
    EXPECT_EQ(open()->validationMessage,
        QStringLiteral("A more specific detail is still needed. Choose a better option or add that detail."));
    EXPECT_EQ(open()->step->id, run.pending()->response.workflow.steps.at(run.pending()->cursor).id) << "the step at the cursor";
    EXPECT_EQ(open()->input, QString());
}

TEST_F(VoiceWorkflowClarificationRevisionTest, FailuresAndStaleRunsKeepTheQuestion)
{
    const VoiceWorkflowExecutionSession session = session_test::legacySession({ titleStep(QStringLiteral("a"), 0) });
    const VoiceWorkflowPendingFieldClarification pending = parkOn(session, std::nullopt);

    run.refusesTrackedTask = true;
    flow->reviseVoiceWorkflowClarification(pending, QStringLiteral("x"), QStringLiteral("custom"));
    EXPECT_EQ(open()->validationMessage, QStringLiteral("The current task is still processing. Continue again shortly."));
    EXPECT_TRUE(run.planRequests.isEmpty());

    run.refusesTrackedTask = false;
    flow->reviseVoiceWorkflowClarification(pending, QStringLiteral("x"), QStringLiteral("custom"));
    ASSERT_EQ(run.planRequests.size(), 1) << "no scripted reply: the request fails";
    ASSERT_TRUE(open());
    EXPECT_TRUE(open()->validationMessage && !open()->validationMessage->isEmpty());
    EXPECT_NE(open()->validationMessage, QStringLiteral("The current task is still processing. Continue again shortly."));
    EXPECT_EQ(run.pending()->response.workflow.steps, session.response.workflow.steps) << "the old plan stays";

    // Replaced by another run while the request was out: the reply is dropped.
    run.planReplies.push_back(plan_test::fixture("three_step_plan.json"));
    run.duringPlanRequest = [this] { run.open(session_test::legacySession({ readyStep(QStringLiteral("z"), 0) })); };
    flow->reviseVoiceWorkflowClarification(pending, QStringLiteral("x"), QStringLiteral("custom"));
    EXPECT_NE(run.pending()->runID, session.runID);
    EXPECT_TRUE(run.eventsNamed("voice_workflow_clarification_answered").isEmpty());
}

} // namespace field_clarification_flow_test
} // namespace venkal
