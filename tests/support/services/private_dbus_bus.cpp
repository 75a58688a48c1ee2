#include "tests/support/services/private_dbus_bus.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace venkal::testing {

namespace {

// The installed .service file of `name` whose program exists, empty when there is none.
QString installedServiceFile(const QString& name)
{
    QString dataFolders = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataFolders.isEmpty())
        dataFolders = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& folder : dataFolders.split(u':', Qt::SkipEmptyParts)) {
        const QString path = folder + QStringLiteral("/dbus-1/services/") + name + QStringLiteral(".service");
        if (!QFileInfo::exists(path))
            continue;
        const QSettings service(path, QSettings::IniFormat);
        const QString program = service.value(QStringLiteral("D-BUS Service/Exec")).toString().section(u' ', 0, 0);
        if (!program.isEmpty() && QFileInfo(program).isExecutable())
            return path;
    }
    return {};
}

} // namespace

QString PrivateDbusBus::missingActivatable(const QStringList& names)
{
    for (const QString& name : names) {
        if (installedServiceFile(name).isEmpty())
            return name;
    }
    return {};
}

PrivateDbusBus::PrivateDbusBus(const QStringList& activatable)
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) {
        m_error = QStringLiteral("dbus-daemon is not installed (Debian package dbus)");
        return;
    }
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("cannot make a folder for the bus");
        return;
    }
    QString serviceFolder;
    if (!activatable.isEmpty()) {
        serviceFolder = m_dir.filePath(QStringLiteral("services"));
        QDir().mkpath(serviceFolder);
        for (const QString& name : activatable) {
            const QString installed = installedServiceFile(name);
            if (installed.isEmpty() || !QFile::copy(installed, serviceFolder + u'/' + name + QStringLiteral(".service"))) {
                m_error = QStringLiteral("no installed service to start for ") + name;
                return;
            }
        }
    }
    const QString configPath = m_dir.filePath(QStringLiteral("bus.conf"));
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("cannot write the bus configuration");
        return;
    }
    config.write(QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  %2
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
                     .arg(m_dir.path(),
                         serviceFolder.isEmpty() ? QString() : QStringLiteral("<servicedir>%1</servicedir>").arg(serviceFolder))
                     .toUtf8());
    config.close();

    m_daemon.setProgram(daemon);
    m_daemon.setArguments({ QStringLiteral("--config-file=") + configPath, QStringLiteral("--nofork"),
        QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1") });
    m_daemon.setProcessChannelMode(QProcess::SeparateChannels);
    m_daemon.start();
    if (!m_daemon.waitForStarted(10000)) {
        m_error = QStringLiteral("dbus-daemon did not start: ") + m_daemon.errorString();
        return;
    }
    // The daemon prints its address once it listens.
    QByteArray printed;
    while (!printed.contains('\n')) {
        if (!m_daemon.waitForReadyRead(10000)) {
            m_error = QStringLiteral("dbus-daemon printed no address: ")
                + QString::fromUtf8(m_daemon.readAllStandardError());
            return;
        }
        printed += m_daemon.readAllStandardOutput();
    }
    m_address = QString::fromUtf8(printed.left(printed.indexOf('\n'))).trimmed();
}

PrivateDbusBus::~PrivateDbusBus()
{
    for (const QString& name : std::as_const(m_connectionNames))
        QDBusConnection::disconnectFromBus(name);
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000)) {
            m_daemon.kill();
            m_daemon.waitForFinished(5000);
        }
    }
}

QString PrivateDbusBus::setActivationEnvironment(const QMap<QString, QString>& variables)
{
    QDBusConnection bus = connect(QStringLiteral("activation"));
    QDBusMessage update = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("UpdateActivationEnvironment"));
    // a{ss}, built by hand: Qt knows no D-Bus type of a map of strings unless one is registered.
    QDBusArgument map;
    map.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QString>());
    for (auto variable = variables.constBegin(); variable != variables.constEnd(); ++variable) {
        map.beginMapEntry();
        map << variable.key() << variable.value();
        map.endMapEntry();
    }
    map.endMap();
    update.setArguments({ QVariant::fromValue(map) });
    const QDBusMessage reply = bus.call(update, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage ? QString() : QStringLiteral("the bus kept no activation environment: ") + reply.errorMessage();
}

QDBusConnection PrivateDbusBus::connect(const QString& label)
{
    static int next = 0;
    const QString name = QStringLiteral("venkal-test-bus-%1-%2").arg(label).arg(++next);
    m_connectionNames.append(name);
    return QDBusConnection::connectToBus(m_address, name);
}

} // namespace venkal::testing
