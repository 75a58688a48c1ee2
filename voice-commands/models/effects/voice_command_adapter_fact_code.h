#pragma once

#include "app/storage/raw_value_enum.h"

namespace venkal {

// The facts a connector write can report to the voice-command effect contract.
enum class VoiceCommandAdapterFactCode { notIssued, rejected, accepted, verified, outcomeUnknown };

template <> struct RawValueTable<VoiceCommandAdapterFactCode> {
    static constexpr std::array<const char*, 5> names { "not_issued", "rejected", "accepted", "verified",
        "outcome_unknown" };
};

} // namespace venkal
