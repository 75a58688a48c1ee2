#pragma once

#include "insertion/writeback/identity/writeback_effect_key.h"

#include <optional>

namespace venkal {

// Which delivery attempt owns the foreground feedback of a dictation. The owner reacts once
// to its first performed write effect and once to its terminal receipt; a late or superseded
// attempt gets false and stays silent. A plain value the state hub keeps on the GUI thread.
struct VoiceDeliveryForegroundAuthority {
    std::optional<WritebackEffectKey> ownerKey;
    std::optional<WritebackEffectKey> acknowledgedKey;
    std::optional<WritebackEffectKey> consumedTerminalKey;

    bool owns(const WritebackEffectKey& key) const { return ownerKey && *ownerKey == key; }

    // True only the first time for the owner.
    bool acknowledgeEffect(const WritebackEffectKey& key)
    {
        if (!owns(key) || acknowledgedKey)
            return false;
        acknowledgedKey = key;
        return true;
    }

    // True only the first time for the owner.
    bool consumeTerminal(const WritebackEffectKey& key)
    {
        if (!owns(key) || consumedTerminalKey)
            return false;
        consumedTerminalKey = key;
        return true;
    }

    bool operator==(const VoiceDeliveryForegroundAuthority&) const = default;
};

} // namespace venkal
