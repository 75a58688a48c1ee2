#include "tests/support/desktop/status_notifier_desk.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDateTime>

namespace venkal::testing {
namespace {

DbusMenuNode readMenuNode(const QDBusArgument& argument)
{
    DbusMenuNode node;
    argument.beginStructure();
    argument >> node.id;
    argument >> node.properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        node.children << readMenuNode(child.variant().value<QDBusArgument>());
    }
    argument.endArray();
    argument.endStructure();
    return node;
}

}  // namespace

QString DbusMenuNode::shownLabel() const
{
    const QString raw = label();
    QString shown;
    for (qsizetype index = 0; index < raw.size(); ++index) {
        if (raw[index] == QLatin1Char('_') && index + 1 < raw.size())
            ++index;
        shown += raw[index];
    }
    return shown;
}

const DbusMenuNode* DbusMenuNode::find(const QString& shown) const
{
    for (const DbusMenuNode& child : children) {
        if (!child.isVisible())
            continue;
        if (child.shownLabel() == shown)
            return &child;
        if (const DbusMenuNode* deeper = child.find(shown))
            return deeper;
    }
    return nullptr;
}

QStringList DbusMenuNode::describe(int depth) const
{
    QStringList lines;
    for (const DbusMenuNode& child : children) {
        if (!child.isVisible())
            continue;
        const QString indent(depth * 2, QLatin1Char(' '));
        if (child.isSeparator()) {
            lines << indent + QStringLiteral("----");
            continue;
        }
        lines << indent + (child.isEnabled() ? QString() : QStringLiteral("(disabled) ")) + child.shownLabel()
                + (child.children.isEmpty() ? QString() : QStringLiteral(" >"));
        lines << child.describe(depth + 1);
    }
    return lines;
}

void StatusNotifierWatcherObject::RegisterStatusNotifierItem(const QString& service)
{
    // An item may register with an object path; its service is then the caller.
    const QString name = service.startsWith(QLatin1Char('/')) ? message().service() : service;
    {
        const QMutexLocker lock(&m_itemsLock);
        if (!m_items.contains(name))
            m_items << name;
    }
    emit StatusNotifierItemRegistered(name);
}

QStringList StatusNotifierWatcherObject::registeredStatusNotifierItems() const
{
    const QMutexLocker lock(&m_itemsLock);
    return m_items;
}

void StatusNotifierWatcherObject::RegisterStatusNotifierHost(const QString&)
{
    emit StatusNotifierHostRegistered();
}

StatusNotifierDesk::StatusNotifierDesk(QDBusConnection connection, QObject* parent)
    : QObject(parent), m_connection(std::move(connection)), m_watcher(std::make_unique<StatusNotifierWatcherObject>())
{
}

StatusNotifierDesk::~StatusNotifierDesk()
{
    m_connection.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
    m_connection.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    if (m_watcherThread.isRunning()) {
        // Its end (the signal that it goes, which the bus's relay hears) belongs on its thread:
        // a thread deletes what was left to it as it finishes.
        m_watcher.release()->deleteLater();
        m_watcherThread.quit();
        m_watcherThread.wait();
    }
}

bool StatusNotifierDesk::start()
{
    if (!m_connection.isConnected()) {
        m_error = QStringLiteral("not connected to the bus: ") + m_connection.lastError().message();
        return false;
    }
    if (!m_connection.registerObject(QStringLiteral("/StatusNotifierWatcher"), m_watcher.get(),
                                     QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties
                                         | QDBusConnection::ExportAllSignals)) {
        m_error = QStringLiteral("cannot export the watcher: ") + m_connection.lastError().message();
        return false;
    }
    if (!m_connection.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"))) {
        m_error = QStringLiteral("cannot own org.kde.StatusNotifierWatcher: ") + m_connection.lastError().message();
        return false;
    }
    // The bus delivers a call to an exported object on the object's thread. Exported, the
    // watcher has a child that relays its signals: the two move together.
    m_watcherThread.setObjectName(QStringLiteral("status-notifier-watcher"));
    m_watcher->moveToThread(&m_watcherThread);
    m_watcherThread.start();
    return true;
}

QStringList StatusNotifierDesk::registeredItems() const
{
    return m_watcher->registeredStatusNotifierItems();
}

std::optional<DbusMenuNode> StatusNotifierDesk::parseLayout(const QVariant& layout)
{
    if (!layout.canConvert<QDBusArgument>())
        return std::nullopt;
    return readMenuNode(layout.value<QDBusArgument>());
}

void StatusNotifierDesk::readLayout(const QString& service)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        service, QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("GetLayout"));
    call << 0 << -1 << QStringList();
    auto* pending = new QDBusPendingCallWatcher(m_connection.asyncCall(call, 10000), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusMessage reply = finished->reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2) {
            m_lastLayout.reset();
            m_lastError = reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
        } else {
            m_lastLayout = parseLayout(reply.arguments().at(1));
            m_lastError = m_lastLayout ? QString() : QStringLiteral("a layout of an unexpected type");
        }
        ++m_layoutsRead;
        emit layoutRead();
    });
}

void StatusNotifierDesk::click(const QString& service, int id)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        service, QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"));
    call << id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(QVariant(0)))
         << static_cast<uint>(QDateTime::currentSecsSinceEpoch());
    m_connection.asyncCall(call);
}

void StatusNotifierDesk::activate(const QString& service)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/StatusNotifierItem"),
                                                       QStringLiteral("org.kde.StatusNotifierItem"),
                                                       QStringLiteral("Activate"));
    call << 10 << 10;
    m_connection.asyncCall(call);
}

}  // namespace venkal::testing

#include "moc_status_notifier_desk.cpp"
