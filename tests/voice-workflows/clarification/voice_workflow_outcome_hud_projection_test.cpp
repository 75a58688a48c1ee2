// The outcome rows of a run and their summary: the order of the rows, removed outcomes, the
// counts of the header in each language's order, and the unknown-outcome texts.

#include "tests/voice-workflows/session/session_test_plans.h"
#include "voice-workflows/clarification/voice_workflow_outcome_hud_projection.h"

#include <gtest/gtest.h>

namespace venkal {
namespace outcome_hud_projection_test {

using session_test::readyStep;
using Ledger = VoiceWorkflowPlanStepLedgerStatus;
using State = VoiceWorkflowOutcomeEffectState;

TEST(VoiceWorkflowOutcomeHUDProjection, RowsFollowTheStepIndexThenTheirID)
{
    const auto projection = VoiceWorkflowOutcomeHUDProjection::make(
        { readyStep("s3", 2), readyStep("s2", 1), readyStep("s1", 1) }, {}, {}, InterfaceLanguage::english);
    ASSERT_EQ(projection.rows.size(), 3);
    EXPECT_EQ(projection.rows[0].outcomeID, QStringLiteral("s1"));
    EXPECT_EQ(projection.rows[1].outcomeID, QStringLiteral("s2"));
    EXPECT_EQ(projection.rows[2].outcomeID, QStringLiteral("s3"));
    EXPECT_EQ(projection.rows[2].title, QStringLiteral("Outcome 3"));
    EXPECT_EQ(projection.rows[2].ordinal, 3);
}

TEST(VoiceWorkflowOutcomeHUDProjection, TheSummaryCountsEveryRowRemovedOnesIncluded)
{
    const QList<VoiceWorkflowPlanStep> steps { readyStep("a", 0), readyStep("b", 1) };
    const VoiceWorkflowLedgerStatuses statuses { { "a", Ledger::dispatched }, { "b", Ledger::failed } };
    const auto projection
        = VoiceWorkflowOutcomeHUDProjection::make(steps, statuses, { "gone", "a" }, InterfaceLanguage::english);
    ASSERT_EQ(projection.rows.size(), 3) << "a removed id naming a step adds no row";
    EXPECT_EQ(projection.rows[0].state, State::succeeded);
    EXPECT_EQ(projection.rows[1].state, State::failedBeforeEffect);
    EXPECT_EQ(projection.rows[2].state, State::removed);
    EXPECT_EQ(projection.summary,
        QStringLiteral("Completed 1/3. App writes are independent; Venkal provides no cross-app undo.\n"
                       "Outcome 1: Completed\nOutcome 2: Failed before writing\nOutcome 3: Removed"));
}

TEST(VoiceWorkflowOutcomeHUDProjection, HeadersKeepEachLanguagesNumberOrder)
{
    const QList<VoiceWorkflowPlanStep> steps { readyStep("a", 0), readyStep("b", 1), readyStep("c", 2) };
    const VoiceWorkflowLedgerStatuses statuses { { "a", Ledger::dispatched } };
    const struct {
        InterfaceLanguage language;
        const char* begins;
    } cases[] = {
        { InterfaceLanguage::english, "Completed 1/3." },
        { InterfaceLanguage::chinese, "已完成 1/3。" },
        { InterfaceLanguage::german, "Abgeschlossen 1/3." },
        { InterfaceLanguage::japanese, "3 件中 1 件完了。" },
        { InterfaceLanguage::korean, "3개 중 1개 완료." },
    };
    for (const auto& c : cases) {
        const QString summary = VoiceWorkflowOutcomeHUDProjection::make(steps, statuses, {}, c.language).summary;
        EXPECT_TRUE(summary.startsWith(QString::fromUtf8(c.begins))) << summary.toStdString();
    }
    EXPECT_EQ(VoiceWorkflowOutcomeHUDProjection::make({}, {}, {}, InterfaceLanguage::english).summary,
        QStringLiteral("Completed 0/0. App writes are independent; Venkal provides no cross-app undo."));
}

TEST(VoiceWorkflowOutcomeHUDProjection, AStepWithoutEntryIsLabelledFromItself)
{
    VoiceWorkflowPlanStep asking = readyStep("a", 0);
    asking.status = VoiceWorkflowPlanStepStatus::needsClarification;
    asking.needsClarification = true;
    asking.isDispatchable = false;
    const auto projection = VoiceWorkflowOutcomeHUDProjection::make({ asking }, {}, {}, InterfaceLanguage::english);
    ASSERT_EQ(projection.rows.size(), 1);
    EXPECT_EQ(projection.rows[0].state, State::awaitingClarification);
    EXPECT_EQ(projection.rows[0].stateLabel, QStringLiteral("Needs information"));
}

TEST(VoiceWorkflowUnknownOutcomeHUDCopy, TextsByLanguage)
{
    EXPECT_EQ(VoiceWorkflowUnknownOutcomeHUDCopy::localized(InterfaceLanguage::english).stopRemaining, QStringLiteral("Stop remaining"));
    const auto chinese = VoiceWorkflowUnknownOutcomeHUDCopy::localized(InterfaceLanguage::chinese);
    EXPECT_EQ(chinese.title, QStringLiteral("写入结果不确定"));
    EXPECT_EQ(chinese.continueUnrelated, QStringLiteral("继续无关结果"));
}

} // namespace outcome_hud_projection_test
} // namespace venkal
