#pragma once

#include "platform/permission_probe.h"

#include <QDBusConnection>

#include <chrono>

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

private:
    QDBusConnection m_bus;
    std::chrono::milliseconds m_timeout;
};

} // namespace venkal
