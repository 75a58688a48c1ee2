#pragma once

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
    // The observation belongs to work that no longer counts, such as the account that was left.
    stale,
    ineligible,
    inputSourceChanged,
};

} // namespace venkal
