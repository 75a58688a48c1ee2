#pragma once

#include "account/admission/values/runtime_admission_diagnostics.h"
#include "account/backend/speech/firebase_cloud_stt_payload.h"
#include "diagnostics/pipeline_network_timing_markers.h"

#include <QHash>
#include <QString>

#include <optional>

namespace venkal {

// The voice translation function's answer, as far as the routes and the pipeline read it.
// The client that decodes it belongs to the voice translation feature.
struct FirebaseCrossLanguageAudioResult {
    QString content;
    QString transcript;
    std::optional<QString> canonicalTranscript;
    std::optional<QHash<QString, qint64>> timingMilliseconds; // phase name to milliseconds
    std::optional<QString> pipelinePath;
    std::optional<QString> generationPath;
    std::optional<QString> generationEngine;
    std::optional<QString> functionRevision;
    std::optional<qint64> generationAttemptCount;
    std::optional<RuntimeAdmissionDiagnostics> runtimeAdmission;
    std::optional<FirebaseCloudSTTPayload> cloudSTT;
    std::optional<PipelineNetworkTimingMarkers> clientTiming;
};

} // namespace venkal
