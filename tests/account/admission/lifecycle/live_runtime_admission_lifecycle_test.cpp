#include "account/admission/lifecycle/live_runtime_admission_lifecycle.h"

#include "account/admission/broker/live_agent_runtime_admission.h"
#include "tests/account/admission/manual_admission_clock.h"
#include "tests/support/runner/test_wait.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using AdmissionError = RuntimeAdmissionServiceError;
using SessionResult = RuntimeAdmissionLifecycle::SessionResult;
using PreparationResult = RuntimeAdmissionLifecycle::PreparationResult;

// The session and permit preparations a lifecycle ran, each answered when the test says so.
struct LifecycleScript {
    std::vector<std::shared_ptr<SuspendedCaller<SessionResult>>> sessions;
    struct Permit {
        RuntimeAdmissionBinding binding;
        std::optional<RuntimeAdmissionSessionCredential> reusable;
        std::shared_ptr<SuspendedCaller<PreparationResult>> answer;
    };
    std::vector<Permit> permits;
};

QCoro::Task<SessionResult> lifecycleScriptedSession(LifecycleScript* script)
{
    auto answer = SuspendedCaller<SessionResult>::make();
    script->sessions.push_back(answer);
    co_return co_await answer->wait();
}

QCoro::Task<PreparationResult> lifecycleScriptedPermit(LifecycleScript* script, RuntimeAdmissionBinding binding,
    std::optional<RuntimeAdmissionSessionCredential> reusable)
{
    auto answer = SuspendedCaller<PreparationResult>::make();
    script->permits.push_back({ binding, reusable, answer });
    co_return co_await answer->wait();
}

class LifecycleFixture : public ::testing::Test {
protected:
    RuntimeAdmissionLifecycle::PrepareSession scriptedSession()
    {
        return [script = &script](CancellationToken) { return lifecycleScriptedSession(script); };
    }
    RuntimeAdmissionLifecycle::Prepare scriptedPermit()
    {
        return [script = &script](const RuntimeAdmissionBinding& binding,
                   const std::optional<RuntimeAdmissionSessionCredential>& reusable,
                   CancellationToken) { return lifecycleScriptedPermit(script, binding, reusable); };
    }

    RuntimeAdmissionBinding binding(
        RuntimeAdmissionEndpointScope scope = RuntimeAdmissionEndpointScope::expressionPolishAudioV2) const
    {
        return { "ns", "install-1", QUuid::createUuid(), scope, "https://api.example/runtime_admission" };
    }

    RuntimeAdmissionPreparation preparation(const RuntimeAdmissionBinding& forBinding, double permitSeconds,
        qint64 version = 1, const char* sessionToken = "session") const
    {
        const RuntimeAdmissionSessionBinding sessionBinding { forBinding.accountNamespace, forBinding.installationID,
            forBinding.admissionEndpointIdentity };
        return { RuntimeAdmissionSessionCredential { sessionToken, clock->now().addSecs(600), clock->now().addSecs(300),
                     version, sessionBinding, false },
            RuntimeExecutionPermitCredential { "permit", clock->now().addMSecs(qint64(permitSeconds * 1000)), version,
                forBinding },
            "prewarm", 5 };
    }

    std::shared_ptr<testing::ManualAdmissionClock> clock = std::make_shared<testing::ManualAdmissionClock>();
    LiveAgentRuntimeAdmission broker { clock, nullptr, 15, AdmissionBackendHosts {} };
    LiveRuntimeAdmissionLifecycle lifecycle { broker, 30, clock };
    LifecycleScript script;
};

TEST_F(LifecycleFixture, APrewarmedPermitIsTakenOnceAndRenewedBeforeItLapses)
{
    const RuntimeAdmissionBinding recording = binding();
    const RuntimeAdmissionHandle handle = lifecycle.begin(recording, scriptedSession(), scriptedPermit());
    EXPECT_EQ(handle.generation, 1u);
    ASSERT_EQ(script.sessions.size(), 1u);
    script.sessions[0]->resume(std::optional<RuntimeAdmissionSessionCredential> {});
    ASSERT_TRUE(testing::waitUntil([&] { return script.permits.size() == 1; }));
    EXPECT_FALSE(script.permits[0].reusable);
    script.permits[0].answer->resume(std::optional(preparation(recording, 100)));
    ASSERT_TRUE(testing::waitUntil([&] { return lifecycle.hasPreparedPermit(); }));

    // Renewed 45 s before expiry: not after 54 s, but after 56 s.
    clock->advance(54);
    QTest::qWait(30);
    EXPECT_EQ(script.sessions.size(), 1u);
    clock->advance(2);
    ASSERT_TRUE(testing::waitUntil([&] { return script.sessions.size() == 2; }));
    script.sessions[1]->resume(std::optional<RuntimeAdmissionSessionCredential> {});
    ASSERT_TRUE(testing::waitUntil([&] { return script.permits.size() == 2; }));
    script.permits[1].answer->resume(std::optional(preparation(recording, 100, 2, "session-2")));
    ASSERT_TRUE(testing::waitUntil([&] { return lifecycle.hasPreparedPermit(); }));

    const auto taken = testing::resultOf(lifecycle.validatedPermit(
        recording.recordingID, RuntimeAdmissionEndpointScope::expressionPolishAudioV2, 0.025));
    ASSERT_TRUE(taken) << taken.error().diagnosticDetail().toStdString();
    ASSERT_TRUE(taken.value());
    EXPECT_EQ(taken.value()->binding, recording);
    EXPECT_FALSE(lifecycle.isPrewarmRunning());
    // The renewal was offered the first pass's session: a second claim finds nothing, which
    // is an error after an offered session.
    EXPECT_TRUE(script.permits[1].reusable);
    const auto again = testing::resultOf(lifecycle.validatedPermit(
        recording.recordingID, RuntimeAdmissionEndpointScope::expressionPolishAudioV2, 0.025));
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), AdmissionError::invalidResponse());
}

TEST_F(LifecycleFixture, APermitThatDoesNotFitTheRecordingIsNotKept)
{
    const RuntimeAdmissionBinding recording = binding();
    struct Case {
        const char* name;
        std::function<void(RuntimeAdmissionPreparation&)> change;
    };
    const Case cases[] = {
        { "other recording", [](RuntimeAdmissionPreparation& p) { p.permit.binding.recordingID = QUuid::createUuid(); } },
        { "other scope", [](RuntimeAdmissionPreparation& p) {
              p.permit.binding.endpointScope = RuntimeAdmissionEndpointScope::crossLanguageAudioV2; } },
        { "access versions differ", [](RuntimeAdmissionPreparation& p) { p.permit.accessVersion = 9; } },
        { "expired session", [this](RuntimeAdmissionPreparation& p) { p.session.expiresAt = clock->now(); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RuntimeAdmissionPreparation prepared = preparation(recording, 100);
        c.change(prepared);
        const RuntimeAdmissionHandle handle = lifecycle.begin(recording);
        EXPECT_FALSE(lifecycle.accept(prepared, handle, clock->now()));
        EXPECT_FALSE(lifecycle.hasPreparedPermit());
    }
}

TEST_F(LifecycleFixture, OnlyAPermitWithMoreThanTheMinimumValidityIsHandedOut)
{
    const RuntimeAdmissionBinding recording = binding();
    const RuntimeAdmissionHandle handle = lifecycle.begin(recording);
    ASSERT_TRUE(lifecycle.accept(preparation(recording, 30), handle, clock->now()));
    EXPECT_FALSE(lifecycle.validPermit(handle, clock->now()));
    ASSERT_TRUE(lifecycle.accept(preparation(recording, 30.001), handle, clock->now()));
    EXPECT_TRUE(lifecycle.validPermit(handle, clock->now()));
    EXPECT_EQ(LiveRuntimeAdmissionLifecycle(broker, -5, clock).minimumPermitValidity(), 0);
    EXPECT_EQ(LiveRuntimeAdmissionLifecycle(broker, std::nan(""), clock).minimumPermitValidity(), 0);
}

TEST_F(LifecycleFixture, AnOfferedSessionMakesAMissingPermitAnError)
{
    const RuntimeAdmissionBinding recording = binding();
    const RuntimeAdmissionHandle handle = lifecycle.begin(recording, scriptedSession(), scriptedPermit());
    ASSERT_EQ(broker.reconcile(preparation(recording, 100).session, handle.sessionContext, std::nullopt),
        AgentRuntimeAdmission::SessionReconciliation::accepted);
    script.sessions[0]->resume(std::optional<RuntimeAdmissionSessionCredential> {});
    ASSERT_TRUE(testing::waitUntil([&] { return script.permits.size() == 1; }));
    EXPECT_TRUE(script.permits[0].reusable);
    auto claiming = lifecycle.validatedPermit(recording.recordingID, RuntimeAdmissionEndpointScope::expressionPolishAudioV2, 0.025);
    script.permits[0].answer->resume(std::optional<RuntimeAdmissionPreparation> {});
    const auto result = testing::resultOf(claiming);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), AdmissionError::invalidResponse());
}

TEST_F(LifecycleFixture, InlineUnavailabilityIsRetriedOnceForEveryCaller)
{
    const RuntimeAdmissionBinding recording = binding();
    lifecycle.begin(recording, scriptedSession());
    script.sessions[0]->resume(Unexpected { AdmissionError::unavailable() });
    auto first = lifecycle.validatedSessionPreparation(recording.recordingID);
    auto second = lifecycle.validatedSessionPreparation(recording.recordingID);
    ASSERT_TRUE(testing::waitUntil([&] { return script.sessions.size() == 2; }));
    script.sessions[1]->resume(std::optional<RuntimeAdmissionSessionCredential> {});
    EXPECT_TRUE(testing::resultOf(first));
    EXPECT_TRUE(testing::resultOf(second));
    EXPECT_TRUE(testing::resultOf(lifecycle.validatedSessionPreparation(recording.recordingID)));
    EXPECT_EQ(script.sessions.size(), 2u);

    // Another failure, or another recording, is not retried.
    const RuntimeAdmissionBinding next = binding();
    lifecycle.begin(next, scriptedSession());
    script.sessions.back()->resume(Unexpected { AdmissionError::server(503, "runtime_admission_overloaded") });
    const auto failed = testing::resultOf(lifecycle.validatedSessionPreparation(next.recordingID));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), AdmissionError::server(503, "runtime_admission_overloaded"));
    EXPECT_EQ(script.sessions.size(), 3u);
    EXPECT_TRUE(testing::resultOf(lifecycle.validatedSessionPreparation(recording.recordingID)).error().isCancellation());
}

TEST_F(LifecycleFixture, ANewRecordingOrAnInvalidationEndsTheWaitsOfTheOldOne)
{
    const RuntimeAdmissionBinding first = binding();
    const RuntimeAdmissionHandle firstHandle = lifecycle.begin(first, scriptedSession(), scriptedPermit());
    auto waiting = lifecycle.validatedSessionPreparation(first.recordingID);
    const RuntimeAdmissionBinding second = binding();
    const RuntimeAdmissionHandle secondHandle = lifecycle.begin(second, scriptedSession(), scriptedPermit());
    EXPECT_EQ(secondHandle.generation, firstHandle.generation + 1);
    script.sessions[0]->resume(std::optional<RuntimeAdmissionSessionCredential> {});
    const auto superseded = testing::resultOf(waiting);
    ASSERT_FALSE(superseded);
    EXPECT_TRUE(superseded.error().isCancellation());
    // The first recording's late preparations never start a permit request.
    QTest::qWait(20);
    EXPECT_TRUE(script.permits.empty());

    auto claiming = lifecycle.validatedPermit(second.recordingID, RuntimeAdmissionEndpointScope::expressionPolishAudioV2, 0.025);
    lifecycle.invalidate(first.recordingID);
    EXPECT_TRUE(lifecycle.activeHandle());
    lifecycle.invalidate(second.recordingID);
    EXPECT_FALSE(lifecycle.activeHandle());
    script.sessions[1]->resume(std::optional<RuntimeAdmissionSessionCredential> {});
    const auto ended = testing::resultOf(claiming);
    ASSERT_FALSE(ended);
    EXPECT_TRUE(ended.error().isCancellation());
}

TEST_F(LifecycleFixture, AnExhaustedBudgetGivesNothingAndStopsThePrewarm)
{
    const RuntimeAdmissionBinding recording = binding();
    lifecycle.begin(recording, scriptedSession(), scriptedPermit());
    script.sessions[0]->resume(std::optional<RuntimeAdmissionSessionCredential> {});
    ASSERT_TRUE(testing::waitUntil([&] { return script.permits.size() == 1; }));
    // Another scope gets nothing and leaves the prewarm running.
    EXPECT_FALSE(testing::resultOf(lifecycle.permit(recording.recordingID, RuntimeAdmissionEndpointScope::crossLanguageAudioV2, 1)));
    EXPECT_TRUE(lifecycle.isPrewarmRunning());
    const auto none = testing::resultOf(lifecycle.validatedPermit(
        recording.recordingID, RuntimeAdmissionEndpointScope::expressionPolishAudioV2, 0));
    ASSERT_TRUE(none);
    EXPECT_FALSE(none.value());
    EXPECT_FALSE(lifecycle.isPrewarmRunning());
}

} // namespace
} // namespace venkal
