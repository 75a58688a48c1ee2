#include "dictation/pipeline/pipeline_timing_marks.h"

#include <algorithm>

namespace venkal {

namespace {

double timingClampedSeconds(double seconds)
{
    return seconds > 0 ? seconds : 0;
}

double timingSecondsBetween(const QDateTime& from, const QDateTime& to)
{
    return timingClampedSeconds(double(from.msecsTo(to)) / 1000.0);
}

} // namespace

namespace PipelineTimingMarks {

std::optional<PipelineTimingSnapshot> markingDeliveryGate(
    std::optional<PipelineTimingSnapshot> timing, double stopRequestedUptime, double deliveryGateDoneUptime)
{
    if (!timing || !timing->client)
        return timing;
    timing->client->deliveryGateDoneOffsetSeconds = timingClampedSeconds(deliveryGateDoneUptime - stopRequestedUptime);
    return timing;
}

std::optional<PipelineTimingSnapshot> markingEffectIssued(
    std::optional<PipelineTimingSnapshot> timing, double stopRequestedUptime, double nowUptime)
{
    if (!timing || !timing->client)
        return timing;
    timing->client->effectIssuedOffsetSeconds = timingClampedSeconds(nowUptime - stopRequestedUptime);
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
        const double terminal = timingClampedSeconds(nowUptime - *stopRequestedUptime);
        timing->client->insertionTerminalOffsetSeconds = terminal;
        timing->totalDurationSeconds = terminal;
        if (decoded)
            timing->delivery = PipelineStepTiming { QStringLiteral("response_decoded_to_insertion_terminal"),
                timingClampedSeconds(terminal - *decoded) };
        else
            timing->delivery.reset();
        return timing;
    }
    if (!deliveryCompletedAt) {
        timing->delivery.reset();
        timing->totalDurationSeconds = timingSecondsBetween(sessionStartedAt, resultReadyAt);
        return timing;
    }
    timing->delivery
        = PipelineStepTiming { QStringLiteral("result_to_insert"), timingSecondsBetween(resultReadyAt, *deliveryCompletedAt) };
    timing->totalDurationSeconds = timingSecondsBetween(sessionStartedAt, *deliveryCompletedAt);
    return timing;
}

PipelineServerTimingV5 crossLanguageServerTiming(const FirebaseCrossLanguageAudioResult& response)
{
    const QHash<QString, qint64> phases = response.timingMilliseconds.value_or(QHash<QString, qint64>());
    const auto firstOf = [&phases](std::initializer_list<const char*> keys) -> std::optional<qint64> {
        for (const char* key : keys) {
            const auto found = phases.constFind(QLatin1String(key));
            if (found != phases.cend())
                return *found;
        }
        return std::nullopt;
    };
    PipelineServerTimingV5 timing;
    timing.requestParseMilliseconds = firstOf({ "request_parse", "upload_read" });
    timing.versionGateMilliseconds = firstOf({ "version_gate" });
    timing.authGateMilliseconds = firstOf({ "auth_gate", "auth" });
    timing.sttMilliseconds = firstOf({ "stt" });
    timing.generationMilliseconds = firstOf({ "generation", "translation", "translate", "direct_translate" });
    timing.serverTotalMilliseconds = firstOf({ "server_total", "total" });
    timing.providerAttemptCount = response.generationAttemptCount;
    timing.pipelinePath = response.pipelinePath;
    timing.generationEngine = response.generationEngine ? response.generationEngine : response.generationPath;
    timing.functionRevision = response.functionRevision;
    if (response.runtimeAdmission) {
        timing.admissionMode = response.runtimeAdmission->mode;
        timing.admissionJoinWaitMilliseconds = response.runtimeAdmission->joinWaitMilliseconds;
        timing.admissionCompletedNoLaterThanSTT = response.runtimeAdmission->completedNoLaterThanSTT;
    }
    return timing;
}

} // namespace PipelineTimingMarks

} // namespace venkal
