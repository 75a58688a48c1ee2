// Revision with a new instruction: the three request variants, in place and starting over, the
// refusals, the failure path, and a plan that arrives after the run changed.

#include "tests/voice-workflows/execution/execution_test_fixture.h"
#include "tests/voice-workflows/plan/plan_test_json.h"
#include "voice-workflows/execution/voice_workflow_revision_request.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace venkal {
namespace execution_revision_test {

using execution_test::Fixture;
using session_test::contractSession;
using session_test::legacySession;
using session_test::readyStep;
using Kind = VoiceWorkflowExecutionRecoveryKind;

QJsonObject sent(const Fixture& f, qsizetype index = 0)
{
    return QJsonDocument::fromJson(f.planRequests.at(index)).object();
}

VoiceWorkflowExecutionSession stopped(VoiceWorkflowExecutionSession session, Kind kind, const QString& input)
{
    session.setRecovery(kind, QStringLiteral("a"), QStringLiteral("What should it say?"));
    session.recovery->input = input;
    return session;
}

ContentActionPlanningContext contentAction()
{
    ContentActionPlanningContext context;
    context.instruction = QStringLiteral("  summarize this  ");
    context.sourceText = QStringLiteral("  The selected text.\n");
    context.appContext = VoiceWorkflowAppContext { QStringLiteral("Editor"), QStringLiteral("editor.desktop"), std::nullopt };
    context.actionID = QStringLiteral("summarize");
    return context;
}

TEST(VoiceWorkflowRevision, EmptyInputAndBusyRefusalsSendNothing)
{
    Fixture f;
    VoiceWorkflowExecutionSession session = stopped(legacySession({ readyStep("a", 0) }), Kind::retryableFailure, " \n ");
    f.open(session);
    f.coordinator->reviseVoiceWorkflowExecutionSession(session.runID);
    EXPECT_EQ(f.pending()->recovery->validationMessage, QStringLiteral("Enter the complete content you want to create."));
    EXPECT_EQ(f.trackedTasks, 0);

    VoiceWorkflowExecutionSession answer = stopped(legacySession({ readyStep("a", 0) }), Kind::missingInformation, "\t");
    answer.contentActionContext = contentAction();
    f.open(answer);
    f.coordinator->reviseVoiceWorkflowExecutionSession(answer.runID);
    EXPECT_EQ(f.pending()->recovery->validationMessage, QStringLiteral("Enter the missing detail."));

    f.refusesTrackedTask = true;
    f.language = InterfaceLanguage::german;
    VoiceWorkflowExecutionSession typed = stopped(legacySession({ readyStep("a", 0) }), Kind::retryableFailure, "add milk");
    f.open(typed);
    f.coordinator->reviseVoiceWorkflowExecutionSession(typed.runID);
    EXPECT_EQ(f.pending()->recovery->validationMessage,
        QStringLiteral("Die aktuelle Aufgabe wird noch bearbeitet. Fahre in Kürze noch einmal fort."));
    EXPECT_EQ(f.pending()->recovery->input, QStringLiteral("add milk"));
    EXPECT_TRUE(f.planRequests.isEmpty());

    f.coordinator->reviseVoiceWorkflowExecutionSession(QUuid::createUuid());
    EXPECT_EQ(f.coordinator->restoreCount(), 1);
}

TEST(VoiceWorkflowRevision, PlainQuickCommandRequestAndAContractFailure)
{
    Fixture f;
    VoiceWorkflowExecutionSession session = stopped(legacySession({ readyStep("a", 0) }), Kind::retryableFailure, " add milk ");
    f.open(session);
    QJsonObject broken = plan_test::fixtureObject("three_step_plan.json");
    QJsonObject workflow = broken.value("workflow").toObject();
    workflow.insert("semantic_contract_version", "something else");
    broken.insert("workflow", workflow);
    f.planReplies.push_back(plan_test::documentOf(broken));
    f.coordinator->reviseVoiceWorkflowExecutionSession(session.runID);

    ASSERT_EQ(f.planRequests.size(), 1);
    const QJsonObject body = sent(f);
    EXPECT_EQ(body.value("transcript").toString(), QStringLiteral("add milk"));
    EXPECT_FALSE(body.contains("command") || body.contains("source_text") || body.contains("app_context")
        || body.contains("revision_context") || body.contains("resolution_event"));
    EXPECT_EQ(body.value("entry_point").toString(), QStringLiteral("voice_quick_command"));
    EXPECT_EQ(body.value("client_capabilities").toArray(),
        QJsonArray({ QStringLiteral("voice_command_v2"), QStringLiteral("voice_command_ai_text_v8") }));
    EXPECT_EQ(body.value("interface_language").toString(), QStringLiteral("english"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d$"))
                    .match(body.value("current_datetime").toString())
                    .hasMatch())
        << body.value("current_datetime").toString().toStdString();

    // The plan decodes but breaks the text contract: the run stays in its recovery, input kept.
    ASSERT_TRUE(f.pending() && f.pending()->recovery);
    EXPECT_EQ(f.pending()->recovery->input, QStringLiteral(" add milk "));
    EXPECT_TRUE(f.pending()->recovery->validationMessage.has_value());
    EXPECT_TRUE(f.writer->writes.isEmpty());
}

TEST(VoiceWorkflowRevision, ContentActionAnswerAndNewInstructionApplyInPlace)
{
    {
        Fixture f;
        VoiceWorkflowExecutionSession session = stopped(legacySession({ readyStep("a", 0) }), Kind::missingInformation, "Friday");
        session.contentActionContext = contentAction();
        f.open(session);
        f.planReplies.push_back(plan_test::fixture("three_step_plan.json"));
        f.coordinator->reviseVoiceWorkflowExecutionSession(session.runID);
        ASSERT_EQ(f.planRequests.size(), 1);
        const QJsonObject body = sent(f);
        EXPECT_EQ(body.value("command").toString(), QStringLiteral("summarize this"));
        EXPECT_EQ(body.value("source_text").toString(), QStringLiteral("The selected text."));
        EXPECT_EQ(body.value("entry_point").toString(), QStringLiteral("content_actions"));
        EXPECT_FALSE(body.contains("transcript") || body.contains("client_capabilities"));
        EXPECT_EQ(body.value("app_context").toObject().value("app_name").toString(), QStringLiteral("Editor"));
        const QJsonObject revision = body.value("revision_context").toObject();
        EXPECT_EQ(revision.value("clarification_id").toString(), QStringLiteral("recovery:a:missing_information"));
        EXPECT_EQ(revision.value("answer").toString(), QStringLiteral("Friday"));
        EXPECT_EQ(revision.value("question").toString(), QStringLiteral("What should it say?"));
        EXPECT_EQ(revision.value("answer_source").toString(), QStringLiteral("custom"));
    }
    {
        Fixture f;
        VoiceWorkflowExecutionSession session = stopped(legacySession({ readyStep("a", 0) }), Kind::invalidPlan, "translate it");
        session.contentActionContext = contentAction();
        f.open(session);
        f.planReplies.push_back(plan_test::fixture("three_step_plan.json"));
        f.coordinator->reviseVoiceWorkflowExecutionSession(session.runID);
        const QJsonObject body = sent(f);
        EXPECT_EQ(body.value("command").toString(), QStringLiteral("translate it"));
        EXPECT_FALSE(body.contains("revision_context"));
        // Applied in place: the same run goes on with the new plan and the new instruction.
        const auto after = f.pending();
        if (after) {
            EXPECT_EQ(after->runID, session.runID);
            EXPECT_EQ(after->contentActionContext->instruction, QStringLiteral("translate it"));
        }
        EXPECT_FALSE(f.store.entry(session.runID) && f.store.entry(session.runID)->errorCode
            == QStringLiteral("replaced_by_new_instruction"));
    }
}

TEST(VoiceWorkflowRevision, FrozenQuickCommandStartsANewRun)
{
    Fixture f;
    VoiceWorkflowExecutionSession session
        = stopped(contractSession({ readyStep("a", 0), readyStep("b", 1) }), Kind::retryableFailure, "add bread instead");
    session.quickCommandRequestContext->appContext = VoiceWorkflowAppContext { QStringLiteral("Notes"), std::nullopt, std::nullopt };
    f.open(session);
    f.record(session.runID, "a", 0, VoiceWorkflowPlanStepLedgerStatus::dispatched);
    f.record(session.runID, "b", 1, VoiceWorkflowPlanStepLedgerStatus::dispatched);
    f.planReplies.push_back(plan_test::fixture("three_step_plan.json"));
    f.coordinator->reviseVoiceWorkflowExecutionSession(session.runID);

    ASSERT_EQ(f.planRequests.size(), 1);
    const QJsonObject body = sent(f);
    EXPECT_EQ(body.value("transcript").toString(), QStringLiteral("add bread instead"));
    EXPECT_EQ(body.value("app_context").toObject().value("app_name").toString(), QStringLiteral("Notes"));
    EXPECT_EQ(body.value("client_capabilities").toArray().size(), 2);

    const auto replaced = f.store.entry(session.runID);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->status, VoiceWorkflowRunStatus::partiallyDispatched);
    EXPECT_EQ(replaced->errorCode, QStringLiteral("replaced_by_new_instruction"));
    ASSERT_EQ(f.activities.size(), 1) << "two written steps count once on the Home page";
    EXPECT_EQ(f.activities[0].runID, session.runID);

    const QList<VoiceWorkflowRunEntry> runs = f.store.loadRunLedger();
    ASSERT_EQ(runs.size(), 2);
    const VoiceWorkflowRunEntry& opened = runs[0].id == session.runID ? runs[1] : runs[0];
    EXPECT_NE(opened.id, session.runID);
    EXPECT_NE(opened.errorCode, QStringLiteral("replaced_by_new_instruction"));
    const auto classified = f.eventsNamed("voice_workflow_plan_classified");
    ASSERT_EQ(classified.size(), 1);
    EXPECT_EQ(execution_test::textOf(classified[0], "operation"), QStringLiteral("voice_workflow_replacement"));
    EXPECT_EQ(execution_test::textOf(classified[0], "input_mode"), QStringLiteral("text"));
    const QString confirmation = execution_test::textOf(classified[0], "requires_confirmation");
    EXPECT_TRUE(confirmation == "true" || confirmation == "false");
    if (f.pending()) {
        EXPECT_NE(f.pending()->runID, session.runID);
    }
}

TEST(VoiceWorkflowRevision, APlanArrivingAfterTheRunChangedIsDropped)
{
    Fixture f;
    VoiceWorkflowExecutionSession session = stopped(legacySession({ readyStep("a", 0) }), Kind::retryableFailure, "add milk");
    session.contentActionContext = contentAction();
    f.open(session);
    f.planReplies.push_back(plan_test::fixture("three_step_plan.json"));
    f.duringPlanRequest = [&] { f.coordinator->cancelVoiceWorkflowExecutionSession(session.runID); };
    f.coordinator->reviseVoiceWorkflowExecutionSession(session.runID);
    EXPECT_FALSE(f.pending());
    EXPECT_TRUE(f.writer->writes.isEmpty());
    EXPECT_EQ(f.store.entry(session.runID)->status, VoiceWorkflowRunStatus::canceled);
}

TEST(VoiceWorkflowRevision, DateTimeHasMillisecondsAndOffset)
{
    const QDateTime at(QDate(2025, 3, 4), QTime(1, 5, 7, 250), QTimeZone::utc());
    EXPECT_EQ(VoiceWorkflowPlanRequestBody::dateTimeText(at, QTimeZone("Asia/Shanghai")),
        QStringLiteral("2025-03-04T09:05:07.250+08:00"));
    EXPECT_EQ(VoiceWorkflowPlanRequestBody::dateTimeText(at, QTimeZone("America/New_York")),
        QStringLiteral("2025-03-03T20:05:07.250-05:00"));
}

} // namespace execution_revision_test
} // namespace venkal
