#include "platform/linux/dbus_input_source_probe.h"

#include "platform/system/tasks/program_pool.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>
#include <QUuid>

namespace venkal {

namespace {

constexpr int kCallTimeoutMilliseconds = 500;
const QString kFcitxService = QStringLiteral("org.fcitx.Fcitx5");
const QString kIBusService = QStringLiteral("org.freedesktop.IBus");

// A private connection of this query: closed again when the query ends.
class ScopedConnection {
public:
    explicit ScopedConnection(const QString& address)
        : m_name(QStringLiteral("venkal-input-source-%1").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)))
        , m_connection(address.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_name)
                                         : QDBusConnection::connectToBus(address, m_name))
    {
    }
    ~ScopedConnection() { QDBusConnection::disconnectFromBus(m_name); }
    QDBusConnection& get() { return m_connection; }

private:
    QString m_name;
    QDBusConnection m_connection;
};

bool hasOwner(QDBusConnection& connection, const QString& service)
{
    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    ask << service;
    const QDBusMessage reply = connection.call(ask, QDBus::Block, kCallTimeoutMilliseconds);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
        && reply.arguments().first().toBool();
}

CorrectionInputSourceKind askFcitx(QDBusConnection& connection)
{
    const QDBusMessage reply = connection.call(QDBusMessage::createMethodCall(kFcitxService, QStringLiteral("/controller"),
                                                   QStringLiteral("org.fcitx.Fcitx.Controller1"),
                                                   QStringLiteral("CurrentInputMethod")),
        QDBus::Block, kCallTimeoutMilliseconds);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return CorrectionInputSourceKind::unknown;
    return input_source_names::kindOfFcitxInputMethod(reply.arguments().first().toString());
}

// The engine description is a serialized object: its type name, its attachments, then the
// engine's name.
QString engineNameOf(const QVariant& value)
{
    QVariant inner = value;
    if (inner.canConvert<QDBusVariant>())
        inner = inner.value<QDBusVariant>().variant();
    if (!inner.canConvert<QDBusArgument>())
        return {};
    const QDBusArgument argument = inner.value<QDBusArgument>();
    if (argument.currentType() != QDBusArgument::StructureType)
        return {};
    QString typeName;
    QString name;
    argument.beginStructure();
    argument >> typeName;
    if (argument.currentType() == QDBusArgument::MapType) {
        argument.beginMap();
        while (!argument.atEnd()) {
            argument.beginMapEntry();
            QString key;
            QDBusVariant attachment;
            argument >> key >> attachment;
            argument.endMapEntry();
        }
        argument.endMap();
    }
    if (argument.currentType() == QDBusArgument::BasicType)
        argument >> name;
    return typeName == QStringLiteral("IBusEngineDesc") ? name : QString();
}

CorrectionInputSourceKind askIBus(const QString& address)
{
    ScopedConnection bus(address);
    if (!bus.get().isConnected())
        return CorrectionInputSourceKind::unknown;
    QDBusMessage ask = QDBusMessage::createMethodCall(kIBusService, QStringLiteral("/org/freedesktop/IBus"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    ask << kIBusService << QStringLiteral("GlobalEngine");
    const QDBusMessage reply = bus.get().call(ask, QDBus::Block, kCallTimeoutMilliseconds);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return CorrectionInputSourceKind::unknown;
    return input_source_names::kindOfIBusEngine(engineNameOf(reply.arguments().first()));
}

} // namespace

DBusInputSourceProbe::DBusInputSourceProbe()
    : DBusInputSourceProbe(Buses { QString(), &DBusInputSourceProbe::defaultIBusAddress })
{
}

DBusInputSourceProbe::DBusInputSourceProbe(Buses buses)
    : m_buses(std::move(buses))
{
}

DBusInputSourceProbe::~DBusInputSourceProbe()
{
    m_alive->store(false);
}

std::optional<QString> DBusInputSourceProbe::defaultIBusAddress()
{
    const QByteArray fromEnvironment = qgetenv("IBUS_ADDRESS");
    if (!fromEnvironment.isEmpty())
        return QString::fromUtf8(fromEnvironment);
    QFile machineID(QStringLiteral("/etc/machine-id"));
    if (!machineID.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString machine = QString::fromLatin1(machineID.readAll()).trimmed();
    // ":0.0" names display 0: the bus file is "<machine>-unix-0".
    QString display = QString::fromLocal8Bit(qgetenv("DISPLAY"));
    const qsizetype colon = display.lastIndexOf(QLatin1Char(':'));
    display = colon >= 0 ? display.mid(colon + 1).section(QLatin1Char('.'), 0, 0) : QStringLiteral("0");
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config"));
    QFile busFile(QStringLiteral("%1/ibus/bus/%2-unix-%3").arg(config, machine, display.isEmpty() ? QStringLiteral("0") : display));
    if (!busFile.open(QIODevice::ReadOnly))
        return std::nullopt;
    while (!busFile.atEnd()) {
        const QString line = QString::fromUtf8(busFile.readLine()).trimmed();
        if (line.startsWith(QStringLiteral("IBUS_ADDRESS=")))
            return line.mid(int(qstrlen("IBUS_ADDRESS=")));
    }
    return std::nullopt;
}

CorrectionInputSourceKind DBusInputSourceProbe::query(const Buses& buses)
{
    {
        ScopedConnection session(buses.sessionBusAddress);
        if (session.get().isConnected() && hasOwner(session.get(), kFcitxService))
            return askFcitx(session.get());
    }
    if (const std::optional<QString> address = buses.ibusAddress ? buses.ibusAddress() : std::nullopt)
        return askIBus(*address);
    return CorrectionInputSourceKind::plainKeyboardLayout;
}

CorrectionInputSourceKind DBusInputSourceProbe::currentKind()
{
    refresh();
    return m_cached.load();
}

void DBusInputSourceProbe::refresh()
{
    if (m_running->exchange(true))
        return;
    QPointer<DBusInputSourceProbe> self(this);
    const Buses buses = m_buses;
    std::shared_ptr<std::atomic<bool>> running = m_running;
    std::shared_ptr<std::atomic<bool>> alive = m_alive;
    programPool()->start([self, buses, running, alive] {
        const CorrectionInputSourceKind kind = query(buses);
        running->store(false);
        if (!alive->load())
            return;
        QMetaObject::invokeMethod(
            qApp ? static_cast<QObject*>(qApp) : nullptr,
            [self, kind] {
                if (!self)
                    return;
                if (self->m_cached.exchange(kind) != kind)
                    emit self->kindChanged(kind);
            },
            Qt::QueuedConnection);
    });
}

} // namespace venkal

#include "moc_dbus_input_source_probe.cpp"
