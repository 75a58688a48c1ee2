#include "voice-workflows/plan/voice_workflow_plan_response.h"

#include "tests/voice-workflows/plan/plan_test_json.h"

#include <functional>

namespace venkal {
namespace {

using plan_test::documentOf;
using plan_test::fixture;
using plan_test::fixtureObject;
using K = JsonDecodingError::Kind;

QJsonObject minimalDocument()
{
    return plan_test::object("{'schema_version':2,'transcript':'','workflow':{}}");
}

TEST(VoiceWorkflowPlanResponse, TheThreeStepFixtureDecodesWithItsServedBodyKeptVerbatim)
{
    const QByteArray document = fixture("three_step_plan.json");
    const auto response = VoiceWorkflowPlanResponse::decode(document);
    ASSERT_TRUE(response) << response.error().description().toStdString();
    EXPECT_EQ(response->runID, "run-1");
    EXPECT_EQ(response->workflow.steps.size(), 3);
    EXPECT_EQ(response->workflow.resolutionRequests.size(), 2);
    EXPECT_EQ(response->workflow.mode, VoiceWorkflowPlanMode::multi);
    EXPECT_EQ(response->intentRoute, (VoiceWorkflowIntentRoute { "voice_workflow", "three writes" }));
    ASSERT_TRUE(response->timingMilliseconds);
    EXPECT_EQ(response->timingMilliseconds->total, 840);
    // The snapshot is the served object itself: the receipt, unknown members and an integer above
    // 2^53 come back as they were sent.
    const QJsonObject served = QJsonDocument::fromJson(document).object().value("workflow").toObject();
    EXPECT_EQ(response->basePlanSnapshot.encode(), QJsonValue(served));
    EXPECT_EQ(response->basePlanSnapshot.value.object()->value("backend_trace").object()->value("sequence").integer(),
        9007199254740993LL);
}

TEST(VoiceWorkflowPlanResponse, AnEmptyBodyTakesEveryDefault)
{
    const auto response = VoiceWorkflowPlanResponse::decode(documentOf(minimalDocument()));
    ASSERT_TRUE(response);
    const VoiceWorkflowWorkflow& w = response->workflow;
    EXPECT_EQ(w.mode, VoiceWorkflowPlanMode::none);
    EXPECT_EQ(w.planVersion, 1);
    EXPECT_TRUE(w.catalogFingerprint.isEmpty() && w.planFingerprint.isEmpty() && w.summary.isEmpty());
    EXPECT_TRUE(w.requiresConfirmation);
    EXPECT_EQ(w.stepCount + w.dispatchableStepCount + w.detectedStepCount + w.remainingStepCount, 0);
    EXPECT_FALSE(w.hasMoreSteps);
    ASSERT_NE(response->basePlanSnapshot.value.object(), nullptr);
    EXPECT_TRUE(response->basePlanSnapshot.value.object()->isEmpty());
}

TEST(VoiceWorkflowPlanResponse, CountsDefaultFromTheStepsButAreNotChecked)
{
    QJsonObject document = minimalDocument();
    document.insert("workflow",
        plan_test::object("{'steps':[{'id':'a','is_dispatchable':true},{'id':'b','is_dispatchable':true},{'id':'c'}],"
                          "'continuation_steps':[{'id':'d','is_dispatchable':true}]}"));
    auto response = VoiceWorkflowPlanResponse::decode(documentOf(document));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->workflow.stepCount, 3);
    EXPECT_EQ(response->workflow.dispatchableStepCount, 2);
    EXPECT_EQ(response->workflow.detectedStepCount, 3);

    document.insert("workflow", plan_test::object("{'step_count':5,'steps':[{'id':'a'},{'id':'b'}]}"));
    response = VoiceWorkflowPlanResponse::decode(documentOf(document));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->workflow.stepCount, 5);
    EXPECT_EQ(response->workflow.detectedStepCount, 5);
}

TEST(VoiceWorkflowPlanResponse, TheFirstFailureEndsDecodingWithItsKindPathAndDescription)
{
    struct Case {
        const char* name;
        std::function<void(QJsonObject&)> mutate;
        K kind;
        QString path;
        QString message; // empty: the JSON layer's own wording
    };
    const auto workflow = [](const char* body) {
        return [body](QJsonObject& d) { d.insert("workflow", plan_test::object(body)); };
    };
    const Case cases[] = {
        { "version 3", [](QJsonObject& d) { d.insert("schema_version", 3); }, K::dataCorrupted, "schema_version",
            "Unsupported Daved Irodedo plan schema version 3." },
        { "version 1", [](QJsonObject& d) { d.insert("schema_version", 1); }, K::dataCorrupted, "schema_version",
            "Unsupported Daved Irodedo plan schema version 1." },
        { "negative version", [](QJsonObject& d) { d.insert("schema_version", -4); }, K::dataCorrupted, "schema_version",
            "Unsupported Daved Irodedo plan schema version -4." },
        { "version above 2^63", [](QJsonObject& d) { d.insert("schema_version", 1e300); }, K::dataCorrupted,
            "schema_version", {} },
        { "no version", [](QJsonObject& d) { d.remove("schema_version"); }, K::keyNotFound, "schema_version", {} },
        { "version first", [](QJsonObject& d) { d.remove("schema_version"); d.remove("transcript"); }, K::keyNotFound,
            "schema_version", {} },
        { "null transcript", [](QJsonObject& d) { d.insert("transcript", QJsonValue::Null); }, K::valueNotFound,
            "transcript", {} },
        { "no workflow", [](QJsonObject& d) { d.remove("workflow"); }, K::keyNotFound, "workflow", {} },
        { "terminal without shape", workflow("{'terminal_decision':'no_action'}"), K::keyNotFound, "workflow",
            "Incomplete Daved Irodedo terminal contract." },
        { "terminal reason null",
            workflow("{'terminal_decision':'no_action','mode':null,'summary':null,'terminal_reason':null,"
                     "'requires_confirmation':null,'step_count':null,'dispatchable_step_count':null,'steps':null,"
                     "'continuation_steps':null,'resolution_requests':null,'has_more_steps':null}"),
            K::dataCorrupted, "workflow.terminal_reason", "Daved Irodedo terminal_reason must be a string." },
        { "duplicate across arrays", workflow("{'steps':[{'id':'s1'}],'continuation_steps':[{'id':'S1'},{'id':'s1'}]}"),
            K::dataCorrupted, "workflow.steps", "Duplicate Daved Irodedo plan step id s1." },
        { "mode in other case", workflow("{'mode':'Single'}"), K::dataCorrupted, "workflow.mode", {} },
        { "empty mode", workflow("{'mode':''}"), K::dataCorrupted, "workflow.mode", {} },
        { "bad step", workflow("{'steps':[{'id':'a'},{'status':'done'}]}"), K::dataCorrupted, "workflow.steps[1].status", {} },
        { "bad request", workflow("{'resolution_requests':[{'required':'yes'}]}"), K::typeMismatch,
            "workflow.resolution_requests[0].required", {} },
        { "bad timing", [](QJsonObject& d) { d.insert("timing_ms", plan_test::object("{'total':'fast'}")); },
            K::typeMismatch, "timing_ms.total", {} },
        { "route without reason", [](QJsonObject& d) { d.insert("intent_route", plan_test::object("{'route':'r'}")); },
            K::keyNotFound, "intent_route.reason", {} },
        { "bad scope tree", workflow("{'scope_tree':{'shared_modifiers':[]}}"), K::keyNotFound, {}, {} },
    };
    for (const Case& c : cases) {
        QJsonObject document = minimalDocument();
        c.mutate(document);
        const auto decoded = VoiceWorkflowPlanResponse::decode(documentOf(document));
        ASSERT_FALSE(decoded) << c.name;
        EXPECT_EQ(decoded.error().kind, c.kind) << c.name << ": " << decoded.error().description().toStdString();
        if (!c.path.isEmpty()) {
            EXPECT_EQ(decoded.error().codingPath, c.path) << c.name;
        }
        if (!c.message.isEmpty()) {
            EXPECT_EQ(decoded.error().message, c.message) << c.name;
        }
    }
}

TEST(VoiceWorkflowPlanResponse, AnIncompleteTerminalContractNamesTheFirstMissingKey)
{
    QJsonObject document = minimalDocument();
    document.insert("workflow", plan_test::object("{'terminal_decision':'exception','mode':'none','summary':''}"));
    const auto decoded = VoiceWorkflowPlanResponse::decode(documentOf(document));
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().key, "terminal_reason");
    EXPECT_EQ(decoded.error().codingPath, "workflow");
}

TEST(VoiceWorkflowPlanResponse, HostileDocumentsAreDecodingErrors)
{
    const QByteArray deep = "{\"schema_version\":2,\"transcript\":\"\",\"workflow\":{\"x\":" + QByteArray(3000, '[')
        + QByteArray(3000, ']') + "}}";
    const QByteArray documents[] = {
        deep,
        "{\"schema_version\":2,\"transcript\":\"\xc3\x28\",\"workflow\":{}}",
        R"({"schema_version":2,"transcript":"\ud800","workflow":{}})",
        R"({"schema_version":2,"transcript":"","workflow":{"steps":[{"fields":{"title":"\udfff"}}]}})",
        "", "[]", "{\"schema_version\":2,",
    };
    for (const QByteArray& document : documents)
        EXPECT_FALSE(VoiceWorkflowPlanResponse::decode(document)) << document.left(60).constData();
}

TEST(VoiceWorkflowWorkflow, EncodesEveryKeyAndDecodesBackEqual)
{
    const auto response = VoiceWorkflowPlanResponse::decode(fixture("three_step_plan.json"));
    ASSERT_TRUE(response);
    const OrderedJsonObject encoded = response->workflow.encode();
    // All 24 but the four optionals the fixture lacks (reason, terminal decision and reason, overflow).
    EXPECT_EQ(encoded.keys().size(), 20);
    EXPECT_EQ(encoded.keys().first(), "plan_version");
    const auto again = VoiceWorkflowWorkflow::decode(plan_test::reread(encoded));
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, response->workflow);
    EXPECT_EQ(qHash(*again), qHash(response->workflow));

    const auto defaults = VoiceWorkflowWorkflow::decode(QJsonObject {});
    EXPECT_EQ(defaults->encode().keys().size(), 16);
    EXPECT_EQ(*VoiceWorkflowWorkflow::decode(plan_test::reread(defaults->encode())), *defaults);

    VoiceWorkflowWorkflow terminal;
    terminal.terminalDecision = VoiceWorkflowTerminalDecision::exception;
    EXPECT_FALSE(VoiceWorkflowWorkflow::decode(plan_test::reread(terminal.encode())));
}

TEST(VoiceWorkflowPlanResponse, TerminalFixturesDecodeWithTheirShape)
{
    for (const char* name : { "terminal_plan.json", "overflow_plan.json" }) {
        const auto response = VoiceWorkflowPlanResponse::decode(fixture(name));
        ASSERT_TRUE(response) << name;
        EXPECT_TRUE(response->workflow.terminalDecision) << name;
        EXPECT_TRUE(response->workflow.terminalReason) << name;
    }
    // The ten keys are the decoder's whole judgement: steps under a terminal decision decode.
    QJsonObject document = fixtureObject("terminal_plan.json");
    QJsonObject body = document.value("workflow").toObject();
    body.insert("steps", QJsonArray { QJsonObject { { "id", "s1" } } });
    document.insert("workflow", body);
    EXPECT_TRUE(VoiceWorkflowPlanResponse::decode(documentOf(document)));
}

} // namespace
} // namespace venkal
