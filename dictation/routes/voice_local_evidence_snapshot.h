#pragma once

#include "account/backend/speech/transcription_evidence.h"
#include "audio/analysis/firebase_expression_polish_audio_quality_estimate.h"

#include <optional>

namespace venkal {

// What was measured locally about one recording while its processing runs, shared by the
// route and its helper tasks. Read and written on the GUI thread only; created empty.
struct VoiceLocalEvidenceSnapshot {
    std::optional<FirebaseExpressionPolishAudioQualityEstimate> audioQualityEstimate;
    std::optional<TranscriptionEvidence<FirebaseExpressionPolishAudioQualityEstimate>> transcriptionEvidence;
};

} // namespace venkal
