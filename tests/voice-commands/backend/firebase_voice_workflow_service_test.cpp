#include "voice-commands/backend/firebase_voice_workflow_service.h"

#include "tests/support/fakes/fake_runtime_admission.h"
#include "tests/support/services/fake_voice_workflow_plan.h"
#include "tests/support/services/venkal_fake_backend.h"
#include "tests/support/runner/test_wait.h"
#include "tests/voice-commands/preview/voice_command_preview_plan_builder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::FakeVoiceWorkflowPlan;
using testing::VenkalFakeBackend;
using voice_command_test::planOf;
using voice_command_test::readyOutcome;
using Surface = FirebaseVoiceWorkflowService::PreviewSurface;
using Failure = VoiceCommandPreviewBackendFailure;
using Script = FakeVoiceWorkflowPlan::Script;
using ServiceCase = FirebaseAuthenticatedServiceError::Case;

const QString senderToken = QStringLiteral("sender-id-token");

VoiceCommandPreviewPlan castPlan(const QString& instructionRevision = QStringLiteral("i1"))
{
    auto outcome = readyOutcome("o1");
    outcome.intentBasis = CastIntentBasis::explicitRequest;
    auto plan = planOf({ outcome });
    plan.castContext = CastContext { "content_cast_preview_v1", "s1", instructionRevision, "The source.", "Make notes." };
    return plan;
}

VoiceCommandConfirmedOutcome confirmedOutcome(const QString& id)
{
    VoiceCommandConfirmedOutcome outcome;
    outcome.outcomeID = id;
    outcome.profileID = "notes.default";
    outcome.connectorID = "notes";
    outcome.connectorKind = VoiceWorkflowConnectorKind::appleNotes;
    outcome.toolName = "notes.create";
    outcome.schemaFingerprint = "fp";
    outcome.destinationRevision = "d1";
    outcome.capabilityRevision = "r1";
    outcome.executionLocation = "macos";
    outcome.readToolName = "notes.read";
    outcome.objectIDPath = "id";
    outcome.readObjectIDArgument = "id";
    outcome.verifiedFields = { "body" };
    outcome.successEvidence = "readback";
    outcome.projectedFields = { { "body", { VoiceCommandFieldValue::Text { "Body/with slash" } } } };
    outcome.effectKey = "effect-" + id;
    return outcome;
}

QJsonObject bodyOf(const testing::LoopbackHttpRequest& request)
{
    return QJsonDocument::fromJson(request.body).object();
}

const FirebaseAuthenticatedServiceError::ServerFailure* serverFailureOf(const Failure& failure)
{
    const auto* error = failure.as<FirebaseAuthenticatedServiceError>();
    return error && error->errorCase() == ServiceCase::serverError && error->server() ? &*error->server() : nullptr;
}

class FirebaseVoiceWorkflowServiceTest : public ::testing::Test {
protected:
    FirebaseVoiceWorkflowServiceTest() { backend.acceptIDToken(senderToken, QStringLiteral("account-1")); }

    BackendFunctionClientOptions options() const
    {
        BackendFunctionClientOptions options;
        options.origins = BackendOrigins { backend.origin().toString(), QString() };
        options.internalTestMode = [] { return false; };
        options.installationIdentifier = [] { return QStringLiteral("install-1"); };
        return options;
    }

    std::unique_ptr<FirebaseVoiceWorkflowService> client(
        Surface surface = Surface::voice, FirebaseVoiceWorkflowTimeouts timeouts = {}, AgentRuntimeAdmission* admission = nullptr)
    {
        return std::make_unique<FirebaseVoiceWorkflowService>(surface, &network, nullptr, admission, options(), timeouts);
    }

    VoiceCommandConfirmPreviewRequest confirmRequest(const VoiceCommandPreviewPlan& plan = planOf({ readyOutcome("o1") }))
    {
        return { plan, plan.version, QStringLiteral("5b0e7f0e-0000-4000-8000-000000000001"), {} };
    }

    QNetworkAccessManager network;
    VenkalFakeBackend backend;
    FakeVoiceWorkflowPlan plans { backend };
};

TEST_F(FirebaseVoiceWorkflowServiceTest, SendsOneAuthenticatedPostWithTheDeviceHeadersAndOnlyTheGivenMembers)
{
    auto service = client();
    const auto accepted = testing::resultOf(
        service->confirmationStatus("plan-1", "mutation-1", QStringLiteral(" \n") + senderToken + QStringLiteral("\t")));
    ASSERT_TRUE(accepted);
    EXPECT_FALSE(*accepted);

    ASSERT_EQ(backend.functionCalls().size(), 1);
    const auto& request = backend.functionCalls().first().request;
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/voice_workflow_plan");
    EXPECT_TRUE(QUrlQuery(QString::fromUtf8(request.query)).hasQueryItem("version"));
    EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer ") + senderToken.toUtf8());
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.header("X-Venkal-Platform"), "macos");
    EXPECT_EQ(request.header("X-Venkal-Installation-ID"), "install-1");
    EXPECT_TRUE(request.header("X-Venkal-Local-Date"));
    EXPECT_TRUE(request.header("X-Venkal-Time-Zone"));
    const QJsonObject body = bodyOf(request);
    EXPECT_EQ(body.keys(), (QStringList { "client_capabilities", "client_mutation_id", "entry_point", "operation", "plan_id" }));
    EXPECT_EQ(body.value("entry_point").toString(), "voice_quick_command");
    EXPECT_EQ(body.value("client_capabilities").toArray(), QJsonArray::fromStringList(PreviewEndpointPayload::voiceClientCapabilities()));
    EXPECT_TRUE(backend.violations().isEmpty()) << backend.violations().join('\n').toStdString();

    // The acceptance of a correction sends the plans and the receipt, not the local edits.
    VoiceCommandPendingRequestCorrection pending;
    pending.basePlan = planOf({ readyOutcome("o1") });
    pending.prepared.candidate = pending.basePlan;
    pending.prepared.candidate.version = 2;
    pending.retainedMutations = { voice_command_test::mutationOf(VoiceCommandPreviewOperation::removeOutcome, "o1") };
    (void)testing::resultOf(service->acceptRequestCorrection(pending, senderToken));
    const QJsonObject accept = bodyOf(backend.functionCalls().last().request);
    EXPECT_FALSE(accept.contains("mutations"));
    EXPECT_FALSE(accept.contains("client_mutation_id"));
    EXPECT_TRUE(accept.contains("correction_candidate") && accept.contains("correction_receipt") && accept.contains("preview_plan"));
}

TEST_F(FirebaseVoiceWorkflowServiceTest, ABlankTokenSendsNothing)
{
    auto service = client();
    const auto result = testing::resultOf(service->confirmationStatus("plan-1", "mutation-1", QStringLiteral("  \n ")));
    ASSERT_FALSE(result);
    const auto* error = result.error().as<FirebaseAuthenticatedServiceError>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCase(), ServiceCase::missingAuthToken);
    EXPECT_EQ(error->kind(), FirebaseAuthenticatedServiceKind::voiceWorkflowPlan);
    EXPECT_TRUE(backend.functionCalls().isEmpty());
}

TEST_F(FirebaseVoiceWorkflowServiceTest, AnErrorStatusCarriesTheFirstUsableTextAndTheBodyAsReceived)
{
    const struct {
        const char* what;
        Script script;
        int status;
        QString message;
        std::optional<QString> detail;
    } cases[] = {
        { "502 without a body", Script::raw(502, {}), 502, "Vozudi Ridi request failed (HTTP 502).", QString() },
        { "500 with text", Script::raw(500, " Upstream exploded \n"), 500, "Upstream exploded", " Upstream exploded \n" },
        { "400 with a blank code", Script::raw(400, R"({"error_code":"  ","error":" plan_missing "})"), 400, "plan_missing",
            R"({"error_code":"  ","error":" plan_missing "})" },
        { "a code of the wrong type is no error body", Script::raw(400, R"({"error_code":7,"error":"x"})"), 400,
            R"({"error_code":7,"error":"x"})", R"({"error_code":7,"error":"x"})" },
        { "409 is only a status", Script::error(409, "preview_stale"), 409, "preview_stale", R"({"error_code":"preview_stale"})" },
        { "not UTF-8", Script::raw(500, "\xff\xfe"), 500, "Vozudi Ridi request failed (HTTP 500).", std::nullopt },
    };
    auto service = client();
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        plans.enqueue("confirmation_status", each.script);
        const auto result = testing::resultOf(service->confirmationStatus("plan-1", "mutation-1", senderToken));
        ASSERT_FALSE(result);
        const auto* server = serverFailureOf(result.error());
        ASSERT_TRUE(server);
        EXPECT_EQ(server->statusCode, each.status);
        EXPECT_EQ(server->message, each.message);
        EXPECT_EQ(server->detail, each.detail);
    }
}

TEST_F(FirebaseVoiceWorkflowServiceTest, ACastPreviewRefusalIsStructured)
{
    const struct {
        const char* what;
        Script script;
        VoiceWorkflowPlanServiceError expected;
    } cases[] = {
        { "503 without a body", Script::raw(503, {}), { "voice_command_preview_failed", 503, true, std::nullopt } },
        { "the extra's flags", Script::raw(400, R"({"error_code":"cast_refused","extra":{"retryable":true,"diagnostic_id":"d-extra"}})"),
            { "cast_refused", 400, true, QString("d-extra") } },
        { "the top level wins",
            Script::raw(400, R"({"error":" too_long ","retryable":false,"diagnostic_id":" d-top","extra":{"retryable":true,"diagnostic_id":"d-extra"}})"),
            { "too_long", 400, false, QString(" d-top") } },
        { "a 4xx is not retried by default", Script::raw(404, "gone"), { "voice_command_preview_failed", 404, false, std::nullopt } },
    };
    auto service = client(Surface::contentCast);
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        plans.enqueue("create_preview", each.script);
        PreviewEndpointPayload payload;
        payload.operation = "create_preview";
        payload.sourceText = "The source.";
        const auto result = testing::resultOf(service->performPreviewRequest<VoiceCommandPreviewPlan>(payload, senderToken));
        ASSERT_FALSE(result);
        const auto* error = result.error().as<VoiceWorkflowPlanServiceError>();
        ASSERT_TRUE(error);
        EXPECT_EQ(*error, each.expected);
    }
    // The same refusal of the voice client is the ordinary server error.
    plans.enqueue("create_preview", Script::raw(503, {}));
    PreviewEndpointPayload payload;
    payload.operation = "create_preview";
    const auto voice = testing::resultOf(client()->performPreviewRequest<VoiceCommandPreviewPlan>(payload, senderToken));
    ASSERT_FALSE(voice);
    EXPECT_TRUE(serverFailureOf(voice.error()));
}

TEST_F(FirebaseVoiceWorkflowServiceTest, TheCastClientRewritesItsRequestAndRefusesWhatItMustNotSend)
{
    auto service = client(Surface::contentCast);
    plans.enqueue("create_preview", Script::raw(200, castPlan().encode().toJson()));
    PreviewEndpointPayload payload;
    payload.operation = "create_preview";
    payload.clientCapabilities = { "voice_command_preview_v1", "voice_command_source_inputs_v1", "voice_command_preview_v1" };
    const auto created = testing::resultOf(service->performPreviewRequest<VoiceCommandPreviewPlan>(payload, senderToken));
    ASSERT_TRUE(created);
    const QJsonObject sent = bodyOf(backend.functionCalls().last().request);
    EXPECT_EQ(sent.value("entry_point").toString(), "content_cast");
    EXPECT_EQ(sent.value("client_capabilities").toArray(), (QJsonArray { "voice_command_source_inputs_v1", "content_cast_preview_v1" }));

    const qsizetype sentBefore = backend.functionCalls().size();
    PreviewEndpointPayload withTranscript;
    withTranscript.operation = "create_preview";
    withTranscript.transcript = "spoken";
    PreviewEndpointPayload accept;
    accept.operation = "accept_request_correction";
    PreviewEndpointPayload invalidCast;
    invalidCast.operation = "requalify_preview";
    invalidCast.previewPlan = castPlan();
    invalidCast.previewPlan->castContext->policy = "other";
    for (const auto& refused : { withTranscript, accept, invalidCast }) {
        SCOPED_TRACE(refused.operation.toStdString());
        const auto result = testing::resultOf(service->performPreviewRequest<VoiceCommandPreviewPlan>(refused, senderToken));
        ASSERT_FALSE(result);
        ASSERT_TRUE(result.error().as<VoiceCommandPreviewUIError>());
        EXPECT_EQ(*result.error().as<VoiceCommandPreviewUIError>(), VoiceCommandPreviewUIError::authorizationFailed);
    }
    // A voice request with a cast plan is refused the same way.
    const auto voice = testing::resultOf(client()->requalifyPreview(castPlan(), {}, {}, "m", senderToken));
    ASSERT_FALSE(voice);
    ASSERT_TRUE(voice.error().as<VoiceCommandPreviewUIError>());
    EXPECT_EQ(backend.functionCalls().size(), sentBefore);
}

TEST_F(FirebaseVoiceWorkflowServiceTest, APlanReplyMustFitTheSurfaceAndTheSentPlan)
{
    // The voice client gets a cast plan; the cast client a plan without one, then one whose
    // instruction revision alone differs from the plan it sent.
    plans.enqueue("requalify_preview", Script::raw(200, castPlan().encode().toJson()));
    const auto voice = testing::resultOf(client()->requalifyPreview(planOf({ readyOutcome("o1") }), {}, {}, "m1", senderToken));
    auto cast = client(Surface::contentCast);
    plans.enqueue("requalify_preview", Script::raw(200, planOf({ readyOutcome("o1") }).encode().toJson()));
    const auto castWithout = testing::resultOf(cast->requalifyPreview(castPlan(), {}, {}, "m2", senderToken));
    plans.enqueue("requalify_preview", Script::raw(200, castPlan("i2").encode().toJson()));
    const auto castOther = testing::resultOf(cast->requalifyPreview(castPlan(), {}, {}, "m3", senderToken));
    for (const auto* result : { &voice, &castWithout, &castOther }) {
        ASSERT_FALSE(*result);
        ASSERT_TRUE(result->error().as<VoiceCommandPreviewUIError>());
        EXPECT_EQ(*result->error().as<VoiceCommandPreviewUIError>(), VoiceCommandPreviewUIError::authorizationFailed);
    }
    // The fake's own answer (the plan sent) passes on both surfaces.
    EXPECT_TRUE(testing::resultOf(cast->requalifyPreview(castPlan(), {}, {}, "m4", senderToken)));
    EXPECT_TRUE(testing::resultOf(client()->requalifyPreview(planOf({ readyOutcome("o1") }), {}, {}, "m5", senderToken)));
}

TEST_F(FirebaseVoiceWorkflowServiceTest, AConfirmationBindsToTheServersClockAndAnUnusableReplyIsInvalidPayload)
{
    plans.confirmedOutcomes = QJsonArray { QJsonDocument::fromJson(confirmedOutcome("o1").encode().toJson()).object() };
    auto service = client();
    const auto confirmed = testing::resultOf(service->confirm(confirmRequest(), senderToken));
    ASSERT_TRUE(confirmed);
    ASSERT_TRUE(confirmed->serverTimeAnchor);
    ASSERT_TRUE(confirmed->confirmationReceipt);
    EXPECT_EQ(confirmed->confirmationReceipt->bindingFailure(*confirmed, "account-1", "live", std::nullopt, voiceCommandContinuousNow()),
        std::nullopt);
    const QJsonObject sent = bodyOf(backend.functionCalls().last().request);
    EXPECT_EQ(sent.value("plan_id").toString(), "plan-1");
    EXPECT_EQ(sent.value("base_version").toInteger(), 1);
    EXPECT_TRUE(sent.value("mutations").isArray());

    const struct {
        const char* what;
        Script script;
    } unusable[] = {
        { "server_time -1", Script::edited([](QJsonObject& body) { body.insert("server_time", -1); }) },
        { "no server_time", Script::edited([](QJsonObject& body) { body.remove("server_time"); }) },
        { "server_time as text", Script::edited([](QJsonObject& body) { body.insert("server_time", "1700000000"); }) },
        { "a policy scope on the voice client", Script::edited([](QJsonObject& body) { body.insert("policy_scope", "content_cast_preview_v1"); }) },
        { "204 without a body", Script::raw(204, {}) },
        { "not a plan", Script::raw(200, R"({"server_time": 5})") },
    };
    for (const auto& each : unusable) {
        SCOPED_TRACE(each.what);
        plans.enqueue("confirm_preview", each.script);
        const auto result = testing::resultOf(service->confirm(confirmRequest(), senderToken));
        ASSERT_FALSE(result);
        ASSERT_TRUE(result.error().as<VoiceCommandConfirmationResponseError>());
    }
    // server_time 0 still bounds the clock.
    plans.enqueue("confirm_preview", Script::edited([](QJsonObject& body) { body.insert("server_time", 0); }));
    EXPECT_TRUE(testing::resultOf(service->confirm(confirmRequest(), senderToken)));
    // An error status stays the server's error, 409 included.
    plans.enqueue("confirm_preview", Script::error(409, "preview_stale"));
    const auto stale = testing::resultOf(service->confirm(confirmRequest(), senderToken));
    ASSERT_FALSE(stale);
    ASSERT_TRUE(serverFailureOf(stale.error()));
    EXPECT_EQ(serverFailureOf(stale.error())->statusCode, 409);
}

TEST_F(FirebaseVoiceWorkflowServiceTest, ValidationAndOtherRepliesThatDoNotDecode)
{
    auto service = client();
    const VoiceCommandConfirmedPlan plan = [] {
        VoiceCommandConfirmedPlan made;
        made.contract = "c";
        made.runID = "run-1";
        made.planID = "plan-1";
        made.previewVersion = 1;
        return made;
    }();
    // Valid: the plan passed in, with the reply's anchor.
    const auto valid = testing::resultOf(service->validateConfirmation(plan, senderToken));
    ASSERT_TRUE(valid && *valid);
    EXPECT_EQ(**valid, plan);
    EXPECT_TRUE((*valid)->serverTimeAnchor);
    // Not valid: none, with or without a server time.
    plans.confirmationValid = false;
    EXPECT_EQ(testing::resultOf(service->validateConfirmation(plan, senderToken)).value(), std::nullopt);
    plans.enqueue("validate_confirmation", Script::raw(200, R"({"valid":false})"));
    EXPECT_EQ(testing::resultOf(service->validateConfirmation(plan, senderToken)).value(), std::nullopt);
    // Valid without a server time: the decoder's error.
    plans.enqueue("validate_confirmation", Script::raw(200, R"({"valid":true})"));
    const auto noTime = testing::resultOf(service->validateConfirmation(plan, senderToken));
    ASSERT_FALSE(noTime);
    ASSERT_TRUE(noTime.error().as<JsonDecodingError>());
    EXPECT_EQ(noTime.error().as<JsonDecodingError>()->kind, JsonDecodingError::Kind::keyNotFound);
    plans.enqueue("validate_confirmation", Script::raw(200, R"({"valid":true,"server_time":-5})"));
    const auto negative = testing::resultOf(service->validateConfirmation(plan, senderToken));
    ASSERT_FALSE(negative);
    EXPECT_TRUE(negative.error().as<VoiceCommandConfirmationResponseError>());

    // Elsewhere an undecodable success is invalidResponse.
    plans.enqueue("confirmation_status", Script::raw(204, {}));
    plans.enqueue("requalify_preview", Script::raw(200, "[]"));
    const auto status = testing::resultOf(service->confirmationStatus("plan-1", "m", senderToken));
    const auto requalified = testing::resultOf(service->requalifyPreview(planOf({ readyOutcome("o1") }), {}, {}, "m", senderToken));
    for (const Failure* failure : { &status.error(), &requalified.error() }) {
        const auto* error = failure->as<FirebaseAuthenticatedServiceError>();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->errorCase(), ServiceCase::invalidResponse);
    }
}

VoiceCommandCapabilitySnapshot snapshotOf(bool secondEnabled)
{
    const auto connectionOf = [](const QString& instance, QStringList tokens, bool enabled) {
        VoiceCommandCapabilityConnection connection;
        connection.connectorInstanceID = instance;
        connection.connectorKind = VoiceWorkflowConnectorKind::appleReminders;
        connection.appID = ConnectedAppID::appleReminders;
        connection.transportKind = ConnectedAppTransportKind::nativeAPI;
        connection.enabled = enabled;
        connection.destinationRevision = "rev-" + instance;
        connection.targetTokens = std::move(tokens);
        VoiceCommandOperationManifest manifest;
        manifest.contract = VoiceCommandOperationManifest::contractName;
        manifest.connectorInstanceID = instance;
        manifest.connectorKind = VoiceWorkflowConnectorKind::appleReminders;
        manifest.outcomeKind = VoiceCommandOutcomeKind::reminder;
        connection.operationManifests = { manifest };
        return connection;
    };
    VoiceCommandCapabilitySnapshot snapshot;
    snapshot.contract = VoiceCommandCapabilitySnapshot::contractName;
    snapshot.connections = { connectionOf("conn-1", { "list-a", "list-b" }, true), connectionOf("conn-2", { "list-c" }, secondEnabled) };
    return snapshot;
}

TEST_F(FirebaseVoiceWorkflowServiceTest, PreferenceOptionsAreListedForTheSnapshotInTheBackendsOrder)
{
    auto service = client();
    const VoiceCommandCapabilitySnapshot snapshot = snapshotOf(false);
    const auto listed = testing::resultOf(service->listStudioPreferenceOptions(snapshot, senderToken));
    ASSERT_TRUE(listed);
    const auto option = [](const QString& instance, const QString& token) {
        return StudioPreferenceOption { VoiceCommandOutcomeKind::reminder, "apple_reminders.reminder", "apple_reminders", instance,
            "rev-" + instance, token };
    };
    EXPECT_EQ(listed->options, (QList<StudioPreferenceOption> { option("conn-1", "list-a"), option("conn-1", "list-b") }));

    // One ordinary request with the snapshot, as the other operations send theirs.
    const QJsonObject body = bodyOf(backend.functionCalls().last().request);
    EXPECT_EQ(body.keys(), (QStringList { "capability_snapshot", "client_capabilities", "entry_point", "operation" }));
    EXPECT_EQ(body.value("operation").toString(), "list_preference_options");
    EXPECT_EQ(body.value("entry_point").toString(), "voice_quick_command");
    EXPECT_EQ(body.value("capability_snapshot").toObject(), QJsonDocument::fromJson(snapshot.encode().toJson()).object());
    EXPECT_EQ(plans.callsOf("list_preference_options").size(), 1);

    // Texts as received, empty ones too; options the backend repeats stay repeated.
    plans.enqueue("list_preference_options",
        Script::raw(200, R"({"contract":"venkal.voice-command.preference-options.v1","extra":1,"options":[)"
                         R"({"outcome_kind":"calendar_event","profile_id":" P ","connector_id":"","connector_instance_id":"ID","capability_revision":"r","target_token":"t","label":"x"},)"
                         R"({"outcome_kind":"calendar_event","profile_id":" P ","connector_id":"","connector_instance_id":"ID","capability_revision":"r","target_token":"t"}]})"));
    const auto exact = testing::resultOf(service->listStudioPreferenceOptions(snapshot, senderToken));
    ASSERT_TRUE(exact);
    const StudioPreferenceOption received { VoiceCommandOutcomeKind::calendarEvent, " P ", "", "ID", "r", "t" };
    EXPECT_EQ(exact->options, (QList<StudioPreferenceOption> { received, received }));

    // An error status is the server's error.
    plans.enqueue("list_preference_options", Script::error(503, "catalog_unavailable"));
    const auto refused = testing::resultOf(service->listStudioPreferenceOptions(snapshot, senderToken));
    ASSERT_FALSE(refused);
    ASSERT_TRUE(serverFailureOf(refused.error()));
    EXPECT_EQ(serverFailureOf(refused.error())->statusCode, 503);
}

TEST_F(FirebaseVoiceWorkflowServiceTest, PreferenceOptionsOfAnotherContractOrWithOneBadOptionAreRefusedWhole)
{
    const QByteArray good = R"({"outcome_kind":"note","profile_id":"p","connector_id":"c","connector_instance_id":"i","capability_revision":"r","target_token":"t"})";
    const auto answer = [](const QByteArray& contract, const QByteArray& options) {
        return "{" + contract + R"("options":[)" + options + "]}";
    };
    const QByteArray v1 = R"("contract":"venkal.voice-command.preference-options.v1",)";
    const struct {
        const char* name;
        QByteArray body;
    } refusals[] = {
        { "no contract", answer("", good) },
        { "contract in upper case", answer(R"("contract":"VENKAL.VOICE-COMMAND.PREFERENCE-OPTIONS.V1",)", good) },
        { "contract with a blank", answer(R"("contract":"venkal.voice-command.preference-options.v1 ",)", good) },
        { "later contract", answer(R"("contract":"venkal.voice-command.preference-options.v2",)", good) },
        { "no options", R"({"contract":"venkal.voice-command.preference-options.v1"})" },
        { "unknown kind", answer(v1, good + R"(,{"outcome_kind":"Note","profile_id":"p","connector_id":"c","connector_instance_id":"i","capability_revision":"r","target_token":"t"})") },
        { "missing token", answer(v1, good + R"(,{"outcome_kind":"note","profile_id":"p","connector_id":"c","connector_instance_id":"i","capability_revision":"r"})") },
        { "number for a text", answer(v1, R"({"outcome_kind":"note","profile_id":1,"connector_id":"c","connector_instance_id":"i","capability_revision":"r","target_token":"t"})") },
        { "null for a text", answer(v1, R"({"outcome_kind":"note","profile_id":"p","connector_id":null,"connector_instance_id":"i","capability_revision":"r","target_token":"t"})") },
    };
    auto service = client();
    for (const auto& refusal : refusals) {
        plans.enqueue("list_preference_options", Script::raw(200, refusal.body));
        const auto listed = testing::resultOf(service->listStudioPreferenceOptions(snapshotOf(true), senderToken));
        ASSERT_FALSE(listed) << refusal.name;
        const auto* error = listed.error().as<FirebaseAuthenticatedServiceError>();
        ASSERT_TRUE(error) << refusal.name;
        EXPECT_EQ(error->errorCase(), ServiceCase::invalidResponse) << refusal.name;
    }
    plans.enqueue("list_preference_options", Script::raw(200, answer(v1, {})));
    const auto empty = testing::resultOf(service->listStudioPreferenceOptions(snapshotOf(true), senderToken));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->options.isEmpty());

    // The decoder itself names the contract.
    const auto decoded = StudioPreferenceOptionsResponse::decode(
        QJsonDocument::fromJson(answer(R"("contract":"venkal.voice-command.preference-options.v2",)", good)).object());
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().kind, JsonDecodingError::Kind::dataCorrupted);
    EXPECT_EQ(decoded.error().message, QStringLiteral("Unsupported preference options contract"));
}

TEST_F(FirebaseVoiceWorkflowServiceTest, ARedirectIsAnErrorStatusNeverFollowed)
{
    backend.setFunctionAnswer("voice_workflow_plan", [this](const VenkalFakeBackend::FunctionCall&, const VenkalFakeBackend::Admission&) {
        testing::LoopbackHttpResponse response;
        response.status = 307;
        response.headers.emplaceBack("Location", backend.server().url("/redirect-target").toEncoded());
        return response;
    });
    const auto result = testing::resultOf(client()->confirmationStatus("plan-1", "m", senderToken));
    ASSERT_FALSE(result);
    ASSERT_TRUE(serverFailureOf(result.error()));
    EXPECT_EQ(serverFailureOf(result.error())->statusCode, 307);
    EXPECT_EQ(backend.redirectTargetVisits(), 0);
}

TEST_F(FirebaseVoiceWorkflowServiceTest, AConfirmationTransferHasADeadlineOfItsOwnAndItsLostReplyCanBeAskedFor)
{
    FirebaseVoiceWorkflowTimeouts shortTimeouts;
    shortTimeouts.confirmation = std::chrono::milliseconds(400);
    auto service = client(Surface::voice, shortTimeouts);
    plans.confirmedOutcomes = QJsonArray { QJsonDocument::fromJson(confirmedOutcome("o1").encode().toJson()).object() };

    // The answer keeps coming, too slowly: the whole transfer's deadline ends it.
    plans.enqueue("confirm_preview", Script::delayed(std::chrono::milliseconds(3000)));
    const auto late = testing::resultOf(service->confirm(confirmRequest(), senderToken));
    ASSERT_FALSE(late);
    ASSERT_TRUE(late.error().as<BackendTransportError>());
    EXPECT_EQ(late.error().as<BackendTransportError>()->kind, BackendTransportError::Kind::timedOut);

    // A reply lost after the backend took the confirmation (the network stack sends a request
    // whose connection closed unanswered again, twice at most): the status says so, and the
    // same request again gets the first answer.
    for (int attempt = 0; attempt < 3; ++attempt)
        plans.enqueue("confirm_preview", Script::dropped());
    auto request = confirmRequest();
    request.clientMutationID = "5b0e7f0e-0000-4000-8000-000000000002";
    const auto dropped = testing::resultOf(service->confirm(request, senderToken));
    ASSERT_FALSE(dropped);
    EXPECT_TRUE(dropped.error().as<BackendTransportError>());
    plans.clearScripts();
    EXPECT_EQ(testing::resultOf(service->confirmationStatus("plan-1", request.clientMutationID, senderToken)).value(), true);
    const auto again = testing::resultOf(service->confirm(request, senderToken));
    ASSERT_TRUE(again);
    EXPECT_TRUE(plans.calls().last().replayed);
    // The ordinary transfers are not bound by the confirmation deadline.
    plans.enqueue("requalify_preview", Script::delayed(std::chrono::milliseconds(700)));
    EXPECT_TRUE(testing::resultOf(service->requalifyPreview(planOf({ readyOutcome("o1") }), {}, {}, "m", senderToken)));
}

TEST_F(FirebaseVoiceWorkflowServiceTest, WithABrokerTheRequestGoesThroughItAndItsRefusalComesBack)
{
    QStringList log;
    testing::FakeRuntimeAdmission admission(log);
    auto service = client(Surface::voice, {}, &admission);
    const auto result = testing::resultOf(service->confirmationStatus("plan-1", "m", senderToken));
    ASSERT_FALSE(result);
    // The fake broker answers every request with its cancellation, which is the caller's.
    EXPECT_TRUE(result.error().isCancelled());
    EXPECT_TRUE(log.contains("perform"));
    EXPECT_TRUE(backend.functionCalls().isEmpty());
}

TEST_F(FirebaseVoiceWorkflowServiceTest, ACancelledTaskSendsNothing)
{
    CancellationToken task;
    task.cancel();
    const auto result = testing::resultOf(client()->confirmationStatus("plan-1", "m", senderToken, task));
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().isCancelled());
    EXPECT_TRUE(backend.functionCalls().isEmpty());
}

} // namespace
} // namespace venkal
