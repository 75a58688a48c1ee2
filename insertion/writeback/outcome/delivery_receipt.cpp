#include "insertion/writeback/outcome/delivery_receipt.h"

namespace venkal {

bool DeliveryReceipt::isConfirmedInsertion() const
{
    return writeState == DeliveryWriteState::confirmed && writeCount == 1
        && transportState == DeliveryTransportState::effectProvenConsumed && confirmationNegativeSignals.isEmpty()
        && destinationAppIdentifier.has_value()
        && (confirmation == DeliveryConfirmation::strong || confirmation == DeliveryConfirmation::qualified);
}

std::pair<DeliveryOutcome, DeliveryTransportState> DeliveryReceipt::canonicalTruth(
    const DeliveryOutcome& outcome, DeliveryTransportState transportState)
{
    using Kind = DeliveryOutcome::Kind;
    using T = DeliveryTransportState;
    const bool committed = transportState == T::effectCommitted || transportState == T::effectProvenConsumed;
    const bool beforeEffect = transportState == T::notStarted || transportState == T::rejectedBeforeEffect;
    const std::pair unknown { DeliveryOutcome::outcomeUnknown(), T::effectCommitProvenanceUnknown };
    switch (outcome.kind) {
    case Kind::insertedStrong:
    case Kind::insertedSoft:
        return committed ? std::pair { outcome, T::effectProvenConsumed } : unknown;
    case Kind::writeUnverified:
        return committed ? std::pair { outcome, T::effectCommitted } : unknown;
    case Kind::outcomeUnknown:
        return committed ? std::pair { outcome, T::effectCommitted } : unknown;
    case Kind::manualCopyReady:
        if (beforeEffect)
            return { outcome, T::rejectedBeforeEffect };
        return committed ? std::pair { DeliveryOutcome::writeUnverified(), T::effectCommitted } : unknown;
    case Kind::canceledIgnored:
        if (beforeEffect)
            return { outcome, T::notStarted };
        return committed ? std::pair { DeliveryOutcome::writeUnverified(), T::effectCommitted } : unknown;
    }
    return unknown;
}

} // namespace venkal
