#pragma once

namespace venkal {

// A connector credential that the secret store refused to save or delete, with the store's
// status code.
struct VoiceWorkflowCredentialError {
    enum class Case { saveFailed, deleteFailed };
    Case errorCase = Case::saveFailed;
    int status = 0;

    bool operator==(const VoiceWorkflowCredentialError&) const = default;
};

} // namespace venkal
