#pragma once

namespace venkal {

// Why the backend refused an admission session offered with a permit request.
enum class RuntimeAdmissionSessionRejection {
    invalid,
    expired,
    revoked,
    bindingMismatch,
    accessStale,
};

} // namespace venkal
