#pragma once

#include <QString>

#include <optional>

namespace venkal {

// A failure of the native mail connector. Its user text is chosen by case only.
struct AppleMailNativeError {
    enum class Case {
        outcomeUnknown,
        permissionDenied,
        noEnabledAccounts,
        unavailable,
        invalidResponse,
        writeFailed,
        ambiguousSender,
        selectedAccountChanged,
        replayProhibited,
        issuanceCapacityReached,
    };
    Case errorCase = Case::unavailable;
    // The outgoing message id of `outcomeUnknown`, when one was issued.
    std::optional<QString> outgoingMessageID;

    bool operator==(const AppleMailNativeError&) const = default;
};

} // namespace venkal
