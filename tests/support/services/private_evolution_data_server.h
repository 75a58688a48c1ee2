#pragma once

#include "tests/support/services/private_dbus_bus.h"

#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <memory>

namespace venkal::testing {

// Evolution Data Server of the test's own: the source registry and the calendar factory on a
// private bus, over the test's fresh XDG folders, and this process's session bus pointed at it
// (GLib keeps its session bus for the process, so a test using it runs in its own process).
// Or on the session bus and folders of a test desktop, leaving this process's environment alone.
// The built-in "system-task-list" and "system-calendar" are the defaults; more sources are
// written as `.source` files before the registry starts. Writes are confirmed by a second
// client or by the local backend's `.ics` files.
class PrivateEvolutionDataServer {
public:
    // A mail account is written with its identity ("<uid>-identity": the address and aliases).
    enum class SourceKind { taskList, calendar, mailAccount };
    struct Source {
        QString uid;
        QString displayName;
        SourceKind kind = SourceKind::taskList;
        // The account it belongs to; the built-in "local-stub" is "On This Computer".
        QString parent = QStringLiteral("local-stub");
        // Mail accounts only.
        QString address;
        QString aliases;
        bool enabled = true;
    };

    // Without the registry the bus has no calendar service at all.
    explicit PrivateEvolutionDataServer(const QList<Source>& sources = {}, bool startServices = true);
    // On the bus and over the XDG folders `environment` names (a test desktop's): the services
    // run in that environment, their output in "<program>.log" in `logDirectory`.
    PrivateEvolutionDataServer(const QProcessEnvironment& environment, const QString& logDirectory, const QList<Source>& sources = {});
    ~PrivateEvolutionDataServer();
    PrivateEvolutionDataServer(const PrivateEvolutionDataServer&) = delete;
    PrivateEvolutionDataServer& operator=(const PrivateEvolutionDataServer&) = delete;

    bool isRunning() const { return m_error.isEmpty(); }
    // The calendar service ends while the registry still lists the calendars.
    void stopCalendarFactory() { stop(m_factory); }
    // The calendar service's process, to freeze it (SIGSTOP) as a hung service is.
    qint64 calendarFactoryProcessId() const { return m_factory.processId(); }
    // The source registry's process, to freeze it as well.
    qint64 sourceRegistryProcessId() const { return m_registry.processId(); }
    QString errorText() const { return m_error; }
    // The local backend's file of a source ("system" for the built-in ones).
    static QString icsFile(const QString& uid, SourceKind kind);

private:
    void writeSources(const QList<Source>& sources);
    void startServices();
    bool startService(
        QProcess& process, const QString& program, const QString& busName, const QStringList& arguments = {});
    void stop(QProcess& process);

    std::unique_ptr<PrivateDbusBus> m_ownBus;
    QString m_busAddress;
    QProcessEnvironment m_environment;
    QString m_logDirectory;
    QProcess m_registry;
    QProcess m_factory;
    QString m_error;
};

} // namespace venkal::testing
