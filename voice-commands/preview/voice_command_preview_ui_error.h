#pragma once

namespace venkal {

// What went wrong in a preview session. It has no text of its own: the preview panel chooses
// what the user reads from it together with the confirmation state and the draft flag.
enum class VoiceCommandPreviewUIError {
    noPlan,
    mutationFailed,
    confirmationFailed,
    recoveryFailed,
    connectionRecoveryFailed,
    draftPersistenceFailed,
    authorizationFailed,
};

} // namespace venkal
