#pragma once

#include "insertion/writeback/identity/writeback_raw_values.h"

#include <array>

namespace venkal {

// Why the observation of the user's corrections after a writeback was ended before it could
// learn anything.
enum class CorrectionObservationCancellationReason {
    featureDisabled,
    newRecording,
    targetChanged,
    protectedOrUnreadable,
    deadline,
    readBudget,
    eventBudget,
    // The observation belongs to work that no longer counts: another observation started, the
    // stability counter ran out, the application quits or the account was left.
    stale,
    ineligible,
    inputSourceChanged,
};
template <> struct WritebackRawValues<CorrectionObservationCancellationReason> {
    static constexpr std::array<const char*, 10> names { "feature_disabled", "new_recording", "target_changed",
        "protected_or_unreadable", "deadline", "read_budget", "event_budget", "stale", "ineligible",
        "input_source_changed" };
};

} // namespace venkal
