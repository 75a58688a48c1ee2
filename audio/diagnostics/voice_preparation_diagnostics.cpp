#include "audio/diagnostics/voice_preparation_diagnostics.h"

#include <algorithm>
#include <cmath>

namespace venkal {

namespace {

constexpr double kLongestPlausibleSeconds = 3600;

bool plausibleDuration(double seconds)
{
    return std::isfinite(seconds) && seconds >= 0 && seconds <= kLongestPlausibleSeconds;
}

}  // namespace

VoicePreparationDiagnostics::VoicePreparationDiagnostics(Clock uptime) : m_uptime(std::move(uptime)) {}

bool VoicePreparationDiagnostics::record(double start, double end, std::vector<Interval>& intervals)
{
    if (!std::isfinite(start) || !std::isfinite(end) || start > end)
        return false;
    intervals.push_back({start, end});
    std::sort(intervals.begin(), intervals.end(), [](const Interval& a, const Interval& b) { return a.start < b.start; });
    std::vector<Interval> merged;
    merged.reserve(intervals.size());
    for (const Interval& interval : intervals) {
        if (!merged.empty() && merged.back().end >= interval.start)
            merged.back().end = std::max(merged.back().end, interval.end);
        else
            merged.push_back(interval);
    }
    intervals = std::move(merged);
    return true;
}

void VoicePreparationDiagnostics::recordTokenWait(double startedAt)
{
    if (!record(startedAt, m_uptime(), m_tokenIntervals))
        m_invalidTokenInterval = true;
}

void VoicePreparationDiagnostics::recordRuntimePreparationWait(double startedAt)
{
    if (!record(startedAt, m_uptime(), m_runtimeIntervals))
        m_invalidRuntimeInterval = true;
}

void VoicePreparationDiagnostics::markFinalPhaseStarted()
{
    if (!m_finalPhaseStartedUptime)
        m_finalPhaseStartedUptime = m_uptime();
}

void VoicePreparationDiagnostics::markUploadStarted(std::optional<AuthorityPreparationTiming> authorityPreparation)
{
    m_authorityPreparation = authorityPreparation;
    m_uploadStartedUptime = m_uptime();
}

std::optional<double> VoicePreparationDiagnostics::waitInFinalPhase(const std::vector<Interval>& intervals,
                                                                    bool invalid) const
{
    if (invalid)
        return std::nullopt;
    double total = 0;
    for (const Interval& interval : intervals) {
        const double from = m_finalPhaseStartedUptime ? std::max(interval.start, *m_finalPhaseStartedUptime)
                                                      : interval.start;
        const double part = interval.end - from;
        if (part > 0)
            total += part;
    }
    return plausibleDuration(total) ? std::optional<double>(total) : std::nullopt;
}

VoicePreparationDiagnostics::Snapshot VoicePreparationDiagnostics::snapshot() const
{
    Snapshot snapshot;
    snapshot.tokenWaitDurationSeconds = waitInFinalPhase(m_tokenIntervals, m_invalidTokenInterval);
    snapshot.runtimePreparationWaitDurationSeconds = waitInFinalPhase(m_runtimeIntervals, m_invalidRuntimeInterval);
    if (m_authorityPreparation && plausibleDuration(m_authorityPreparation->durationSeconds))
        snapshot.authorityPreparation = m_authorityPreparation;
    if (m_uploadStartedUptime && std::isfinite(*m_uploadStartedUptime) && *m_uploadStartedUptime >= 0)
        snapshot.uploadStartedUptime = m_uploadStartedUptime;
    return snapshot;
}

}  // namespace venkal
