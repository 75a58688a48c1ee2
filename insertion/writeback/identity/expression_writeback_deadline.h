#pragma once

#include <QtGlobal>

#include <limits>

namespace venkal {

// Uptime arithmetic of the writeback path: a sum past the largest value stays there instead
// of wrapping to the past.
constexpr quint64 saturatingUptimeSum(quint64 instant, quint64 budget)
{
    return instant > std::numeric_limits<quint64>::max() - budget ? std::numeric_limits<quint64>::max()
                                                                  : instant + budget;
}

// The phases of one attempt's budget, each bounded from the start of the window.
enum class WritebackBudgetPhase {
    // a stable target: the handled-interaction wait, focus observations and resolution
    targetAcquisition,
    // re-validation, the commit lease and the last instant the one write may be issued
    effectIssue,
    // native-paste execution and the window for positive confirmation evidence
    confirmation,
};

// The time budget of one result-time write, on the monotonic clock (nanoseconds since
// boot): when it started and the hard deadline it must not pass.
struct ExpressionWritebackDeadline {
    static constexpr quint64 targetAcquisitionNanoseconds = 240'000'000;
    static constexpr quint64 effectIssueNanoseconds = 340'000'000;
    static constexpr quint64 confirmationNanoseconds = 600'000'000;
    // The whole window the pipeline gives one attempt.
    static constexpr quint64 windowNanoseconds = 740'000'000;

    quint64 startedAtUptimeNanoseconds = 0;
    quint64 deadlineUptimeNanoseconds = 0;

    // The window the pipeline builds when a result becomes ready.
    static constexpr ExpressionWritebackDeadline startingAt(quint64 resultReadyUptimeNanoseconds)
    {
        return { resultReadyUptimeNanoseconds, saturatingUptimeSum(resultReadyUptimeNanoseconds, windowNanoseconds) };
    }

    // The phase's end: the start plus its budget (saturating), never after the hard deadline.
    constexpr quint64 deadlineUptimeNanosecondsFor(WritebackBudgetPhase phase) const
    {
        quint64 budget = targetAcquisitionNanoseconds;
        if (phase == WritebackBudgetPhase::effectIssue)
            budget = effectIssueNanoseconds;
        else if (phase == WritebackBudgetPhase::confirmation)
            budget = confirmationNanoseconds;
        const quint64 end = saturatingUptimeSum(startedAtUptimeNanoseconds, budget);
        return end < deadlineUptimeNanoseconds ? end : deadlineUptimeNanoseconds;
    }

    // True while the instant is strictly before the phase's end.
    constexpr bool contains(quint64 uptimeNanoseconds, WritebackBudgetPhase phase) const
    {
        return uptimeNanoseconds < deadlineUptimeNanosecondsFor(phase);
    }

    bool operator==(const ExpressionWritebackDeadline&) const = default;
};

} // namespace venkal
