#pragma once

namespace venkal {

// Why result-time writeback refuses a target; a rejection known before the write makes the
// writeback fall back without attempting it.
enum class DeliveryTargetRejection {
    sessionInactive,
    noExternalFocus,
    venkalOwnedFocus,
    nonInputFocus,
    protectedInput,
    protectionUnknown,
    targetConflict,
    targetChangedBeforeCommit,
    capabilityUnqualified,
    accessibilityUnavailable,
    adapterRevalidationRequired,
    effectLedgerUnavailable,
    emergencyStopActive,
    unifiedDeliveryDisabled,
    keyboardLayoutUnavailable,
    anchorRecaptureFailed,
    focusObservationTimedOut,
    writebackDeadlineExceeded,
    recordingTargetUnavailable,
    windowReadUnavailable,
    writerRejected,
};

} // namespace venkal
