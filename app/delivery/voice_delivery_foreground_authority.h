#pragma once

#include "app/delivery/writeback_effect_key.h"

#include <optional>

namespace venkal {

// Which delivery attempt owns delivery into the foreground application: claimed when a
// recording starts, acknowledged once its write effect happened, consumed by its delivery.
struct VoiceDeliveryForegroundAuthority {
    std::optional<WritebackEffectKey> ownerKey;
    std::optional<WritebackEffectKey> acknowledgedKey;
    std::optional<WritebackEffectKey> consumedTerminalKey;

    bool operator==(const VoiceDeliveryForegroundAuthority&) const = default;
};

} // namespace venkal
