#pragma once

#include "insertion/writeback/target/target_evidence.h"

#include <optional>

namespace venkal {

// The display environment's counters when a learning card is placed.
struct LearningCardDisplayEpochs {
    quint64 space = 0;
    quint64 interaction = 0;
    quint64 display = 0;

    bool operator==(const LearningCardDisplayEpochs&) const = default;
};

// Where a translated result went, for placing its learning card.
struct LearningCardDeliveryTarget {
    TargetToken target;
    std::optional<TargetGeometryEvidence> geometry;
    quint64 spaceGeneration = 0;
    quint64 interactionGeneration = 0;
    bool hasConflictingGeometry = false;
    quint64 displayGeneration = 0;

    // A copy carrying the given token when it names the same request, process, window, surface
    // and interaction epoch as this target's token; otherwise none.
    std::optional<LearningCardDeliveryTarget> bound(const TargetToken& token) const
    {
        if (token.requestID != target.requestID || token.processIdentity != target.processIdentity
            || token.windowToken != target.windowToken || token.surfaceToken != target.surfaceToken
            || token.interactionEpoch != target.interactionEpoch)
            return std::nullopt;
        LearningCardDeliveryTarget copy = *this;
        copy.target = token;
        return copy;
    }

    bool operator==(const LearningCardDeliveryTarget&) const = default;
};

} // namespace venkal
