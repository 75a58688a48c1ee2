#include "voice-workflows/plan/voice_workflow_plan_step.h"

#include "tests/voice-workflows/plan/plan_test_json.h"

namespace venkal {
namespace {

using plan_test::json;
using plan_test::object;
using K = JsonDecodingError::Kind;

TEST(VoiceWorkflowPlanStep, AnEmptyObjectTakesEveryDefaultWithAFreshIdentifier)
{
    const auto first = VoiceWorkflowPlanStep::decode(QJsonObject {});
    const auto second = VoiceWorkflowPlanStep::decode(QJsonObject {});
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->id.size(), 36);
    EXPECT_EQ(first->id, first->id.toUpper());
    EXPECT_NE(first->id, second->id);
    EXPECT_NE(*first, *second);
    const VoiceWorkflowPlanStep& s = *first;
    EXPECT_EQ(s.index, 0);
    EXPECT_EQ(s.kind, "none");
    EXPECT_EQ(s.status, VoiceWorkflowPlanStepStatus::blocked);
    EXPECT_EQ(s.target, VoiceWorkflowPlanStepTarget {});
    EXPECT_EQ(s.safetyPolicy, VoiceWorkflowActionSafetyPolicy::externalUnknown);
    EXPECT_TRUE(s.requiresConfirmation && s.needsClarification && !s.isDispatchable);
    EXPECT_EQ(s.score, 0);
    EXPECT_TRUE(s.fields.isEmpty() && s.arguments.isEmpty() && s.routeCandidates.isEmpty());
    EXPECT_FALSE(s.decision || s.canonicalTextPayload || s.clarification || s.destinationBinding || s.dispatchPolicy);
    EXPECT_EQ(s.intentCategory(), VoiceWorkflowIntentCategory::other);
}

TEST(VoiceWorkflowPlanStep, ArgumentsDefaultToTheFields)
{
    struct Case {
        const char* text;
        QMap<QString, QString> arguments;
    };
    const Case cases[] = {
        { "{'fields':{'title':'T'}}", { { "title", "T" } } },
        { "{'fields':{'title':'T'},'arguments':null}", { { "title", "T" } } },
        { "{'fields':{'title':'T'},'arguments':{}}", {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(VoiceWorkflowPlanStep::decode(json(c.text))->arguments, c.arguments) << c.text;
}

TEST(VoiceWorkflowPlanStep, DecisionsAreLenientEverythingElseStrict)
{
    using D = VoiceWorkflowStepDecision;
    struct Case {
        const char* decision;
        std::optional<D> expected;
    };
    const Case cases[] = {
        { "'ask_destination'", D::clarifyDestination }, { "'auto'", D::autoExecute }, { "'ask_field_or_safety'", D::clarifyField },
        { "'no_action'", D::noAction }, { "'Ask_action'", D::exception }, { "3", D::exception }, { "true", D::exception },
        { "{}", D::exception }, { "''", D::exception }, { "'exception'", D::exception }, { "null", std::nullopt },
    };
    for (const Case& c : cases) {
        const QByteArray text = QByteArray("{'decision':") + c.decision + "}";
        const auto step = VoiceWorkflowPlanStep::decode(json(text.constData()));
        ASSERT_TRUE(step) << c.decision;
        EXPECT_EQ(step->decision, c.expected) << c.decision;
    }
    const auto alias = VoiceWorkflowPlanStep::decode(json("{'id':'a','decision':'ask_action'}"));
    EXPECT_EQ(plan_test::reread(alias->encode()).toObject().value("decision"), "clarify_action");

    struct Failure {
        const char* text;
        K kind;
        const char* path;
    };
    const Failure failures[] = {
        { "{'status':'done'}", K::dataCorrupted, "s.status" },
        { "{'dispatch_policy':'Barrier'}", K::dataCorrupted, "s.dispatch_policy" },
        { "{'target':{'server_id':'x'}}", K::keyNotFound, "s.target.server_name" },
        { "{'fields':{'title':3}}", K::typeMismatch, "s.fields.title" },
        { "{'destination_evidence':[{'id':'e','source':3}]}", K::typeMismatch, "s.destination_evidence[0].source" },
        { "{'route_candidates':[{}]}", K::keyNotFound, "s.route_candidates[0].server_id" },
        { "{'clarification':{'kind':'field_input','field':'title'}}", K::keyNotFound, "s.clarification.prompt" },
    };
    for (const Failure& f : failures) {
        const auto step = VoiceWorkflowPlanStep::decode(json(f.text), "s");
        ASSERT_FALSE(step) << f.text;
        EXPECT_EQ(step.error().kind, f.kind) << f.text;
        EXPECT_EQ(step.error().codingPath, f.path) << f.text;
    }
}

TEST(VoiceWorkflowPlanStep, EncodingRoundTripsAndKeepsAnEmptyCanonicalPayload)
{
    const auto step = VoiceWorkflowPlanStep::decode(json(
        "{'id':'s1','kind':'create_note','canonical_text_payload':{},'field_confidences':{'title':0.5},"
        "'destination_binding':{'state':'voice','authority':'none','operation_kind':'k','evidence_ids':[],"
        "'catalog_fingerprint':'','plan_version':1,'locked':false,'reason_code':''}}"));
    ASSERT_TRUE(step);
    const QJsonObject encoded = plan_test::reread(step->encode()).toObject();
    EXPECT_EQ(encoded.value("canonical_text_payload"), QJsonObject {});
    EXPECT_EQ(encoded.value("destination_binding").toObject().value("state"), "unknown");
    EXPECT_FALSE(encoded.contains("decision"));
    EXPECT_EQ(*VoiceWorkflowPlanStep::decode(encoded), *step);
    const auto bare = VoiceWorkflowPlanStep::decode(json("{'id':'b'}"));
    EXPECT_FALSE(plan_test::reread(bare->encode()).toObject().contains("canonical_text_payload"));
}

TEST(VoiceWorkflowPlanStep, LockedBindingMustAgreeWithTheStep)
{
    const char* binding = "'destination_binding':{'state':'bound','authority':'user_selection','candidate_id':'c',"
                          "'server_id':'notion','tool_name':'notion.create_page','operation_kind':'create_page',"
                          "'evidence_ids':[],'catalog_fingerprint':'fp','plan_version':1,'binding_token':'t',"
                          "'locked':true,'reason_code':''}";
    struct Case {
        const char* server;
        const char* tool;
        const char* kind;
        bool expected;
    };
    const Case cases[] = {
        { "Notion", "notion.create_page", "create_page", true },
        { "notion", "Notion.create_page", "create_page", false },
        { "notion", "notion.create_page", "create_note", false },
    };
    for (const Case& c : cases) {
        const QByteArray text = QByteArray("{'kind':'") + c.kind + "','target':{'server_id':'" + c.server
            + "','server_name':'','tool_name':'" + c.tool + "','display_name':''}," + binding + "}";
        EXPECT_EQ(VoiceWorkflowPlanStep::decode(json(text.constData()))->hasValidLockedDestinationBinding(), c.expected)
            << c.server << " " << c.tool << " " << c.kind;
    }
    EXPECT_FALSE(VoiceWorkflowPlanStep::decode(QJsonObject {})->hasValidLockedDestinationBinding());
}

TEST(VoiceWorkflowPlanStep, OnlyAnAmbiguousDestinationNeedsConfirmation)
{
    VoiceWorkflowPlanStep step;
    step.requiresConfirmation = true;
    step.confirmationReasons = { "ambiguous_destination", "ambiguous_destination" };
    step.routeCandidates = { VoiceWorkflowCandidate {}, VoiceWorkflowCandidate {} };
    EXPECT_TRUE(step.onlyAmbiguousDestinationNeedsConfirmation());
    VoiceWorkflowPlanStep one = step;
    one.routeCandidates.removeLast();
    VoiceWorkflowPlanStep noReasons = step;
    noReasons.confirmationReasons.clear();
    VoiceWorkflowPlanStep unconfirmed = step;
    unconfirmed.requiresConfirmation = false;
    VoiceWorkflowPlanStep unsafe = step;
    unsafe.confirmationReasons.append("unsafe_capability");
    for (const VoiceWorkflowPlanStep* s : { &one, &noReasons, &unconfirmed, &unsafe })
        EXPECT_FALSE(s->onlyAmbiguousDestinationNeedsConfirmation());
}

} // namespace
} // namespace venkal
