#pragma once

#include <QString>

namespace venkal {

// What a ping of a name on the session bus answered. The ping starts an activatable service.
enum class SessionBusPing {
    answered,
    // The bus knows no such name and cannot start one.
    serviceUnknown,
    // No bus, no answer in time, or another error.
    other,
};

// Pings `service` on the calling thread's session bus; blocks for at most `timeoutMs`.
SessionBusPing pingSessionBusService(const QString& service, int timeoutMs);

} // namespace venkal
