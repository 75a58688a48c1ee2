#pragma once

#include <QString>

namespace venkal {

enum class InterfaceLanguage;
struct SecretStoreError;

// A connector credential that the secret store refused to save or delete, with the store's
// status code (secretStoreStatus of platform/system/files/secret_store.h).
struct VoiceWorkflowCredentialError {
    enum class Case { saveFailed, deleteFailed };
    Case errorCase = Case::saveFailed;
    int status = 0;

    static VoiceWorkflowCredentialError saveFailed(int status) { return { Case::saveFailed, status }; }
    static VoiceWorkflowCredentialError deleteFailed(int status) { return { Case::deleteFailed, status }; }

    // The user's message in the interface language: the fixed text, the status code in decimal
    // and the closing bracket (full-width in Chinese and Japanese).
    QString message(InterfaceLanguage language) const;
    // The English description for logs and the error's own slot.
    QString errorDescription() const;

    bool operator==(const VoiceWorkflowCredentialError&) const = default;
};

} // namespace venkal
