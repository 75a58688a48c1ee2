#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace venkal::testing {

// A D-Bus message bus of the test's own: a dbus-daemon child with a minimal configuration
// (no service activation, every client may own any name), stopped with the object. Code
// under test gets connections to it in place of the system or session bus, and the test
// plays the services on another connection.
class PrivateDbusBus {
public:
    PrivateDbusBus();
    ~PrivateDbusBus();
    PrivateDbusBus(const PrivateDbusBus&) = delete;
    PrivateDbusBus& operator=(const PrivateDbusBus&) = delete;

    bool isRunning() const { return !m_address.isEmpty(); }
    // Why the bus could not be started, for the test's failure message.
    QString errorText() const { return m_error; }
    QString address() const { return m_address; }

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
