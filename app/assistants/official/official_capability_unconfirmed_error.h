#pragma once

namespace venkal {

// An official action whose capability the backend could not confirm.
struct OfficialCapabilityUnconfirmedError {
    bool operator==(const OfficialCapabilityUnconfirmedError&) const = default;
};

} // namespace venkal
