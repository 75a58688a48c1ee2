#pragma once

#include "insertion/writeback/identity/writeback_effect_key.h"
#include "insertion/writeback/identity/writeback_raw_values.h"
#include "insertion/writeback/outcome/delivery_outcome.h"

#include <optional>

namespace venkal {

// The result of a copy made from the recovery panel.
enum class RecoveryCopyOutcome { copySucceeded, copyFailed };
template <> struct WritebackRawValues<RecoveryCopyOutcome> {
    static constexpr std::array<const char*, 2> names { "copy_succeeded", "copy_failed" };
};
inline size_t qHash(RecoveryCopyOutcome value, size_t seed = 0) { return ::qHash(static_cast<int>(value), seed); }

// What a copy from the recovery panel did: a copy gives copySucceeded with userCopied, a
// failed copy copyFailed with the pasteboard unchanged.
struct RecoveryActionReceipt {
    // The delivery attempt whose result was offered.
    std::optional<WritebackEffectKey> primaryRequestKey;
    RecoveryCopyOutcome outcome = RecoveryCopyOutcome::copyFailed;
    DeliveryClipboardDisposition clipboardDisposition = DeliveryClipboardDisposition::unchanged;

    static RecoveryActionReceipt copied(std::optional<WritebackEffectKey> key)
    {
        return { std::move(key), RecoveryCopyOutcome::copySucceeded, DeliveryClipboardDisposition::userCopied };
    }
    static RecoveryActionReceipt copyFailed(std::optional<WritebackEffectKey> key)
    {
        return { std::move(key), RecoveryCopyOutcome::copyFailed, DeliveryClipboardDisposition::unchanged };
    }

    bool operator==(const RecoveryActionReceipt&) const = default;
};

} // namespace venkal
