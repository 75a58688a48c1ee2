// The name a step's destination goes by while it is written: the one the plan's step rows and
// the destination chooser show, whichever connector the step's binding picks.

#include "app/workflows/voice_workflow_client_error.h"
#include "tests/voice-workflows/execution/execution_test_fixture.h"
#include "voice-workflows/clarification/voice_workflow_plan_step_presentation.h"
#include "voice-workflows/dispatch/voice_workflow_step_route.h"

#include <gtest/gtest.h>

namespace venkal {
namespace step_route_test {

using execution_test::Fixture;
using session_test::legacySession;
using session_test::readyStep;
using Answer = testing::ScriptedVoiceWorkflowStepWriter::Answer;

TEST(VoiceWorkflowStepRoute, TheDestinationGoesByTheNameTheStepRowsShow)
{
    struct Row {
        const char* name;
        QString connectorName;
        bool hasConnector;
        QString serverName;
        QString expected;
    };
    const std::vector<Row> rows {
        { "a connector name padded with spaces", QStringLiteral("  My Tasks  "), true, QStringLiteral("Todoist"),
            QStringLiteral("My Tasks") },
        { "a connector without a name goes by its kind", QString(), true, QStringLiteral("todoist-server"),
            QStringLiteral("Todoist") },
        { "no connector: the server name", QString(), false, QStringLiteral("Todoist Cloud"), QStringLiteral("Todoist Cloud") },
        { "no connector, blank server name: the candidate's display name", QString(), false, QStringLiteral("  "),
            QStringLiteral("Todoist create_task") },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        VoiceWorkflowPlanStep step = readyStep("a", 0);
        step.target.serverName = row.serverName;
        step.target.displayName = QStringLiteral("Todoist create_task");
        QList<VoiceWorkflowConnectorConfig> connectors = session_test::connectors();
        connectors.first().displayName = row.connectorName;
        connectors.first().endpointURLString = QString::fromLatin1(execution_test::todoistEndpoint);
        if (!row.hasConnector)
            connectors.clear();
        const std::optional<VoiceWorkflowCandidate> candidate = step.legacyCandidate();
        ASSERT_TRUE(candidate);
        ASSERT_EQ(voiceWorkflowDestinationName(*candidate, connectors), row.expected);

        // The route, free or bound, says the same name.
        for (const bool binds : { false, true })
            EXPECT_EQ(voiceWorkflowStepRoute(step, *candidate, connectors, binds).destinationName, row.expected);

        // And so does the write: its progress, its write phase, or the error without a connector.
        Fixture f;
        f.coordinator->host().enabledConnectors = [connectors](const std::optional<QUuid>&) { return connectors; };
        const VoiceWorkflowExecutionSession session = legacySession({ step });
        f.open(session);
        QString phaseDestination;
        Answer answer = Answer::created();
        answer.during = [&] { phaseDestination = f.panels.voiceWorkflowWritePhase().destination().value_or(QString()); };
        f.writer->script("a", answer);
        const auto outcome = testing::resultOf(f.coordinator->dispatchVoiceWorkflowPlanSteps(session.response.workflow.steps,
            session.response, session.runID, session.agentID, VoiceWorkflowExecutionCoordinator::DispatchOptions {}));
        if (row.hasConnector) {
            EXPECT_TRUE(outcome.completed);
            EXPECT_EQ(phaseDestination, row.expected);
            ASSERT_FALSE(f.progress.isEmpty());
            EXPECT_EQ(f.progress.last().destination(), row.expected);
        } else {
            const auto* client = outcome.error ? outcome.error->as<VoiceWorkflowClientError>() : nullptr;
            ASSERT_TRUE(client);
            EXPECT_EQ(client->errorCase, VoiceWorkflowClientError::Case::connectorUnavailable);
            EXPECT_EQ(client->name, row.expected);
        }
    }
}

} // namespace step_route_test
} // namespace venkal
