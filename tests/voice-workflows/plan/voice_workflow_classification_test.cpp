#include "voice-workflows/plan/voice_workflow_classification.h"
#include "voice-workflows/plan/voice_workflow_plan_response.h"

#include "tests/voice-workflows/plan/plan_test_json.h"

namespace venkal {
namespace {

VoiceWorkflowPlanStep stepWithTarget(const char* server, const char* name, const char* tool, const char* display = "")
{
    VoiceWorkflowPlanStep step;
    step.target = { server, name, tool, display };
    return step;
}

TEST(VoiceWorkflowPlanStep, LegacyCandidateOfTheSettledTarget)
{
    EXPECT_FALSE(stepWithTarget("notion", "Notion", "  ").legacyCandidate());
    VoiceWorkflowPlanStep step = stepWithTarget(" notion ", " Notion ", " notion.create_page ");
    step.kind = "create_page";
    step.score = 0.4;
    const auto candidate = step.legacyCandidate();
    ASSERT_TRUE(candidate);
    EXPECT_EQ(candidate->serverID, "notion");
    EXPECT_EQ(candidate->serverName, " Notion ");
    EXPECT_EQ(candidate->toolName, "notion.create_page");
    EXPECT_EQ(candidate->displayName, QString::fromUtf8("Notion · notion.create_page"));
    EXPECT_EQ(candidate->reason, "");
    EXPECT_EQ(candidate->actionMode, VoiceWorkflowActionMode::structure);
    EXPECT_EQ(candidate->formatProfile, VoiceWorkflowFormatProfile::notionPage);
    EXPECT_EQ(candidate->contentPreview, QString());
    EXPECT_EQ(candidate->confirmationReasons, QStringList {});
    EXPECT_EQ(candidate->fieldSources, (QMap<QString, QString> {}));
    EXPECT_FALSE(candidate->canonicalTextPayload);
    EXPECT_EQ(stepWithTarget("s", " ", "tool").legacyCandidate()->displayName, "tool");
}

TEST(VoiceWorkflowPlanStep, SanitizedContentPreviewIsOneBoundedLine)
{
    VoiceWorkflowPlanStep step;
    step.contentPreview = " first\nsecond\r\nthird ";
    EXPECT_EQ(step.sanitizedContentPreview(), "first second  third");
    step.contentPreview = QString(121, 'x');
    EXPECT_EQ(step.sanitizedContentPreview(), QString(120, 'x'));
    step.contentPreview.reset();
    step.arguments = { { "title", "T" }, { "body", " B " } };
    EXPECT_EQ(step.sanitizedContentPreview(), "B");
    step.arguments.clear();
    step.contentPreview = "  ";
    EXPECT_EQ(step.sanitizedContentPreview(), "");
}

TEST(VoiceWorkflowClassification, TheViewOfOneStepFallsBackOnlyForAbsentValues)
{
    auto response = *VoiceWorkflowPlanResponse::decode(plan_test::fixture("three_step_plan.json"));
    response.workflow.reason = "workflow reason";
    VoiceWorkflowPlanStep step = response.workflow.steps[2];
    step.reason = "step reason";
    auto view = response.classificationResponse(step);
    EXPECT_EQ(view.intent.summary, "step reason");
    EXPECT_EQ(view.plan->rationale, "step reason");
    EXPECT_EQ(view.intent.confidence, step.score);
    EXPECT_EQ(view.intent.category, VoiceWorkflowIntentCategory::task);
    EXPECT_EQ(view.actionKind, "create_calendar_event");
    EXPECT_EQ(view.plan->targetProduct, "Calendar");
    ASSERT_EQ(view.candidates.size(), 1); // the legacy candidate of its target
    EXPECT_EQ(view.candidates[0].displayName, QString::fromUtf8("Calendar · calendar.create_event"));
    EXPECT_EQ(view.timingMilliseconds, response.timingMilliseconds);

    step.reason.reset();
    step.actionConfidence = 0.2;
    view = response.classificationResponse(step);
    EXPECT_EQ(view.intent.summary, "Three writes");
    EXPECT_EQ(view.plan->rationale, "workflow reason");
    EXPECT_EQ(view.intent.confidence, 0.2);
    step.summary = "";
    EXPECT_EQ(response.classificationResponse(step).intent.summary, "");

    const VoiceWorkflowPlanStep& ambiguous = response.workflow.steps[1];
    view = response.classificationResponse(ambiguous);
    EXPECT_EQ(view.candidates, ambiguous.routeCandidates);
    EXPECT_FALSE(view.plan->targetProduct);
}

TEST(VoiceWorkflowClassification, DecodingNeedsCandidatesButNotAPlan)
{
    const char* intent = "'intent':{'category':'note','summary':'s','confidence':0.5,'safety_policy':'personal_capture'}";
    const QByteArray withCandidates = QByteArray("{'transcript':'t',") + intent + ",'candidates':[]}";
    const auto decoded = VoiceWorkflowClassificationResponse::decode(plan_test::json(withCandidates.constData()));
    ASSERT_TRUE(decoded);
    EXPECT_FALSE(decoded->plan);
    const QByteArray without = QByteArray("{'transcript':'t',") + intent + "}";
    EXPECT_EQ(VoiceWorkflowClassificationResponse::decode(plan_test::json(without.constData())).error().kind,
        JsonDecodingError::Kind::keyNotFound);
    const VoiceWorkflowPlan plan { QString("Notion"), VoiceWorkflowActionMode::draft, VoiceWorkflowFormatProfile::plainText,
        std::nullopt, "why" };
    EXPECT_EQ(*VoiceWorkflowPlan::decode(plan_test::reread(plan.encode())), plan);
}

} // namespace
} // namespace venkal
