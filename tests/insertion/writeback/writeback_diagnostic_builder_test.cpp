#include "insertion/writeback/coordinator/writeback_diagnostic_builder.h"

#include <gtest/gtest.h>

using namespace venkal;

namespace {

constexpr quint64 builderMs = 1'000'000;
constexpr quint64 builderStart = 50'000 * builderMs;

DeliveryReceipt builderReceipt(DeliveryOutcome outcome, DeliveryTransportState transport, std::optional<int> writeCount)
{
    DeliveryReceipt receipt;
    receipt.outcome = std::move(outcome);
    receipt.transportState = transport;
    receipt.writeCount = writeCount;
    return receipt;
}

} // namespace

TEST(WritebackDiagnosticBuilderTest, ExhaustedPhaseAndForegroundFollowTheAttempt)
{
    using T = DeliveryTransportState;
    ExpressionWritebackDeliveryTrace withoutTarget;
    withoutTarget.deadline = ExpressionWritebackDeadline::startingAt(builderStart);
    ExpressionWritebackDeliveryTrace withTarget = withoutTarget;
    withTarget.target = ResolvedDeliveryTarget {};
    const auto manual = builderReceipt(DeliveryOutcome::manualCopyReady(DeliveryTargetRejection::writebackDeadlineExceeded),
        T::rejectedBeforeEffect, 0);
    const auto written = builderReceipt(DeliveryOutcome::writeUnverified(), T::effectCommitted, 1);
    struct Case {
        const char* name;
        DeliveryReceipt receipt;
        const ExpressionWritebackDeliveryTrace* trace;
        quint64 nowFromStartMs;
        std::optional<QString> phase;
        QString foreground;
    };
    const std::vector<Case> cases {
        { "no target in time", manual, &withoutTarget, 240, QStringLiteral("target_acquisition"), QStringLiteral("recovery_required") },
        { "no target, still early", manual, &withoutTarget, 239, std::nullopt, QStringLiteral("recovery_required") },
        { "target but no write by the issue deadline", manual, &withTarget, 340, QStringLiteral("effect"), QStringLiteral("recovery_required") },
        { "written, after the window", written, &withTarget, 740, QStringLiteral("execution"), QStringLiteral("foreground_complete") },
        { "written in time", written, &withTarget, 500, std::nullopt, QStringLiteral("foreground_complete") },
        { "canceled before anything", builderReceipt(DeliveryOutcome::canceledIgnored(), T::notStarted, 0), &withTarget, 10,
            std::nullopt, QStringLiteral("superseded") },
        { "proven consumed", builderReceipt(DeliveryOutcome::insertedStrong(), T::effectProvenConsumed, 1), &withTarget, 10,
            std::nullopt, QStringLiteral("confirmed_complete") },
        { "pending", builderReceipt(DeliveryOutcome::outcomeUnknown(), T::notStarted, std::nullopt), &withTarget, 10,
            std::nullopt, QStringLiteral("pending") },
    };
    for (const auto& c : cases) {
        const auto context = buildWritebackDiagnosticContext(
            c.receipt, *c.trace, WriteEffectCommitState::notCommitted, QDateTime(), builderStart + c.nowFromStartMs * builderMs);
        const auto& record = context.baseRecord();
        EXPECT_EQ(record.exhaustedPhase, c.phase) << c.name;
        EXPECT_EQ(record.deadlineExhausted, c.phase.has_value()) << c.name;
        EXPECT_EQ(record.foregroundState, c.foreground) << c.name;
        EXPECT_EQ(record.deadlineMilliseconds, 740) << c.name;
        EXPECT_EQ(record.targetApplicationProfile, QStringLiteral("unavailable")) << c.name;
        EXPECT_FALSE(record.capabilityClass) << c.name;
    }
}

TEST(WritebackDiagnosticBuilderTest, StageOfAManualCopyFollowsItsReason)
{
    using R = DeliveryTargetRejection;
    const std::vector<std::pair<std::optional<R>, const char*>> cases {
        { R::sessionInactive, "commit_validation" }, { R::targetChangedBeforeCommit, "commit_validation" },
        { R::anchorRecaptureFailed, "commit_validation" }, { R::capabilityUnqualified, "capability_classification" },
        { R::keyboardLayoutUnavailable, "shortcut_resolution" }, { R::writebackDeadlineExceeded, "deadline" },
        { R::writerRejected, "writer" }, { R::protectedInput, "focus_resolution" }, { std::nullopt, "focus_resolution" },
    };
    for (const auto& [reason, stage] : cases) {
        const auto verdict = writebackDiagnosticVerdict(DeliveryOutcome::manualCopyReady(reason), std::nullopt);
        EXPECT_EQ(verdict.stage, QLatin1String(stage));
        EXPECT_EQ(verdict.reason, reason ? writebackRawValue(*reason) : QStringLiteral("manual_copy_required"));
        EXPECT_EQ(verdict.terminalRoute, QStringLiteral("manual_copy_ready"));
        EXPECT_FALSE(verdict.confirmationResult);
    }
    EXPECT_EQ(writebackDiagnosticVerdict(DeliveryOutcome::outcomeUnknown(), std::nullopt).stage, QStringLiteral("effect_accounting"));
    EXPECT_EQ(writebackDiagnosticVerdict(DeliveryOutcome::insertedSoft(QStringLiteral("q")), std::nullopt).confirmationResult,
        QStringLiteral("qualified_soft"));
}
