#include "voice-workflows/clarification/voice_workflow_plan_attention.h"

#include "tests/voice-workflows/execution/execution_test_fixture.h"
#include "voice-workflows/clarification/voice_workflow_field_clarification_flow.h"
#include "voice-workflows/runs/voice_workflow_run_entry.h"

#include <gtest/gtest.h>

namespace venkal {
namespace plan_attention_test {

using execution_test::integerOf;
using execution_test::textOf;
using session_test::readyStep;

VoiceWorkflowCandidate candidate(const QString& server, const QString& tool)
{
    VoiceWorkflowCandidate made;
    made.serverID = server;
    made.serverName = QStringLiteral("Todoist");
    made.toolName = tool;
    made.displayName = tool;
    return made;
}

// A step whose destination is open among `candidates`, for the listed confirmation reasons.
VoiceWorkflowPlanStep destinationStep(const QString& id, qint64 index, QStringList reasons, QList<VoiceWorkflowCandidate> candidates)
{
    VoiceWorkflowPlanStep step = readyStep(id, index);
    step.requiresConfirmation = true;
    step.isDispatchable = false;
    step.confirmationReasons = std::move(reasons);
    step.routeCandidates = std::move(candidates);
    return step;
}

VoiceWorkflowPlanStep fieldStep(const QString& id, qint64 index)
{
    VoiceWorkflowPlanStep step = readyStep(id, index);
    step.status = VoiceWorkflowPlanStepStatus::needsClarification;
    step.needsClarification = true;
    step.isDispatchable = false;
    step.unresolvedFields = { QStringLiteral("title") };
    VoiceWorkflowFieldClarification clarification;
    clarification.kind = QStringLiteral("field_input");
    clarification.field = QStringLiteral("title");
    clarification.prompt = QStringLiteral("Title?");
    clarification.valueFormat = QStringLiteral("text");
    step.clarification = clarification;
    return step;
}

class VoiceWorkflowPlanAttentionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VoiceWorkflowFieldClarificationFlowHost fieldHost;
        fieldHost.coordinator = run.coordinator.get();
        fields = std::make_unique<VoiceWorkflowFieldClarificationFlow>(std::move(fieldHost));
        VoiceWorkflowPlanAttentionHost host;
        host.coordinator = run.coordinator.get();
        host.fieldClarifications = fields.get();
        host.installSelectionHotkeys = [this] { calls.append(QStringLiteral("hotkeys")); };
        host.renderCandidateSelection = [this] { calls.append(QStringLiteral("chooser")); };
        attention = std::make_unique<VoiceWorkflowPlanAttention>(std::move(host));
    }

    void route(const QList<VoiceWorkflowPlanStep>& steps)
    {
        attention->presentVoiceWorkflowRemainingAttention(
            runID, session_test::contractPlan(steps), steps, session_test::now, std::nullopt);
    }

    execution_test::Fixture run;
    std::unique_ptr<VoiceWorkflowFieldClarificationFlow> fields;
    std::unique_ptr<VoiceWorkflowPlanAttention> attention;
    QStringList calls;
    QUuid runID = QUuid::createUuid();
    const QList<VoiceWorkflowCandidate> two { candidate(session_test::serverID, QStringLiteral("create_task")),
        candidate(session_test::serverID, QStringLiteral("create_note")) };
    const QStringList ambiguous { QStringLiteral("ambiguous_destination") };
};

TEST_F(VoiceWorkflowPlanAttentionTest, WhereTheAttentionStepsGo)
{
    struct Case {
        const char* name;
        QList<VoiceWorkflowPlanStep> steps;
        bool asksField;
        std::optional<QString> chooserStep;
    };
    VoiceWorkflowPlanStep fieldAndDestination = fieldStep(QStringLiteral("f"), 0);
    fieldAndDestination.confirmationReasons = ambiguous;
    fieldAndDestination.routeCandidates = two;
    auto unknownServer = candidate(QStringLiteral("elsewhere"), QStringLiteral("create_task"));
    unknownServer.serverName = QStringLiteral("Elsewhere");
    const std::vector<Case> cases {
        { "one focused field, even with an open destination", { fieldAndDestination }, true, std::nullopt },
        { "a field among two steps is never asked here", { fieldStep(QStringLiteral("f"), 0), readyStep(QStringLiteral("r"), 1) },
            false, std::nullopt },
        { "the first of two open destinations", { destinationStep(QStringLiteral("d1"), 0, ambiguous, two),
            destinationStep(QStringLiteral("d2"), 1, ambiguous, two) }, false, QStringLiteral("d1") },
        { "another reason beside the destination", { destinationStep(QStringLiteral("d"), 0,
            { QStringLiteral("ambiguous_destination"), QStringLiteral("external_write") }, two) }, false, std::nullopt },
        { "only one candidate is served", { destinationStep(QStringLiteral("d"), 0, ambiguous,
            { two.first(), unknownServer, unknownServer }) }, false, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run.panels.setPendingVoiceWorkflowFieldClarification(std::nullopt);
        run.panels.setPendingVoiceWorkflowSelection(std::nullopt);
        run.analytics.events.clear();
        calls.clear();
        runID = QUuid::createUuid();
        route(c.steps);
        EXPECT_EQ(run.panels.pendingVoiceWorkflowFieldClarification().has_value(), c.asksField);
        const auto& selection = run.panels.pendingVoiceWorkflowSelection();
        ASSERT_EQ(selection.has_value(), c.chooserStep.has_value());
        const bool panel = !c.asksField && !c.chooserStep;
        EXPECT_EQ(run.eventsNamed("voice_workflow_plan_needs_attention").size(), panel ? 1 : 0);
        if (panel) {
            EXPECT_EQ(integerOf(run.eventsNamed("voice_workflow_plan_needs_attention").first(), "blocking_step_count"),
                c.steps.size());
            EXPECT_EQ(run.store.entry(runID)->status, VoiceWorkflowRunStatus::failed) << "nothing of the run was written";
        }
        if (!selection)
            continue;
        EXPECT_EQ(selection->planStepID, *c.chooserStep);
        EXPECT_EQ(selection->candidates->size(), 2);
        EXPECT_EQ(selection->expiresAt, run.clock.addSecs(15));
        EXPECT_EQ(calls, (QStringList { "hotkeys", "chooser" }));
        EXPECT_EQ(run.store.entry(runID)->status, VoiceWorkflowRunStatus::awaitingUser);
        const auto shown = run.eventsNamed("voice_workflow_candidate_selection_shown");
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(integerOf(shown.first(), "candidate_count"), 2);
        EXPECT_EQ(textOf(shown.first(), "intent_category"), QStringLiteral("task"));
    }
}

TEST_F(VoiceWorkflowPlanAttentionTest, TheNeedsAttentionPanelAndWhatItRecords)
{
    struct Case {
        const char* name;
        int completed;
        bool recordsFailure;
        std::optional<VoiceWorkflowRunStatus> ledger;
        QString completion;
        QString title;
        QString detail;
    };
    const std::vector<Case> cases {
        { "nothing written, a failure", 0, true, VoiceWorkflowRunStatus::failed, QStringLiteral("failed"),
            QStringLiteral("Needs attention"), QStringLiteral("Connect Todoist first") },
        { "nothing written, no failure asked", 0, false, std::nullopt, QString(), QStringLiteral("Needs attention"),
            QStringLiteral("Connect Todoist first") },
        { "two written", 2, false, VoiceWorkflowRunStatus::partiallyDispatched, QStringLiteral("partially_succeeded"),
            QStringLiteral("Partly completed"),
            QStringLiteral("2 action(s) completed; 1 still need attention. Connect Todoist first") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runID = QUuid::createUuid();
        run.analytics.events.clear();
        VoiceWorkflowPlanStep blocked = readyStep(QStringLiteral("b"), 0);
        blocked.reason.reset();
        blocked.missingCapability = QStringLiteral("Connect Todoist first");
        const VoiceWorkflowPlanResponse plan = session_test::contractPlan({ readyStep(QStringLiteral("a"), 0), blocked });
        attention->presentVoiceWorkflowPlanNeedsAttention(runID, plan, { blocked }, session_test::now, std::nullopt,
            c.completed, c.recordsFailure);

        const auto entry = run.store.entry(runID);
        EXPECT_EQ(entry ? std::optional(entry->status) : std::nullopt, c.ledger);
        const auto completed = run.eventsNamed("workflow_completed");
        ASSERT_EQ(completed.size(), c.ledger ? 1 : 0);
        if (c.ledger) {
            EXPECT_EQ(textOf(completed.first(), "status"), c.completion);
            EXPECT_EQ(textOf(completed.first(), "error_code"), QStringLiteral("workflow_needs_attention"));
        }
        const auto logged = run.eventsNamed("voice_workflow_plan_needs_attention");
        ASSERT_EQ(logged.size(), 1);
        EXPECT_EQ(integerOf(logged.first(), "completed_step_count"), c.completed);
        EXPECT_EQ(integerOf(logged.first(), "step_count"), 2);
        const auto& shown = run.shown();
        EXPECT_EQ(shown.kind, StatusHUDController::Kind::error);
        EXPECT_EQ(shown.title, c.title);
        EXPECT_EQ(shown.detail, c.detail);
        EXPECT_EQ(run.status.statusMessage(), c.detail);
        EXPECT_EQ(shown.candidateRows.size(), 2);
        EXPECT_EQ(shown.selectedCandidateIndex, -1);
        ASSERT_EQ(shown.actions.size(), 1);
        EXPECT_EQ(shown.actions.first().title, QStringLiteral("OK"));
    }
    run.shown().actions.first().handler();
    EXPECT_FALSE(run.hud.currentPresentation()) << "OK closes the panel";
}

TEST_F(VoiceWorkflowPlanAttentionTest, TheReasonTextAndItsTemplates)
{
    VoiceWorkflowPlanResponse plan = session_test::contractPlan({ readyStep(QStringLiteral("a"), 0) });
    plan.workflow.reason = QStringLiteral("   \n");
    VoiceWorkflowPlanStep odd = readyStep(QStringLiteral("b"), 1);
    odd.reason = QStringLiteral("Uses {1} and {0}");
    struct Case {
        const char* name;
        QList<VoiceWorkflowPlanStep> blocking;
        int completed;
        InterfaceLanguage language;
        QString detail;
    };
    const std::vector<Case> cases {
        { "a blank plan reason", {}, 0, InterfaceLanguage::english, QStringLiteral("Some steps need setup first.") },
        { "no blocking steps in Chinese", {}, 3, InterfaceLanguage::chinese,
            QStringLiteral("已完成 3 个动作，还有 0 个需要处理。有步骤需要先完成设置。") },
        { "braces in a server's reason stay as sent", { odd }, 1, InterfaceLanguage::english,
            QStringLiteral("1 action(s) completed; 1 still need attention. Uses {1} and {0}") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VoiceWorkflowPlanAttention::detail(plan, c.blocking, c.completed, c.language), c.detail);
    }
    EXPECT_EQ(VoiceWorkflowPlanAttention::title(1, InterfaceLanguage::chinese), QStringLiteral("部分完成"));
}

} // namespace plan_attention_test
} // namespace venkal
