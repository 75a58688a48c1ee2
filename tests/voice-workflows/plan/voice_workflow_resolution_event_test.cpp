#include "voice-workflows/plan/voice_workflow_plan_response.h"
#include "voice-workflows/plan/voice_workflow_resolution_event.h"

#include "tests/voice-workflows/plan/plan_test_json.h"

#include <functional>

namespace venkal {
namespace {

using plan_test::json;
using State = VoiceWorkflowResolutionAuthorizationState;

VoiceWorkflowBasePlanSnapshot snapshotOf(const char* text)
{
    return { *VoiceWorkflowJSONValue::decode(json(text)) };
}

QJsonObject encodedEvent(const VoiceWorkflowResolutionEvent& event)
{
    return plan_test::reread(event.encode()).toObject();
}

QJsonObject validReceipt()
{
    return plan_test::object("{'version':'venkal.voice-workflow-plan-receipt.v1','algorithm':'HMAC-SHA256','key_id':' ',"
                             "'environment':'production','signature':'sig','issued_at':100,'expires_at':200}");
}

TEST(VoiceWorkflowResolutionEvent, EventsAlwaysCarryTheirEnvelopeAndOnlyTheChoiceMade)
{
    const auto response = VoiceWorkflowPlanResponse::decode(plan_test::fixture("three_step_plan.json"));
    ASSERT_TRUE(response);
    const VoiceWorkflowResolutionRequest& request = response->workflow.resolutionRequests.first();
    VoiceWorkflowResolutionOption option = request.options.first();
    option.bindingToken.reset();

    const auto event = VoiceWorkflowResolutionEvent::selecting(request, option, response->basePlanSnapshot);
    const OrderedJsonObject ordered = event.encode();
    EXPECT_EQ(ordered.keys(), (QStringList { "schema_version", "run_id", "plan_id", "request_id", "step_id", "base_plan_version",
                                  "catalog_fingerprint", "event_kind", "option_id", "write_signature", "field", "base_plan" }));
    const QJsonObject selected = encodedEvent(event);
    EXPECT_EQ(selected.value("schema_version"), "venkal.voice-workflow-resolution-event.v1");
    EXPECT_EQ(selected.value("event_kind"), "select_option");
    EXPECT_EQ(selected.value("base_plan_version"), 2);
    EXPECT_EQ(selected.value("base_plan"), QJsonDocument::fromJson(plan_test::fixture("three_step_plan.json")).object().value("workflow"));

    // The bytes sent carry the same value as the ordered encoding, the base plan written from its tree.
    const QJsonDocument sent = QJsonDocument::fromJson(event.toJson());
    EXPECT_EQ(sent.object(), selected);

    const QJsonObject typed = encodedEvent(VoiceWorkflowResolutionEvent::custom(request, "Todoist please", response->basePlanSnapshot));
    EXPECT_EQ(typed.value("custom_text"), "Todoist please");
    for (const char* key : { "option_id", "binding_token", "write_signature" })
        EXPECT_FALSE(typed.contains(key)) << key;

    VoiceWorkflowResolutionRequest bare;
    bare.valueFormat = "local_time";
    const QJsonObject cancel = encodedEvent(VoiceWorkflowResolutionEvent::control(
        bare, VoiceWorkflowResolutionEventKind::cancel, VoiceWorkflowBasePlanSnapshot {}));
    EXPECT_EQ(cancel.value("run_id"), "");
    EXPECT_EQ(cancel.value("plan_id"), "");
    EXPECT_EQ(cancel.value("catalog_fingerprint"), "");
    EXPECT_EQ(cancel.value("base_plan_version"), 1);
    EXPECT_EQ(cancel.value("field"), "instruction");
    EXPECT_EQ(cancel.value("value_format"), "local_time");
    EXPECT_EQ(cancel.value("event_kind"), "cancel");
    for (const char* key : { "option_id", "binding_token", "write_signature", "custom_text" })
        EXPECT_FALSE(cancel.contains(key)) << key;
}

TEST(VoiceWorkflowResolutionEvent, PlanVersionAndCatalogFallBackToTheSnapshot)
{
    struct Case {
        const char* snapshot;
        qint64 version;
        const char* catalog;
    };
    const Case cases[] = {
        { "{'plan_version':3.0,'catalog_fingerprint':'fp'}", 3, "fp" },
        { "{'plan_version':3.5}", 1, "" },
        { "{'plan_version':'3'}", 1, "" },
        { "{'plan_version':1e300}", 1, "" },
        { "{'catalog_fingerprint':7}", 1, "" },
        { "[]", 1, "" },
    };
    VoiceWorkflowResolutionRequest request;
    for (const Case& c : cases) {
        const QJsonObject event = encodedEvent(
            VoiceWorkflowResolutionEvent::control(request, VoiceWorkflowResolutionEventKind::removeOutcome, snapshotOf(c.snapshot)));
        EXPECT_EQ(event.value("base_plan_version").toInteger(), c.version) << c.snapshot;
        EXPECT_EQ(event.value("catalog_fingerprint"), c.catalog) << c.snapshot;
    }
    request.planVersion = 4;
    request.catalogFingerprint = "";
    const QJsonObject own = encodedEvent(VoiceWorkflowResolutionEvent::control(
        request, VoiceWorkflowResolutionEventKind::skipOptionalField, snapshotOf("{'plan_version':3,'catalog_fingerprint':'fp'}")));
    EXPECT_EQ(own.value("base_plan_version"), 4);
    EXPECT_EQ(own.value("catalog_fingerprint"), "");
}

TEST(VoiceWorkflowBasePlanSnapshot, OnlyAWellFormedReceiptCounts)
{
    struct Case {
        const char* name;
        std::function<void(QJsonObject&)> mutate;
    };
    const Case broken[] = {
        { "issued at 0", [](QJsonObject& r) { r.insert("issued_at", 0); } },
        { "issued at expiry", [](QJsonObject& r) { r.insert("issued_at", 200); } },
        { "algorithm case", [](QJsonObject& r) { r.insert("algorithm", "hmac-sha256"); } },
        { "version case", [](QJsonObject& r) { r.insert("version", "Venkal.voice-workflow-plan-receipt.v1"); } },
        { "empty signature", [](QJsonObject& r) { r.insert("signature", ""); } },
        { "no expiry", [](QJsonObject& r) { r.remove("expires_at"); } },
        { "fractional expiry", [](QJsonObject& r) { r.insert("expires_at", 200.5); } },
        { "expiry as text", [](QJsonObject& r) { r.insert("expires_at", "200"); } },
        { "expiry beyond 64 bits", [](QJsonObject& r) { r.insert("expires_at", 1e300); } },
        { "empty receipt", [](QJsonObject& r) { r = QJsonObject {}; } },
    };
    for (const Case& c : broken) {
        QJsonObject receipt = validReceipt();
        c.mutate(receipt);
        const VoiceWorkflowBasePlanSnapshot snapshot { *VoiceWorkflowJSONValue::decode(QJsonObject { { "integrity_receipt", receipt } }) };
        EXPECT_FALSE(snapshot.validatedResolutionReceipt()) << c.name;
        EXPECT_EQ(snapshot.resolutionAuthorizationState(QDateTime::fromSecsSinceEpoch(150)), State::invalid) << c.name;
    }
    EXPECT_FALSE(snapshotOf("{'integrity_receipt':[]}").validatedResolutionReceipt());

    const VoiceWorkflowBasePlanSnapshot valid { *VoiceWorkflowJSONValue::decode(QJsonObject { { "integrity_receipt", validReceipt() } }) };
    EXPECT_EQ(valid.validatedResolutionReceipt(), (VoiceWorkflowResolutionReceipt { 100, 200 }));
    EXPECT_EQ(valid.resolutionAuthorizationState(QDateTime::fromSecsSinceEpoch(199)), State::authorized);
    EXPECT_EQ(valid.resolutionAuthorizationState(QDateTime::fromMSecsSinceEpoch(199999)), State::authorized);
    EXPECT_EQ(valid.resolutionAuthorizationState(QDateTime::fromSecsSinceEpoch(200)), State::expired);
    EXPECT_EQ(valid.resolutionAuthorizationState(QDateTime::fromSecsSinceEpoch(10)), State::authorized);
    QJsonObject far = validReceipt();
    far.insert("expires_at", qint64(9223372036854775807LL));
    const VoiceWorkflowBasePlanSnapshot farOff { *VoiceWorkflowJSONValue::decode(QJsonObject { { "integrity_receipt", far } }) };
    EXPECT_EQ(farOff.resolutionAuthorizationState(QDateTime::currentDateTimeUtc()), State::authorized);
}

TEST(VoiceWorkflowBasePlanSnapshot, ASnapshotRebuiltFromTheRecordHasNoReceipt)
{
    const auto response = VoiceWorkflowPlanResponse::decode(plan_test::fixture("three_step_plan.json"));
    ASSERT_TRUE(response);
    ASSERT_TRUE(response->basePlanSnapshot.validatedResolutionReceipt());
    const auto rebuilt = VoiceWorkflowBasePlanSnapshot::fromWorkflow(response->workflow);
    EXPECT_FALSE(rebuilt.validatedResolutionReceipt());
    EXPECT_EQ(rebuilt.resolutionAuthorizationState(QDateTime::currentDateTimeUtc()), State::invalid);
    EXPECT_FALSE(rebuilt.value.object()->contains("backend_trace"));
    EXPECT_EQ(rebuilt.integerValue("plan_version"), 2);
    EXPECT_EQ(rebuilt.catalogFingerprint(), "cat-fp-7");
}

TEST(VoiceWorkflowJSONValue, TheDirectWriterEscapesAsQtDoes)
{
    const QJsonObject source = plan_test::object(
        "{'text':'quote \\\" backslash \\\\ tab \\t nl \\n bell \\u0007 é 😀','n':[1.5,-0.25,1e300,-9223372036854775808],"
        "'b':[true,false,null],'empty':{},'nested':{'z':[],'a':'x'}}");
    const VoiceWorkflowJSONValue value = *VoiceWorkflowJSONValue::decode(source);
    QByteArray written;
    value.writeJson(written);
    QJsonParseError error;
    const QJsonDocument read = QJsonDocument::fromJson(written, &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << written.constData();
    EXPECT_EQ(read.object(), source);
    EXPECT_EQ(written, QJsonDocument(source).toJson(QJsonDocument::Compact));
}

TEST(VoiceWorkflowRevisionContext, LeavesOutAbsentOptionals)
{
    VoiceWorkflowRevisionContext context { "r1", std::nullopt, QString("title"), "Title?", "Plan", "custom", std::nullopt, std::nullopt, 3 };
    EXPECT_EQ(context.encode().keys(), (QStringList { "clarification_id", "field", "question", "answer", "answer_source", "base_plan_version" }));
}

} // namespace
} // namespace venkal
