#pragma once

#include "insertion/writeback/identity/expression_writeback_physical_input_snapshot.h"
#include "insertion/writeback/identity/protection_assessment.h"
#include "insertion/writeback/identity/writeback_effect_key.h"
#include "insertion/writeback/identity/writeback_target_tokens.h"

#include <optional>

namespace venkal {

// The short permission to commit the one write to one target, issued just before the write
// once the target was re-validated. Valid from issue (inclusive) to expiry (exclusive).
struct ExpressionWritebackCommitLease {
    WritebackEffectKey requestKey;
    TargetToken targetToken;
    ProtectionAssessment protection = ProtectionAssessment::unknown;
    // The writer reads it when it resolves the target again around the effect.
    bool requiresDestinationContinuity = false;
    std::optional<quint64> resultReadyInteractionRevision;
    std::optional<ExpressionWritebackPhysicalInputSnapshot> resultReadyPhysicalInputSnapshot;
    quint64 issuedAtUptimeNanoseconds = 0;
    quint64 expiresAtUptimeNanoseconds = 0;

    // Only answers; the caller turns false into its own rejection.
    bool permits(const WritebackEffectKey& key, const TargetToken& token, quint64 nowUptimeNanoseconds,
        std::optional<quint64> currentInteractionRevision, bool enforceInteractionRevision,
        const std::optional<ExpressionWritebackPhysicalInputSnapshot>& currentPhysicalInputSnapshot,
        bool enforcePhysicalInputSnapshot) const;

    bool operator==(const ExpressionWritebackCommitLease&) const = default;
};

} // namespace venkal
