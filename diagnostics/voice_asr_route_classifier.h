#pragma once

#include "app/recording/voice_processing_cancellation_source.h"
#include "diagnostics/voice_asr_route_decision.h"

#include <QString>

#include <optional>

namespace venkal {

// Turns the codes of a failed cloud transcription into the route decision's outcome and
// reason. Pure functions.
namespace VoiceASRRouteClassifier {
// Trimmed, lower-cased, every run outside a-z and 0-9 made one "_", "_" trimmed at both ends;
// empty for an absent text.
QString normalizedCode(const std::optional<QString>& text);
VoiceASRRouteDecision::Reason routeReason(const std::optional<QString>& fallbackReason,
    const std::optional<QString>& serverErrorCode, bool isCanceled,
    std::optional<VoiceProcessingCancellationSource> cancellationSource);
VoiceASRRouteDecision::CloudOutcome cloudOutcome(
    const std::optional<QString>& fallbackReason, bool serviceRequestStarted, bool isCanceled);
} // namespace VoiceASRRouteClassifier

} // namespace venkal
