// The revision's plan request over the planning client to the test backend's planning function.

#include "tests/support/services/fake_voice_workflow_plan.h"
#include "tests/support/services/venkal_fake_backend.h"
#include "tests/voice-workflows/execution/execution_test_fixture.h"
#include "tests/voice-workflows/plan/plan_test_json.h"
#include "voice-commands/backend/firebase_voice_workflow_service.h"
#include "voice-workflows/execution/voice_workflow_revision_planning.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

namespace venkal {
namespace execution_revision_backend_test {

using execution_test::Fixture;
using session_test::legacySession;
using session_test::readyStep;

TEST(VoiceWorkflowRevisionOverTheBackend, OnePlanRequestWithTheAccountTokenThenTheRunGoesOn)
{
    QNetworkAccessManager network;
    testing::VenkalFakeBackend backend;
    testing::FakeVoiceWorkflowPlan plans(backend);
    backend.acceptIDToken(QStringLiteral("token-1"), QStringLiteral("account-1"));
    BackendFunctionClientOptions options;
    options.origins = BackendOrigins { backend.origin().toString(), QString() };
    options.internalTestMode = [] { return false; };
    options.installationIdentifier = [] { return QStringLiteral("install-1"); };
    auto service = std::make_shared<FirebaseVoiceWorkflowService>(
        FirebaseVoiceWorkflowService::PreviewSurface::voice, &network, nullptr, nullptr, options);

    Fixture f;
    f.livePlanRequest = voiceWorkflowRevisionPlanRequest(service, []() -> QCoro::Task<Result<QString, CaughtError>> {
        co_return QStringLiteral("token-1");
    });
    plans.plans.push_back(plan_test::fixtureObject("three_step_plan.json"));
    VoiceWorkflowExecutionSession session = legacySession({ readyStep("a", 0) });
    session.setRecovery(VoiceWorkflowExecutionRecoveryKind::retryableFailure, QStringLiteral("a"), QStringLiteral("Failed."));
    session.recovery->input = QStringLiteral("add milk");
    f.open(session);

    f.coordinator->reviseVoiceWorkflowExecutionSession(session.runID);
    ASSERT_EQ(f.tasks.size(), 1u);
    testing::resultOf(std::move(f.tasks.back()));

    ASSERT_EQ(plans.callsOf(QStringLiteral("plan:voice_quick_command")).size(), 1);
    const QJsonObject body = plans.callsOf(QStringLiteral("plan:voice_quick_command")).first().body;
    EXPECT_EQ(body.value("transcript").toString(), QStringLiteral("add milk"));
    EXPECT_EQ(body.value("entry_point").toString(), QStringLiteral("voice_quick_command"));
    ASSERT_EQ(backend.functionCalls().size(), 1);
    EXPECT_EQ(backend.functionCalls().first().request.header("Authorization"), QByteArray("Bearer token-1"));
    EXPECT_TRUE(backend.violations().isEmpty()) << backend.violations().join('\n').toStdString();

    // Applied in place: the same run now holds the new plan's steps.
    const auto after = f.pending();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->runID, session.runID);
    const auto expected = VoiceWorkflowPlanResponse::decode(plan_test::fixture("three_step_plan.json"));
    ASSERT_TRUE(expected);
    EXPECT_EQ(after->response.workflow.steps.size(), expected->workflow.steps.size());

    // A second revision whose planning request fails shows it and keeps the typed text.
    plans.enqueue(QStringLiteral("plan:voice_quick_command"),
        testing::FakeVoiceWorkflowPlan::Script::error(503, QStringLiteral("voice_workflow_plan_unavailable")));
    VoiceWorkflowExecutionSession again = legacySession({ readyStep("a", 0) });
    again.setRecovery(VoiceWorkflowExecutionRecoveryKind::retryableFailure, QStringLiteral("a"), QStringLiteral("Failed."));
    again.recovery->input = QStringLiteral("add eggs");
    f.open(again);
    f.coordinator->reviseVoiceWorkflowExecutionSession(again.runID);
    ASSERT_EQ(f.tasks.size(), 2u);
    testing::resultOf(std::move(f.tasks.back()));
    ASSERT_TRUE(f.pending() && f.pending()->recovery);
    EXPECT_EQ(f.pending()->recovery->input, QStringLiteral("add eggs"));
    EXPECT_TRUE(f.pending()->recovery->validationMessage.has_value());
}

} // namespace execution_revision_backend_test
} // namespace venkal
