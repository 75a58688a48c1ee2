#include "platform/linux/session-bus/session_bus_ping.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>

#include <algorithm>

namespace venkal {

SessionBusPing pingSessionBusService(const QString& service, int timeoutMs)
{
    if (service.isEmpty())
        return SessionBusPing::other;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return SessionBusPing::other;
    QDBusMessage message = QDBusMessage::createMethodCall(
        service, QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    message.setAutoStartService(true);
    const QDBusMessage reply = bus.call(message, QDBus::Block, std::max(1, timeoutMs));
    if (reply.type() == QDBusMessage::ReplyMessage)
        return SessionBusPing::answered;
    if (QDBusError(reply).type() == QDBusError::ServiceUnknown)
        return SessionBusPing::serviceUnknown;
    return SessionBusPing::other;
}

} // namespace venkal
