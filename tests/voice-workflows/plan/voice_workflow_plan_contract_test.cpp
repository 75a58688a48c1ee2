#include "voice-workflows/plan/voice_workflow_plan_contract.h"
#include "voice-workflows/plan/voice_workflow_plan_response.h"

#include "tests/voice-workflows/plan/plan_test_json.h"

#include <functional>

namespace venkal {
namespace {

using plan_test::object;
using Issue = VoiceWorkflowQuickCommandPlanContractIssue;
using IK = Issue::Kind;
using Mutation = std::function<void(QJsonObject& document, QJsonObject& workflow)>;

// Changes member `key` of the element `index` of the workflow's array `array`.
Mutation setIn(const char* array, int index, const char* key, QJsonValue value)
{
    return [=](QJsonObject&, QJsonObject& workflow) {
        QJsonArray elements = workflow.value(array).toArray();
        QJsonObject element = elements.at(index).toObject();
        if (value.isUndefined())
            element.remove(key);
        else
            element.insert(key, value);
        elements.replace(index, element);
        workflow.insert(array, elements);
    };
}

Mutation setWorkflow(const char* key, QJsonValue value)
{
    return [=](QJsonObject&, QJsonObject& workflow) {
        if (value.isUndefined())
            workflow.remove(key);
        else
            workflow.insert(key, value);
    };
}

Mutation both(Mutation first, Mutation second)
{
    return [=](QJsonObject& d, QJsonObject& w) {
        first(d, w);
        second(d, w);
    };
}

std::optional<Issue> issueOf(const char* fixture, const Mutation& mutate)
{
    QJsonObject document = plan_test::fixtureObject(fixture);
    QJsonObject workflow = document.value("workflow").toObject();
    mutate(document, workflow);
    document.insert("workflow", workflow);
    const auto response = VoiceWorkflowPlanResponse::decode(plan_test::documentOf(document));
    EXPECT_TRUE(response) << response.error().description().toStdString();
    if (!response)
        return Issue::of(IK::invalidRequestPresentation, QStringLiteral("undecodable"));
    const auto first = response->quickCommandPlanContractIssue();
    EXPECT_EQ(response->quickCommandPlanContractIssue(), first) << "the check keeps no state";
    return first;
}

TEST(QuickCommandPlanContract, TheFixturesKeepTheContract)
{
    EXPECT_EQ(issueOf("three_step_plan.json", [](QJsonObject&, QJsonObject&) {}), std::nullopt);
    EXPECT_EQ(issueOf("overflow_plan.json", [](QJsonObject&, QJsonObject&) {}), std::nullopt);
    EXPECT_EQ(issueOf("terminal_plan.json", [](QJsonObject&, QJsonObject&) {}), Issue::of(IK::invalidTerminalShape));
}

TEST(QuickCommandPlanContract, EachBrokenRuleGivesItsOneIssue)
{
    struct Case {
        const char* name;
        const char* fixture;
        Mutation mutate;
        std::optional<Issue> expected;
    };
    const auto noReceipt = setWorkflow("integrity_receipt", QJsonValue::Undefined);
    const auto document = [](const char* key, QJsonValue value) -> Mutation {
        return [=](QJsonObject& d, QJsonObject&) { d.insert(key, value); };
    };
    const char* plan = "three_step_plan.json";
    const char* overflow = "overflow_plan.json";
    const Case cases[] = {
        { "blank run", plan, document("run_id", " "), Issue::of(IK::incompleteEnvelope) },
        { "no plan id", plan, [](QJsonObject& d, QJsonObject&) { d.remove("plan_id"); }, Issue::of(IK::incompleteEnvelope) },
        { "plan version 0", plan, setWorkflow("plan_version", 0), Issue::of(IK::incompleteEnvelope) },
        { "blank catalog", plan, setWorkflow("catalog_fingerprint", "  "), Issue::of(IK::incompleteEnvelope) },
        { "no contract", plan, setWorkflow("outcome_contract_version", QJsonValue::Undefined),
            Issue::of(IK::unsupportedOutcomeContract, QStringLiteral("missing")) },
        { "contract with a space", plan, setWorkflow("outcome_contract_version", "venkal.voice-command.v2 "),
            Issue::of(IK::unsupportedOutcomeContract, QStringLiteral("venkal.voice-command.v2 ")) },
        { "requests without receipt", plan, both(noReceipt, setWorkflow("terminal_reason", "x")),
            Issue::of(IK::invalidResolutionReceipt) },
        { "expired receipt still well formed", plan,
            setWorkflow("integrity_receipt", object("{'version':'venkal.voice-workflow-plan-receipt.v1','algorithm':'HMAC-SHA256',"
                                                     "'key_id':'k','environment':'e','signature':'s','issued_at':1,'expires_at':2}")),
            std::nullopt }, // the contract asks for a receipt's shape, not its lifetime
        { "reason without decision", plan, setWorkflow("terminal_reason", "x"), Issue::of(IK::invalidTerminalShape) },
        { "terminal with a continuation step", overflow, setWorkflow("continuation_steps", QJsonArray { QJsonObject { { "id", "c" } } }),
            Issue::of(IK::invalidTerminalShape) },
        { "step id with a space", plan, both(setIn("steps", 1, "id", "s2 "), setIn("steps", 1, "outcome_id", "s2 ")),
            Issue::of(IK::duplicateStepID, QStringLiteral("s2")) },
        { "blank request id", plan, setIn("resolution_requests", 0, "id", " r1"),
            Issue::of(IK::invalidRequestIdentity, QStringLiteral("r1")) },
        { "duplicate request", plan, setIn("resolution_requests", 1, "id", "r1"), Issue::of(IK::duplicateRequestID, QStringLiteral("r1")) },
        { "orphaned request", plan, setIn("resolution_requests", 1, "step_id", "s9"), Issue::of(IK::orphanedRequest, QStringLiteral("r2")) },
        { "other step index", plan, setIn("resolution_requests", 0, "step_index", 2),
            Issue::of(IK::invalidRequestIdentity, QStringLiteral("r1")) },
        { "other run", plan, setIn("resolution_requests", 0, "run_id", "run-2"),
            Issue::of(IK::invalidRequestIdentity, QStringLiteral("r1")) },
        { "shared without outcomes", plan, setIn("resolution_requests", 0, "scope", "shared"),
            Issue::of(IK::invalidRequestIdentity, QStringLiteral("r1")) },
        { "plan revision mode", plan, setIn("resolution_requests", 1, "resolution_mode", "plan_revision"),
            Issue::of(IK::invalidRequestIdentity, QStringLiteral("r2")) },
        { "duplicate option", plan,
            setIn("resolution_requests", 0, "options",
                QJsonArray { object("{'option_id':'a','binding_token':'b','write_signature':'w1'}"),
                    object("{'option_id':'a','binding_token':'b','write_signature':'w2'}") }),
            Issue { IK::duplicateOptionID, QStringLiteral("r1"), QStringLiteral("a") } },
        { "auto step that asks", plan, setIn("steps", 0, "requires_confirmation", true),
            Issue::of(IK::contradictoryStepRequestState, QStringLiteral("s1")) },
        { "field step asked for an action", plan, setIn("resolution_requests", 1, "kind", "action_choice"),
            Issue::of(IK::contradictoryStepRequestState, QStringLiteral("s3")) },
        { "six outcomes", overflow, setWorkflow("overflow_summary", object("{'error_code':'E_TOO_MANY_OUTCOMES',"
                                                                           "'detected_outcome_count':5,'actions':[],'suggested_groups':[]}")),
            Issue::of(IK::invalidTerminalShape) },
        { "ordinal from zero", plan, setIn("steps", 0, "utterance_action_ordinal", 0), Issue::of(IK::invalidOutcomeGraph) },
        { "order out of step order", plan, setWorkflow("outcome_order", QJsonArray { "s2", "s1", "s3" }), Issue::of(IK::invalidOutcomeGraph) },
        { "shared effect", plan, setIn("steps", 1, "effect_id", "e1"), Issue::of(IK::invalidOutcomeGraph) },
        { "no scope tree", plan, setWorkflow("scope_tree", QJsonValue::Undefined), Issue::of(IK::invalidOutcomeGraph) },
        { "bundle item without request", plan,
            [](QJsonObject&, QJsonObject& w) {
                QJsonObject bundle = w.value("clarification_bundle").toObject();
                QJsonArray items = bundle.value("items").toArray();
                QJsonObject item = items.at(1).toObject();
                item.insert("item_id", "r9");
                items.replace(1, item);
                bundle.insert("items", items);
                w.insert("clarification_bundle", bundle);
            },
            Issue::of(IK::invalidOutcomeGraph) },
        { "removed outcome that is a step", plan, setWorkflow("removed_outcome_ids", QJsonArray { "s2" }), Issue::of(IK::invalidOutcomeGraph) },
        { "no dispatch policy", plan, setIn("steps", 1, "dispatch_policy", QJsonValue::Undefined),
            Issue::of(IK::invalidOutcomeGraph, QStringLiteral("s2")) },
        { "depends on itself", plan, setIn("steps", 2, "dependency_outcome_ids", QJsonArray { "s3" }),
            Issue::of(IK::invalidOutcomeGraph, QStringLiteral("s3")) },
        { "barrier cycle", plan, setIn("steps", 0, "dependency_outcome_ids", QJsonArray { "s3" }), Issue::of(IK::invalidOutcomeGraph) },
        { "independent depended on", plan, setIn("steps", 0, "dispatch_policy", "independent"),
            Issue::of(IK::invalidOutcomeGraph, QStringLiteral("s1")) },
    };
    for (const Case& c : cases) {
        const auto issue = issueOf(c.fixture, c.mutate);
        EXPECT_EQ(issue, c.expected) << c.name << ": got " << (issue ? issue->errorCode().toStdString() : "none");
    }
}

TEST(QuickCommandPlanContract, ErrorCodesDependOnTheCaseOnly)
{
    EXPECT_EQ(Issue::of(IK::duplicateStepID, QStringLiteral("a")).errorCode(), "voice_command_contract_duplicate_outcome");
    EXPECT_EQ(Issue::of(IK::invalidOutcomeGraph).errorCode(), Issue::of(IK::invalidOutcomeGraph, QStringLiteral("s")).errorCode());
    EXPECT_EQ(Issue::of(IK::invalidRequestPresentation, QStringLiteral("r")).errorCode(),
        "voice_command_contract_invalid_request_presentation");
    EXPECT_EQ(Issue::of(IK::invalidResolutionReceipt).errorCode(), "voice_command_contract_invalid_resolution_receipt");
    EXPECT_NE(Issue::of(IK::invalidOutcomeGraph), Issue::of(IK::invalidOutcomeGraph, QStringLiteral("s")));
}

} // namespace
} // namespace venkal
