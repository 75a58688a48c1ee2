// A spoken instruction on selected content planned by the test backend's planner through the real
// planning client: each way the planner answers (one note, a timed or an all-day event, no steps
// with or without the edit refusal, several steps, a server failure, a body that is no plan)
// reaches the user as its own outcome. A fake whose plans the client refuses or reads otherwise
// would make every end-to-end run of it fail far from the cause.

#include "tests/content-action-flows/content_action_flow_rig.h"

#include "app/shell/runtime_status_model.h"
#include "content-action-flows/flow/content_action_voice_plans.h"
#include "tests/support/services/fake_content_action_plans.h"
#include "tests/support/services/fake_voice_workflow_plan.h"
#include "tests/support/services/venkal_fake_backend.h"
#include "voice-workflows/execution/voice_workflow_revision_planning.h"
#include "voice-workflows/planning/voice_workflow_planning_client.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

namespace venkal {
namespace {

namespace scenarios = testing::content_action_plans;
using testing::connectorOf;
using testing::FakeVoiceWorkflowPlan;
using testing::FlowRig;
using testing::resultOf;
using testing::VenkalFakeBackend;

const QString backendToken = QStringLiteral("content-action-token");

VoiceWorkflowToolDescriptor catalogTool(const VoiceWorkflowConnectorConfig& connector, const QString& provider, const QString& toolName)
{
    VoiceWorkflowToolDescriptor tool;
    tool.serverID = connector.id.toString(QUuid::WithoutBraces).toLower();
    tool.serverName = connector.displayName;
    tool.providerID = provider;
    tool.toolName = toolName;
    tool.toolDescription = QStringLiteral("Creates one item.");
    return tool;
}

class ContentActionBackendPlanTest : public ::testing::Test {
protected:
    FlowRig rig;
    VoiceWorkflowConnectorConfig notes = connectorOf(VoiceWorkflowConnectorKind::appleNotes, QStringLiteral("Notes"));
    VoiceWorkflowConnectorConfig calendar = connectorOf(VoiceWorkflowConnectorKind::appleCalendar, QStringLiteral("Calendar"));
    ExpressionAgent agent;
    QNetworkAccessManager network;
    VenkalFakeBackend backend;
    FakeVoiceWorkflowPlan fake { backend };
    std::unique_ptr<FirebaseVoiceWorkflowService> service;
    std::unique_ptr<ContentActionVoicePlans> plans;
    QStringList casts;

    void SetUp() override
    {
        backend.acceptIDToken(backendToken, QStringLiteral("account-1"));
        rig.start({ notes, calendar });
        ASSERT_FALSE(rig.hub->userData().workspace().agents.isEmpty());
        agent = rig.hub->userData().workspace().agents.first();
        BackendFunctionClientOptions options;
        options.origins = BackendOrigins { backend.origin().toString(), QString() };
        options.internalTestMode = [] { return false; };
        options.installationIdentifier = [] { return QStringLiteral("install-1"); };
        service = std::make_unique<FirebaseVoiceWorkflowService>(
            FirebaseVoiceWorkflowService::PreviewSurface::voice, &network, nullptr, nullptr, options);
        ContentActionVoicePlans::Dependencies dependencies;
        // The request as the planner's client sends it, its failures as the hub's own sender maps them.
        dependencies.plan = [this](TranscriptRequestPayload payload, QString idToken) -> QCoro::Task<Result<VoiceWorkflowPlanResponse, CaughtError>> {
            const VoiceWorkflowPlanningClient client(*service);
            QCoro::Task<VoiceWorkflowPlanningClient::Answer<VoiceWorkflowPlanResponse>> sending
                = client.plan(std::move(payload), std::move(idToken));
            VoiceWorkflowPlanningClient::Answer<VoiceWorkflowPlanResponse> answer = co_await std::move(sending);
            if (!answer)
                co_return Unexpected { voiceWorkflowPlanningFailureError(answer.error()) };
            co_return std::move(*answer);
        };
        dependencies.now = [] { return testing::kNow; };
        dependencies.submitCast = [this](ExpressionAgent, QString instruction) -> QCoro::Task<void> {
            casts << instruction;
            co_return;
        };
        plans = std::make_unique<ContentActionVoicePlans>(*rig.hub, rig.flow(), std::move(dependencies));
    }

    bool plan(const QString& instruction, const QString& source)
    {
        const QList<VoiceWorkflowToolDescriptor> catalog { catalogTool(notes, QStringLiteral("apple_notes"), QStringLiteral("apple_notes.create_note")),
            catalogTool(calendar, QStringLiteral("apple_calendar"), QStringLiteral("apple_calendar.create_event")) };
        return resultOf(plans->planVoiceInstruction(instruction, source, QUuid::createUuid(), ContentActionSourceKind::selectedText,
            catalog, VoiceWorkflowAppContext {}, agent, backendToken, testing::kNow.addSecs(-4)));
    }
};

TEST_F(ContentActionBackendPlanTest, EachWayThePlannerAnswersEndsInItsOwnOutcome)
{
    const QString source = QStringLiteral("Budget review moved to Friday.");
    struct Row {
        const char* scenario;
        bool taken; // false: left to the text answer
        QString title; // of the panel shown; empty for none
        bool reviewed;
    };
    const QList<Row> rows {
        { scenarios::note, true, {}, true },
        { scenarios::timedEvent, true, {}, true },
        { scenarios::allDayEvent, true, QString::fromUtf8("All-day events aren’t supported"), false },
        { scenarios::noSteps, false, {}, false },
        { scenarios::forbiddenEdit, true, QStringLiteral("Action blocked"), false },
        { scenarios::severalSteps, true, QStringLiteral("Use Vozudi Ridi"), false },
        { scenarios::unavailable, true, QStringLiteral("Zuviz Arazer unavailable"), false },
        { scenarios::notAPlan, true, QStringLiteral("Zuviz Arazer unavailable"), false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.scenario);
        fake.contentActionScenario = QLatin1String(row.scenario);
        rig.hub->statusHUD().hide(StatusHUDController::DismissReason::manual);
        rig.hub->panels().setPendingContentActionReview(std::nullopt);
        const qsizetype asked = fake.callsOf(QStringLiteral("plan:content_actions")).size();
        EXPECT_EQ(plan(QStringLiteral("Save this"), source), row.taken);
        EXPECT_EQ(fake.callsOf(QStringLiteral("plan:content_actions")).size(), asked + 1);
        if (row.title.isEmpty())
            EXPECT_EQ(rig.shownTitle(), QString());
        else
            EXPECT_TRUE(rig.shows(row.title)) << rig.shownTitle().toStdString();
        EXPECT_EQ(rig.hub->panels().pendingContentActionReview().has_value(), row.reviewed)
            << rig.shownTitle().toStdString() << " / " << rig.hub->runtimeStatus().statusMessage().toStdString();
    }
    EXPECT_TRUE(fake.violations().isEmpty()) << fake.violations().join('\n').toStdString();
    EXPECT_TRUE(backend.violations().isEmpty()) << backend.violations().join('\n').toStdString();
    EXPECT_TRUE(rig.written.isEmpty());
}

TEST_F(ContentActionBackendPlanTest, TheReviewHoldsWhatThePlannerMadeOfTheRequest)
{
    const QString source = QStringLiteral("  Budget review moved to Friday.\n");
    fake.contentActionScenario = QLatin1String(scenarios::note);
    ASSERT_TRUE(plan(QStringLiteral(" save this as a note "), source));
    std::optional<ContentActionPreparedReview> review = rig.hub->panels().pendingContentActionReview();
    ASSERT_TRUE(review) << fake.log().join('\n').toStdString() << rig.hub->runtimeStatus().statusMessage().toStdString();
    // The planner was sent the trimmed source and wrote it as the note's content.
    EXPECT_EQ(review->payload, QStringLiteral("Budget review moved to Friday."));
    EXPECT_EQ(review->itemTitle, QLatin1String(scenarios::noteTitle));
    EXPECT_EQ(review->connectorID, notes.id);
    EXPECT_FALSE(review->calendarEvent);
    const FakeVoiceWorkflowPlan::Call sent = fake.callsOf(QStringLiteral("plan:content_actions")).last();
    EXPECT_EQ(sent.body.value(QStringLiteral("command")).toString(), QStringLiteral("save this as a note"));
    EXPECT_EQ(sent.body.value(QStringLiteral("tool_catalog")).toArray().size(), 2);

    fake.contentActionScenario = QLatin1String(scenarios::timedEvent);
    rig.hub->panels().setPendingContentActionReview(std::nullopt);
    ASSERT_TRUE(plan(QStringLiteral("put it on my calendar"), source));
    review = rig.hub->panels().pendingContentActionReview();
    ASSERT_TRUE(review);
    EXPECT_EQ(review->connectorID, calendar.id);
    ASSERT_TRUE(review->calendarEvent);
    const ContentActionCalendarEventPayload& event = *review->calendarEvent;
    EXPECT_EQ(event.title, QLatin1String(scenarios::eventTitle));
    EXPECT_FALSE(event.isAllDay);
    EXPECT_EQ(event.startDate.secsTo(event.endDate), scenarios::eventMinutes * 60);
    // Tomorrow at nine where the request was made, in the zone the request named.
    const QTimeZone zone(event.timeZoneIdentifier.toUtf8());
    ASSERT_TRUE(zone.isValid()) << event.timeZoneIdentifier.toStdString();
    EXPECT_EQ(event.startDate.toTimeZone(zone).time(), QTime(9, 0));
    EXPECT_EQ(event.startDate.toTimeZone(zone).date(), testing::kNow.toLocalTime().toTimeZone(zone).date().addDays(1));
    EXPECT_TRUE(casts.isEmpty());
}

TEST(ContentActionBackendPlanScenarios, AScenarioWhoseToolTheCatalogLacksIsRefusedAsThePlannerWould)
{
    const QJsonObject noCatalog { { QStringLiteral("command"), QStringLiteral("save") }, { QStringLiteral("tool_catalog"), QJsonArray() } };
    for (const char* scenario : { scenarios::note, scenarios::timedEvent, scenarios::allDayEvent, scenarios::severalSteps }) {
        SCOPED_TRACE(scenario);
        const scenarios::Answer answered = scenarios::answer(QLatin1String(scenario), noCatalog, QString());
        EXPECT_EQ(answered.status, 422);
        EXPECT_EQ(answered.body.value(QStringLiteral("error_code")).toString(), QStringLiteral("voice_workflow_plan_failed"));
    }
    EXPECT_EQ(scenarios::answer(QStringLiteral("no_such_plan"), noCatalog, QString()).status, 400);
}

} // namespace
} // namespace venkal
