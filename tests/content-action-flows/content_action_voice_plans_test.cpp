// A planner's answer for a content action in a real hub: what each kind of plan becomes (a
// review, the cast, a message, or nothing so that the instruction is answered as text), the
// review built from the one step's candidate, the hand-off to the draft's cast, and calendar
// planning from its request to the reviewed event.

#include "tests/content-action-flows/content_action_flow_rig.h"

#include "app/actions/content_action_create_request.h"
#include "app/design/hud/status_hud_panel.h"
#include "app/design/hud/status_hud_view_widget.h"
#include "app/settings/settings_model.h"
#include "app/shell/runtime_status_model.h"
#include "content-action-flows/flow/content_action_voice_plans.h"
#include "insertion/hud/status_hud_view_model.h"
#include "platform/fake/scripted_screen_environment.h"
#include "tests/support/runner/qt_test_printing.h"
#include "tests/support/widgets/text_fit.h"
#include "voice-workflows/diagnostics/voice_workflow_debug_timeline.h"
#include "voice-workflows/plan/voice_workflow_plan_response.h"
#include "voice-workflows/plan/voice_workflow_resolution_request.h"
#include "voice-workflows/planning/voice_workflow_transcript_request_payload.h"

#include <gtest/gtest.h>

#include <functional>

namespace venkal {
namespace {

using testing::connectorOf;
using testing::FlowRig;
using testing::resultOf;

// One step written to the connector, ready to be reviewed unless the row changes it.
VoiceWorkflowPlanStep readyStep(const VoiceWorkflowConnectorConfig& connector, QMap<QString, QString> arguments = {})
{
    VoiceWorkflowPlanStep step;
    step.id = QStringLiteral("step-1");
    step.status = VoiceWorkflowPlanStepStatus::ready;
    step.isDispatchable = true;
    step.needsClarification = false;
    step.decision = VoiceWorkflowStepDecision::autoExecute;
    step.target = { connector.id.toString(QUuid::WithoutBraces).toLower(), connector.displayName, QStringLiteral("create_note"),
        connector.displayName };
    step.arguments = std::move(arguments);
    return step;
}

VoiceWorkflowPlanResponse planOf(QList<VoiceWorkflowPlanStep> steps)
{
    VoiceWorkflowPlanResponse response;
    response.workflow.mode = steps.size() > 1 ? VoiceWorkflowPlanMode::multi : VoiceWorkflowPlanMode::single;
    response.workflow.stepCount = steps.size();
    response.workflow.steps = std::move(steps);
    return response;
}

class ContentActionVoicePlanTest : public ::testing::Test {
protected:
    FlowRig rig;
    VoiceWorkflowConnectorConfig notes = connectorOf(VoiceWorkflowConnectorKind::appleNotes, QStringLiteral("Notes"));
    VoiceWorkflowConnectorConfig flomo = connectorOf(VoiceWorkflowConnectorKind::flomoMCP, QStringLiteral("Flomo"));
    ExpressionAgent agent;
    ContentActionPlanningContext context;

    void SetUp() override
    {
        rig.start({ notes, flomo });
        // An assistant of the workspace: the connectors it may use are looked up by its id.
        ASSERT_FALSE(rig.hub->userData().workspace().agents.isEmpty());
        agent = rig.hub->userData().workspace().agents.first();
        context.instruction = QStringLiteral("Save this as a note");
        context.sourceText = QStringLiteral("The meeting moved to Friday.");
        context.sourceSnapshotID = QUuid::createUuid();
        context.executionScope = { rig.hub->firebaseDataNamespace(), rig.hub->panels().voiceWorkflowSessionGeneration() };
        context.actionID = QStringLiteral("builtin.voice");
    }

    bool resolve(VoiceWorkflowPlanResponse response, std::optional<QDateTime> savingsStartedAt = std::nullopt)
    {
        return resultOf(rig.flow().voicePlans().resolvePlan(
            std::move(response), context, agent, testing::kNow.addSecs(-5), savingsStartedAt));
    }

    void setLanguage(InterfaceLanguage language)
    {
        AppSettings settings = rig.hub->settingsModel().value();
        settings.interfaceLanguage = language;
        rig.hub->settingsModel().setValue(settings);
    }
};

TEST_F(ContentActionVoicePlanTest, EachKindOfPlanBecomesItsOneOutcome)
{
    const QString notice = QStringLiteral("Use Vozudi Ridi");
    struct Row {
        const char* name;
        std::function<VoiceWorkflowPlanResponse()> plan;
        bool taken;
        QString title;
        QString message;
        bool reviewed;
    };
    const QList<Row> rows {
        { "no steps and no route: answered as text", [] { return planOf({}); }, false, {}, {}, false },
        { "no steps, an edit of existing content",
            [] {
                VoiceWorkflowPlanResponse plan = planOf({});
                plan.intentRoute = VoiceWorkflowIntentRoute { QStringLiteral("none"), QStringLiteral("forbidden_existing_content_action") };
                return plan;
            },
            true, QStringLiteral("Action blocked"), ContentActionVoicePlans::noActionBlockedMessage(InterfaceLanguage::english), false },
        { "no steps with a question: handed to the cast, no draft open",
            [] {
                VoiceWorkflowPlanResponse plan = planOf({});
                plan.workflow.resolutionRequests.append(VoiceWorkflowResolutionRequest {});
                return plan;
            },
            true, notice, {}, false },
        { "several steps: the cast", [this] { return planOf({ readyStep(notes), readyStep(flomo) }); }, true, notice, {}, false },
        { "one ready step: a review",
            [this] { return planOf({ readyStep(notes, { { "content", "Friday meeting" } }) }); }, true, {}, {}, true },
        { "one step for an app not connected",
            [] {
                VoiceWorkflowConnectorConfig gone = connectorOf(VoiceWorkflowConnectorKind::appleNotes, QStringLiteral("Old notes"));
                gone.id = QUuid::createUuid();
                VoiceWorkflowPlanStep step = readyStep(gone);
                step.target.serverID = QStringLiteral("notion");
                step.target.serverName = QStringLiteral("Notion");
                step.target.toolName = QStringLiteral("notion.create_page");
                step.target.displayName = QStringLiteral("Notion");
                return planOf({ step });
            },
            true, QStringLiteral("Connector unavailable"), QStringLiteral("Notion is no longer available. Choose another app or reconnect it."),
            false },
        { "one step without a destination",
            [this] {
                VoiceWorkflowPlanStep step = readyStep(notes);
                step.target = {};
                return planOf({ step });
            },
            true, QStringLiteral("Review unavailable"),
            QStringLiteral("The generated result is empty, too long, or invalid. Adjust the instruction and try again."), false },
        { "an all-day event",
            [this] {
                VoiceWorkflowPlanStep step = readyStep(notes);
                step.missingCapability = QStringLiteral(" calendar_all_day ");
                return planOf({ step });
            },
            true, QString::fromUtf8("All-day events aren’t supported"),
            QStringLiteral("Smart Actions currently supports calendar events with an explicit start time. No create request was sent; add a time and try again."),
            false },
        { "an exception with a blank reason",
            [this] {
                VoiceWorkflowPlanStep step = readyStep(notes);
                step.decision = VoiceWorkflowStepDecision::exception;
                step.reason = QStringLiteral("  ");
                return planOf({ step });
            },
            true, QStringLiteral("Action blocked"), ContentActionVoicePlans::defaultBlockedMessage(InterfaceLanguage::english), false },
        { "an exception with its own reason",
            [this] {
                VoiceWorkflowPlanStep step = readyStep(notes);
                step.decision = VoiceWorkflowStepDecision::exception;
                step.reason = QStringLiteral("  Not allowed here. ");
                return planOf({ step });
            },
            true, QStringLiteral("Action blocked"), QStringLiteral("Not allowed here."), false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        rig.hub->statusHUD().hide(StatusHUDController::DismissReason::manual);
        rig.hub->runtimeStatus().setStatusMessage(QString());
        rig.hub->panels().setPendingContentActionReview(std::nullopt);
        EXPECT_EQ(resolve(row.plan()), row.taken);
        if (!row.title.isEmpty()) {
            EXPECT_TRUE(rig.shows(row.title)) << rig.shownTitle().toStdString();
        } else {
            EXPECT_EQ(rig.shownTitle(), QString());
        }
        if (!row.message.isEmpty()) {
            EXPECT_EQ(rig.hub->runtimeStatus().statusMessage(), row.message);
            // The panel says why, not only the status line and the error center.
            if (!row.title.isEmpty()) {
                EXPECT_EQ(rig.shownDetail(), row.message);
            }
        }
        EXPECT_EQ(rig.hub->panels().pendingContentActionReview().has_value(), row.reviewed);
    }
    EXPECT_TRUE(rig.written.isEmpty());
    EXPECT_TRUE(rig.casts.isEmpty());
}

TEST_F(ContentActionVoicePlanTest, AMissingCapabilityWithoutCandidateNamesTheRequestedAppInTheInterfaceLanguage)
{
    setLanguage(InterfaceLanguage::korean);
    VoiceWorkflowPlanStep step = readyStep(notes);
    step.target = {};
    step.missingCapability = QStringLiteral("apple_reminders_write");
    EXPECT_TRUE(resolve(planOf({ step })));
    EXPECT_TRUE(rig.hub->runtimeStatus().statusMessage().startsWith(QString::fromUtf8("요청한 앱을 더 이상")))
        << rig.hub->runtimeStatus().statusMessage().toStdString();
}

TEST_F(ContentActionVoicePlanTest, TheReviewTakesTheFirstFilledContentAsItStandsAndFlomoGetsNoTitle)
{
    const QDateTime savingsStart = testing::kNow.addSecs(-12);
    struct Row {
        const char* name;
        VoiceWorkflowConnectorConfig connector;
        QMap<QString, QString> arguments;
        std::optional<QString> preview;
        QString payload;
        std::optional<QString> title;
    };
    const QList<Row> rows {
        { "a blank content, a body with a leading blank", notes, { { "content", "   " }, { "body", " Body text" }, { "title", "Plan" } },
            std::nullopt, QStringLiteral(" Body text"), QStringLiteral("Plan") },
        { "a preview, trimmed", notes, { { "memo", "" } }, QStringLiteral("  From the preview  "), QStringLiteral("From the preview"),
            QStringLiteral("From the preview") },
        { "Flomo", flomo, { { "content", "A memo" }, { "title", "Ignored" } }, std::nullopt, QStringLiteral("A memo"), std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        VoiceWorkflowPlanStep step = readyStep(row.connector, row.arguments);
        step.contentPreview = row.preview;
        EXPECT_TRUE(resolve(planOf({ step }), savingsStart));
        const std::optional<ContentActionPreparedReview> review = rig.hub->panels().pendingContentActionReview();
        ASSERT_TRUE(review);
        EXPECT_EQ(review->payload, row.payload);
        EXPECT_EQ(review->itemTitle, row.title);
        EXPECT_EQ(review->connectorID, row.connector.id);
        EXPECT_EQ(review->sourceSnapshotID, context.sourceSnapshotID);
        ASSERT_TRUE(rig.hub->userData().homeSavingsPreparedCreate());
        EXPECT_EQ(rig.hub->userData().homeSavingsPreparedCreate()->first, review->id);
        EXPECT_EQ(rig.hub->userData().homeSavingsPreparedCreate()->second, 12.0);
    }

    // A candidate without content and without a preview writes the source text.
    VoiceWorkflowCandidate bare;
    bare.serverID = notes.id.toString(QUuid::WithoutBraces).toLower();
    bare.toolName = QStringLiteral("create_note");
    const ContentActionVoiceReviewPreparationOutcome prepared = resultOf(rig.flow().voicePlans().prepareReview(bare, notes,
        context.sourceText, context.sourceSnapshotID, context.sourceKind, context.executionScope, agent, context.actionID, savingsStart));
    EXPECT_EQ(prepared.kind, ContentActionVoiceReviewPreparationOutcome::Kind::prepared);
    ASSERT_TRUE(rig.hub->panels().pendingContentActionReview());
    EXPECT_EQ(rig.hub->panels().pendingContentActionReview()->payload, context.sourceText);

    // A preview of blanks leaves nothing to write.
    VoiceWorkflowPlanStep blank = readyStep(notes);
    blank.contentPreview = QStringLiteral("   ");
    rig.hub->panels().setPendingContentActionReview(std::nullopt);
    EXPECT_TRUE(resolve(planOf({ blank })));
    EXPECT_FALSE(rig.hub->panels().pendingContentActionReview());
    EXPECT_TRUE(rig.shows(QStringLiteral("Review unavailable")));
}

TEST_F(ContentActionVoicePlanTest, APlanOfSeveralStepsGoesToTheDraftsCastOnlyWhileItIsTheDraftPlannedFor)
{
    SmartTranslateDraftState draft;
    draft.agentID = agent.id;
    draft.sourceSnapshotID = context.sourceSnapshotID;
    draft.selectedActionID = QStringLiteral("builtin.translate");
    rig.hub->panels().setSmartTranslateDraft(draft);
    EXPECT_TRUE(resolve(planOf({ readyStep(notes), readyStep(flomo) })));
    EXPECT_EQ(rig.casts, QStringList { context.instruction });
    ASSERT_TRUE(rig.hub->panels().smartTranslateDraft());
    EXPECT_EQ(rig.hub->panels().smartTranslateDraft()->selectedActionID, QStringLiteral("builtin.cast"));
    EXPECT_EQ(rig.hub->panels().smartTranslateDraft()->castInstruction, context.instruction);

    // The draft moved on to another source: the user is sent to the voice-command feature.
    draft.sourceSnapshotID = QUuid::createUuid();
    draft.castInstruction.clear();
    rig.hub->panels().setSmartTranslateDraft(draft);
    EXPECT_TRUE(resolve(planOf({ readyStep(notes), readyStep(flomo) })));
    EXPECT_EQ(rig.casts.size(), 1);
    EXPECT_TRUE(rig.shows(QStringLiteral("Use Vozudi Ridi")));
    EXPECT_EQ(rig.hub->panels().smartTranslateDraft()->castInstruction, QString());
}

// A refusal is shown with its explanation, and its title whole: in the status panel as the
// program measures and draws it, nothing is cut (the German and Japanese all-day titles were
// cut to one line), in English, German and Japanese.
TEST(ContentActionVoicePlanRefusal, TheRefusalIsShownWholeWithItsExplanation)
{
    using Outcome = ContentActionVoiceReviewPreparationOutcome;
    ScriptedScreenEnvironment screens;
    screens.setScreens({ { QStringLiteral("DP-1"), { 0, 0, 1600, 900 }, { 0, 0, 1600, 860 } } });
    for (const InterfaceLanguage language : { InterfaceLanguage::english, InterfaceLanguage::german, InterfaceLanguage::japanese }) {
        for (const Outcome& outcome : { Outcome { Outcome::Kind::unsupportedCalendarCapability, {}, {}, {} },
                 Outcome { Outcome::Kind::policyBlocked, {}, ContentActionVoicePlans::noActionBlockedMessage(language), QStringLiteral("x") } }) {
            SCOPED_TRACE(int(language));
            const std::optional<StatusHUDController::Presentation> presentation
                = ContentActionVoicePlans::outcomePresentation(outcome, language);
            ASSERT_TRUE(presentation);
            EXPECT_TRUE(presentation->showsDetail);
            StatusHUDController controller;
            controller.setPanelHost(std::make_unique<StatusHUDPanel>(&screens));
            StatusHUDViewModel model;
            model.presentation = *presentation;
            model.basePanelHeight = StatusHUDController::basePanelHeight(*presentation);
            model.panelSize = controller.panelSize(*presentation, 0);
            StatusHUDViewWidget view(model, controller.recordingLevel(), nullptr);
            view.setWindowTitle(QStringLiteral("Refusal"));
            view.setFixedSize(model.panelSize);
            view.show();
            EXPECT_EQ(testing::cutTexts(view), QStringList()) << presentation->title.toStdString();
        }
    }
}

TEST(ContentActionCalendarEvent, ACandidateGivesOneTimedEventOrNone)
{
    const QTimeZone zone("Europe/Berlin");
    VoiceWorkflowCandidate candidate;
    candidate.arguments = { { "title", " Dentist " }, { "start_date", "2027-01-05T09:00:00+01:00" }, { "location", "Main St" } };
    const auto event = contentActionCalendarEvent(candidate, zone);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->title, QStringLiteral("Dentist"));
    EXPECT_EQ(event->startDate.secsTo(event->endDate), 30 * 60);
    EXPECT_EQ(event->timeZoneIdentifier, QStringLiteral("Europe/Berlin"));
    EXPECT_EQ(event->inferredFields,
        (std::set { ContentActionCalendarInferredField::endDate, ContentActionCalendarInferredField::timeZone }));
    EXPECT_EQ(event->location, QStringLiteral("Main St"));

    struct Row {
        const char* duration;
        int minutes;
    };
    for (const Row& row : std::initializer_list<Row> { { "5", 15 }, { "-3", 15 }, { "90", 90 }, { "5000", 1440 }, { "1.5", 30 },
             { "99999999999999999999", 30 } }) {
        VoiceWorkflowCandidate timed = candidate;
        timed.arguments.insert("duration_minutes", row.duration);
        EXPECT_EQ(contentActionCalendarEvent(timed, zone)->startDate.secsTo(contentActionCalendarEvent(timed, zone)->endDate),
            row.minutes * 60)
            << row.duration;
    }
    for (const char* refused : { "attendees", "rrule" }) {
        VoiceWorkflowCandidate invited = candidate;
        invited.arguments.insert(refused, "someone");
        EXPECT_FALSE(contentActionCalendarEvent(invited, zone)) << refused;
    }
    VoiceWorkflowCandidate blankInvitees = candidate;
    blankInvitees.arguments.insert("invitees", "  ");
    EXPECT_TRUE(contentActionCalendarEvent(blankInvitees, zone));
    VoiceWorkflowCandidate noStart = candidate;
    noStart.arguments.remove("start_date");
    EXPECT_FALSE(contentActionCalendarEvent(noStart, zone));
    VoiceWorkflowCandidate allDay = candidate;
    allDay.arguments.insert("all_day", "YES");
    allDay.arguments.insert("time_zone", "Asia/Seoul");
    ASSERT_TRUE(contentActionCalendarEvent(allDay, zone));
    EXPECT_TRUE(contentActionCalendarEvent(allDay, zone)->isAllDay);
    EXPECT_EQ(contentActionCalendarEvent(allDay, zone)->timeZoneIdentifier, QStringLiteral("Asia/Seoul"));
}

// A reviewed event's time without an offset is its clock time in its own zone, not this
// machine's (New York here, whose clocks change two weeks before Berlin's).
TEST(ContentActionCalendarEvent, ATimeWithoutAnOffsetIsReadInTheEventsOwnZone)
{
    const QByteArray saved = qgetenv("TZ");
    qputenv("TZ", "America/New_York");
    tzset();
    const struct {
        const char* zone;
        const char* start;
        std::optional<QDateTime> expected;
    } cases[] = {
        { "Europe/Berlin", "2027-03-28T10:00", QDateTime(QDate(2027, 3, 28), QTime(8, 0), QTimeZone::utc()) },
        { "Europe/Berlin", "2027-03-14 02:30", QDateTime(QDate(2027, 3, 14), QTime(1, 30), QTimeZone::utc()) },
        { "Europe/Berlin", "2027-03-28T02:30", std::nullopt },
        // No zone given: the machine's, which the event then keeps.
        { "", "2027-03-28T10:00", QDateTime(QDate(2027, 3, 28), QTime(14, 0), QTimeZone::utc()) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.start);
        VoiceWorkflowCandidate candidate;
        candidate.arguments = { { "title", "Call" }, { "start_date", QString::fromUtf8(c.start) } };
        if (*c.zone)
            candidate.arguments.insert("time_zone", QString::fromUtf8(c.zone));
        const auto event = contentActionCalendarEvent(candidate, QTimeZone("America/New_York"));
        ASSERT_EQ(event.has_value(), c.expected.has_value());
        if (event) {
            EXPECT_EQ(event->startDate.toUTC(), *c.expected);
            EXPECT_EQ(event->endDate.toUTC(), c.expected->addSecs(30 * 60));
        }
    }
    if (saved.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", saved);
    tzset();
}

class ContentActionCalendarPlanningTest : public ContentActionVoicePlanTest {
protected:
    VoiceWorkflowConnectorConfig calendar = connectorOf(VoiceWorkflowConnectorKind::appleCalendar, QStringLiteral("Calendar"));

    void SetUp() override
    {
        ContentActionVoicePlanTest::SetUp();
        rig.hub->panels().setVoiceWorkflowConnectors({ calendar });
    }

    ContentActionCreateRequest request() const
    {
        ContentActionCreateRequest made = rig.request(VoiceWorkflowConnectorKind::appleCalendar, QStringLiteral("\n Dentist Tuesday 9am \n"));
        made.agent = agent;
        return made;
    }

    std::function<Result<VoiceWorkflowPlanResponse, CaughtError>()> answering(QMap<QString, QString> arguments) const
    {
        VoiceWorkflowPlanStep step = readyStep(calendar, std::move(arguments));
        step.target.toolName = QStringLiteral("apple_calendar.create_event");
        return [plan = planOf({ step })] { return Result<VoiceWorkflowPlanResponse, CaughtError>(plan); };
    }
};

TEST_F(ContentActionCalendarPlanningTest, TheSourceIsPlannedWithTheCalendarsToolAndReviewedAsOneEvent)
{
    rig.planAnswer = answering({ { "title", "Dentist" }, { "start_date", "2027-01-05T09:00:00+01:00" },
        { "end_date", "2027-01-05T09:45:00+01:00" }, { "time_zone", "Europe/Berlin" } });
    rig.create(request());
    ASSERT_EQ(rig.planned.size(), 1);
    const TranscriptRequestPayload& sent = rig.planned.first();
    EXPECT_EQ(sent.entryPoint, QStringLiteral("content_actions"));
    EXPECT_EQ(sent.command, ContentActionVoicePlans::calendarPlanningInstruction());
    EXPECT_EQ(ContentActionVoicePlans::calendarPlanningInstruction().size(), 302);
    EXPECT_EQ(sent.sourceText, QStringLiteral("Dentist Tuesday 9am"));
    EXPECT_FALSE(sent.transcript);
    ASSERT_EQ(sent.toolCatalog.size(), 1);
    EXPECT_EQ(sent.toolCatalog.first().toolName, QStringLiteral("apple_calendar.create_event"));
    EXPECT_TRUE(sent.appContext);
    const QByteArray body = sent.toJson();
    EXPECT_TRUE(body.contains("\"entry_point\":\"content_actions\"")) << body.toStdString();

    const std::optional<ContentActionPreparedReview> review = rig.hub->panels().pendingContentActionReview();
    ASSERT_TRUE(review);
    ASSERT_TRUE(review->calendarEvent);
    EXPECT_EQ(review->calendarEvent->title, QStringLiteral("Dentist"));
    EXPECT_EQ(review->calendarEvent->startDate.secsTo(review->calendarEvent->endDate), 45 * 60);
    EXPECT_EQ(review->payload, QStringLiteral("\n Dentist Tuesday 9am \n"));
    EXPECT_TRUE(rig.written.isEmpty());
}

TEST_F(ContentActionCalendarPlanningTest, AnAllDayEventAFailedPlanAndAChangedSessionEachEndTheirOwnWay)
{
    rig.planAnswer = answering({ { "title", "Holiday" }, { "start_date", "2027-01-05T00:00:00+01:00" } });
    rig.planAnswer = [inner = rig.planAnswer]() {
        Result<VoiceWorkflowPlanResponse, CaughtError> plan = inner();
        plan->workflow.steps.first().missingCapability = QStringLiteral("calendar_all_day");
        return plan;
    };
    rig.create(request());
    EXPECT_TRUE(rig.shows(QString::fromUtf8("All-day events aren’t supported")));
    EXPECT_FALSE(rig.hub->panels().pendingContentActionReview());
    // The refusal is the calendar action's, not a spoken instruction's; the same plan for an
    // instruction stays the instruction's.
    EXPECT_EQ(rig.lastEventText(QStringLiteral("content_action_resolved"), QStringLiteral("action_kind")),
        QStringLiteral("create_in_app"));
    EXPECT_EQ(rig.lastEventText(QStringLiteral("content_action_resolved"), QStringLiteral("error_code")),
        QStringLiteral("calendar_all_day_unsupported"));
    EXPECT_TRUE(resolve(*rig.planAnswer()));
    EXPECT_EQ(rig.lastEventText(QStringLiteral("content_action_resolved"), QStringLiteral("action_kind")),
        QStringLiteral("voice_instruction"));

    rig.planAnswer = [] {
        return Result<VoiceWorkflowPlanResponse, CaughtError>(
            Unexpected { CaughtError(VoiceWorkflowClientError { VoiceWorkflowClientError::Case::connectorUnavailable }) });
    };
    rig.create(request());
    EXPECT_TRUE(rig.shows(QStringLiteral("Calendar event unavailable")));

    // The session changes while the planner answers: the plan is dropped unseen.
    rig.hub->statusHUD().hide(StatusHUDController::DismissReason::manual);
    rig.planAnswer = [this, inner = answering({ { "title", "Dentist" }, { "start_date", "2027-01-05T09:00:00+01:00" } })] {
        rig.hub->panels().replaceVoiceWorkflowSessionGeneration();
        return inner();
    };
    rig.create(request());
    EXPECT_EQ(rig.shownTitle(), QString());
    EXPECT_FALSE(rig.hub->panels().pendingContentActionReview());
    EXPECT_EQ(rig.planned.size(), 3);
}

// --- A spoken instruction planned ----------------------------------------------------------

class ContentActionVoiceInstructionPlanTest : public ContentActionVoicePlanTest {
protected:
    bool plan(const QString& instruction, const QString& source)
    {
        return resultOf(rig.flow().voicePlans().planVoiceInstruction(instruction, source, context.sourceSnapshotID,
            ContentActionSourceKind::selectedText, {}, VoiceWorkflowAppContext {}, agent, QStringLiteral("id-token"),
            testing::kNow.addSecs(-8)));
    }
};

TEST_F(ContentActionVoiceInstructionPlanTest, TheInstructionIsPlannedForTheContentAndItsPlanResolved)
{
    setLanguage(InterfaceLanguage::portuguese);
    rig.planAnswer = [this] { return Result<VoiceWorkflowPlanResponse, CaughtError>(planOf({ readyStep(notes, { { "content", "Friday" } }) })); };
    EXPECT_TRUE(plan(QStringLiteral("  save this as a note \n"), QStringLiteral("\n  ")));
    ASSERT_EQ(rig.planned.size(), 1);
    const TranscriptRequestPayload& sent = rig.planned.first();
    EXPECT_EQ(sent.command, QStringLiteral("save this as a note"));
    EXPECT_EQ(sent.sourceText, QString());
    EXPECT_EQ(sent.entryPoint, QStringLiteral("content_actions"));
    EXPECT_FALSE(sent.transcript);
    EXPECT_FALSE(sent.clientCapabilities);
    EXPECT_TRUE(sent.toJson().contains("\"interface_language\":\"portuguese\"")) << sent.toJson().toStdString();
    const std::optional<ContentActionPreparedReview> review = rig.hub->panels().pendingContentActionReview();
    ASSERT_TRUE(review);
    EXPECT_EQ(review->actionID, QStringLiteral("voice.content_action"));
    EXPECT_EQ(review->payload, QStringLiteral("Friday"));
    EXPECT_EQ(rig.hub->userData().homeSavingsPreparedCreate()->second, 8.0);

    // A plan without steps leaves the instruction to the text answer.
    rig.planAnswer = [] { return Result<VoiceWorkflowPlanResponse, CaughtError>(planOf({})); };
    EXPECT_FALSE(plan(QStringLiteral("what does this mean"), QStringLiteral("Text")));
}

TEST_F(ContentActionVoiceInstructionPlanTest, AFailedPlanIsShownUnlessTheWorkWentStale)
{
    rig.planAnswer = [] {
        return Result<VoiceWorkflowPlanResponse, CaughtError>(
            Unexpected { CaughtError(VoiceWorkflowClientError { VoiceWorkflowClientError::Case::connectorUnavailable }) });
    };
    EXPECT_TRUE(plan(QStringLiteral("save it"), QStringLiteral("Text")));
    EXPECT_TRUE(rig.shows(QStringLiteral("Zuviz Arazer unavailable")));
    EXPECT_FALSE(rig.hub->runtimeStatus().statusMessage().isEmpty());

    // Cancelled while the planner answered: neither the failure nor a plan shows.
    rig.hub->statusHUD().hide(StatusHUDController::DismissReason::manual);
    for (const bool fails : { true, false }) {
        rig.planAnswer = [this, fails]() -> Result<VoiceWorkflowPlanResponse, CaughtError> {
            rig.hub->panels().replaceVoiceWorkflowSessionGeneration();
            if (fails)
                return Unexpected { CaughtError(VoiceWorkflowClientError { VoiceWorkflowClientError::Case::connectorUnavailable }) };
            return planOf({ readyStep(notes, { { "content", "Friday" } }) });
        };
        EXPECT_TRUE(plan(QStringLiteral("save it"), QStringLiteral("Text")));
        EXPECT_EQ(rig.shownTitle(), QString());
        EXPECT_FALSE(rig.hub->panels().pendingContentActionReview());
    }
}

TEST_F(ContentActionVoiceInstructionPlanTest, TheHubPlansFromTheConnectorsToolsAndStopsAtAMissingSignIn)
{
    rig.hub->panels().setVoiceWorkflowConnectors({ notes });
    auto request = std::make_shared<ContentActionVoiceInstructionRequest>();
    request->agent = agent;
    request->instruction = QStringLiteral("save it");
    request->sourceText = QStringLiteral("The meeting moved to Friday.");
    request->sourceSnapshotID = context.sourceSnapshotID;
    request->runID = QUuid::createUuid();
    request->savingsStartedAt = testing::kNow.addSecs(-8);
    rig.planAnswer = [this] { return Result<VoiceWorkflowPlanResponse, CaughtError>(planOf({ readyStep(notes, { { "content", "Friday" } }) })); };
    EXPECT_TRUE(resultOf(rig.service->planVoiceInstruction(request)));
    ASSERT_EQ(rig.planned.size(), 1);
    EXPECT_EQ(rig.planned.first().command, QStringLiteral("save it"));
    EXPECT_EQ(rig.planned.first().appContext, VoiceWorkflowAppContext {}) << "no anchor: every field absent";
    EXPECT_TRUE(rig.hub->panels().pendingContentActionReview());

    // No ID token: the planning failure, and nothing sent.
    rig.hub->panels().setPendingContentActionReview(std::nullopt);
    rig.tokenFailure = IdentityOperationError::anonymousSignInFailed("offline");
    EXPECT_TRUE(resultOf(rig.service->planVoiceInstruction(request)));
    EXPECT_EQ(rig.planned.size(), 1);
    EXPECT_TRUE(rig.shows(ContentActionVoicePlans::planningFailureTitle(InterfaceLanguage::english)));
}

TEST(ContentActionRemoteToolAvailability, OnlyEnabledServersWithoutToolsAreNotedAndOnlyInInternalTestMode)
{
    for (const bool internal : { false, true }) {
        SCOPED_TRACE(internal ? "internal test mode" : "release");
        FlowRig rig;
        QList<QVariantMap> recorded;
        VoiceWorkflowDebugTimeline::Host host;
        host.internalTestMode = [internal] { return internal; };
        host.prependDiagnosticsEntry = [&recorded](const QVariantMap& entry, const QString&, int) { recorded << entry; };
        host.logPath = [] { return QString(); };
        host.clock = [] { return testing::kNow; };
        VoiceWorkflowConnectorConfig silent = connectorOf(VoiceWorkflowConnectorKind::remoteMCP, QStringLiteral("Silent"));
        silent.validationError = QStringLiteral(" refused ");
        VoiceWorkflowConnectorConfig serving = connectorOf(VoiceWorkflowConnectorKind::remoteMCP, QStringLiteral("Serving"));
        const VoiceWorkflowConnectorConfig off = connectorOf(VoiceWorkflowConnectorKind::remoteMCP, QStringLiteral("Off"), false);
        rig.start({ silent, serving, off });
        ContentActionVoicePlans plans(*rig.hub, rig.flow(), { {}, {}, {}, {}, {}, std::make_shared<VoiceWorkflowDebugTimeline>(host) });
        VoiceWorkflowToolDescriptor tool;
        tool.serverID = serving.id.toString(QUuid::WithoutBraces).toUpper();
        tool.toolName = QStringLiteral("create_note");
        plans.recordRemoteMCPToolAvailability(QUuid::createUuid(), QUuid::createUuid(), { silent, serving, off }, { tool });
        if (!internal) {
            EXPECT_TRUE(recorded.isEmpty());
            continue;
        }
        ASSERT_EQ(recorded.size(), 1);
        const QVariantMap details = recorded.first().value(QStringLiteral("details")).toMap();
        EXPECT_EQ(recorded.first().value(QStringLiteral("event")).toString(), QStringLiteral("remote_mcp_tools_unavailable"));
        EXPECT_EQ(details.value(QStringLiteral("connector_id")).toString(), silent.id.toString(QUuid::WithoutBraces).toLower());
        EXPECT_EQ(details.value(QStringLiteral("last_known_tool_count")).toLongLong(), -1);
        EXPECT_EQ(details.value(QStringLiteral("has_validation_error")).toBool(), true);
    }
}

} // namespace
} // namespace venkal
