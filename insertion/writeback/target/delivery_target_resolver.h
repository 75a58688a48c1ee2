#pragma once

#include "insertion/writeback/target/focus_observation.h"
#include "insertion/writeback/target/learning_card_delivery_target.h"

#include <QList>
#include <QSet>

#include <optional>

namespace venkal {

struct ExpressionWritebackRequest;
struct ExpressionWritebackDestinationIntent;

enum class TargetResolutionReason { exactCurrentTarget, equivalentEvidenceMerged };
template <> struct WritebackRawValues<TargetResolutionReason> {
    static constexpr std::array<const char*, 2> names { "exact_current_target", "equivalent_evidence_merged" };
};

// The one place a focus observation resolved to.
struct ResolvedDeliveryTarget {
    TargetToken targetToken;
    // Every qualified record, the anchor first, in observation order.
    QList<TargetEvidence> winningEvidence;
    QSet<FocusContradiction> negativeEvidence;
    ProtectionAssessment protection = ProtectionAssessment::ordinary;
    std::optional<QString> adapterID;
    TargetResolutionReason resolutionReason = TargetResolutionReason::exactCurrentTarget;

    LearningCardDeliveryTarget learningCardDeliveryTarget(const LearningCardDisplayEpochs& epochs) const;

    bool operator==(const ResolvedDeliveryTarget&) const = default;
};

struct TargetResolution {
    std::optional<ResolvedDeliveryTarget> resolved;
    // Meaningful when nothing resolved.
    DeliveryTargetRejection rejection = DeliveryTargetRejection::targetConflict;

    static TargetResolution of(ResolvedDeliveryTarget target) { return { std::move(target), {} }; }
    static TargetResolution rejectedWith(DeliveryTargetRejection reason) { return { std::nullopt, reason }; }

    bool operator==(const TargetResolution& other) const
    {
        return resolved == other.resolved && (resolved || rejection == other.rejection);
    }
};

// Turns one focus observation into exactly one target or a reason to refuse. Strict: every
// piece of evidence about the focused window must agree on one editable place. Stateless.
class DefaultDeliveryTargetResolver {
public:
    TargetResolution resolve(const FocusObservation& observation, const QUuid& requestID) const;
};

// Whether the user's pinned destination permits a resolved target for the request.
bool destinationIntentPermits(const ExpressionWritebackDestinationIntent& intent, const ResolvedDeliveryTarget& target,
    const ExpressionWritebackRequest& request);

// Same pid, launch and bundle identifier (both absent or both equal).
bool isSameWritebackProcess(const WritebackProcessIdentity& a, const WritebackProcessIdentity& b);

} // namespace venkal
