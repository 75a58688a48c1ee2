#pragma once

#include "platform/access/accessibility_switch.h"

#include <QDBusConnection>

#include <chrono>

namespace venkal {

// Sets the accessibility bus launcher's org.a11y.Status IsEnabled property to true on the
// session bus, as the desktop's own accessibility settings do.
class AtspiAccessibilitySwitch final : public AccessibilitySwitch {
public:
    static constexpr std::chrono::milliseconds defaultTimeout { 2000 };

    explicit AtspiAccessibilitySwitch(
        QDBusConnection sessionBus = QDBusConnection::sessionBus(), std::chrono::milliseconds timeout = defaultTimeout);

    QCoro::Task<bool> switchOn() override;

private:
    QDBusConnection m_bus;
    std::chrono::milliseconds m_timeout;
};

} // namespace venkal
