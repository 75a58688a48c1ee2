#pragma once

#include "insertion/writeback/identity/delivery_target_rejection.h"
#include "insertion/writeback/identity/writeback_target_tokens.h"

#include <optional>

namespace venkal {

// The writer's answer when it re-checks a target just before the write is committed.
struct CommitValidation {
    enum class Kind {
        // the target still holds; a refreshed token replaces the planned one
        valid,
        rejected,
        // the request's lifecycle is no longer the active one
        lifecycleInactive,
    };

    Kind kind = Kind::lifecycleInactive;
    std::optional<TargetToken> refreshedTargetToken;
    DeliveryTargetRejection rejection = DeliveryTargetRejection::targetChangedBeforeCommit;
    // When the target was found by a read of the field (of the receiver the paste would reach),
    // the moment that read ended: what the answer says was true then, so a commit lease issued
    // on it runs from then. A read made a moment before the call (the focus observation's own)
    // may be the answer's.
    std::optional<quint64> checkedAtUptimeNanoseconds;

    static CommitValidation valid(std::optional<TargetToken> refreshed = std::nullopt)
    {
        return { Kind::valid, std::move(refreshed), DeliveryTargetRejection::targetChangedBeforeCommit };
    }
    static CommitValidation rejectedWith(DeliveryTargetRejection reason) { return { Kind::rejected, std::nullopt, reason }; }
    static CommitValidation inactive() { return { Kind::lifecycleInactive, std::nullopt, DeliveryTargetRejection::sessionInactive }; }

    bool operator==(const CommitValidation& other) const
    {
        if (kind != other.kind)
            return false;
        if (kind == Kind::valid)
            return refreshedTargetToken == other.refreshedTargetToken;
        if (kind == Kind::rejected)
            return rejection == other.rejection;
        return true;
    }
};

} // namespace venkal
