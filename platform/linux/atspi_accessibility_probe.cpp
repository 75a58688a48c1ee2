#include "platform/linux/atspi_accessibility_probe.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QLoggingCategory>

#include <qcoro/qcorosignal.h>

Q_LOGGING_CATEGORY(lcAccessibilityProbe, "venkal.permissions.accessibility")

namespace venkal {
namespace {

const QString kBusInterface = QStringLiteral("org.a11y.Bus");
const QString kStatusInterface = QStringLiteral("org.a11y.Status");

// One method call, answered on the event loop; an error, or no answer in time, comes back as
// an error message.
QCoro::Task<QDBusMessage> callOnEventLoop(QDBusConnection bus, QDBusMessage message, int timeoutMs)
{
    QDBusPendingCall pending = bus.asyncCall(message, timeoutMs);
    // A call that has already failed still announces itself once the event loop runs.
    QDBusPendingCallWatcher watcher(pending);
    auto finished = qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    co_await finished;
    co_return pending.reply();
}

} // namespace

const QString AtspiAccessibilityProbe::busService = QStringLiteral("org.a11y.Bus");
const QString AtspiAccessibilityProbe::busPath = QStringLiteral("/org/a11y/bus");

AtspiAccessibilityProbe::AtspiAccessibilityProbe(QDBusConnection sessionBus, std::chrono::milliseconds timeout)
    : m_bus(std::move(sessionBus)), m_timeout(timeout)
{ }

std::optional<QString> AtspiAccessibilityProbe::fetchBusAddress(QDBusConnection sessionBus, std::chrono::milliseconds timeout)
{
    if (!sessionBus.isConnected())
        return std::nullopt;
    const QDBusMessage address = sessionBus.call(
        QDBusMessage::createMethodCall(busService, busPath, kBusInterface, QStringLiteral("GetAddress")), QDBus::Block,
        int(timeout.count()));
    if (address.type() != QDBusMessage::ReplyMessage || address.arguments().size() != 1
        || address.arguments().first().metaType().id() != QMetaType::QString
        || address.arguments().first().toString().trimmed().isEmpty())
        return std::nullopt;
    return address.arguments().first().toString().trimmed();
}

QCoro::Task<bool> AtspiAccessibilityProbe::isGranted()
{
    // Copies: the probe may be released while the calls are out.
    const QDBusConnection bus = m_bus;
    const int timeoutMs = int(m_timeout.count());
    if (!bus.isConnected())
        co_return false;

    auto addressTask = callOnEventLoop(bus,
        QDBusMessage::createMethodCall(busService, busPath, kBusInterface, QStringLiteral("GetAddress")), timeoutMs);
    const QDBusMessage address = co_await addressTask;
    if (address.type() != QDBusMessage::ReplyMessage || address.arguments().size() != 1
        || address.arguments().first().metaType().id() != QMetaType::QString
        || address.arguments().first().toString().trimmed().isEmpty()) {
        if (address.type() == QDBusMessage::ErrorMessage)
            qCDebug(lcAccessibilityProbe) << "The accessibility bus does not answer:" << address.errorName();
        co_return false;
    }

    QDBusMessage get = QDBusMessage::createMethodCall(
        busService, busPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kStatusInterface << QStringLiteral("IsEnabled");
    auto enabledTask = callOnEventLoop(bus, get, timeoutMs);
    const QDBusMessage enabled = co_await enabledTask;
    if (enabled.type() != QDBusMessage::ReplyMessage || enabled.arguments().size() != 1)
        co_return false;
    const QVariant value = enabled.arguments().first().value<QDBusVariant>().variant();
    co_return value.metaType().id() == QMetaType::Bool&& value.toBool();
}

} // namespace venkal
