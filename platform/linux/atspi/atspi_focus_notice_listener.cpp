#include "platform/linux/atspi/atspi_focus_notice_listener.h"

#include "platform/linux/atspi/atspi_focus_tracker.h"

#include <QDBusMessage>

namespace venkal {
namespace {

const QString kFocusNoticeRegistryBusName = QStringLiteral("org.a11y.atspi.Registry");
const QString kFocusNoticeRegistryPath = QStringLiteral("/org/a11y/atspi/registry");
const QString kFocusNoticeRegistryInterface = QStringLiteral("org.a11y.atspi.Registry");
constexpr int kFocusNoticeRegistrationTimeoutMs = 500;

} // namespace

AtspiFocusNoticeListener::AtspiFocusNoticeListener(AtspiFocusTracker& tracker) : m_tracker(tracker) { }

void AtspiFocusNoticeListener::registerInterest(const QDBusConnection& bus)
{
    for (const QString& event : { QStringLiteral("focus:"), QStringLiteral("object:state-changed:focused") }) {
        // Current registries take the event, wanted properties and our bus name; older ones
        // the event alone.
        QDBusMessage call = QDBusMessage::createMethodCall(
            kFocusNoticeRegistryBusName, kFocusNoticeRegistryPath, kFocusNoticeRegistryInterface, QStringLiteral("RegisterEvent"));
        call << event << QStringList() << QString();
        if (bus.call(call, QDBus::Block, kFocusNoticeRegistrationTimeoutMs).type() == QDBusMessage::ReplyMessage)
            continue;
        QDBusMessage older = QDBusMessage::createMethodCall(
            kFocusNoticeRegistryBusName, kFocusNoticeRegistryPath, kFocusNoticeRegistryInterface, QStringLiteral("RegisterEvent"));
        older << event;
        bus.call(older, QDBus::Block, kFocusNoticeRegistrationTimeoutMs);
    }
}

void AtspiFocusNoticeListener::onStateChanged(const QDBusMessage& message)
{
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() < 2 || arguments[0].toString() != QLatin1String("focused"))
        return;
    const AccessibilityElement element { message.service(), message.path() };
    if (arguments[1].toInt() == 1)
        m_tracker.noticeFocused(element);
    else
        m_tracker.noticeUnfocused(element);
}

void AtspiFocusNoticeListener::onFocus(const QDBusMessage& message)
{
    m_tracker.noticeFocused({ message.service(), message.path() });
}

} // namespace venkal

#include "moc_atspi_focus_notice_listener.cpp"
