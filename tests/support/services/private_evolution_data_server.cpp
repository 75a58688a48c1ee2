#include "tests/support/services/private_evolution_data_server.h"

#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <unistd.h>

namespace venkal::testing {

namespace {

QString xdgFolder(const char* variable, const char* fallback)
{
    const QString value = qEnvironmentVariable(variable);
    return value.isEmpty() ? QDir::homePath() + QLatin1String(fallback) : value;
}

} // namespace

PrivateEvolutionDataServer::PrivateEvolutionDataServer(const QList<Source>& sources, bool startServices)
    : m_ownBus(std::make_unique<PrivateDbusBus>())
{
    if (!m_ownBus->isRunning()) {
        m_error = m_ownBus->errorText();
        return;
    }
    m_busAddress = m_ownBus->address();
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_busAddress.toUtf8());
    // No dconf daemon on the private bus: settings stay in memory.
    qputenv("GSETTINGS_BACKEND", "memory");
    m_environment = QProcessEnvironment::systemEnvironment();
    writeSources(sources);
    if (m_error.isEmpty() && startServices)
        this->startServices();
}

PrivateEvolutionDataServer::PrivateEvolutionDataServer(
    const QProcessEnvironment& environment, const QString& logDirectory, const QList<Source>& sources)
    : m_busAddress(environment.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")))
    , m_environment(environment)
    , m_logDirectory(logDirectory)
{
    if (m_busAddress.isEmpty()) {
        m_error = QStringLiteral("the environment names no session bus");
        return;
    }
    m_environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    writeSources(sources);
    if (m_error.isEmpty())
        startServices();
}

void PrivateEvolutionDataServer::writeSources(const QList<Source>& sources)
{
    QString configHome = m_environment.value(QStringLiteral("XDG_CONFIG_HOME"));
    if (configHome.isEmpty())
        configHome = m_environment.value(QStringLiteral("HOME"), QDir::homePath()) + QStringLiteral("/.config");
    const QString sourcesFolder = configHome + QStringLiteral("/evolution/sources");
    QDir().mkpath(sourcesFolder);
    for (const Source& source : sources) {
        QFile file(sourcesFolder + QLatin1Char('/') + source.uid + QStringLiteral(".source"));
        if (!file.open(QIODevice::WriteOnly)) {
            m_error = QStringLiteral("cannot write ") + file.fileName();
            return;
        }
        if (source.kind == SourceKind::mailAccount) {
            const QString identity = source.uid + QStringLiteral("-identity");
            file.write(QStringLiteral("[Data Source]\nDisplayName=%1\nEnabled=%2\nParent=\n\n[Mail Account]\nBackendName=none\n"
                                      "IdentityUid=%3\n")
                           .arg(source.displayName, source.enabled ? QStringLiteral("true") : QStringLiteral("false"), identity)
                           .toUtf8());
            QFile identityFile(sourcesFolder + QLatin1Char('/') + identity + QStringLiteral(".source"));
            if (!identityFile.open(QIODevice::WriteOnly)) {
                m_error = QStringLiteral("cannot write ") + identityFile.fileName();
                return;
            }
            identityFile.write(QStringLiteral("[Data Source]\nDisplayName=%1\nEnabled=true\nParent=%2\n\n[Mail Identity]\n"
                                              "Address=%1\nAliases=%3\nName=Test\n")
                                   .arg(source.address, source.uid, source.aliases)
                                   .toUtf8());
            continue;
        }
        const char* group = source.kind == SourceKind::taskList ? "Task List" : "Calendar";
        file.write(QStringLiteral("[Data Source]\nDisplayName=%1\nEnabled=true\nParent=%2\n\n[%3]\nBackendName=local\n")
                       .arg(source.displayName, source.parent, QString::fromLatin1(group))
                       .toUtf8());
    }
}

void PrivateEvolutionDataServer::startServices()
{
    if (!startService(m_registry, QStringLiteral("/usr/libexec/evolution-source-registry"),
            QStringLiteral("org.gnome.evolution.dataserver.Sources5")))
        return;
    // The factory ends itself a few seconds after its last client closes; a desktop's bus starts
    // it again at the next open, this private bus (no service files) cannot, and a test that
    // restarts Venkal or reads back later would find no factory.
    startService(m_factory, QStringLiteral("/usr/libexec/evolution-calendar-factory"),
        QStringLiteral("org.gnome.evolution.dataserver.Calendar8"), { QStringLiteral("--keep-running") });
}

PrivateEvolutionDataServer::~PrivateEvolutionDataServer()
{
    stop(m_factory);
    stop(m_registry);
}

QString PrivateEvolutionDataServer::icsFile(const QString& uid, SourceKind kind)
{
    const bool tasks = kind == SourceKind::taskList;
    const QString folder = uid == QLatin1String("system-task-list") || uid == QLatin1String("system-calendar")
        ? QStringLiteral("system")
        : uid;
    return xdgFolder("XDG_DATA_HOME", "/.local/share") + (tasks ? QStringLiteral("/evolution/tasks/") : QStringLiteral("/evolution/calendar/"))
        + folder + (tasks ? QStringLiteral("/tasks.ics") : QStringLiteral("/calendar.ics"));
}

bool PrivateEvolutionDataServer::startService(
    QProcess& process, const QString& program, const QString& busName, const QStringList& arguments)
{
    if (!QFileInfo(program).isExecutable()) {
        m_error = program + QStringLiteral(" is not installed (Debian package evolution-data-server)");
        return false;
    }
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(m_environment);
    // A session of its own, out of the test's process group: a test freezes a service with
    // SIGSTOP, and a SIGCONT (or SIGHUP) sent to the group, by the kernel to a group that became
    // orphaned with a stopped member or by whatever runs the tests, woke it behind the test's
    // back, and the writes meant for a silent service were answered.
    process.setChildProcessModifier([] { ::setsid(); });
    if (m_logDirectory.isEmpty()) {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.setStandardOutputFile(QProcess::nullDevice());
    } else {
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setStandardOutputFile(QDir(m_logDirectory).filePath(QFileInfo(program).fileName() + QStringLiteral(".log")));
    }
    process.start();
    if (!process.waitForStarted(10000)) {
        m_error = program + QStringLiteral(" did not start: ") + process.errorString();
        return false;
    }
    static int watches = 0;
    const QString watcherName = QStringLiteral("venkal-test-eds-watch-%1").arg(++watches);
    const struct Disconnect {
        QString name;
        ~Disconnect() { QDBusConnection::disconnectFromBus(name); }
    } disconnect { watcherName };
    QDBusConnection watcher = QDBusConnection::connectToBus(m_busAddress, watcherName);
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        if (watcher.isConnected() && watcher.interface()->isServiceRegistered(busName))
            return true;
        if (process.state() == QProcess::NotRunning) {
            m_error = program + QStringLiteral(" exited before it took ") + busName;
            return false;
        }
        QThread::msleep(50);
    }
    m_error = program + QStringLiteral(" did not take ") + busName + QStringLiteral(" within 30 s");
    return false;
}

void PrivateEvolutionDataServer::stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace venkal::testing
