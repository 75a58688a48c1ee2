#pragma once

#include "app/recording/recording_session.h"
#include "app/recording/pipeline_timing_snapshot.h"
#include "app/polish/vocabulary/firebase_expression_polish_result_usage.h"
#include "platform/system/tasks/cancellation_token.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace venkal {

// One finished recording as the pipeline hands it to the routes. `cancellation` is the
// processing task's: cancelling it ends whichever route runs with the cancellation error.
struct CapturedAudioInput {
    QString filePath; // the prepared recording (16 kHz mono WAV)
    RecordingSession session;
    QDateTime sessionStartedAt;
    // System uptime (seconds, CLOCK_MONOTONIC) of the stop request; none for callers without one.
    std::optional<double> stopRequestedUptime;
    std::optional<PipelineClientTimingV5> clientTiming;
    FirebaseExpressionPolishResultUsage resultUsage = FirebaseExpressionPolishResultUsage::userVisible;
    CancellationToken cancellation;
};

} // namespace venkal
