#pragma once

#include "platform/access/permission_probe.h"

#include <QDBusConnection>

#include <chrono>
#include <optional>

namespace venkal {

// Accessibility on this desktop: the assistive-technology bus launcher on the session bus
// answers with the bus address (org.a11y.Bus GetAddress) and reports the technology
// switched on (the org.a11y.Status property IsEnabled). Anything else, including no answer
// within the time-out, counts as not granted.
class AtspiAccessibilityProbe final : public PermissionProbe {
public:
    static const QString busService;
    static const QString busPath;
    static constexpr std::chrono::milliseconds defaultTimeout { 2000 };

    explicit AtspiAccessibilityProbe(
        QDBusConnection sessionBus = QDBusConnection::sessionBus(), std::chrono::milliseconds timeout = defaultTimeout);

    QCoro::Task<bool> isGranted() override;

    // The accessibility bus's address as the launcher gives it, asked and awaited on the
    // calling thread (never the GUI thread); nothing when the launcher does not answer in time.
    static std::optional<QString> fetchBusAddress(QDBusConnection sessionBus, std::chrono::milliseconds timeout);

private:
    QDBusConnection m_bus;
    std::chrono::milliseconds m_timeout;
};

} // namespace venkal
