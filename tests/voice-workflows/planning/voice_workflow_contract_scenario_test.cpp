// The test backend's contract plans as the real planning client and execution session read
// them: a fake whose plan the client refuses, or whose plan asks nothing or writes before its
// question is answered, would make every end-to-end run of it fail far from the cause.
#include "voice-workflows/planning/voice_workflow_planning_client.h"

#include "app/assistants/agents/expression_agent.h"
#include "tests/support/services/fake_contract_workflow_plans.h"
#include "tests/support/services/fake_voice_workflow_plan.h"
#include "tests/support/services/venkal_fake_backend.h"
#include "tests/support/runner/test_wait.h"
#include "voice-workflows/plan/voice_workflow_resolution_event.h"
#include "voice-workflows/session/voice_workflow_execution_session.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace venkal::contract_scenario_test {
namespace {

namespace plans = testing::contract_workflow_plans;
using testing::FakeVoiceWorkflowPlan;
using testing::VenkalFakeBackend;

const QString token = QStringLiteral("scenario-token");
const QUuid calendarID = QUuid::fromString(QStringLiteral("{0c8a7f5e-1111-4a2b-9c3d-000000000001}"));
const QUuid vaultID = QUuid::fromString(QStringLiteral("{0c8a7f5e-2222-4a2b-9c3d-000000000002}"));
const QUuid notionID = QUuid::fromString(QStringLiteral("{0c8a7f5e-3333-4a2b-9c3d-000000000003}"));

QList<VoiceWorkflowConnectorConfig> connectors()
{
    VoiceWorkflowConnectorConfig calendar;
    calendar.id = calendarID;
    calendar.kind = VoiceWorkflowConnectorKind::appleCalendar;
    calendar.displayName = QStringLiteral("Calendar");
    VoiceWorkflowConnectorConfig vault;
    vault.id = vaultID;
    vault.kind = VoiceWorkflowConnectorKind::obsidianVault;
    vault.displayName = QStringLiteral("Vault");
    vault.endpointURLString = QStringLiteral("/tmp/vault");
    VoiceWorkflowConnectorConfig notion;
    notion.id = notionID;
    notion.kind = VoiceWorkflowConnectorKind::notionAPI;
    notion.displayName = QStringLiteral("Notion");
    return { calendar, vault, notion };
}

VoiceWorkflowToolDescriptor tool(const QUuid& id, const QString& name, const QString& provider, const QString& toolName,
    const std::optional<QString>& defaultTarget)
{
    VoiceWorkflowToolDescriptor descriptor;
    descriptor.serverID = id.toString(QUuid::WithoutBraces).toLower();
    descriptor.serverName = name;
    descriptor.providerID = provider;
    descriptor.toolName = toolName;
    descriptor.toolDescription = QStringLiteral("Creates one item.");
    if (defaultTarget) {
        descriptor.deviceDefaultTarget = *defaultTarget;
        descriptor.targetCatalog = QList { VoiceWorkflowToolTargetDescriptor { *defaultTarget, name, std::nullopt, true } };
    }
    return descriptor;
}

VoiceWorkflowQuickCommandRequestContext requestContext(QList<VoiceWorkflowToolDescriptor> catalog)
{
    VoiceWorkflowQuickCommandRequestContext context;
    context.toolCatalog = std::move(catalog);
    context.currentDateTime = QStringLiteral("2026-12-20T23:30:00.000+01:00");
    context.currentTimeZone = QStringLiteral("Europe/Berlin");
    context.currentLocale = QStringLiteral("en_US");
    return context;
}

QList<VoiceWorkflowToolDescriptor> fullCatalog()
{
    return { tool(calendarID, QStringLiteral("Calendar"), QStringLiteral("apple_calendar"), QStringLiteral("apple_calendar.create_event"),
                 QStringLiteral("calendar-target-1")),
        tool(vaultID, QStringLiteral("Vault"), QStringLiteral("obsidian"), QStringLiteral("obsidian.create_note"),
            QStringLiteral("vault-target-1")),
        tool(notionID, QStringLiteral("Notion"), QStringLiteral("notion"), QStringLiteral("notion.create_page"), std::nullopt) };
}

class ContractScenarioTest : public ::testing::Test {
protected:
    ContractScenarioTest()
    {
        backend.acceptIDToken(token, QStringLiteral("account-1"));
        fake.contractScenario = QLatin1String(plans::eventAndNote);
    }

    BackendFunctionClientOptions options() const
    {
        BackendFunctionClientOptions options;
        options.origins = BackendOrigins { backend.origin().toString(), QString() };
        options.internalTestMode = [] { return false; };
        options.installationIdentifier = [] { return QStringLiteral("install-1"); };
        return options;
    }

    VoiceWorkflowPlanningClient::Answer<VoiceWorkflowPlanResponse> plan(const VoiceWorkflowQuickCommandRequestContext& context)
    {
        TranscriptRequestPayload payload = TranscriptRequestPayload::fromRequestContext(context);
        payload.transcript = QStringLiteral("Put the dentist on my calendar tomorrow and note what to ask");
        payload.entryPoint = QString::fromLatin1(TranscriptRequestPayload::quickCommandEntryPoint);
        return testing::resultOf(planning.plan(payload, token));
    }

    QNetworkAccessManager network;
    VenkalFakeBackend backend;
    FakeVoiceWorkflowPlan fake { backend };
    FirebaseVoiceWorkflowService service { FirebaseVoiceWorkflowService::PreviewSurface::voice, &network, nullptr, nullptr,
        options() };
    VoiceWorkflowPlanningClient planning { service };
};

// The first plan passes the client's checks and the plan contract, asks the event's start
// before anything is written, and each option answered through the real resolve comes back as
// a plan that writes the event at that option's time, then the note, under the same contract.
TEST_F(ContractScenarioTest, ThePlanAsksTheStartFirstAndEachAnswerWritesTheEventAtItsTimeThenTheNote)
{
    const VoiceWorkflowQuickCommandRequestContext context = requestContext(fullCatalog());
    // The request was made late in the evening in Berlin: "tomorrow" is the Berlin date's next day.
    const QDateTime requested = QDateTime::fromString(context.currentDateTime, Qt::ISODateWithMs);
    for (const int option : { 1, 2 }) {
        SCOPED_TRACE(option);
        const auto planned = plan(context);
        ASSERT_TRUE(planned) << fake.log().join('\n').toStdString();
        EXPECT_FALSE(planned->quickCommandPlanContractIssue());
        ASSERT_EQ(planned->workflow.steps.size(), 2);

        VoiceWorkflowExecutionSession asking = VoiceWorkflowExecutionSession::create(
            QUuid::createUuid(), QDateTime::currentDateTime(), std::nullopt, context, *planned);
        EXPECT_EQ(asking.nextEffect(connectors(), nullptr, {}), VoiceWorkflowExecutionEffect::requestField(QStringLiteral("event")));
        const std::optional<VoiceWorkflowResolutionRequest> question
            = asking.activeVoiceCommandV2ResolutionRequest(QStringLiteral("event"));
        ASSERT_TRUE(question);
        EXPECT_TRUE(question->hasVersionedResolutionContext());
        EXPECT_TRUE(question->hasValidVoiceCommandV2HUDMetadata());
        ASSERT_EQ(question->groundedOptions().size(), 2);
        const auto event = VoiceWorkflowResolutionEvent::selecting(
            *question, question->groundedOptions().at(option - 1), planned->basePlanSnapshot);
        const auto revised = testing::resultOf(planning.resolve(planned->transcript, context, std::nullopt, event, token));
        ASSERT_TRUE(revised) << fake.log().join('\n').toStdString();
        EXPECT_FALSE(revised->quickCommandPlanContractIssue());
        EXPECT_EQ(revised->workflow.planVersion, 2);
        EXPECT_TRUE(revised->workflow.resolutionRequests.isEmpty());
        const VoiceWorkflowPlanStep& written = revised->workflow.steps.first();
        const QDateTime start = QDateTime::fromString(written.arguments.value(QStringLiteral("start_date")), Qt::ISODate);
        const QDateTime expected = plans::optionStart(requested, context.currentTimeZone, option);
        EXPECT_EQ(start, expected);
        EXPECT_EQ(expected.toTimeZone(QTimeZone("Europe/Berlin")).date(), QDate(2026, 12, 21));
        EXPECT_EQ(QDateTime::fromString(written.arguments.value(QStringLiteral("end_date")), Qt::ISODate), expected.addSecs(3600));

        VoiceWorkflowExecutionSession writing
            = VoiceWorkflowExecutionSession::create(asking.runID, asking.startedAt, std::nullopt, context, *revised);
        EXPECT_EQ(writing.nextEffect(connectors(), nullptr, {}), VoiceWorkflowExecutionEffect::dispatch({ QStringLiteral("event") }));
        const VoiceWorkflowLedgerStatuses eventWritten { { QStringLiteral("event"), VoiceWorkflowPlanStepLedgerStatus::dispatched } };
        EXPECT_EQ(writing.nextEffect(connectors(), nullptr, eventWritten),
            VoiceWorkflowExecutionEffect::dispatch({ QStringLiteral("note") }));
    }
    // Both bodies went out as a planner reads them.
    EXPECT_TRUE(fake.violations().isEmpty()) << fake.violations().join('\n').toStdString();
    EXPECT_EQ(fake.callsOf(QStringLiteral("plan:voice_quick_command")).size(), 2);
    EXPECT_EQ(fake.callsOf(QStringLiteral("resolve")).size(), 2);
}

// The page and the unrelated note ask nothing and go one after the other, the page first: a write
// whose answer is lost leaves the note as the one unrelated outcome that could go on.
TEST_F(ContractScenarioTest, APageAndAnUnrelatedNoteAreWrittenOneAfterTheOtherWithoutAQuestion)
{
    fake.contractScenario = QLatin1String(plans::pageThenNote);
    const VoiceWorkflowQuickCommandRequestContext context = requestContext(fullCatalog());
    const auto planned = plan(context);
    ASSERT_TRUE(planned) << fake.log().join('\n').toStdString();
    EXPECT_FALSE(planned->quickCommandPlanContractIssue());
    EXPECT_TRUE(planned->workflow.resolutionRequests.isEmpty());
    VoiceWorkflowExecutionSession session
        = VoiceWorkflowExecutionSession::create(QUuid::createUuid(), QDateTime::currentDateTime(), std::nullopt, context, *planned);
    EXPECT_EQ(session.nextEffect(connectors(), nullptr, {}), VoiceWorkflowExecutionEffect::dispatch({ QStringLiteral("page") }));
    const VoiceWorkflowLedgerStatuses pageWritten { { QStringLiteral("page"), VoiceWorkflowPlanStepLedgerStatus::dispatched } };
    EXPECT_EQ(session.nextEffect(connectors(), nullptr, pageWritten), VoiceWorkflowExecutionEffect::dispatch({ QStringLiteral("note") }));
    EXPECT_EQ(planned->workflow.steps.first().arguments.value(QStringLiteral("title")), QLatin1String(plans::pageTitle));
}

// What the scenario cannot plan or answer it refuses with the planner's own codes, so a run
// against a desktop without the calendar or the vault stops at the plan, naming why.
TEST_F(ContractScenarioTest, ACatalogWithoutTheCalendarOrAForeignAnswerIsRefused)
{
    const auto withoutCalendar = plan(requestContext({ fullCatalog().at(1) }));
    ASSERT_FALSE(withoutCalendar);
    EXPECT_EQ(fake.calls().last().status, 422);
    EXPECT_EQ(fake.calls().last().body.value(QStringLiteral("tool_catalog")).toArray().size(), 1);

    const VoiceWorkflowQuickCommandRequestContext context = requestContext(fullCatalog());
    const auto planned = plan(context);
    ASSERT_TRUE(planned);
    const auto question = planned->workflow.resolutionRequests.first();
    VoiceWorkflowResolutionOption foreign = question.groundedOptions().first();
    foreign.writeSignature = QStringLiteral("ws-forged");
    const auto refused = testing::resultOf(planning.resolve(planned->transcript, context, std::nullopt,
        VoiceWorkflowResolutionEvent::selecting(question, foreign, planned->basePlanSnapshot), token));
    ASSERT_FALSE(refused);
    EXPECT_EQ(fake.calls().last().status, 400);
}

} // namespace
} // namespace venkal::contract_scenario_test
