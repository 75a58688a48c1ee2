#include "tests/support/desktop/accessibility_event_recorder.h"

#include "platform/linux/atspi/atspi_accessibility_observers.h"

#include <algorithm>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>

namespace venkal::testing {

namespace {

const QString kObjectEvents = QStringLiteral("org.a11y.atspi.Event.Object");
const QString kRegistry = QStringLiteral("org.a11y.atspi.Registry");
const QString kRegistryPath = QStringLiteral("/org/a11y/atspi/registry");

} // namespace

// Takes the events on the recorder's thread: each is read there as it arrives.
class AccessibilityEventRecorder::Listener final : public QObject {
    Q_OBJECT
public:
    explicit Listener(AccessibleTree& tree) : m_tree(tree) { }

    QList<Event> events() const
    {
        const QMutexLocker locked(&m_mutex);
        return m_events;
    }

public slots:
    void onObjectEvent(const QDBusMessage& message)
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
        // The tree's reads ask its connection alone, which takes calls from any thread.
        const QList<AccessibleTree::Reading> read = m_tree.read({ event.about }, AccessibleTree::ReadName | AccessibleTree::ReadDescription | AccessibleTree::ReadRole);
        if (!read.isEmpty()) {
            event.name = read.first().name;
            event.description = read.first().description;
            event.role = read.first().role;
        }
        const QMutexLocker locked(&m_mutex);
        m_events.append(event);
    }

private:
    AccessibleTree& m_tree;
    mutable QMutex m_mutex;
    QList<Event> m_events;
};

AccessibilityEventRecorder::AccessibilityEventRecorder(AccessibleTree& tree)
{
    if (!tree.error().isEmpty()) {
        m_error = tree.error();
        return;
    }
    m_listener = std::make_unique<Listener>(tree);
    m_listener->moveToThread(&m_thread);
    m_thread.setObjectName(QStringLiteral("a11y-events"));
    m_thread.start();
    // The bus delivers each signal to the listener's thread, in the order it came.
    QDBusConnection bus = tree.bus();
    for (const QString& member : { QStringLiteral("StateChanged"), QStringLiteral("ChildrenChanged") }) {
        if (!bus.connect(QString(), QString(), kObjectEvents, member, m_listener.get(), SLOT(onObjectEvent(QDBusMessage))))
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

AccessibilityEventRecorder::~AccessibilityEventRecorder()
{
    m_thread.quit();
    m_thread.wait();
}

QList<AccessibilityEventRecorder::Event> AccessibilityEventRecorder::events() const
{
    return m_listener ? m_listener->events() : QList<Event> {};
}

namespace {

// An object coming into view: shown in its window (Qt 6.4 tells a child of a window as the window
// shows by StateChanged "showing"), or added to a shown window (ChildrenChanged "add").
bool bringsIntoView(const AccessibilityEventRecorder::Event& event)
{
    return (event.member == QLatin1String("StateChanged") && event.detail == QLatin1String("showing") && event.detail1 == 1)
        || (event.member == QLatin1String("ChildrenChanged") && event.detail.startsWith(QLatin1String("add")));
}

// What a screen reader speaks at once: an alert coming into view. It has no announcement event
// of its own.
bool announcesAnAlert(const AccessibilityEventRecorder::Event& event)
{
    return bringsIntoView(event) && event.role == AccessibilityEventRecorder::alertRole && !event.name.isEmpty();
}

} // namespace

QStringList AccessibilityEventRecorder::alertsAnnounced() const
{
    QStringList names;
    for (const Event& event : events()) {
        if (announcesAnAlert(event) && (names.isEmpty() || names.last() != event.name))
            names.append(event.name);
    }
    return names;
}

std::optional<AccessibilityEventRecorder::Event> AccessibilityEventRecorder::alert(const QString& name, qsizetype from) const
{
    const QList<Event> all = events();
    for (qsizetype i = std::max<qsizetype>(0, from); i < all.size(); ++i) {
        if (announcesAnAlert(all[i]) && all[i].name == name)
            return all[i];
    }
    return std::nullopt;
}

QList<AccessibilityEventRecorder::Event> AccessibilityEventRecorder::shown(const QString& name) const
{
    QList<Event> found;
    for (const Event& event : events()) {
        if (bringsIntoView(event) && event.name == name)
            found.append(event);
    }
    return found;
}

} // namespace venkal::testing

#include "accessibility_event_recorder.moc"
