#pragma once

#include "insertion/observation/correction_observation_cancellation_reason.h"
#include "insertion/writeback/identity/expression_writeback_invocation_context.h"
#include "insertion/writeback/identity/writeback_effect_key.h"

#include <array>
#include <optional>

namespace venkal {

enum class CorrectionObservationTerminalOutcome {
    // Candidates were handed on.
    candidateReady,
    // The observation ran, or was refused for a technical reason, and produced nothing.
    noCandidate,
    // The observation was stopped or never began.
    canceled,
};
template <> struct WritebackRawValues<CorrectionObservationTerminalOutcome> {
    static constexpr std::array<const char*, 3> names { "candidate_ready", "no_candidate", "canceled" };
};

// The single end report of one observation start.
struct CorrectionObservationTerminalResult {
    WritebackEffectKey requestKey;
    ExpressionWritebackInvocationContext sourceFlow = ExpressionWritebackInvocationContext::agentMicrophone;
    CorrectionObservationTerminalOutcome outcome = CorrectionObservationTerminalOutcome::canceled;
    // Absent exactly when the outcome is `candidateReady`.
    std::optional<CorrectionObservationCancellationReason> cancellationReason;
    // Whole milliseconds from the start to the end on the uptime clock.
    qint64 durationMilliseconds = 0;
    int readCount = 0;
    int candidateCount = 0;

    bool operator==(const CorrectionObservationTerminalResult&) const = default;
};

} // namespace venkal
