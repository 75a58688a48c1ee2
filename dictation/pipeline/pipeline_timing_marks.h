#pragma once

#include "app/recording/pipeline_timing_snapshot.h"
#include "dictation/routes/firebase_cross_language_audio_result.h"
#include "platform/system/time/monotonic_clock.h"

#include <QDateTime>

#include <optional>

namespace venkal {

// The timing marks the pipeline sets while it delivers a run's result, and the run's final
// timing. Uptimes are seconds of MonotonicClock, the recording's stop request's included;
// durations are clamped at 0.
namespace PipelineTimingMarks {

std::optional<PipelineTimingSnapshot> markingDeliveryGate(
    std::optional<PipelineTimingSnapshot> timing, double stopRequestedUptime, double deliveryGateDoneUptime);
std::optional<PipelineTimingSnapshot> markingEffectIssued(std::optional<PipelineTimingSnapshot> timing,
    double stopRequestedUptime, double nowUptime = MonotonicClock::uptimeSeconds());

// Version 5 (stop uptime given, measured in version 5, client marks present): the total is the
// insertion terminal after a delivery, else the decoded response. Otherwise the wall-clock
// dates decide.
std::optional<PipelineTimingSnapshot> finalizedVoicePipelineTiming(std::optional<PipelineTimingSnapshot> timing,
    const QDateTime& sessionStartedAt, const QDateTime& resultReadyAt, const std::optional<QDateTime>& deliveryCompletedAt,
    std::optional<double> stopRequestedUptime, double nowUptime = MonotonicClock::uptimeSeconds());

// The server timing of a voice translation: each field from the first phase key present
// ("request_parse"/"upload_read", "version_gate", "auth_gate"/"auth", "stt",
// "generation"/"translation"/"translate"/"direct_translate", "server_total"/"total"), the
// rest from the answer itself.
PipelineServerTimingV5 crossLanguageServerTiming(const FirebaseCrossLanguageAudioResult& response);

} // namespace PipelineTimingMarks

} // namespace venkal
