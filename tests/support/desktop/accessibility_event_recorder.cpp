#include "tests/support/desktop/accessibility_event_recorder.h"

#include "platform/linux/atspi/atspi_accessibility_observers.h"

#include <algorithm>

namespace venkal::testing {

namespace {

const QString kObjectEvents = QStringLiteral("org.a11y.atspi.Event.Object");
const QString kRegistry = QStringLiteral("org.a11y.atspi.Registry");
const QString kRegistryPath = QStringLiteral("/org/a11y/atspi/registry");

} // namespace

AccessibilityEventRecorder::AccessibilityEventRecorder(AccessibleTree& tree) : m_tree(tree)
{
    if (!tree.error().isEmpty()) {
        m_error = tree.error();
        return;
    }
    QDBusConnection bus = tree.bus();
    for (const QString& member : { QStringLiteral("StateChanged"), QStringLiteral("ChildrenChanged") }) {
        if (!bus.connect(QString(), QString(), kObjectEvents, member, this, SLOT(onObjectEvent(QDBusMessage))))
            m_error = QStringLiteral("cannot listen to ") + member;
    }
    // Waited for, unlike the program's own listener: the test's first take must not start
    // before the toolkit knows someone listens.
    for (const QString& event : { QStringLiteral("object:state-changed"), QStringLiteral("object:children-changed") }) {
        QDBusMessage call = QDBusMessage::createMethodCall(kRegistry, kRegistryPath, kRegistry, QStringLiteral("RegisterEvent"));
        call << event << QStringList() << QString();
        QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
        if (reply.type() == QDBusMessage::ErrorMessage) {
            QDBusMessage older = QDBusMessage::createMethodCall(kRegistry, kRegistryPath, kRegistry, QStringLiteral("RegisterEvent"));
            older << event;
            reply = bus.call(older, QDBus::Block, 5000);
        }
        if (reply.type() == QDBusMessage::ErrorMessage)
            m_error = QStringLiteral("the registry refused ") + event + QStringLiteral(": ") + reply.errorMessage();
    }
}

void AccessibilityEventRecorder::onObjectEvent(const QDBusMessage& message)
{
    Event event;
    event.member = message.member();
    const QList<QVariant> arguments = message.arguments();
    event.detail = arguments.value(0).toString();
    event.detail1 = arguments.value(1).toInt();
    event.about = { message.service(), message.path() };
    if (event.member == QLatin1String("ChildrenChanged")) {
        if (const std::optional<AccessibilityElement> child = AtspiAccessibilityObservers::elementInVariant(arguments.value(3)))
            event.about = { child->busName, child->path };
    }
    const QList<AccessibleTree::Reading> read = m_tree.read({ event.about }, AccessibleTree::ReadName | AccessibleTree::ReadDescription | AccessibleTree::ReadRole);
    if (!read.isEmpty()) {
        event.name = read.first().name;
        event.description = read.first().description;
        event.role = read.first().role;
    }
    m_events.append(event);
}

namespace {

// What a screen reader speaks at once: an alert coming into view (Qt 6.4 tells an alert that is
// part of a window as it shows by StateChanged "showing"; one added to a shown window also by
// ChildrenChanged "add"). It has no announcement event of its own.
bool announcesAnAlert(const AccessibilityEventRecorder::Event& event)
{
    const bool shown = (event.member == QLatin1String("StateChanged") && event.detail == QLatin1String("showing")
                           && event.detail1 == 1)
        || (event.member == QLatin1String("ChildrenChanged") && event.detail.startsWith(QLatin1String("add")));
    return shown && event.role == AccessibilityEventRecorder::alertRole && !event.name.isEmpty();
}

} // namespace

QStringList AccessibilityEventRecorder::alertsAnnounced() const
{
    QStringList names;
    for (const Event& event : m_events) {
        if (announcesAnAlert(event) && (names.isEmpty() || names.last() != event.name))
            names.append(event.name);
    }
    return names;
}

std::optional<AccessibilityEventRecorder::Event> AccessibilityEventRecorder::alert(const QString& name, qsizetype from) const
{
    for (qsizetype i = std::max<qsizetype>(0, from); i < m_events.size(); ++i) {
        if (announcesAnAlert(m_events[i]) && m_events[i].name == name)
            return m_events[i];
    }
    return std::nullopt;
}

} // namespace venkal::testing
