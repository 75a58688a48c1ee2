#pragma once

#include <QtGlobal>

namespace venkal {

// Why a preview snapshot could not be kept or read. It carries no text for the user.
struct VoiceCommandPreviewRecoveryError {
    enum class Case {
        // The secret store or the random source failed, or answered with something unusable.
        keychain,
        // The store refuses or rejects a snapshot (or the activation of a parked one).
        invalidCiphertext,
    };
    Case errorCase = Case::invalidCiphertext;
    // For `keychain`: the failed call's status (0 when it answered with something unusable).
    qint32 status = 0;

    static VoiceCommandPreviewRecoveryError keychain(qint32 status) { return { Case::keychain, status }; }
    static VoiceCommandPreviewRecoveryError invalidCiphertext() { return { Case::invalidCiphertext, 0 }; }

    bool operator==(const VoiceCommandPreviewRecoveryError&) const = default;
};

} // namespace venkal
