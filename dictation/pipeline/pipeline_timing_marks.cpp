#include "dictation/pipeline/pipeline_timing_marks.h"

#include <time.h>

#include <algorithm>

namespace venkal {

namespace {

double clampedSeconds(double seconds)
{
    return seconds > 0 ? seconds : 0;
}

double secondsBetween(const QDateTime& from, const QDateTime& to)
{
    return clampedSeconds(double(from.msecsTo(to)) / 1000.0);
}

} // namespace

namespace PipelineTimingMarks {

double systemUptime()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

std::optional<PipelineTimingSnapshot> markingDeliveryGate(
    std::optional<PipelineTimingSnapshot> timing, double stopRequestedUptime, double deliveryGateDoneUptime)
{
    if (!timing || !timing->client)
        return timing;
    timing->client->deliveryGateDoneOffsetSeconds = clampedSeconds(deliveryGateDoneUptime - stopRequestedUptime);
    return timing;
}

std::optional<PipelineTimingSnapshot> markingEffectIssued(
    std::optional<PipelineTimingSnapshot> timing, double stopRequestedUptime, double nowUptime)
{
    if (!timing || !timing->client)
        return timing;
    timing->client->effectIssuedOffsetSeconds = clampedSeconds(nowUptime - stopRequestedUptime);
    return timing;
}

std::optional<PipelineTimingSnapshot> finalizedVoicePipelineTiming(std::optional<PipelineTimingSnapshot> timing,
    const QDateTime& sessionStartedAt, const QDateTime& resultReadyAt, const std::optional<QDateTime>& deliveryCompletedAt,
    std::optional<double> stopRequestedUptime, double nowUptime)
{
    if (!timing)
        return timing;
    if (stopRequestedUptime && timing->measurementVersion == 5 && timing->client) {
        const auto decoded = timing->client->responseDecodedOffsetSeconds;
        if (!deliveryCompletedAt) {
            if (decoded)
                timing->totalDurationSeconds = *decoded;
            timing->delivery.reset();
            timing->client->insertionTerminalOffsetSeconds.reset();
            return timing;
        }
        const double terminal = clampedSeconds(nowUptime - *stopRequestedUptime);
        timing->client->insertionTerminalOffsetSeconds = terminal;
        timing->totalDurationSeconds = terminal;
        if (decoded)
            timing->delivery = PipelineStepTiming { QStringLiteral("response_decoded_to_insertion_terminal"),
                clampedSeconds(terminal - *decoded) };
        else
            timing->delivery.reset();
        return timing;
    }
    if (!deliveryCompletedAt) {
        timing->delivery.reset();
        timing->totalDurationSeconds = secondsBetween(sessionStartedAt, resultReadyAt);
        return timing;
    }
    timing->delivery
        = PipelineStepTiming { QStringLiteral("result_to_insert"), secondsBetween(resultReadyAt, *deliveryCompletedAt) };
    timing->totalDurationSeconds = secondsBetween(sessionStartedAt, *deliveryCompletedAt);
    return timing;
}

} // namespace PipelineTimingMarks

} // namespace venkal
