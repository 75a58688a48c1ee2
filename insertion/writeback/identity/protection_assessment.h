#pragma once

#include "insertion/writeback/identity/writeback_raw_values.h"

#include <QHashFunctions>

namespace venkal {

// How strongly the focused input is known to be safe to write into; the text writer assigns
// it to every piece of target evidence. JSON: the raw value.
enum class ProtectionAssessment {
    ordinary,
    noKnownProtectedSignal,
    password,
    payment,
    verificationCode,
    systemAuthorization,
    otherProtected,
    unknown,
};

template <> struct WritebackRawValues<ProtectionAssessment> {
    static constexpr std::array<const char*, 8> names {
        "ordinary",
        "no_known_protected_signal",
        "password",
        "payment",
        "verification_code",
        "system_authorization",
        "other_protected",
        "unknown",
    };
};

// An input whose protection is unknown is never written.
constexpr bool permitsWrite(ProtectionAssessment protection)
{
    return protection == ProtectionAssessment::ordinary || protection == ProtectionAssessment::noKnownProtectedSignal;
}

// The five protected cases (not the unknown one).
constexpr bool isProtected(ProtectionAssessment protection)
{
    return !permitsWrite(protection) && protection != ProtectionAssessment::unknown;
}

inline size_t qHash(ProtectionAssessment protection, size_t seed = 0)
{
    return ::qHash(static_cast<int>(protection), seed);
}

} // namespace venkal
