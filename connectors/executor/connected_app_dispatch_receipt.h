#pragma once

#include "app/storage/raw_value_enum.h"
#include "voice-commands/models/effects/voice_command_adapter_fact_code.h"

#include <QString>

#include <optional>

namespace venkal {

// How one create-only write ended.
enum class ConnectedAppDispatchTerminal { created, accepted, failedBeforeWrite, outcomeUnknown };

template <> struct RawValueTable<ConnectedAppDispatchTerminal> {
    static constexpr std::array<const char*, 4> names { "created", "accepted", "failed_before_write", "outcome_unknown" };
};

struct ConnectedAppDispatchReceipt {
    ConnectedAppDispatchTerminal terminal = ConnectedAppDispatchTerminal::outcomeUnknown;
    VoiceCommandAdapterFactCode adapterFact = VoiceCommandAdapterFactCode::outcomeUnknown;
    // The provider's identifier of the created, or possibly created, item.
    std::optional<QString> providerObjectReference;
    // A fixed code naming the evidence behind the terminal.
    QString evidenceKind;
    // Only a write that surely wrote nothing may be issued again.
    bool retryAllowed = false;

    bool operator==(const ConnectedAppDispatchReceipt&) const = default;
};

} // namespace venkal
