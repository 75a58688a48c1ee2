#pragma once

#include <QDBusConnection>
#include <QMap>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace venkal::testing {

// A D-Bus message bus of the test's own: a dbus-daemon child with a minimal configuration
// (every client may own any name), stopped with the object. Code under test gets connections
// to it in place of the system or session bus, and the test plays the services on another
// connection. Nothing is started on demand but the installed services named in `activatable`
// (their .service files found in the data folders at run time): the bus must not start what
// the desktop starts itself, nor whatever else this machine has installed.
class PrivateDbusBus {
public:
    explicit PrivateDbusBus(const QStringList& activatable = {});
    ~PrivateDbusBus();
    PrivateDbusBus(const PrivateDbusBus&) = delete;
    PrivateDbusBus& operator=(const PrivateDbusBus&) = delete;

    bool isRunning() const { return !m_address.isEmpty(); }
    // Why the bus could not be started, for the test's failure message.
    QString errorText() const { return m_error; }
    QString address() const { return m_address; }

    // The programs it starts on demand see these variables (DISPLAY...), as a session's bus
    // hears of them once the desktop is up. Empty once the bus took them, else why not.
    QString setActivationEnvironment(const QMap<QString, QString>& variables);

    // The first service of `names` with no installed .service file whose program exists, empty
    // when all have one: for a test to skip, naming it.
    static QString missingActivatable(const QStringList& names);

    // A new client connection to the bus; closed when the bus object goes.
    QDBusConnection connect(const QString& label);

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QString m_error;
    QStringList m_connectionNames;
};

} // namespace venkal::testing
