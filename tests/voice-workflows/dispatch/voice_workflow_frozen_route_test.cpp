// The frozen-route checks of a step write, over the real run store and effect ledger with a
// scripted writer: a run planned against a frozen catalog writes only to a step's locked route,
// made for this plan and catalog, while the live catalog is still the frozen one; nothing is
// recorded or sent for a step refused so.

#include "app/workflows/voice_workflow_client_error.h"
#include "connector-errors/mcp_client_manager_error.h"
#include "tests/voice-workflows/execution/execution_test_fixture.h"

#include <gtest/gtest.h>

namespace venkal {
namespace frozen_route_test {

using execution_test::Fixture;
using session_test::contractSession;
using session_test::legacySession;
using session_test::readyStep;
using Case = VoiceWorkflowClientError::Case;

VoiceWorkflowExecutionCoordinator::DispatchOutcome dispatch(Fixture& f, const VoiceWorkflowExecutionSession& session)
{
    return testing::resultOf(f.coordinator->dispatchVoiceWorkflowPlanSteps(session.response.workflow.steps,
        session.response, session.runID, session.agentID, VoiceWorkflowExecutionCoordinator::DispatchOptions {}));
}

std::optional<Case> clientCase(const VoiceWorkflowExecutionCoordinator::DispatchOutcome& outcome)
{
    if (!outcome.error)
        return std::nullopt;
    const auto* client = outcome.error->as<VoiceWorkflowClientError>();
    return client ? std::optional(client->errorCase) : std::nullopt;
}

TEST(VoiceWorkflowFrozenRoute, AStepOutsideItsLockedRouteIsNeverSent)
{
    struct Row {
        const char* name;
        std::function<void(VoiceWorkflowPlanStep&)> change;
        std::function<void(Fixture&)> live;
        Case refused;
    };
    const std::vector<Row> rows {
        { "no binding", [](VoiceWorkflowPlanStep& s) { s.destinationBinding.reset(); }, nullptr,
            Case::invalidDestinationBinding },
        { "binding not locked", [](VoiceWorkflowPlanStep& s) { s.destinationBinding->locked = false; }, nullptr,
            Case::invalidDestinationBinding },
        { "binding of another plan version", [](VoiceWorkflowPlanStep& s) { s.destinationBinding->planVersion = 2; },
            nullptr, Case::invalidDestinationBinding },
        { "binding of another catalog",
            [](VoiceWorkflowPlanStep& s) { s.destinationBinding->catalogFingerprint = QStringLiteral("cat-2"); }, nullptr,
            Case::invalidDestinationBinding },
        { "route outside the frozen catalog",
            [](VoiceWorkflowPlanStep& s) {
                s.destinationBinding->toolName = QStringLiteral("delete_task");
                s.target.toolName = QStringLiteral("delete_task");
            },
            nullptr, Case::invalidDestinationBinding },
        { "live catalog changed", nullptr,
            [](Fixture& f) { f.toolCatalogReply.first().toolName = QStringLiteral("create_task_v2"); },
            Case::catalogChanged },
        { "live catalog gone", nullptr, [](Fixture& f) { f.toolCatalogReply.clear(); }, Case::catalogChanged },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Fixture f;
        VoiceWorkflowPlanStep step = readyStep("a", 0);
        if (row.change)
            row.change(step);
        const VoiceWorkflowExecutionSession session = contractSession({ step });
        f.open(session);
        if (row.live)
            row.live(f);
        const auto outcome = dispatch(f, session);
        EXPECT_FALSE(outcome.completed);
        EXPECT_EQ(clientCase(outcome), row.refused);
        const auto* client = outcome.error ? outcome.error->as<VoiceWorkflowClientError>() : nullptr;
        ASSERT_TRUE(client);
        EXPECT_EQ(client->name, QStringLiteral("Todoist")) << "the destination is named";
        EXPECT_TRUE(f.writer->writes.isEmpty()) << "nothing is handed to the connector";
        EXPECT_FALSE(f.store.stepLedgerEntry(session.runID, QStringLiteral("a"))) << "nothing is recorded";
    }
}

TEST(VoiceWorkflowFrozenRoute, AStepOnItsLockedRouteIsWrittenAfterTheLiveCatalogIsChecked)
{
    Fixture f;
    const VoiceWorkflowExecutionSession session = contractSession({ readyStep("a", 0), readyStep("b", 1) });
    f.open(session);
    const auto outcome = dispatch(f, session);
    EXPECT_TRUE(outcome.completed);
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(f.writer->writes, (QStringList { "a", "b" }));
    EXPECT_EQ(f.toolCatalogFetches, 2) << "read again for every step";
}

TEST(VoiceWorkflowFrozenRoute, ARunWithoutRequestContextIgnoresBindingsAndTheLiveCatalog)
{
    Fixture f;
    VoiceWorkflowExecutionSession session = legacySession({ readyStep("a", 0) });
    // A stale binding means nothing to a run planned without a frozen catalog.
    VoiceWorkflowDestinationBinding stale = *readyStep("a", 0).destinationBinding;
    stale.planVersion = 9;
    session.response.workflow.steps.first().destinationBinding = stale;
    f.open(session);
    f.toolCatalogReply.clear();
    const auto outcome = dispatch(f, session);
    EXPECT_TRUE(outcome.completed);
    EXPECT_EQ(f.writer->writes, QStringList { "a" });
    EXPECT_EQ(f.toolCatalogFetches, 0);
}

TEST(VoiceWorkflowFrozenRoute, AnEventWithoutItsTimeIsNotSent)
{
    Fixture f;
    VoiceWorkflowPlanStep step = readyStep("a", 0);
    step.target.toolName = QStringLiteral("create_event");
    VoiceWorkflowExecutionSession session = legacySession({ step });
    f.open(session);
    const auto outcome = dispatch(f, session);
    EXPECT_FALSE(outcome.completed);
    ASSERT_TRUE(outcome.error);
    const auto* connector = outcome.error->as<MCPClientManagerError>();
    ASSERT_TRUE(connector);
    EXPECT_EQ(connector->errorCase(), MCPClientManagerError::Case::calendarTimeMissingOrAmbiguous);
    EXPECT_TRUE(f.writer->writes.isEmpty());
    EXPECT_FALSE(f.store.stepLedgerEntry(session.runID, QStringLiteral("a")));
}

} // namespace frozen_route_test
} // namespace venkal
