#include "voice-workflows/plan/voice_workflow_plan_response.h"

#include "tests/voice-workflows/plan/plan_test_json.h"

#include <functional>

namespace venkal {
namespace {

VoiceWorkflowPlanResponse fixturePlan()
{
    return *VoiceWorkflowPlanResponse::decode(plan_test::fixture("three_step_plan.json"));
}

// The fixture's first step: a dispatchable Notion page whose title and content are authoritative.
VoiceWorkflowPlanStep& notionStep(VoiceWorkflowPlanResponse& plan)
{
    return plan.workflow.steps[0];
}

QString scalars(qsizetype count, const char* scalar)
{
    QString text;
    for (qsizetype i = 0; i < count; ++i)
        text += QString::fromUtf8(scalar);
    return text;
}

TEST(AuthoritativeTextContract, TheFixtureKeepsItAndEachBrokenRuleLosesIt)
{
    EXPECT_TRUE(fixturePlan().hasValidAuthoritativeTextV8Contract());
    struct Case {
        const char* name;
        std::function<void(VoiceWorkflowPlanResponse&)> mutate;
        bool expected;
    };
    const auto setBody = [](VoiceWorkflowPlanResponse& p, const QString& body) {
        notionStep(p).arguments["content"] = body;
        (*notionStep(p).canonicalTextPayload)["body"] = body;
    };
    const Case cases[] = {
        { "no semantic contract", [](auto& p) { p.workflow.semanticContractVersion.reset(); }, false },
        { "contract in other case",
            [](auto& p) { p.workflow.semanticContractVersion = "Venkal.voice-quick-command-semantics.v8"; }, false },
        { "no steps at all",
            [](auto& p) {
                p.workflow.steps.clear();
                p.workflow.continuationSteps.clear();
            },
            true },
        { "payload without notes and subject",
            [](auto& p) {
                notionStep(p).canonicalTextPayload->remove("notes");
                notionStep(p).canonicalTextPayload->remove("subject");
            },
            false },
        { "payload with a fifth key", [](auto& p) { notionStep(p).canonicalTextPayload->insert("extra", ""); }, false },
        { "dispatchable without payload", [](auto& p) { notionStep(p).canonicalTextPayload.reset(); }, false },
        { "provider without rule", [](auto& p) { notionStep(p).destinationBinding->providerID = "todoist"; }, false },
        { "binding without provider", [](auto& p) { notionStep(p).destinationBinding->providerID.reset(); }, false },
        { "content not marked", [](auto& p) { notionStep(p).fieldSources.remove("content"); }, false },
        { "content differs by a space", [](auto& p) { notionStep(p).arguments["content"] += " "; }, false },
        { "body of 8000 scalars", [&](auto& p) { setBody(p, scalars(8000, "😀")); }, true },
        { "body of 8001 scalars", [&](auto& p) { setBody(p, scalars(8001, "a")); }, false },
        { "flomo needs content only",
            [](auto& p) {
                VoiceWorkflowPlanStep& s = notionStep(p);
                s.destinationBinding->providerID = "flomo";
                s.arguments["title"] = "not in the payload";
            },
            false },
        { "flomo title found among the values",
            [](auto& p) {
                VoiceWorkflowPlanStep& s = notionStep(p);
                s.destinationBinding->providerID = "flomo";
                s.arguments["title"] = s.arguments["content"];
            },
            true },
        { "marker on a step without payload", [](auto& p) { p.workflow.steps[1].fieldSources["anything"] = "ai_text_authoritative"; },
            false },
        { "continuation step checked too",
            [](auto& p) {
                VoiceWorkflowPlanStep extra = notionStep(p);
                extra.id = "c1";
                extra.canonicalTextPayload.reset();
                p.workflow.continuationSteps.append(extra);
            },
            false },
    };
    for (const Case& c : cases) {
        VoiceWorkflowPlanResponse plan = fixturePlan();
        c.mutate(plan);
        EXPECT_EQ(plan.hasValidAuthoritativeTextV8Contract(), c.expected) << c.name;
    }
}

} // namespace
} // namespace venkal
