#include "platform/linux/atspi/atspi_secure_input_monitor.h"

#include "platform/linux/atspi/atspi_accessibility_client.h"
#include "platform/linux/atspi/atspi_role_table.h"
#include "platform/linux/atspi_accessibility_probe.h"
#include "platform/system/tasks/thread_name.h"

#include "platform/access/accessibility_client.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QPointer>

#include <atomic>

Q_LOGGING_CATEGORY(lcSecureInput, "venkal.accessibility.secure-input")

namespace venkal {
namespace {

const QString kSecureRegistryPath = QStringLiteral("/org/a11y/atspi/registry");
const QString kSecureRegistryInterface = QStringLiteral("org.a11y.atspi.Registry");
constexpr int kSecureRoleTimeoutMs = 250;
constexpr int kSecureAddressTimeoutMs = 2000;

} // namespace

AtspiSecureInputMonitor::AtspiSecureInputMonitor(
    QObject* parent, QDBusConnection sessionBus, AtspiAccessibilityClient::Options readOptions)
    : SecureInputMonitor(parent), m_bus(QDBusConnection(QString()))
{
    if (!sessionBus.isConnected())
        return;
    const QDBusMessage ask = QDBusMessage::createMethodCall(AtspiAccessibilityProbe::busService,
        AtspiAccessibilityProbe::busPath, QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    auto* watcher = new QDBusPendingCallWatcher(sessionBus.asyncCall(ask, kSecureAddressTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
        [this, readOptions = std::move(readOptions)](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusPendingReply<QString> address = *finished;
        if (!address.isValid() || address.value().trimmed().isEmpty()) {
            qCInfo(lcSecureInput) << "No accessibility bus: secure input cannot be seen";
            return;
        }
        static std::atomic<int> connections { 0 };
        m_ownedConnectionName = QStringLiteral("venkal-secure-input-%1").arg(connections.fetch_add(1));
        const QDBusConnection bus = QDBusConnection::connectToBus(address.value().trimmed(), m_ownedConnectionName);
        if (!bus.isConnected()) {
            qCWarning(lcSecureInput) << "Cannot connect to the accessibility bus:" << bus.lastError().name();
            return;
        }
        attach(bus);
        // The monitor follows the focus notices itself; its one read needs no tracker.
        AtspiAccessibilityClient::Options options = readOptions;
        options.followFocusNotices = false;
        refresh(std::make_shared<AtspiAccessibilityClient>(bus, options));
    });
}

AtspiSecureInputMonitor::AtspiSecureInputMonitor(QDBusConnection accessibilityBus, QObject* parent)
    : SecureInputMonitor(parent), m_bus(QDBusConnection(QString()))
{
    attach(std::move(accessibilityBus));
}

void AtspiSecureInputMonitor::attach(QDBusConnection accessibilityBus)
{
    m_bus = std::move(accessibilityBus);
    if (!m_bus.isConnected())
        return;
    const bool stateChanges = m_bus.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
        QStringLiteral("StateChanged"), this, SLOT(onStateChanged(QDBusMessage)));
    const bool focusNotices = m_bus.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Focus"),
        QStringLiteral("Focus"), this, SLOT(onFocus(QDBusMessage)));
    m_available = stateChanges && focusNotices;
    registerInterest(QStringLiteral("object:state-changed:focused"));
    registerInterest(QStringLiteral("focus:"));
}

AtspiSecureInputMonitor::~AtspiSecureInputMonitor()
{
    if (m_refresh.joinable())
        m_refresh.join();
    if (!m_ownedConnectionName.isEmpty())
        QDBusConnection::disconnectFromBus(m_ownedConnectionName);
}

void AtspiSecureInputMonitor::registerInterest(const QString& event)
{
    // The registry of current desktops takes the event, wanted properties and our bus name;
    // older ones take the event alone.
    QDBusMessage call = QDBusMessage::createMethodCall(AtspiAccessibilityClient::registryBusName,
        kSecureRegistryPath, kSecureRegistryInterface, QStringLiteral("RegisterEvent"));
    call << event << QStringList() << QString();
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    QPointer<AtspiSecureInputMonitor> self(this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [self, event](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        if (!self || !finished->isError())
            return;
        QDBusMessage older = QDBusMessage::createMethodCall(AtspiAccessibilityClient::registryBusName,
            kSecureRegistryPath, kSecureRegistryInterface, QStringLiteral("RegisterEvent"));
        older << event;
        self->m_bus.asyncCall(older);
    });
}

void AtspiSecureInputMonitor::refresh(std::shared_ptr<AccessibilityClient> client)
{
    if (!client || !QCoreApplication::instance())
        return;
    if (m_refresh.joinable())
        m_refresh.join();
    const uint64_t generation = m_generation;
    QPointer<AtspiSecureInputMonitor> self(this);
    m_refresh = std::thread([client = std::move(client), self, generation] {
        nameThisThread("secure-input");
        const auto timeout = std::chrono::milliseconds(kSecureRoleTimeoutMs);
        const AccessibilityReply focus =
            client->copyAttributeValue(AccessibilityElement::systemWide(), QStringLiteral("AXFocusedUIElement"), timeout);
        const auto* element = focus.succeeded() ? focus.value.get<AccessibilityElement>() : nullptr;
        if (!element)
            return;
        const AccessibilityReply subrole = client->copyAttributeValue(*element, QStringLiteral("AXSubrole"), timeout);
        const auto* name = subrole.succeeded() ? subrole.value.get<QString>() : nullptr;
        const bool secure = name && *name == QLatin1String("AXSecureTextField");
        const AccessibilityElement focused = *element;
        // The application object outlives every monitor; the monitor itself is checked on its
        // own thread.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, generation, focused, secure] {
            if (!self || self->m_generation != generation)
                return;
            self->m_focused = focused;
            self->setSecure(secure);
        }, Qt::QueuedConnection);
    });
}

void AtspiSecureInputMonitor::onStateChanged(const QDBusMessage& message)
{
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() < 2 || arguments[0].toString() != QLatin1String("focused"))
        return;
    const AccessibilityElement element { message.service(), message.path() };
    if (arguments[1].toInt() == 1) {
        focusMoved(element);
    } else if (element == m_focused) {
        ++m_generation;
        m_focused = {};
        setSecure(false);
    }
}

void AtspiSecureInputMonitor::onFocus(const QDBusMessage& message)
{
    focusMoved(AccessibilityElement { message.service(), message.path() });
}

void AtspiSecureInputMonitor::focusMoved(const AccessibilityElement& element)
{
    const uint64_t generation = ++m_generation;
    m_focused = element;
    QDBusMessage call = QDBusMessage::createMethodCall(
        element.busName, element.path, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetRole"));
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kSecureRoleTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, generation](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        if (generation != m_generation)
            return; // the focus moved on meanwhile
        const QDBusPendingReply<uint> role = *finished;
        // An element that does not say what it is counts as not secure: the notice named it
        // focused, and most focus lands in ordinary fields.
        setSecure(role.isValid() && AtspiRoleTable::isSecureTextRole(role.value()));
    });
}

void AtspiSecureInputMonitor::setSecure(bool secure)
{
    if (m_secure.exchange(secure) == secure)
        return;
    qCDebug(lcSecureInput) << "Secure input" << (secure ? "on" : "off");
    emit secureInputChanged(secure);
}

} // namespace venkal

#include "moc_atspi_secure_input_monitor.cpp"
