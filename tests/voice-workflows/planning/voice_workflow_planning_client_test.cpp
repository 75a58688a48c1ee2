#include "voice-workflows/planning/voice_workflow_planning_client.h"

#include "app/assistants/agents/expression_agent.h"
#include "app/errors/localized_error_message.h"
#include "tests/support/fakes/fake_runtime_admission.h"
#include "tests/support/runner/qt_test_printing.h"
#include "tests/support/services/fake_voice_workflow_plan.h"
#include "tests/support/services/loopback_http_server.h"
#include "tests/support/services/venkal_fake_backend.h"
#include "tests/support/runner/test_wait.h"
#include "voice-workflows/execution/voice_workflow_revision_planning.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::FakeVoiceWorkflowPlan;
using testing::VenkalFakeBackend;
using Script = FakeVoiceWorkflowPlan::Script;
using ServiceCase = FirebaseAuthenticatedServiceError::Case;

const QString token = QStringLiteral("planning-secret-token");

VoiceWorkflowToolDescriptor tool(const QString& name)
{
    VoiceWorkflowToolDescriptor descriptor;
    descriptor.serverID = QStringLiteral("6a0b1c2d-0000-4000-8000-00000000000a");
    descriptor.serverName = QStringLiteral("Notes");
    descriptor.toolName = name;
    descriptor.toolDescription = QStringLiteral("Creates a note.");
    return descriptor;
}

VoiceWorkflowQuickCommandRequestContext requestContext(QList<VoiceWorkflowToolDescriptor> catalog = {})
{
    VoiceWorkflowQuickCommandRequestContext context;
    context.toolCatalog = std::move(catalog);
    context.interfaceLanguage = InterfaceLanguage::german;
    context.currentDateTime = QStringLiteral("2026-03-14T10:00:00.000+01:00");
    context.currentTimeZone = QStringLiteral("Europe/Berlin");
    context.currentLocale = QStringLiteral("de_DE");
    return context;
}

ExpressionAgent customAgent()
{
    ExpressionAgent agent;
    agent.id = QUuid(QStringLiteral("{A1B2C3D4-0000-4000-8000-0000000000FF}"));
    agent.name = QStringLiteral(" \n Meeting notes\t");
    agent.summary = QStringLiteral("  Sums up ");
    agent.instructions = QStringLiteral("Short lines.\n");
    agent.inputLanguage = ExpressionInputLanguage::english;
    return agent;
}

QJsonObject objectOf(const QByteArray& bytes)
{
    return QJsonDocument::fromJson(bytes).object();
}

class VoiceWorkflowPlanningClientTest : public ::testing::Test {
protected:
    VoiceWorkflowPlanningClientTest() { backend.acceptIDToken(token, QStringLiteral("account-1")); }

    BackendFunctionClientOptions options(bool withOrigin = true) const
    {
        BackendFunctionClientOptions options;
        options.origins = BackendOrigins { withOrigin ? backend.origin().toString() : QString(), QString() };
        options.internalTestMode = [] { return false; };
        options.installationIdentifier = [] { return QStringLiteral("install-1"); };
        return options;
    }

    // A first plan from the fake, to answer a question of.
    VoiceWorkflowPlanResponse firstPlan()
    {
        TranscriptRequestPayload payload = TranscriptRequestPayload::fromRequestContext(requestContext());
        payload.transcript = QStringLiteral("Note that the meeting moved");
        payload.entryPoint = QStringLiteral("voice_quick_command");
        auto planned = testing::resultOf(planning.plan(payload, token));
        EXPECT_TRUE(planned);
        return planned ? *planned : VoiceWorkflowPlanResponse {};
    }

    VoiceWorkflowResolutionEvent eventFor(const VoiceWorkflowPlanResponse& plan,
        VoiceWorkflowResolutionEventKind kind = VoiceWorkflowResolutionEventKind::selectOption)
    {
        VoiceWorkflowResolutionEvent event;
        event.runID = plan.runID.value_or(QString());
        event.planID = plan.planID.value_or(QString());
        event.requestID = QStringLiteral("request-1");
        event.stepID = QStringLiteral("step-1");
        event.basePlanVersion = plan.workflow.planVersion;
        event.catalogFingerprint = plan.workflow.catalogFingerprint;
        event.eventKind = kind;
        if (kind == VoiceWorkflowResolutionEventKind::selectOption)
            event.optionID = QStringLiteral("option-1");
        event.basePlan = plan.basePlanSnapshot;
        return event;
    }

    QNetworkAccessManager network;
    VenkalFakeBackend backend;
    FakeVoiceWorkflowPlan plans { backend };
    FirebaseVoiceWorkflowService service { FirebaseVoiceWorkflowService::PreviewSurface::voice, &network, nullptr,
        nullptr, options() };
    VoiceWorkflowPlanningClient planning { service };
};

TEST_F(VoiceWorkflowPlanningClientTest, AResolutionSendsExactlyItsKeysAndGetsTheRevisedPlan)
{
    const VoiceWorkflowPlanResponse plan = firstPlan();
    ASSERT_EQ(plan.workflow.planVersion, 1);
    plans.clearScripts();

    VoiceWorkflowQuickCommandRequestContext context = requestContext();
    context.appContext = VoiceWorkflowAppContext { QStringLiteral("Editor"), std::nullopt, std::nullopt };
    const auto revised = testing::resultOf(planning.resolve(QStringLiteral("  Note that the meeting moved "), context,
        std::nullopt, eventFor(plan), QStringLiteral(" ") + token + QStringLiteral("\n")));
    ASSERT_TRUE(revised);
    EXPECT_EQ(revised->workflow.planVersion, 2);
    EXPECT_EQ(revised->planID, plan.planID);

    const auto resolutions = plans.callsOf("resolve");
    ASSERT_EQ(resolutions.size(), 1);
    // Proven on the bytes the backend read: no null anywhere at the top, an empty catalog
    // still sent, the context strings as kept, the transcript untouched.
    const QJsonObject body = objectOf(resolutions.first().rawBody);
    EXPECT_EQ(body.keys(), (QStringList { "app_context", "current_datetime", "current_locale", "current_time_zone",
                               "entry_point", "interface_language", "resolution_event", "tool_catalog", "transcript" }));
    EXPECT_EQ(body.value("tool_catalog"), QJsonArray());
    EXPECT_EQ(body.value("entry_point").toString(), "voice_quick_command");
    EXPECT_EQ(body.value("interface_language").toString(), "german");
    EXPECT_EQ(body.value("current_datetime").toString(), "2026-03-14T10:00:00.000+01:00");
    EXPECT_EQ(body.value("transcript").toString(), "  Note that the meeting moved ");
    EXPECT_EQ(body.value("resolution_event").toObject().value("event_kind").toString(), "select_option");
    EXPECT_FALSE(resolutions.first().rawBody.contains("null"));
    EXPECT_TRUE(plans.violations().isEmpty()) << plans.violations().join('\n').toStdString();
    EXPECT_TRUE(backend.violations().isEmpty()) << backend.violations().join('\n').toStdString();
    // The log keeps the raw bodies and never the token.
    ASSERT_FALSE(plans.rawLog().isEmpty());
    EXPECT_TRUE(plans.rawLog().last().contains("Bearer [redacted]"));
    EXPECT_FALSE(plans.rawLog().join('\n').contains(token));

    // An answer to the superseded version is stale on the backend.
    const auto stale = testing::resultOf(
        planning.resolve(QStringLiteral("x"), requestContext(), std::nullopt, eventFor(plan), token));
    ASSERT_FALSE(stale);
    const auto* refusal = stale.error().as<VoiceWorkflowResolutionServiceError>();
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->kind(), VoiceWorkflowResolutionServiceError::Kind::stale);
    EXPECT_EQ(refusal->statusCode, 409);
    EXPECT_FALSE(refusal->retryable);
}

TEST_F(VoiceWorkflowPlanningClientTest, TheAssistantContextIsSentOnlyForTheUsersOwnAssistant)
{
    ExpressionAgent builtIn = customAgent();
    builtIn.isBuiltIn = true;
    ExpressionAgent core = customAgent();
    core.origin = ExpressionAgentOrigin::coreBuiltin;
    ExpressionAgent translating = customAgent();
    translating.translationTargetLanguage = TranslationTargetLanguage::japanese;
    const struct {
        const char* what;
        std::optional<ExpressionAgent> agent;
        std::optional<QJsonObject> expected;
    } cases[] = {
        { "no assistant", std::nullopt, std::nullopt },
        { "built in", builtIn, std::nullopt },
        { "core built-in origin", core, std::nullopt },
        { "custom, no translation", customAgent(),
            QJsonObject { { "agentID", "a1b2c3d4-0000-4000-8000-0000000000ff" }, { "name", "Meeting notes" },
                { "summary", "Sums up" }, { "instructions", "Short lines." }, { "defaultOutputLanguage", "english" } } },
        { "custom, translating", translating,
            QJsonObject { { "agentID", "a1b2c3d4-0000-4000-8000-0000000000ff" }, { "name", "Meeting notes" },
                { "summary", "Sums up" }, { "instructions", "Short lines." }, { "defaultOutputLanguage", "english" },
                { "translationTargetLanguage", "japanese" } } },
    };
    const VoiceWorkflowResolutionEvent event;
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        const QJsonObject body = objectOf(VoiceWorkflowPlanningClient::resolutionPayload(QStringLiteral("t"),
            requestContext({ tool("notes.create") }), each.agent ? &*each.agent : nullptr, event)
                                              .toJson());
        EXPECT_EQ(body.contains("agent_context"), each.expected.has_value());
        if (each.expected) {
            EXPECT_EQ(body.value("agent_context").toObject(), *each.expected);
        }
        EXPECT_EQ(body.value("tool_catalog").toArray().size(), 1);
    }
}

TEST_F(VoiceWorkflowPlanningClientTest, AFailureStatusBecomesTheResolutionRefusal)
{
    const VoiceWorkflowPlanResponse plan = firstPlan();
    const struct {
        const char* what;
        Script script;
        QString code;
        QString message;
        int status;
        bool retryable;
    } cases[] = {
        { "409 with only a padded error", Script::raw(409, R"({"error":"  voice_workflow_resolution_stale "})"),
            "voice_workflow_resolution_stale", "", 409, false },
        { "503 without a body", Script::raw(503, {}), "voice_workflow_resolution_failed", "", 503, true },
        { "503 that says not retryable", Script::raw(503, R"({"retryable":false,"message":" Busy "})"),
            "voice_workflow_resolution_failed", "Busy", 503, false },
        { "429 with the flag in extra", Script::raw(429, R"({"error_code":"rate_limited","extra":{"retryable":false}})"),
            "rate_limited", "", 429, false },
        { "not JSON", Script::raw(500, "<html>oops</html>"), "voice_workflow_resolution_failed", "", 500, true },
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        plans.enqueue("resolve", each.script);
        const auto result
            = testing::resultOf(planning.resolve(QStringLiteral("t"), requestContext(), std::nullopt, eventFor(plan), token));
        ASSERT_FALSE(result);
        const auto* refusal = result.error().as<VoiceWorkflowResolutionServiceError>();
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->code, each.code);
        EXPECT_EQ(refusal->serverMessage, each.message);
        EXPECT_EQ(refusal->statusCode, each.status);
        EXPECT_EQ(refusal->retryable, each.retryable);
    }
}

TEST_F(VoiceWorkflowPlanningClientTest, ASuccessThatIsNoCurrentPlanIsAnInvalidResponse)
{
    const VoiceWorkflowPlanResponse plan = firstPlan();
    for (const Script& script : { Script::edited([](QJsonObject& body) { body.insert("schema_version", 1); }),
             Script::raw(200, "{}"), Script::raw(200, "not json") }) {
        plans.enqueue("resolve", script);
        const auto result
            = testing::resultOf(planning.resolve(QStringLiteral("t"), requestContext(), std::nullopt, eventFor(plan), token));
        ASSERT_FALSE(result);
        const auto* error = result.error().as<FirebaseAuthenticatedServiceError>();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->errorCase(), ServiceCase::invalidResponse);
    }
}

TEST_F(VoiceWorkflowPlanningClientTest, ABlankTokenOrACancelledTaskSendsNothing)
{
    VoiceWorkflowPlanResponse plan;
    const auto blank = testing::resultOf(
        planning.resolve(QStringLiteral("t"), requestContext(), std::nullopt, eventFor(plan), QStringLiteral(" \n\t")));
    ASSERT_FALSE(blank);
    ASSERT_TRUE(blank.error().as<FirebaseAuthenticatedServiceError>());
    EXPECT_EQ(blank.error().as<FirebaseAuthenticatedServiceError>()->errorCase(), ServiceCase::missingAuthToken);
    CancellationToken cancelled;
    cancelled.cancel();
    const auto stopped = testing::resultOf(
        planning.resolve(QStringLiteral("t"), requestContext(), std::nullopt, eventFor(plan), token, cancelled));
    ASSERT_FALSE(stopped);
    EXPECT_TRUE(stopped.error().isCancelled());
    EXPECT_TRUE(backend.functionCalls().isEmpty());
    EXPECT_TRUE(backend.server().requests().isEmpty());
}

TEST_F(VoiceWorkflowPlanningClientTest, ARedirectToAnotherHostNeverCarriesTheTokenThere)
{
    testing::LoopbackHttpServer elsewhere;
    ASSERT_TRUE(elsewhere.isListening());
    QUrl target = elsewhere.url(QStringLiteral("/collect"));
    target.setHost(QStringLiteral("localhost"));
    const VoiceWorkflowPlanResponse plan = firstPlan();
    plans.enqueue("resolve", Script::redirect(target));
    const auto result
        = testing::resultOf(planning.resolve(QStringLiteral("t"), requestContext(), std::nullopt, eventFor(plan), token));
    ASSERT_FALSE(result);
    ASSERT_TRUE(result.error().as<VoiceWorkflowResolutionServiceError>());
    EXPECT_EQ(result.error().as<VoiceWorkflowResolutionServiceError>()->statusCode, 307);
    QTest::qWait(100);
    EXPECT_TRUE(elsewhere.requests().isEmpty());
}

TEST_F(VoiceWorkflowPlanningClientTest, AHungOrResetExchangeEndsAsATransportFailure)
{
    FirebaseVoiceWorkflowTimeouts quick;
    quick.ordinary = std::chrono::milliseconds(300);
    FirebaseVoiceWorkflowService impatient { FirebaseVoiceWorkflowService::PreviewSurface::voice, &network, nullptr,
        nullptr, options(), quick };
    VoiceWorkflowPlanningClient client { impatient };
    const VoiceWorkflowPlanResponse plan = firstPlan();
    plans.enqueue("resolve", Script::held());
    const auto hung
        = testing::resultOf(client.resolve(QStringLiteral("t"), requestContext(), std::nullopt, eventFor(plan), token));
    ASSERT_FALSE(hung);
    ASSERT_TRUE(hung.error().as<BackendTransportError>());
    EXPECT_EQ(hung.error().as<BackendTransportError>()->kind, BackendTransportError::Kind::timedOut);
    backend.releaseHeld();

    // A trickled answer still arrives whole; a reset one does not. (The released answer moved
    // the first plan on.)
    const VoiceWorkflowPlanResponse second = firstPlan();
    plans.enqueue("resolve", Script::delayed(std::chrono::milliseconds(100)));
    const auto trickled
        = testing::resultOf(planning.resolve(QStringLiteral("t"), requestContext(), std::nullopt, eventFor(second), token));
    ASSERT_TRUE(trickled);
    EXPECT_EQ(trickled->workflow.planVersion, 2);
    for (int attempt = 0; attempt < 3; ++attempt)
        plans.enqueue("resolve", Script::dropped());
    const auto reset
        = testing::resultOf(planning.resolve(QStringLiteral("t"), requestContext(), std::nullopt, eventFor(*trickled), token));
    ASSERT_FALSE(reset);
    EXPECT_TRUE(reset.error().as<BackendTransportError>());
}

// The user reads what happened to a plan request that got no usable answer, whether the broker
// carried it or not, never that nothing could be prepared.
TEST_F(VoiceWorkflowPlanningClientTest, AnAnswerTooLargeOrNoneInTimeTellsTheUserWhich)
{
    const QString tooLarge = QStringLiteral("The Vozudi Ridi planning service sent an answer too large to read. Try a shorter request.");
    const QString late = QStringLiteral("The Vozudi Ridi planning service did not answer in time. Please try again.");
    TranscriptRequestPayload payload = TranscriptRequestPayload::fromRequestContext(requestContext());
    payload.transcript = QStringLiteral("Note that the meeting moved");
    payload.entryPoint = QStringLiteral("voice_quick_command");
    const auto userText = [](const VoiceWorkflowPlanningClient::Answer<VoiceWorkflowPlanResponse>& answer) {
        EXPECT_FALSE(answer);
        return answer ? QString() : error_texts::localizedErrorMessage(voiceWorkflowPlanningFailureError(answer.error()), InterfaceLanguage::english, {});
    };

    QStringList log;
    testing::FakeRuntimeAdmission broker(log);
    FirebaseVoiceWorkflowService brokered { FirebaseVoiceWorkflowService::PreviewSurface::voice, &network, nullptr, &broker, options() };
    const VoiceWorkflowPlanningClient throughBroker { brokered };
    broker.performFailure = RuntimeAdmissionServiceError::transport(
        BackendTransportError { BackendTransportError::Kind::responseTooLarge, QStringLiteral("over 16 MiB") });
    EXPECT_EQ(userText(testing::resultOf(throughBroker.plan(payload, token))), tooLarge);
    broker.performFailure = RuntimeAdmissionServiceError::timedOut();
    EXPECT_EQ(userText(testing::resultOf(throughBroker.plan(payload, token))), late);
    // Any other failure of the broker keeps its own text.
    broker.performFailure = RuntimeAdmissionServiceError::transport(BackendTransportError { BackendTransportError::Kind::network, {} });
    EXPECT_EQ(userText(testing::resultOf(throughBroker.plan(payload, token))),
        RuntimeAdmissionServiceError::transport({}).message(InterfaceLanguage::english));

    FirebaseVoiceWorkflowTimeouts quick;
    quick.ordinary = std::chrono::milliseconds(300);
    FirebaseVoiceWorkflowService impatient { FirebaseVoiceWorkflowService::PreviewSurface::voice, &network, nullptr, nullptr, options(), quick };
    plans.enqueue("plan:voice_quick_command", Script::held());
    EXPECT_EQ(userText(testing::resultOf(VoiceWorkflowPlanningClient { impatient }.plan(payload, token))), late);
    backend.releaseHeld();
}

TEST_F(VoiceWorkflowPlanningClientTest, PlansByEntryPoint)
{
    TranscriptRequestPayload content = TranscriptRequestPayload::fromRequestContext(requestContext({ tool("notes.create") }));
    content.entryPoint = QStringLiteral("content_actions");
    content.command = QStringLiteral("Turn this into tasks");
    content.sourceText = QStringLiteral("Buy milk. Call Ana.");
    const auto planned = testing::resultOf(planning.plan(content, token));
    ASSERT_TRUE(planned);
    EXPECT_EQ(planned->transcript, "Turn this into tasks");
    ASSERT_EQ(plans.callsOf("plan:content_actions").size(), 1);
    const QJsonObject body = plans.callsOf("plan:content_actions").first().body;
    EXPECT_FALSE(body.contains("transcript"));
    EXPECT_EQ(body.value("source_text").toString(), "Buy milk. Call Ana.");

    TranscriptRequestPayload revision = TranscriptRequestPayload::fromRequestContext(requestContext());
    revision.entryPoint = QStringLiteral("voice_quick_command");
    revision.transcript = QStringLiteral("Make it Friday");
    revision.clientCapabilities = TranscriptRequestPayload::revisionClientCapabilities();
    ASSERT_TRUE(testing::resultOf(planning.plan(revision, token)));
    EXPECT_EQ(plans.callsOf("plan:voice_quick_command").first().body.value("client_capabilities").toArray(),
        (QJsonArray { "voice_command_v2", "voice_command_ai_text_v8" }));

    // A failure status of a plan request is the account-bound server error.
    TranscriptRequestPayload unknown = revision;
    unknown.entryPoint = QStringLiteral("somewhere_else");
    const auto refused = testing::resultOf(planning.plan(unknown, token));
    ASSERT_FALSE(refused);
    ASSERT_TRUE(refused.error().hasServerStatus(400));
    EXPECT_TRUE(plans.violations().isEmpty()) << plans.violations().join('\n').toStdString();
}

TEST_F(VoiceWorkflowPlanningClientTest, TheWarmUpIsABareOptionsRequestAndNeverFails)
{
    testing::resultOf(planning.prewarmPlanEndpoint());
    ASSERT_FALSE(backend.server().requests().isEmpty());
    const auto& warm = backend.server().requests().last();
    EXPECT_EQ(warm.method, "OPTIONS");
    EXPECT_EQ(warm.path, "/voice_workflow_plan");
    EXPECT_FALSE(warm.header("Authorization"));
    EXPECT_FALSE(warm.header("X-Venkal-Installation-ID"));
    EXPECT_TRUE(warm.body.isEmpty());

    // Without an endpoint nothing is sent and nothing fails.
    backend.server().clearRequests();
    FirebaseVoiceWorkflowService unconfigured { FirebaseVoiceWorkflowService::PreviewSurface::voice, &network, nullptr,
        nullptr, options(false) };
    testing::resultOf(VoiceWorkflowPlanningClient(unconfigured).prewarmPlanEndpoint());
    EXPECT_TRUE(backend.server().requests().isEmpty());
}

} // namespace
} // namespace venkal
