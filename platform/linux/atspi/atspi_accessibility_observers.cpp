#include "platform/linux/atspi/atspi_accessibility_observers.h"

#include "platform/linux/x11/windows/x_active_window_watcher.h"
#include "platform/linux/x11/keyboard/xkb_keymap.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QSet>

#include <utility>
#include <vector>

namespace venkal {
namespace {

const QString kObjectEvents = QStringLiteral("org.a11y.atspi.Event.Object");
const QString kWindowEvents = QStringLiteral("org.a11y.atspi.Event.Window");
const QString kFocusEvents = QStringLiteral("org.a11y.atspi.Event.Focus");
const QString kObserverRegistryBusName = QStringLiteral("org.a11y.atspi.Registry");
const QString kObserverRegistryPath = QStringLiteral("/org/a11y/atspi/registry");

const QString kValueChanged = QStringLiteral("AXValueChanged");
const QString kSelectedTextChanged = QStringLiteral("AXSelectedTextChanged");
const QString kSelectionChanged = QStringLiteral("AXSelectedTextSelectionChanged");
const QString kFocusedElementChanged = QStringLiteral("AXFocusedUIElementChanged");
const QString kFocusedWindowChanged = QStringLiteral("AXFocusedWindowChanged");
const QString kElementDestroyed = QStringLiteral("AXUIElementDestroyed");

const QSet<QString>& observableNotifications()
{
    static const QSet<QString> names { kValueChanged, kSelectedTextChanged, kSelectionChanged, kFocusedElementChanged,
        kFocusedWindowChanged, kElementDestroyed };
    return names;
}

class ConnectionObservation final : public AccessibilityObservation {
public:
    explicit ConnectionObservation(std::vector<QMetaObject::Connection> connections, std::function<void()> onEnd = {})
        : m_connections(std::move(connections))
        , m_onEnd(std::move(onEnd))
    {
    }
    ~ConnectionObservation() override
    {
        for (const QMetaObject::Connection& connection : m_connections)
            QObject::disconnect(connection);
        if (m_onEnd)
            m_onEnd();
    }

private:
    std::vector<QMetaObject::Connection> m_connections;
    std::function<void()> m_onEnd;
};

} // namespace

class AtspiProcessObserver;

// Receives the bus's notices on the GUI thread and hands each to the observers it concerns.
class AtspiObserverListener final : public QObject {
    Q_OBJECT
public:
    explicit AtspiObserverListener(QDBusConnection bus) : m_bus(std::move(bus))
    {
        for (const QString& member : { QStringLiteral("TextChanged"), QStringLiteral("TextCaretMoved"),
                 QStringLiteral("TextSelectionChanged"), QStringLiteral("StateChanged"), QStringLiteral("ChildrenChanged") })
            m_bus.connect(QString(), QString(), kObjectEvents, member, this, SLOT(onNotice(QDBusMessage)));
        for (const QString& member : { QStringLiteral("Activate"), QStringLiteral("Deactivate") })
            m_bus.connect(QString(), QString(), kWindowEvents, member, this, SLOT(onNotice(QDBusMessage)));
        m_bus.connect(QString(), QString(), kFocusEvents, QStringLiteral("Focus"), this, SLOT(onNotice(QDBusMessage)));
        registerInterest();
    }

    void add(AtspiProcessObserver* observer) { m_observers.push_back(observer); }
    void remove(AtspiProcessObserver* observer) { std::erase(m_observers, observer); }

public slots:
    void onNotice(const QDBusMessage& message);

private:
    // Without waiting: a registry that is slow to answer holds up nobody. Current registries
    // take the event, wanted properties and our bus name; older ones the event alone.
    void registerInterest()
    {
        for (const QString& event : { QStringLiteral("object:text-changed"), QStringLiteral("object:text-caret-moved"),
                 QStringLiteral("object:text-selection-changed"), QStringLiteral("object:state-changed"),
                 QStringLiteral("object:children-changed"), QStringLiteral("window:activate"),
                 QStringLiteral("window:deactivate") }) {
            QDBusMessage call = QDBusMessage::createMethodCall(
                kObserverRegistryBusName, kObserverRegistryPath, kObserverRegistryBusName, QStringLiteral("RegisterEvent"));
            call << event << QStringList() << QString();
            auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
            connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, event](QDBusPendingCallWatcher* done) {
                done->deleteLater();
                if (!done->isError())
                    return;
                QDBusMessage older = QDBusMessage::createMethodCall(
                    kObserverRegistryBusName, kObserverRegistryPath, kObserverRegistryBusName, QStringLiteral("RegisterEvent"));
                older << event;
                m_bus.asyncCall(older);
            });
        }
    }

    QDBusConnection m_bus;
    std::vector<AtspiProcessObserver*> m_observers;
};

// One process's registrations; a notice reaches its handler once per matching registration
// name, never for an element it was not registered on.
class AtspiProcessObserver final : public AccessibilityObserver {
public:
    AtspiProcessObserver(QPointer<AtspiObserverListener> listener, AccessibilityObservers::NotificationHandler handler)
        : m_listener(std::move(listener))
        , m_handler(std::move(handler))
    {
        if (m_listener)
            m_listener->add(this);
    }
    ~AtspiProcessObserver() override
    {
        *m_alive = false;
        if (m_listener)
            m_listener->remove(this);
    }

    AccessibilityNotificationStatus addNotification(const AccessibilityElement& element, const QString& notification, Timeout) override
    {
        if (!m_listener || element.isNull())
            return AccessibilityNotificationStatus::cannotComplete;
        if (!observableNotifications().contains(notification))
            return AccessibilityNotificationStatus::unsupported;
        const std::pair<AccessibilityElement, QString> entry { element, notification };
        if (std::find(m_registrations.begin(), m_registrations.end(), entry) != m_registrations.end())
            return AccessibilityNotificationStatus::alreadyRegistered;
        m_registrations.push_back(entry);
        return AccessibilityNotificationStatus::success;
    }

    AccessibilityNotificationStatus removeNotification(const AccessibilityElement& element, const QString& notification, Timeout) override
    {
        const auto found = std::find(m_registrations.begin(), m_registrations.end(), std::pair { element, notification });
        if (found == m_registrations.end())
            return AccessibilityNotificationStatus::cannotComplete;
        m_registrations.erase(found);
        return AccessibilityNotificationStatus::success;
    }

    void deliver(const AtspiAccessibilityObservers::Notice& notice)
    {
        // The handler may end this observer: what it is told is decided first.
        std::vector<QString> names;
        for (const auto& [element, name] : m_registrations) {
            if (const std::optional<QString> notification = AtspiAccessibilityObservers::notificationFor(notice, element, name))
                names.push_back(*notification);
        }
        const std::shared_ptr<bool> alive = m_alive;
        for (const QString& name : names) {
            if (!*alive)
                return;
            m_handler(name);
        }
    }

private:
    QPointer<AtspiObserverListener> m_listener;
    AccessibilityObservers::NotificationHandler m_handler;
    std::vector<std::pair<AccessibilityElement, QString>> m_registrations;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

void AtspiObserverListener::onNotice(const QDBusMessage& message)
{
    AtspiAccessibilityObservers::Notice notice;
    notice.interface = message.interface();
    notice.member = message.member();
    notice.source = { message.service(), message.path() };
    const QList<QVariant> arguments = message.arguments();
    if (!arguments.isEmpty())
        notice.detail = arguments[0].toString();
    if (arguments.size() > 1)
        notice.detail1 = arguments[1].toInt();
    if (arguments.size() > 3 && notice.member == QLatin1String("ChildrenChanged"))
        notice.child = AtspiAccessibilityObservers::elementInVariant(arguments[3]);
    // A handler may end observers, its own or others: each is asked whether it still lives.
    const std::vector<AtspiProcessObserver*> observers = m_observers;
    for (AtspiProcessObserver* observer : observers) {
        if (std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end())
            observer->deliver(notice);
    }
}

std::optional<QString> AtspiAccessibilityObservers::notificationFor(
    const Notice& notice, const AccessibilityElement& registered, const QString& name)
{
    const bool object = notice.interface == kObjectEvents;
    const bool onElement = notice.source == registered;
    const bool inApplication = notice.source.busName == registered.busName;
    bool matches = false;
    if (name == kValueChanged)
        matches = object && notice.member == QLatin1String("TextChanged") && onElement;
    else if (name == kSelectedTextChanged)
        matches = object && notice.member == QLatin1String("TextCaretMoved") && onElement;
    else if (name == kSelectionChanged)
        matches = object && notice.member == QLatin1String("TextSelectionChanged") && onElement;
    else if (name == kElementDestroyed)
        matches = object
            && ((notice.member == QLatin1String("StateChanged") && notice.detail == QLatin1String("defunct") && notice.detail1 == 1
                    && onElement)
                || (notice.member == QLatin1String("ChildrenChanged") && notice.detail.startsWith(QLatin1String("remove"))
                    && notice.child == registered));
    else if (name == kFocusedElementChanged)
        matches = inApplication
            && ((object && notice.member == QLatin1String("StateChanged") && notice.detail == QLatin1String("focused")
                    && notice.detail1 == 1)
                || (notice.interface == kFocusEvents && notice.member == QLatin1String("Focus")));
    else if (name == kFocusedWindowChanged)
        matches = inApplication && notice.interface == kWindowEvents
            && (notice.member == QLatin1String("Activate") || notice.member == QLatin1String("Deactivate"));
    return matches ? std::optional<QString>(name) : std::nullopt;
}

std::optional<AccessibilityElement> AtspiAccessibilityObservers::elementInVariant(const QVariant& value)
{
    QVariant inner = value;
    if (inner.canConvert<QDBusVariant>())
        inner = inner.value<QDBusVariant>().variant();
    if (!inner.canConvert<QDBusArgument>())
        return std::nullopt;
    const QDBusArgument argument = inner.value<QDBusArgument>();
    if (argument.currentSignature() != QLatin1String("(so)"))
        return std::nullopt;
    QString busName;
    QDBusObjectPath path;
    argument.beginStructure();
    argument >> busName >> path;
    argument.endStructure();
    return AccessibilityElement { busName, path.path() };
}

AtspiAccessibilityObservers::AtspiAccessibilityObservers(Options options) : m_options(std::move(options)) { }

AtspiAccessibilityObservers::~AtspiAccessibilityObservers() = default;

std::unique_ptr<AccessibilityObserver> AtspiAccessibilityObservers::makeObserver(qint64 processId, NotificationHandler handler)
{
    if (processId <= 0 || !handler)
        return nullptr;
    if (!m_listener) {
        const std::optional<QDBusConnection> bus = m_options.bus ? m_options.bus() : std::nullopt;
        if (!bus || !bus->isConnected())
            return nullptr;
        m_listener = std::make_unique<AtspiObserverListener>(*bus);
    }
    return std::make_unique<AtspiProcessObserver>(QPointer<AtspiObserverListener>(m_listener.get()), std::move(handler));
}

std::unique_ptr<AccessibilityObservation> AtspiAccessibilityObservers::observeApplicationActivation(ActivationHandler handler)
{
    if (!handler)
        return nullptr;
    if (!m_activeWindow)
        m_activeWindow = XActiveWindowWatcher::shared(m_options.displayName);
    if (!m_activeWindow->isAvailable())
        return nullptr;
    QMetaObject::Connection connection = QObject::connect(m_activeWindow.get(), &XActiveWindowWatcher::activeApplicationChanged,
        m_context.get(), [handler = std::move(handler)](qint64 process) {
            handler(process > 0 ? std::optional<qint64>(process) : std::nullopt);
        });
    return std::make_unique<ConnectionObservation>(std::vector<QMetaObject::Connection> { connection });
}

std::unique_ptr<AccessibilityObservation> AtspiAccessibilityObservers::observeInputSourceChanges(std::function<void()> handler)
{
    if (!handler)
        return nullptr;
    if (!m_keymap)
        m_keymap = XkbKeymap::shared(m_options.displayName);
    std::vector<QMetaObject::Connection> connections;
    if (m_keymap && m_keymap->isAvailable()) {
        // Emitted on the keymap's thread, queued to the GUI thread's context.
        connections.push_back(QObject::connect(m_keymap.get(), &XkbKeymap::changed, m_context.get(), handler, Qt::QueuedConnection));
    }
    std::function<void()> removeInputMethod;
    if (m_options.observeInputMethodChanges)
        removeInputMethod = m_options.observeInputMethodChanges(handler);
    if (connections.empty() && !removeInputMethod)
        return nullptr;
    return std::make_unique<ConnectionObservation>(std::move(connections), std::move(removeInputMethod));
}

} // namespace venkal

#include "atspi_accessibility_observers.moc"
