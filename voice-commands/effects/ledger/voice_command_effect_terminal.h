#pragma once

#include "app/storage/raw_value_enum.h"

namespace venkal {

// How an issued write ended: made the item, had it accepted for later, made nothing, or left it
// unknown (also a step-ledger entry's effect terminal).
enum class VoiceCommandEffectTerminal { created, accepted, notCreated, unknown };
template <> struct RawValueTable<VoiceCommandEffectTerminal> {
    static constexpr std::array<const char*, 4> names { "created", "accepted", "not_created", "unknown" };
};

} // namespace venkal
