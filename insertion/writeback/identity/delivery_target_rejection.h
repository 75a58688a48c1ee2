#pragma once

#include "insertion/writeback/identity/writeback_raw_values.h"

#include <QHashFunctions>

namespace venkal {

// Why result-time writeback does not write a result into a target; a rejection known before
// the write makes the writeback fall back without attempting it. JSON: the raw value.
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
    // Only typing reaches the terminal, and a typed line break is Return: the shell would run
    // each line as a command.
    terminalLineBreak,
};

template <> struct WritebackRawValues<DeliveryTargetRejection> {
    static constexpr std::array<const char*, 22> names {
        "session_inactive",
        "no_external_focus",
        "venkal_owned_focus",
        "non_input_focus",
        "protected_input",
        "protection_unknown",
        "target_conflict",
        "target_changed_before_commit",
        "capability_unqualified",
        "accessibility_unavailable",
        "adapter_revalidation_required",
        "effect_ledger_unavailable",
        "emergency_stop_active",
        "unified_delivery_disabled",
        "keyboard_layout_unavailable",
        "anchor_recapture_failed",
        "focus_observation_timed_out",
        "writeback_deadline_exceeded",
        "recording_target_unavailable",
        "window_read_unavailable",
        "writer_rejected",
        "terminal_line_break",
    };
};

inline size_t qHash(DeliveryTargetRejection rejection, size_t seed = 0)
{
    return ::qHash(static_cast<int>(rejection), seed);
}

} // namespace venkal
