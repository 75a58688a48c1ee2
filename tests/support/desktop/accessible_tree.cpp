#include "tests/support/desktop/accessible_tree.h"

#include "tests/support/desktop/test_desktop.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <bit>

namespace venkal::testing {

namespace {

const QString kAccessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString kTextInterface = QStringLiteral("org.a11y.atspi.Text");
constexpr int kAccessibleCallTimeoutMs = 3000;
// ATSPI_STATE_CHECKED: the bit of the first state word.
constexpr quint32 kAccessibleCheckedBit = 1u << 4;

QString nextAccessibleConnectionName()
{
    static std::atomic<int> made { 0 };
    return QStringLiteral("venkal-test-accessible-tree-%1").arg(made.fetch_add(1));
}

QList<AccessibleTree::Node> readAccessibleNodes(const QDBusMessage& reply)
{
    QList<AccessibleTree::Node> nodes;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return nodes;
    const QDBusArgument list = reply.arguments().first().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        QString bus;
        QDBusObjectPath path;
        list.beginStructure();
        list >> bus >> path;
        list.endStructure();
        nodes.append({ bus, path.path() });
    }
    list.endArray();
    return nodes;
}

// The state set of a GetState reply (bit n is ATSPI_STATE n); 0 when the call failed.
quint64 statesOfReply(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return 0;
    QList<quint32> words;
    const QDBusArgument argument = reply.arguments().first().value<QDBusArgument>();
    argument >> words;
    quint64 bits = 0;
    for (qsizetype at = 0; at < std::min<qsizetype>(words.size(), 2); ++at)
        bits |= quint64(words.at(at)) << (32 * at);
    return bits;
}

QDBusMessage extentsCall(const AccessibleTree::Node& node)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        node.bus, node.path, QStringLiteral("org.a11y.atspi.Component"), QStringLiteral("GetExtents"));
    // ATSPI_COORD_TYPE_SCREEN
    call.setArguments({ QVariant::fromValue(quint32(0)) });
    return call;
}

// Where a GetExtents reply puts the object; none when it has no place there or the call failed.
std::optional<QRect> extentsOfReply(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    const QDBusArgument argument = reply.arguments().first().value<QDBusArgument>();
    argument.beginStructure();
    argument >> x >> y >> width >> height;
    argument.endStructure();
    if (width <= 0 || height <= 0)
        return std::nullopt;
    return QRect(x, y, width, height);
}

QDBusMessage propertyCall(const AccessibleTree::Node& node, const QString& property)
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        node.bus, node.path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get.setArguments({ kAccessibleInterface, property });
    return get;
}

// A string property's value from its Get reply; empty when the call failed.
QString stringOfProperty(const QDBusMessage& reply)
{
    return reply.arguments().value(0).value<QDBusVariant>().variant().toString();
}

// The program answers a burst's calls one after another, so a call waits for those sent before
// it too: each gets a single call's time and a share for every call ahead of it.
int burstCallTimeoutMs(qsizetype callsAhead)
{
    return kAccessibleCallTimeoutMs + int(std::min<qsizetype>(callsAhead, 100000)) * 20;
}

} // namespace

AccessibleTree::AccessibleTree(const TestDesktop& desktop)
    : m_connectionName(nextAccessibleConnectionName())
    , m_bus(m_connectionName)
{
    const QString sessionName = m_connectionName + QStringLiteral("-session");
    QDBusConnection session = QDBusConnection::connectToBus(desktop.dbusAddress(), sessionName);
    const QDBusMessage address = session.call(QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"),
        QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
    QDBusConnection::disconnectFromBus(sessionName);
    if (address.type() != QDBusMessage::ReplyMessage) {
        m_error = QStringLiteral("the desktop's session bus names no accessibility bus: ") + address.errorMessage();
        return;
    }
    m_bus = QDBusConnection::connectToBus(address.arguments().value(0).toString(), m_connectionName);
    if (!m_bus.isConnected())
        m_error = QStringLiteral("cannot reach the accessibility bus: ") + m_bus.lastError().message();
}

AccessibleTree::~AccessibleTree()
{
    QDBusConnection::disconnectFromBus(m_connectionName);
}

QList<AccessibleTree::Node> AccessibleTree::applications()
{
    if (!m_error.isEmpty())
        return {};
    return readAccessibleNodes(m_bus.call(QDBusMessage::createMethodCall(QStringLiteral("org.a11y.atspi.Registry"),
                                              QStringLiteral("/org/a11y/atspi/accessible/root"), kAccessibleInterface,
                                              QStringLiteral("GetChildren")),
        QDBus::Block, kAccessibleCallTimeoutMs));
}

std::optional<AccessibleTree::Node> AccessibleTree::application(qint64 processId)
{
    for (const Node& node : applications()) {
        QDBusMessage owner = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
            QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
            QStringLiteral("GetConnectionUnixProcessID"));
        owner.setArguments({ node.bus });
        const QDBusMessage pid = m_bus.call(owner, QDBus::Block, kAccessibleCallTimeoutMs);
        if (pid.type() == QDBusMessage::ReplyMessage && pid.arguments().value(0).toLongLong() == processId)
            return node;
    }
    return std::nullopt;
}

QString AccessibleTree::textProperty(const Node& node, const QString& property)
{
    return stringOfProperty(m_bus.call(propertyCall(node, property), QDBus::Block, kAccessibleCallTimeoutMs));
}

QString AccessibleTree::name(const Node& node)
{
    return textProperty(node, QStringLiteral("Name"));
}

QString AccessibleTree::description(const Node& node)
{
    return textProperty(node, QStringLiteral("Description"));
}

quint32 AccessibleTree::role(const Node& node)
{
    const QDBusMessage reply = m_bus.call(
        QDBusMessage::createMethodCall(node.bus, node.path, kAccessibleInterface, QStringLiteral("GetRole")),
        QDBus::Block, kAccessibleCallTimeoutMs);
    return reply.arguments().value(0).toUInt();
}

bool AccessibleTree::isChecked(const Node& node)
{
    return states(node) & kAccessibleCheckedBit;
}

quint64 AccessibleTree::states(const Node& node)
{
    return statesOfReply(m_bus.call(
        QDBusMessage::createMethodCall(node.bus, node.path, kAccessibleInterface, QStringLiteral("GetState")),
        QDBus::Block, kAccessibleCallTimeoutMs));
}

std::optional<QRect> AccessibleTree::extents(const Node& node)
{
    return extentsOfReply(m_bus.call(extentsCall(node), QDBus::Block, kAccessibleCallTimeoutMs));
}

QList<AccessibleTree::Node> AccessibleTree::children(const Node& node)
{
    return readAccessibleNodes(m_bus.call(
        QDBusMessage::createMethodCall(node.bus, node.path, kAccessibleInterface, QStringLiteral("GetChildren")),
        QDBus::Block, kAccessibleCallTimeoutMs));
}

QList<AccessibleTree::Node> AccessibleTree::findNamed(
    const Node& root, const std::function<bool(const QString& name)>& matches, int limit)
{
    return walkNamed(root, matches, limit, false);
}

QList<AccessibleTree::Node> AccessibleTree::findNamed(const Node& root, const QString& wanted, int limit)
{
    return findNamed(root, [&](const QString& name) { return name == wanted; }, limit);
}

std::optional<AccessibleTree::Node> AccessibleTree::firstNamed(
    const Node& root, const std::function<bool(const QString& name)>& matches, int limit)
{
    const QList<Node> found = walkNamed(root, matches, limit, true);
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

std::optional<AccessibleTree::Node> AccessibleTree::firstNamed(const Node& root, const QString& wanted, int limit)
{
    return firstNamed(root, [&](const QString& name) { return name == wanted; }, limit);
}

QList<AccessibleTree::Reading> AccessibleTree::read(const QList<Node>& nodes, Reads what)
{
    // A burst's calls all go out before any reply is waited for: the bus daemon and the program
    // answer them in a few wake-ups instead of one round trip each. The program answers each
    // call as an event of its GUI thread, before its timers: a level of thousands of calls sent
    // at once would keep the work it does a turn at a time (a long list made a few rows a turn)
    // from its turns for as long as the walk lasts. Bursts of a few dozen calls leave it a turn
    // between them.
    constexpr qsizetype kCallsPerBurst = 32;
    const qsizetype callsPerNode = std::popcount(what);
    const qsizetype nodesPerBurst = std::max<qsizetype>(1, kCallsPerBurst / std::max<qsizetype>(1, callsPerNode));
    QList<Reading> readings(nodes.size());
    for (qsizetype first = 0; first < nodes.size(); first += nodesPerBurst) {
        const qsizetype end = std::min(nodes.size(), first + nodesPerBurst);
        QList<QDBusPendingCall> calls;
        const auto send = [&](const QDBusMessage& call) { calls.append(m_bus.asyncCall(call, burstCallTimeoutMs(calls.size()))); };
        for (qsizetype at = first; at < end; ++at) {
            const Node& node = nodes.at(at);
            if (what & ReadName)
                send(propertyCall(node, QStringLiteral("Name")));
            if (what & ReadDescription)
                send(propertyCall(node, QStringLiteral("Description")));
            if (what & ReadStates)
                send(QDBusMessage::createMethodCall(node.bus, node.path, kAccessibleInterface, QStringLiteral("GetState")));
            if (what & ReadRole)
                send(QDBusMessage::createMethodCall(node.bus, node.path, kAccessibleInterface, QStringLiteral("GetRole")));
            if (what & ReadExtents)
                send(extentsCall(node));
            if (what & ReadChildren)
                send(QDBusMessage::createMethodCall(node.bus, node.path, kAccessibleInterface, QStringLiteral("GetChildren")));
        }
        qsizetype next = 0;
        const auto reply = [&] {
            QDBusPendingCall& call = calls[next++];
            call.waitForFinished();
            return call.reply();
        };
        for (qsizetype at = first; at < end; ++at) {
            Reading& reading = readings[at];
            if (what & ReadName)
                reading.name = stringOfProperty(reply());
            if (what & ReadDescription)
                reading.description = stringOfProperty(reply());
            if (what & ReadStates)
                reading.states = statesOfReply(reply());
            if (what & ReadRole)
                reading.role = reply().arguments().value(0).toUInt();
            if (what & ReadExtents)
                reading.extents = extentsOfReply(reply());
            if (what & ReadChildren)
                reading.children = readAccessibleNodes(reply());
        }
    }
    return readings;
}

QList<AccessibleTree::Node> AccessibleTree::walkNamed(
    const Node& root, const std::function<bool(const QString& name)>& matches, int limit, bool firstOnly)
{
    // Breadth first, a level's names and children asked together: the nodes visited and their
    // order are those of a walk that asks one node after another.
    QList<Node> found;
    QList<Node> level { root };
    int visited = 0;
    while (!level.isEmpty() && visited < limit) {
        if (level.size() > limit - visited)
            level.resize(limit - visited);
        visited += int(level.size());
        // The children of the level that reaches the limit would never be visited.
        const QList<Reading> readings = read(level, visited < limit ? ReadName | ReadChildren : ReadName);
        QList<Node> next;
        for (qsizetype at = 0; at < level.size(); ++at) {
            if (matches(readings.at(at).name)) {
                found.append(level.at(at));
                if (firstOnly)
                    return found;
            }
            next.append(readings.at(at).children);
        }
        level = std::move(next);
    }
    return found;
}

std::optional<QString> AccessibleTree::text(const Node& node)
{
    QDBusMessage call = QDBusMessage::createMethodCall(node.bus, node.path, kTextInterface, QStringLiteral("GetText"));
    call.setArguments({ 0, -1 });
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, kAccessibleCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply.arguments().first().toString();
}

std::optional<int> AccessibleTree::characterCount(const Node& node)
{
    QDBusMessage get = QDBusMessage::createMethodCall(node.bus, node.path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get.setArguments({ kTextInterface, QStringLiteral("CharacterCount") });
    const QDBusMessage reply = m_bus.call(get, QDBus::Block, kAccessibleCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply.arguments().first().value<QDBusVariant>().variant().toInt();
}

std::optional<std::pair<int, int>> AccessibleTree::textSelection(const Node& node)
{
    const QDBusMessage count = m_bus.call(QDBusMessage::createMethodCall(node.bus, node.path, kTextInterface, QStringLiteral("GetNSelections")),
        QDBus::Block, kAccessibleCallTimeoutMs);
    if (count.type() != QDBusMessage::ReplyMessage || count.arguments().isEmpty())
        return std::nullopt;
    if (count.arguments().first().toInt() <= 0)
        return std::pair { 0, 0 };
    QDBusMessage call = QDBusMessage::createMethodCall(node.bus, node.path, kTextInterface, QStringLiteral("GetSelection"));
    call.setArguments({ 0 });
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, kAccessibleCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2)
        return std::nullopt;
    return std::pair { reply.arguments().at(0).toInt(), reply.arguments().at(1).toInt() };
}

std::optional<QRect> AccessibleTree::characterExtents(const Node& node, int offset)
{
    QDBusMessage call = QDBusMessage::createMethodCall(node.bus, node.path, kTextInterface, QStringLiteral("GetCharacterExtents"));
    // ATSPI_COORD_TYPE_SCREEN
    call.setArguments({ offset, quint32(0) });
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, kAccessibleCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 4)
        return std::nullopt;
    const QRect place(reply.arguments().at(0).toInt(), reply.arguments().at(1).toInt(), reply.arguments().at(2).toInt(),
        reply.arguments().at(3).toInt());
    if (place.width() <= 0 || place.height() <= 0)
        return std::nullopt;
    return place;
}

bool AccessibleTree::doAction(const Node& node, const QStringList& names)
{
    const QDBusMessage listed = m_bus.call(QDBusMessage::createMethodCall(node.bus, node.path,
                                               QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("GetActions")),
        QDBus::Block, kAccessibleCallTimeoutMs);
    if (listed.type() != QDBusMessage::ReplyMessage || listed.arguments().isEmpty())
        return false;
    const QDBusArgument actions = listed.arguments().first().value<QDBusArgument>();
    int index = 0;
    int chosen = -1;
    actions.beginArray();
    while (!actions.atEnd()) {
        QString actionName, description, keyBinding;
        actions.beginStructure();
        actions >> actionName >> description >> keyBinding;
        actions.endStructure();
        if (chosen < 0 && names.contains(actionName, Qt::CaseInsensitive))
            chosen = index;
        ++index;
    }
    actions.endArray();
    if (chosen < 0)
        return false;
    QDBusMessage call
        = QDBusMessage::createMethodCall(node.bus, node.path, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("DoAction"));
    call.setArguments({ chosen });
    const QDBusMessage done = m_bus.call(call, QDBus::Block, kAccessibleCallTimeoutMs);
    return done.type() == QDBusMessage::ReplyMessage && done.arguments().value(0).toBool();
}

} // namespace venkal::testing
