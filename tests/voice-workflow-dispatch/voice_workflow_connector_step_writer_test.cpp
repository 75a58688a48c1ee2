// A workflow run writing through the connector executor into a loopback Todoist: one request
// per step, and what each way of failing leaves in the step ledger, so that nothing that may
// have been created is ever sent again.

#include "connector-errors/connector_failure.h"
#include "connector-errors/mcp_client_manager_error.h"
#include "connectors/executor/mcp_client_manager.h"
#include "tests/connectors/providers/web/web_provider_fixture.h"
#include "tests/voice-workflows/execution/execution_test_fixture.h"
#include "voice-workflow-dispatch/voice_workflow_connector_step_writer.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace venkal {
namespace connector_step_writer_test {

using execution_test::Fixture;
using Ledger = VoiceWorkflowPlanStepLedgerStatus;
using testing::LoopbackHttpRequest;
using testing::LoopbackHttpResponse;

VoiceWorkflowPlanStep todoistStep(const QString& id, qint64 index)
{
    VoiceWorkflowPlanStep step = session_test::readyStep(id, index);
    step.target.toolName = QStringLiteral("todoist.create_task");
    step.destinationBinding->toolName = step.target.toolName;
    step.arguments.insert(QStringLiteral("title"), QStringLiteral("Task ") + id);
    return step;
}

// The executor against the loopback server, the writer between it and the run.
struct LiveRun {
    testing::LoopbackHttpServer server;
    testing::ScopedLoopbackProviders loopback { server };
    QNetworkAccessManager network;
    std::shared_ptr<testing::MemoryCredentials> credentials = std::make_shared<testing::MemoryCredentials>();
    MCPClientManager manager { &network, credentials, {} };
    std::optional<ConnectorFailure> refusal;
    QStringList issued;
    std::shared_ptr<VoiceWorkflowConnectorStepWriter> writer;
    std::unique_ptr<Fixture> f;

    LiveRun()
    {
        credentials->secrets.insert(session_test::connectorID, QStringLiteral("todo-token"));
        VoiceWorkflowConnectorStepWriter::Dependencies dependencies;
        dependencies.manager = &manager;
        dependencies.enabledConnectors = [](const std::optional<QUuid>&) { return session_test::connectors(); };
        dependencies.authorizeWrite = [this](const VoiceWorkflowStepWriter::Write&) { return refusal; };
        dependencies.requestIssued
            = [this](const VoiceWorkflowStepWriter::Write& write, const QString&) { issued.append(write.step.id); };
        writer = std::make_shared<VoiceWorkflowConnectorStepWriter>(dependencies);
        f = std::make_unique<Fixture>(nullptr, writer);
    }
    // The task writes sent, all of them or those of one step.
    qsizetype posts(const QString& stepID = {}) const
    {
        qsizetype count = 0;
        for (const LoopbackHttpRequest& request : server.requests()) {
            const QString content = QJsonDocument::fromJson(request.body).object().value("content").toString();
            count += request.method == "POST" && request.path == "/rest/v2/tasks"
                && (stepID.isEmpty() || content == QStringLiteral("Task ") + stepID);
        }
        return count;
    }
};

TEST(VoiceWorkflowConnectorStepWriter, EachStepIsOneAuthorisedWrite)
{
    LiveRun run;
    QStringList titles;
    run.server.route("POST", "/rest/v2/tasks", [&](const LoopbackHttpRequest& request) {
        titles.append(QJsonDocument::fromJson(request.body).object().value("content").toString());
        return LoopbackHttpResponse::json(200, R"({"id":"1"})");
    });
    VoiceWorkflowExecutionSession session = session_test::legacySession({ todoistStep("a", 0), todoistStep("b", 1) });
    run.f->open(session);
    run.f->advance(session.runID);

    EXPECT_EQ(titles, (QStringList { "Task a", "Task b" }));
    EXPECT_EQ(run.issued, (QStringList { "a", "b" }));
    for (const QString id : { "a", "b" }) {
        const auto entry = run.f->store.stepLedgerEntry(session.runID, id);
        ASSERT_TRUE(entry) << id.toStdString();
        EXPECT_EQ(entry->status, Ledger::dispatched);
        EXPECT_EQ(entry->effectTerminal, VoiceCommandEffectTerminal::created);
        EXPECT_EQ(entry->connectorID, session_test::connectorID);
    }
    EXPECT_FALSE(run.f->pending());
    EXPECT_EQ(run.f->shown().title, QStringLiteral("Done"));
    // A finished run entered again writes nothing.
    run.f->advance(session.runID);
    EXPECT_EQ(run.posts(), 2);
}

TEST(VoiceWorkflowConnectorStepWriter, WhatEachFailureLeavesAndThatNothingUncertainIsSentAgain)
{
    struct Case {
        const char* name;
        std::function<LoopbackHttpResponse()> answer;
        bool refused;
        Ledger ledger;
        qsizetype posts;
    };
    const Case cases[] = {
        { "server error after the request", [] { return LoopbackHttpResponse::json(500, R"({"error":"boom"})"); }, false,
            Ledger::outcomeUnknown, 1 },
        { "connection reset after the request", [] { return LoopbackHttpResponse::malformed("HTTP/1.1 20"); }, false,
            Ledger::outcomeUnknown, 1 },
        { "authentication refused", [] { return LoopbackHttpResponse::json(401, "{}"); }, false, Ledger::failed, 1 },
        { "rate limited", [] { return LoopbackHttpResponse::json(429, "{}"); }, false, Ledger::failed, 1 },
        { "the last gate refuses", [] { return LoopbackHttpResponse::json(200, "{}"); }, true, Ledger::failed, 0 },
    };
    for (const Case& c : cases) {
        LiveRun run;
        run.server.route("POST", "/rest/v2/tasks", [&](const LoopbackHttpRequest&) { return c.answer(); });
        if (c.refused)
            run.refusal = ConnectorFailure(MCPClientManagerError::plain(MCPClientManagerError::Case::missingConnector));
        VoiceWorkflowExecutionSession session = session_test::legacySession({ todoistStep("a", 0), todoistStep("b", 1) });
        run.f->open(session);
        run.f->advance(session.runID);

        const auto entry = run.f->store.stepLedgerEntry(session.runID, "a");
        ASSERT_TRUE(entry) << c.name;
        EXPECT_EQ(entry->status, c.ledger) << c.name;
        EXPECT_EQ(run.posts("a"), c.posts) << c.name;
        EXPECT_EQ(run.issued.count("a"), c.refused ? 0 : 1) << c.name;
        if (c.ledger == Ledger::failed) {
            // Nothing was created: the run stops there and may be retried.
            EXPECT_FALSE(run.f->store.stepLedgerEntry(session.runID, "b")) << c.name;
            ASSERT_TRUE(run.f->pending() && run.f->pending()->recovery) << c.name;
        }

        // Entering the run again (a resume) never sends the uncertain write a second time.
        run.f->advance(session.runID);
        EXPECT_EQ(run.posts("a"), c.posts) << c.name;
    }
}

} // namespace connector_step_writer_test
} // namespace venkal
