#pragma once

#include <QtGlobal>

namespace venkal {

// The time budget of one result-time write, on the monotonic clock (nanoseconds since
// boot): when it started and the hard deadline it must not pass.
struct ExpressionWritebackDeadline {
    static constexpr quint64 firstPhaseNanoseconds = 240'000'000;

    quint64 startUptimeNanoseconds = 0;
    quint64 hardDeadlineUptimeNanoseconds = 0;

    // The end of the first budget phase: the start plus 240 ms (saturating), never later
    // than the hard deadline.
    quint64 firstPhaseEndUptimeNanoseconds() const
    {
        const quint64 phaseEnd = startUptimeNanoseconds > ~quint64(0) - firstPhaseNanoseconds
            ? ~quint64(0)
            : startUptimeNanoseconds + firstPhaseNanoseconds;
        return phaseEnd < hardDeadlineUptimeNanoseconds ? phaseEnd : hardDeadlineUptimeNanoseconds;
    }

    bool operator==(const ExpressionWritebackDeadline&) const = default;
};

} // namespace venkal
