#pragma once

#include "audio/diagnostics/authority_preparation_timing.h"
#include "platform/system/time/monotonic_clock.h"

#include <functional>
#include <optional>
#include <vector>

namespace venkal {

// How long one recording's upload still waited, after the user stopped speaking, for the
// ID token, the runtime admission and the task authority. Waits are collected as intervals
// of a monotonic clock (MonotonicClock's, the pipeline's); only the part after the final
// phase began counts, and overlapping waits count once. GUI thread only.
class VoicePreparationDiagnostics {
public:
    using Clock = std::function<double()>;

    struct Snapshot {
        std::optional<double> tokenWaitDurationSeconds;
        std::optional<double> runtimePreparationWaitDurationSeconds;
        std::optional<AuthorityPreparationTiming> authorityPreparation;
        std::optional<double> uploadStartedUptime;

        bool operator==(const Snapshot&) const = default;
    };

    explicit VoicePreparationDiagnostics(Clock uptime = &MonotonicClock::uptimeSeconds);

    double uptime() const { return m_uptime(); }

    // `startedAt` is the clock read before the wait; the end is now.
    void recordTokenWait(double startedAt);
    void recordRuntimePreparationWait(double startedAt);
    // Only the first call counts.
    void markFinalPhaseStarted();
    // Each call replaces the previous one.
    void markUploadStarted(std::optional<AuthorityPreparationTiming> authorityPreparation);

    Snapshot snapshot() const;

private:
    struct Interval {
        double start;
        double end;
    };

    static bool record(double start, double end, std::vector<Interval>& intervals);
    std::optional<double> waitInFinalPhase(const std::vector<Interval>& intervals, bool invalid) const;

    Clock m_uptime;
    std::optional<double> m_finalPhaseStartedUptime;
    std::vector<Interval> m_tokenIntervals;
    std::vector<Interval> m_runtimeIntervals;
    bool m_invalidTokenInterval = false;
    bool m_invalidRuntimeInterval = false;
    std::optional<AuthorityPreparationTiming> m_authorityPreparation;
    std::optional<double> m_uploadStartedUptime;
};

}  // namespace venkal
