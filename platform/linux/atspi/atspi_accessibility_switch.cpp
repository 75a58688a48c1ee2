#include "platform/linux/atspi/atspi_accessibility_switch.h"

#include "platform/linux/atspi_accessibility_probe.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QLoggingCategory>

#include <qcoro/qcorosignal.h>

Q_LOGGING_CATEGORY(lcAccessibilitySwitch, "venkal.permissions.accessibility")

namespace venkal {

AtspiAccessibilitySwitch::AtspiAccessibilitySwitch(QDBusConnection sessionBus, std::chrono::milliseconds timeout)
    : m_bus(std::move(sessionBus)), m_timeout(timeout)
{ }

QCoro::Task<bool> AtspiAccessibilitySwitch::switchOn()
{
    // Copies: the switch may be released while the call is out.
    const QDBusConnection bus = m_bus;
    if (!bus.isConnected())
        co_return false;
    QDBusMessage set = QDBusMessage::createMethodCall(AtspiAccessibilityProbe::busService,
        AtspiAccessibilityProbe::busPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    set << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled") << QVariant::fromValue(QDBusVariant(true));
    QDBusPendingCall pending = bus.asyncCall(set, int(m_timeout.count()));
    QDBusPendingCallWatcher watcher(pending);
    auto finished = qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    co_await finished;
    const QDBusMessage reply = pending.reply();
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qCWarning(lcAccessibilitySwitch) << "The accessibility bus did not switch on:" << reply.errorName();
        co_return false;
    }
    co_return true;
}

} // namespace venkal
