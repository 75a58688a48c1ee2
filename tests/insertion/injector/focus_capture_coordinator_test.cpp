#include "insertion/injector/expression_polish_source_context_capture_coordinator.h"
#include "insertion/injector/system_paste_focus_capture_coordinator.h"
#include "tests/support/runner/test_wait.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <atomic>
#include <cmath>
#include <thread>
#include <condition_variable>
#include <ctime>
#include <mutex>

namespace venkal {
namespace {

uint64_t captureTestUptime()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1'000'000'000ULL + uint64_t(now.tv_nsec);
}

SystemPasteFocusCaptureRequest captureTestRequest(int64_t deadlineFromNowMilliseconds)
{
    SystemPasteFocusCaptureRequest request;
    request.requestID = QUuid::createUuid();
    request.token = QUuid::createUuid();
    request.budget.deadlineUptimeNanoseconds = uint64_t(int64_t(captureTestUptime()) + deadlineFromNowMilliseconds * 1'000'000);
    return request;
}

// Holds an operation on the worker until the test lets it go.
struct CaptureGate {
    std::mutex lock;
    std::condition_variable changed;
    bool open = false;
    std::atomic<int> entered = 0;

    void wait()
    {
        ++entered;
        std::unique_lock guard(lock);
        changed.wait(guard, [this] { return open; });
    }
    void release()
    {
        {
            std::lock_guard guard(lock);
            open = true;
        }
        changed.notify_all();
    }
};

const AccessibilityElement kCaptureWindow { QStringLiteral(":1.9"), QStringLiteral("/w") };

TEST(SystemPasteFocusCaptureCoordinatorTest, OutcomesOfOneCapture)
{
    struct Case {
        const char* name;
        int64_t deadlineMs;
        // Given the request's deadline, what the operation answers (after `workMs`).
        std::function<std::optional<SystemPasteFocusCaptureObservation>(uint64_t deadline)> answer;
        int workMs;
        SystemPasteFocusCaptureOutcome outcome;
        bool operationRuns;
    };
    const Case cases[] = {
        { "captured", 500, [](uint64_t) { return SystemPasteFocusCaptureObservation { kCaptureWindow, captureTestUptime() }; }, 0,
            SystemPasteFocusCaptureOutcome::captured, true },
        { "nothing before the deadline", 500, [](uint64_t) { return std::nullopt; }, 0, SystemPasteFocusCaptureOutcome::noObservation, true },
        { "answer completed at the deadline", 500,
            [](uint64_t deadline) { return SystemPasteFocusCaptureObservation { kCaptureWindow, deadline }; }, 0,
            SystemPasteFocusCaptureOutcome::timedOut, true },
        { "answer one millisecond late", 500,
            [](uint64_t deadline) { return SystemPasteFocusCaptureObservation { kCaptureWindow, deadline + 1'000'000 }; }, 0,
            SystemPasteFocusCaptureOutcome::timedOut, true },
        { "operation slower than the deadline", 40,
            [](uint64_t) { return SystemPasteFocusCaptureObservation { kCaptureWindow, captureTestUptime() }; }, 200,
            SystemPasteFocusCaptureOutcome::timedOut, true },
        { "deadline already past", -1, [](uint64_t) { return std::nullopt; }, 0, SystemPasteFocusCaptureOutcome::budgetExpired, false },
    };
    for (const Case& c : cases) {
        std::atomic<int> calls = 0;
        SystemPasteFocusCaptureCoordinator coordinator([&](const SystemPasteFocusCaptureRequest& request) {
            ++calls;
            if (c.workMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(c.workMs));
            return c.answer(request.budget.deadlineUptimeNanoseconds);
        });
        const SystemPasteFocusCaptureReport report = testing::resultOf(coordinator.captureReportingOutcome(captureTestRequest(c.deadlineMs)));
        EXPECT_EQ(writebackRawValue(report.outcome), writebackRawValue(c.outcome)) << c.name;
        EXPECT_EQ(report.observation.has_value(), c.outcome == SystemPasteFocusCaptureOutcome::captured) << c.name;
        if (!c.operationRuns) {
            EXPECT_EQ(calls, 0) << c.name;
            EXPECT_FALSE(coordinator.isBusy()) << c.name;
        }
        EXPECT_TRUE(testing::waitUntil([&] { return !coordinator.isBusy(); })) << c.name;
    }
}

TEST(SystemPasteFocusCaptureCoordinatorTest, AStalledWorkerRefusesTheNextCaptureUntilItReturns)
{
    CaptureGate gate;
    SystemPasteFocusCaptureCoordinator coordinator([&](const SystemPasteFocusCaptureRequest&) {
        gate.wait();
        return std::optional<SystemPasteFocusCaptureObservation>();
    });
    QElapsedTimer waited;
    waited.start();
    const auto first = testing::resultOf(coordinator.captureReportingOutcome(captureTestRequest(30)));
    EXPECT_EQ(first.outcome, SystemPasteFocusCaptureOutcome::timedOut);
    EXPECT_LT(waited.elapsed(), 1000) << "the deadline releases the caller, not the worker";
    EXPECT_GE(first.elapsedMilliseconds, 25U);

    const auto second = testing::resultOf(coordinator.captureReportingOutcome(captureTestRequest(500)));
    EXPECT_EQ(second.outcome, SystemPasteFocusCaptureOutcome::workerBusy);
    EXPECT_LT(second.elapsedMilliseconds, 25U);

    gate.release();
    ASSERT_TRUE(testing::waitUntil([&] { return !coordinator.isBusy(); }));
    EXPECT_EQ(testing::resultOf(coordinator.captureReportingOutcome(captureTestRequest(500))).outcome,
        SystemPasteFocusCaptureOutcome::noObservation);
}

TEST(SystemPasteFocusCaptureCoordinatorTest, CancellationWinsOverALaterObservation)
{
    CaptureGate gate;
    SystemPasteFocusCaptureCoordinator coordinator([&](const SystemPasteFocusCaptureRequest&) {
        gate.wait();
        return std::optional(SystemPasteFocusCaptureObservation { kCaptureWindow, captureTestUptime() });
    });
    CancellationToken source;
    QCoro::Task<SystemPasteFocusCaptureReport> capture = coordinator.captureReportingOutcome(captureTestRequest(2000), source);
    ASSERT_TRUE(testing::waitUntil([&] { return gate.entered == 1; }));
    source.cancel();
    gate.release();
    const SystemPasteFocusCaptureReport report = testing::resultOf(capture);
    EXPECT_EQ(report.outcome, SystemPasteFocusCaptureOutcome::cancelled);
    EXPECT_FALSE(report.observation);
    ASSERT_TRUE(testing::waitUntil([&] { return !coordinator.isBusy(); }));

    CancellationToken already;
    already.cancel();
    EXPECT_EQ(testing::resultOf(coordinator.captureReportingOutcome(captureTestRequest(500), already)).outcome,
        SystemPasteFocusCaptureOutcome::cancelled);
}

TEST(ExpressionPolishSourceContextCaptureCoordinatorTest, TheTimeOutHasATenMillisecondFloorAndAStalledReadBlocksTheNext)
{
    CaptureGate gate;
    std::atomic<bool> stall = true;
    ExpressionPolishSourceContextCaptureCoordinator coordinator([&](const VoiceSourceApplicationIdentity& source) {
        if (stall)
            gate.wait();
        return std::optional(VoiceSourceContextSnapshot { source.bundleIdentifier, source.appName, std::nullopt, false });
    });
    const VoiceSourceApplicationIdentity source { 812, QDateTime::currentDateTimeUtc(), QStringLiteral("org.example.Editor"), QStringLiteral("Editor") };
    QElapsedTimer waited;
    waited.start();
    EXPECT_FALSE(testing::resultOf(coordinator.capture(source, std::nan(""))));
    EXPECT_GE(waited.elapsed(), 9);
    EXPECT_LT(waited.elapsed(), 1000);
    // Still stalled: refused at once, whatever the time-out.
    waited.restart();
    EXPECT_FALSE(testing::resultOf(coordinator.capture(source, 5.0)));
    EXPECT_LT(waited.elapsed(), 1000);

    stall = false;
    gate.release();
    ASSERT_TRUE(testing::waitUntil([&] { return !coordinator.isBusy(); }));
    const auto context = testing::resultOf(coordinator.capture(source, ExpressionPolishSourceContextCaptureCoordinator::recordingStartTimeoutSeconds));
    ASSERT_TRUE(context);
    EXPECT_EQ(context->appName, QStringLiteral("Editor"));
}

} // namespace
} // namespace venkal
