#include "tests/support/desktop/test_desktop.h"

#include "tests/support/desktop/desktop_tool_output.h"
#include "tests/support/services/private_dbus_bus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xinput.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace venkal::testing {

namespace {

// The keyring asks one of these for a person's password: gnome-keyring's system prompter, or
// its private one.
QStringList unlockPrompterServices()
{
    return { QStringLiteral("org.gnome.keyring.SystemPrompter"), QStringLiteral("org.gnome.keyring.PrivatePrompter") };
}

constexpr std::chrono::seconds kDesktopStartTimeout { 15 };

// Reaps the child `pid` once it has ended, waiting at most `deadline` for its end (the kernel's
// word through a process descriptor, not a poll on a clock); whether it ended.
bool reapedWithin(pid_t pid, std::chrono::milliseconds deadline)
{
    if (::waitpid(pid, nullptr, WNOHANG) == pid)
        return true;
    const int ended = int(::syscall(SYS_pidfd_open, pid, 0));
    if (ended < 0)
        return false;
    pollfd end { ended, POLLIN, 0 };
    QElapsedTimer waited;
    waited.start();
    int ready = 0;
    do {
        const qint64 left = std::max<qint64>(0, deadline.count() - waited.elapsed());
        ready = ::poll(&end, 1, int(left));
    } while (ready < 0 && errno == EINTR);
    ::close(ended);
    return ready > 0 && ::waitpid(pid, nullptr, 0) == pid;
}

QString desktopToolPackage(const QString& program)
{
    static const QHash<QString, QString> packages {
        { QStringLiteral("Xvfb"), QStringLiteral("xvfb") },
        { QStringLiteral("Xephyr"), QStringLiteral("xserver-xephyr") },
        { QStringLiteral("gnome-keyring-daemon"), QStringLiteral("gnome-keyring") },
        { QStringLiteral("gnote"), QStringLiteral("gnote") },
        { QStringLiteral("openbox"), QStringLiteral("openbox") },
        { QStringLiteral("at-spi-bus-launcher"), QStringLiteral("at-spi2-core") },
        { QStringLiteral("xdotool"), QStringLiteral("xdotool") },
        { QStringLiteral("xclip"), QStringLiteral("xclip") },
        { QStringLiteral("setxkbmap"), QStringLiteral("x11-xkb-utils") },
        { QStringLiteral("xinput"), QStringLiteral("xinput") },
        { QStringLiteral("dbus-daemon"), QStringLiteral("dbus") },
    };
    return packages.value(program, program);
}

QString findDesktopProgram(const QString& program)
{
    QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(program, { QStringLiteral("/usr/libexec"), QStringLiteral("/usr/lib/at-spi2-core") });
    return path;
}

// The atom of a name the server already knows; none for a name nobody has used.
xcb_atom_t existingAtom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

bool rootPropertyExists(xcb_connection_t* connection, xcb_window_t root, const char* name)
{
    const xcb_atom_t atom = existingAtom(connection, name);
    if (atom == XCB_ATOM_NONE)
        return false;
    xcb_get_property_reply_t* property = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 16), nullptr);
    const bool exists = property && property->type != XCB_ATOM_NONE;
    std::free(property);
    return exists;
}

bool rootWindowListContains(xcb_connection_t* connection, xcb_window_t root, const char* name, xcb_window_t window)
{
    const xcb_atom_t atom = existingAtom(connection, name);
    if (atom == XCB_ATOM_NONE)
        return false;
    xcb_get_property_reply_t* property = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, atom, XCB_ATOM_WINDOW, 0, 4096), nullptr);
    bool found = false;
    if (property && property->format == 32) {
        const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(property));
        const auto* end = windows + xcb_get_property_value_length(property) / 4;
        found = std::find(windows, end, window) != end;
    }
    std::free(property);
    return found;
}

// Openbox names itself on the root window (_NET_SUPPORTING_WM_CHECK) some tens of milliseconds
// before it handles map requests: a window mapped in between is never framed nor mapped, and
// stays unmapped for good (every time here, for a window mapped at once). A probe window is
// mapped again until openbox frames it and lists it among its clients, then destroyed, and
// openbox has let it go before the desktop is handed to a test.
bool waitUntilOpenboxFrames(xcb_connection_t* connection, xcb_window_t root, const QElapsedTimer& waited)
{
    const auto inTime
        = [&waited] { return waited.elapsed() < std::chrono::milliseconds(kDesktopStartTimeout).count(); };
    const xcb_window_t probe = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, probe, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
        XCB_COPY_FROM_PARENT, 0, nullptr);
    // It never takes the input (the hints' input flag off): openbox makes it no active window,
    // so a test finds the desktop as openbox leaves it, with nothing ever active.
    const std::uint32_t hints[9] = { 1, 0, 0, 0, 0, 0, 0, 0, 0 };
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, probe, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints);
    bool managed = false;
    QElapsedTimer sinceMap;
    while (!managed && inTime()) {
        if (!sinceMap.isValid() || sinceMap.elapsed() >= 50) {
            xcb_map_window(connection, probe);
            sinceMap.start();
        }
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, probe), nullptr);
        managed = tree && tree->parent != root && rootWindowListContains(connection, root, "_NET_CLIENT_LIST", probe);
        std::free(tree);
        if (!managed)
            QThread::msleep(5);
    }
    xcb_destroy_window(connection, probe);
    xcb_flush(connection);
    if (!managed)
        return false;
    while (inTime() && rootWindowListContains(connection, root, "_NET_CLIENT_LIST", probe))
        QThread::msleep(5);
    return true;
}

void deleteRootProperty(xcb_connection_t* connection, xcb_window_t root, const char* name)
{
    const xcb_atom_t atom = existingAtom(connection, name);
    if (atom != XCB_ATOM_NONE)
        std::free(xcb_request_check(connection, xcb_delete_property_checked(connection, root, atom)));
}

} // namespace

TestDesktop::TestDesktop()
    : TestDesktop(Options {})
{
}

TestDesktop::TestDesktop(Options options)
    : m_dir(QDir::tempPath() + QStringLiteral("/vdesk-XXXXXX"))
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("cannot make a folder for the test desktop");
        return;
    }
    for (const char* folder : { "runtime", "config", "cache", "data" })
        QDir(m_dir.path()).mkpath(QString::fromLatin1(folder));
    QFile::setPermissions(m_dir.filePath(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    m_environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : { "WAYLAND_DISPLAY", "AT_SPI_BUS_ADDRESS", "NO_AT_BRIDGE", "XAUTHORITY", "SESSION_MANAGER" })
        m_environment.remove(QString::fromLatin1(name));
    m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("runtime")));
    m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    m_environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_dir.filePath(QStringLiteral("cache")));
    m_environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
    m_environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("x11"));
    m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    m_environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    if (!options.settings.isEmpty()) {
        const QString folder = m_dir.filePath(QStringLiteral("config/glib-2.0/settings"));
        QFile file(folder + QStringLiteral("/keyfile"));
        if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly) || file.write(options.settings.toUtf8()) < 0) {
            m_error = QStringLiteral("cannot write the desktop's settings in ") + file.fileName();
            return;
        }
        m_environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
    }

    if (!startServer(options))
        return;
    if (options.windowManager && !startWindowManager())
        return;
    const bool prompter = options.keyring && options.unlockPrompter;
    m_bus = std::make_unique<PrivateDbusBus>(prompter ? unlockPrompterServices() : QStringList());
    if (!m_bus->isRunning()) {
        m_error = QStringLiteral("the test desktop's session bus: ") + m_bus->errorText();
        return;
    }
    m_environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus->address());
    if (prompter) {
        // The prompter opens its window on this desktop and keeps its files in its folders.
        QMap<QString, QString> variables;
        for (const char* name : { "DISPLAY", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "GSETTINGS_BACKEND" })
            variables.insert(QString::fromLatin1(name), m_environment.value(QString::fromLatin1(name)));
        if (const QString refused = m_bus->setActivationEnvironment(variables); !refused.isEmpty()) {
            m_error = refused;
            return;
        }
    }
    if (options.accessibility && !startAccessibility())
        return;
    if (options.keyring && !startKeyring())
        return;
    if (options.notes && !startNotes())
        return;
}

TestDesktop::~TestDesktop()
{
    stopChild(m_notes);
    stopChild(m_keyring);
    stopChild(m_launcher);
    stopChild(m_windowManager);
    m_bus.reset();
    stopChild(m_server);
}

std::vector<pid_t> TestDesktop::processIDs() const
{
    std::vector<pid_t> ids;
    for (pid_t pid : { m_server, m_windowManager, m_launcher, m_keyring, m_notes }) {
        if (pid > 0)
            ids.push_back(pid);
    }
    return ids;
}

bool TestDesktop::windowManagerRunning() const
{
    if (m_windowManager <= 0 || ::kill(m_windowManager, 0) != 0)
        return false;
    // An ended child stays a zombie until reaped: its state in /proc tells.
    const std::optional<char> state = processStateLetter(m_windowManager);
    return state && *state != 'Z';
}

std::optional<char> processStateLetter(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The command name in parentheses may hold spaces and parentheses of its own.
    const QByteArray line = status.readAll();
    const qsizetype end = line.lastIndexOf(')');
    if (end < 0 || end + 2 >= line.size())
        return std::nullopt;
    return line.at(end + 2);
}

QString TestDesktop::dbusAddress() const
{
    return m_bus ? m_bus->address() : QString();
}

QString TestDesktop::unlockPrompterMissing()
{
    const QString missing = PrivateDbusBus::missingActivatable(unlockPrompterServices());
    return missing.isEmpty() ? QString() : QStringLiteral("no installed unlock prompter (%1; Debian package gcr)").arg(missing);
}

QString TestDesktop::missingProgram(const QStringList& programs)
{
    for (const QString& program : programs) {
        if (findDesktopProgram(program).isEmpty())
            return QStringLiteral("%1 is not installed (Debian package %2)").arg(program, desktopToolPackage(program));
    }
    return {};
}

pid_t TestDesktop::spawn(const QString& program, const QStringList& arguments, int passFd, int inputFd)
{
    const QString path = findDesktopProgram(program);
    if (path.isEmpty()) {
        m_error = missingProgram({ program });
        return -1;
    }
    std::vector<QByteArray> argumentBytes { QFile::encodeName(path) };
    for (const QString& argument : arguments)
        argumentBytes.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& argument : argumentBytes)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> environmentBytes;
    for (const QString& entry : m_environment.toStringList())
        environmentBytes.push_back(entry.toLocal8Bit());
    std::vector<char*> envp;
    for (QByteArray& entry : environmentBytes)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    const QByteArray log = QFile::encodeName(m_dir.filePath(program + QStringLiteral(".log")));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (inputFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, inputFd, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (passFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, passFd, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A group of its own: stopping it also stops what it started (the accessibility bus).
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failed) {
        m_error = QStringLiteral("cannot start %1: %2").arg(program, QString::fromLocal8Bit(std::strerror(failed)));
        return -1;
    }
    return pid;
}

void TestDesktop::stopChild(pid_t& pid)
{
    if (pid <= 0)
        return;
    ::kill(-pid, SIGTERM);
    if (!reapedWithin(pid, std::chrono::milliseconds(3000))) {
        ::kill(-pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    // Whatever the child started in its group goes with it.
    ::kill(-pid, SIGKILL);
    pid = -1;
}

bool TestDesktop::startServer(const Options& options)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        m_error = QStringLiteral("cannot make a pipe for Xvfb");
        return false;
    }
    // Above 3, so that handing the write end to the server as descriptor 3 is a real dup2,
    // which clears close-on-exec.
    const int readEnd = ::fcntl(fds[0], F_DUPFD_CLOEXEC, 10);
    const int writeEnd = ::fcntl(fds[1], F_DUPFD_CLOEXEC, 10);
    ::close(fds[0]);
    ::close(fds[1]);
    const QString screen = QStringLiteral("%1x%2x24").arg(options.width).arg(options.height);
    const QString serverProgram = options.nested ? QStringLiteral("Xephyr") : QStringLiteral("Xvfb");
    QStringList serverArguments { QStringLiteral("-displayfd"), QStringLiteral("3") };
    if (options.nested)
        serverArguments << QStringLiteral("-screen") << screen << QStringLiteral("-title") << QStringLiteral("Venkal test desktop");
    else
        serverArguments << QStringLiteral("-screen") << QStringLiteral("0") << screen;
    serverArguments << QStringLiteral("-nolisten") << QStringLiteral("tcp") << QStringLiteral("-noreset");
    m_server = spawn(serverProgram, serverArguments, writeEnd);
    ::close(writeEnd);
    if (m_server < 0) {
        ::close(readEnd);
        return false;
    }
    QByteArray number;
    QElapsedTimer waited;
    waited.start();
    while (!number.contains('\n') && waited.elapsed() < std::chrono::milliseconds(kDesktopStartTimeout).count()) {
        pollfd fd { readEnd, POLLIN, 0 };
        if (::poll(&fd, 1, 100) <= 0)
            continue;
        char buffer[32];
        const ssize_t got = ::read(readEnd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        number.append(buffer, got);
    }
    ::close(readEnd);
    if (!number.contains('\n')) {
        QFile log(m_dir.filePath(serverProgram + QStringLiteral(".log")));
        log.open(QIODevice::ReadOnly);
        m_error = serverProgram + QStringLiteral(" did not report its display: ") + QString::fromLocal8Bit(log.readAll().right(2000));
        return false;
    }
    m_displayName = ':' + number.trimmed();
    m_environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_displayName));
    return true;
}

bool TestDesktop::startWindowManager()
{
    m_windowManager = spawn(QStringLiteral("openbox"), { QStringLiteral("--sm-disable") });
    if (m_windowManager < 0)
        return false;
    xcb_connection_t* connection = xcb_connect(m_displayName.constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        m_error = QStringLiteral("cannot connect to the test display");
        return false;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    QElapsedTimer waited;
    waited.start();
    bool managed = false;
    while (!(managed = rootPropertyExists(connection, root, "_NET_SUPPORTING_WM_CHECK"))
        && waited.elapsed() < std::chrono::milliseconds(kDesktopStartTimeout).count()) {
        if (::waitpid(m_windowManager, nullptr, WNOHANG) == m_windowManager) {
            m_windowManager = -1;
            break;
        }
        QThread::msleep(10);
    }
    if (!managed) {
        xcb_disconnect(connection);
        m_error = QStringLiteral("openbox did not take the display");
        return false;
    }
    const bool framing = waitUntilOpenboxFrames(connection, root, waited);
    xcb_disconnect(connection);
    if (!framing)
        m_error = QStringLiteral("openbox took the display but framed no window");
    return framing;
}

bool TestDesktop::startAccessibility()
{
    m_launcher = spawn(QStringLiteral("at-spi-bus-launcher"), { QStringLiteral("--launch-immediately"), QStringLiteral("--a11y=1") });
    if (m_launcher < 0)
        return false;
    QDBusConnection bus = m_bus->connect(QStringLiteral("desktop"));
    const QString service = QStringLiteral("org.a11y.Bus");
    QElapsedTimer waited;
    waited.start();
    QString address;
    while (waited.elapsed() < std::chrono::milliseconds(kDesktopStartTimeout).count()) {
        if (bus.interface()->isServiceRegistered(service)) {
            const QDBusMessage reply = bus.call(QDBusMessage::createMethodCall(
                service, QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
                address = reply.arguments().constFirst().toString();
                if (!address.isEmpty())
                    break;
            }
        }
        QThread::msleep(10);
    }
    if (address.isEmpty()) {
        m_error = QStringLiteral("the accessibility bus launcher did not answer on the test session bus");
        return false;
    }
    QDBusMessage enable = QDBusMessage::createMethodCall(service, QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    enable.setArguments({ QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled"), QVariant::fromValue(QDBusVariant(true)) });
    const QDBusMessage enabled = bus.call(enable);
    if (enabled.type() == QDBusMessage::ErrorMessage) {
        m_error = QStringLiteral("cannot switch accessibility on: ") + enabled.errorMessage();
        return false;
    }
    xcb_connection_t* connection = xcb_connect(m_displayName.constData(), nullptr);
    if (!xcb_connection_has_error(connection))
        deleteRootProperty(connection, xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root, "AT_SPI_BUS");
    xcb_disconnect(connection);
    return true;
}

namespace {

constexpr char kKeyringPassword[] = "throwaway test-desktop password";

// Whether `name` comes to be owned on `bus` (`owned`) or free within `within`, told by the bus's
// own notice of the change.
bool waitForBusName(QDBusConnection& bus, const QString& name, bool owned, std::chrono::milliseconds within)
{
    QDBusServiceWatcher watcher(
        name, bus, owned ? QDBusServiceWatcher::WatchForRegistration : QDBusServiceWatcher::WatchForUnregistration);
    QEventLoop loop;
    QObject::connect(&watcher, owned ? &QDBusServiceWatcher::serviceRegistered : &QDBusServiceWatcher::serviceUnregistered,
        &loop, &QEventLoop::quit);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Asked once the watcher stands, so a change in between is not missed.
    const auto reached = [&] { return bus.interface()->isServiceRegistered(name).value() == owned; };
    if (reached())
        return true;
    deadline.start(within);
    loop.exec();
    return reached();
}

// The keyring's default collection on `bus`, and whether it is locked.
std::optional<std::pair<QDBusObjectPath, bool>> defaultCollection(QDBusConnection& bus, QString& error)
{
    QDBusMessage alias = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("ReadAlias"));
    alias.setArguments({ QStringLiteral("default") });
    const QDBusMessage reply = bus.call(alias, QDBus::Block, 5000);
    const QDBusObjectPath path = reply.arguments().value(0).value<QDBusObjectPath>();
    if (reply.type() != QDBusMessage::ReplyMessage || path.path() == QLatin1String("/")) {
        error = QStringLiteral("the keyring has no default collection: ") + reply.errorMessage();
        return std::nullopt;
    }
    QDBusMessage locked = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"), path.path(),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    locked.setArguments({ QStringLiteral("org.freedesktop.Secret.Collection"), QStringLiteral("Locked") });
    const QDBusMessage state = bus.call(locked, QDBus::Block, 5000);
    if (state.type() != QDBusMessage::ReplyMessage) {
        error = QStringLiteral("the collection does not say whether it is locked: ") + state.errorMessage();
        return std::nullopt;
    }
    return std::pair { path, state.arguments().value(0).value<QDBusVariant>().variant().toBool() };
}

} // namespace

QString TestDesktop::lockKeyring()
{
    QDBusConnection bus = m_bus->connect(QStringLiteral("keyring-lock"));
    QString error;
    const auto collection = defaultCollection(bus, error);
    if (!collection)
        return error;
    QDBusMessage lock = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"));
    lock.setArguments({ QVariant::fromValue(QList<QDBusObjectPath> { collection->first }) });
    if (const QDBusMessage reply = bus.call(lock, QDBus::Block, 5000); reply.type() != QDBusMessage::ReplyMessage)
        return QStringLiteral("the keyring refused to lock: ") + reply.errorMessage();
    const auto after = defaultCollection(bus, error);
    return !after ? error : after->second ? QString() : QStringLiteral("the keyring's default collection is still unlocked");
}

QString TestDesktop::unlockKeyring()
{
    QDBusConnection bus = m_bus->connect(QStringLiteral("keyring-unlock"));
    QString error;
    const auto collection = defaultCollection(bus, error);
    if (!collection)
        return error;
    // The password goes over a plain session: the daemon's own interface for a desktop's unlock
    // prompt takes it without asking anyone.
    QDBusMessage open = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("OpenSession"));
    open.setArguments({ QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString())) });
    const QDBusMessage opened = bus.call(open, QDBus::Block, 5000);
    if (opened.type() != QDBusMessage::ReplyMessage)
        return QStringLiteral("the keyring opened no session: ") + opened.errorMessage();
    QDBusArgument secret;
    secret.beginStructure();
    secret << opened.arguments().value(1).value<QDBusObjectPath>() << QByteArray()
           << QByteArray(kKeyringPassword, sizeof kKeyringPassword - 1) << QStringLiteral("text/plain");
    secret.endStructure();
    QDBusMessage unlock = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"), QStringLiteral("UnlockWithMasterPassword"));
    unlock.setArguments({ QVariant::fromValue(collection->first), QVariant::fromValue(secret) });
    if (const QDBusMessage reply = bus.call(unlock, QDBus::Block, 5000); reply.type() != QDBusMessage::ReplyMessage)
        return QStringLiteral("the keyring refused its password: ") + reply.errorMessage();
    const auto after = defaultCollection(bus, error);
    return !after ? error : !after->second ? QString() : QStringLiteral("the keyring's default collection is still locked");
}

QString TestDesktop::killAndRestartKeyringLocked()
{
    if (const QString gone = killKeyring(); !gone.isEmpty())
        return gone;
    return restartKeyringLocked();
}

QString TestDesktop::killKeyring()
{
    if (m_keyring <= 0)
        return QStringLiteral("the desktop runs no keyring");
    return killUntilNameFree(m_keyring, QStringLiteral("org.freedesktop.secrets"));
}

QString TestDesktop::restartKeyringLocked()
{
    if (m_keyring > 0)
        return QStringLiteral("the keyring's daemon still runs");
    QDBusConnection bus = m_bus->connect(QStringLiteral("keyring-restart"));
    m_keyring = spawn(QStringLiteral("gnome-keyring-daemon"), { QStringLiteral("--foreground"), QStringLiteral("--components=secrets") });
    if (m_keyring < 0)
        return m_error;
    const bool serving = waitForBusName(bus, QStringLiteral("org.freedesktop.secrets"), true, kDesktopStartTimeout);
    if (::waitpid(m_keyring, nullptr, WNOHANG) == m_keyring) {
        m_keyring = -1;
        return QStringLiteral("gnome-keyring-daemon ended as it started again (see its log)");
    }
    if (!serving)
        return QStringLiteral("the restarted keyring never took its name on the bus");
    // The login keyring on disk comes back as its default collection, locked.
    QString error;
    const auto lockedCollection = [&] {
        const auto collection = defaultCollection(bus, error);
        return collection && collection->second;
    };
    if (QTest::qWaitFor(lockedCollection, int(std::chrono::milliseconds(kDesktopStartTimeout).count())))
        return {};
    return QStringLiteral("the restarted keyring gave no locked default collection: ") + error;
}

QString TestDesktop::holdKeyring()
{
    if (m_keyring <= 0)
        return QStringLiteral("the desktop runs no keyring");
    if (::kill(m_keyring, SIGSTOP) != 0)
        return QStringLiteral("cannot stop gnome-keyring-daemon");
    // Stopped once /proc says so: a request sent after this waits for the release.
    return QTest::qWaitFor([this] { return processStateLetter(m_keyring) == 'T'; }, 10000)
        ? QString()
        : QStringLiteral("gnome-keyring-daemon never stopped");
}

QString TestDesktop::releaseKeyring()
{
    if (m_keyring <= 0)
        return QStringLiteral("the desktop runs no keyring");
    return ::kill(m_keyring, SIGCONT) == 0 ? QString() : QStringLiteral("cannot let gnome-keyring-daemon go on");
}

// The secret service a user's session has: gnome-keyring on the desktop's bus, the login
// keyring made (or opened) with the password it reads from stdin, so it is unlocked. An empty
// password is no good: the daemon then makes no login keyring, there is no default
// collection, and every write waits for a prompt to create one that never comes.
bool TestDesktop::startKeyring()
{
    int input[2];
    if (::pipe2(input, O_CLOEXEC) != 0) {
        m_error = QStringLiteral("cannot make a pipe for gnome-keyring-daemon");
        return false;
    }
    const bool written = ::write(input[1], kKeyringPassword, sizeof kKeyringPassword - 1) == ssize_t(sizeof kKeyringPassword - 1);
    ::close(input[1]);
    m_keyring = written ? spawn(QStringLiteral("gnome-keyring-daemon"),
                              { QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets") },
                              -1, input[0])
                        : -1;
    ::close(input[0]);
    if (m_keyring < 0)
        return false;
    QDBusConnection bus = m_bus->connect(QStringLiteral("keyring-check"));
    const auto hasDefaultCollection = [&bus] {
        if (!bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")))
            return false;
        QDBusMessage alias = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"),
            QStringLiteral("/org/freedesktop/secrets"), QStringLiteral("org.freedesktop.Secret.Service"),
            QStringLiteral("ReadAlias"));
        alias.setArguments({ QStringLiteral("default") });
        const QDBusMessage reply = bus.call(alias, QDBus::Block, 2000);
        return reply.type() == QDBusMessage::ReplyMessage
            && reply.arguments().value(0).value<QDBusObjectPath>().path() != QStringLiteral("/");
    };
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < std::chrono::milliseconds(kDesktopStartTimeout).count()) {
        if (hasDefaultCollection())
            return true;
        if (::waitpid(m_keyring, nullptr, WNOHANG) == m_keyring) {
            m_keyring = -1;
            break;
        }
        QThread::msleep(10);
    }
    m_error = QStringLiteral("gnome-keyring-daemon gave the test session bus no unlocked default collection (see %1)")
                  .arg(m_dir.filePath(QStringLiteral("gnome-keyring-daemon.log")));
    return false;
}

// The note service a user's session has: Gnote in the background, answering its remote control
// on the desktop's bus.
bool TestDesktop::startNotes()
{
    m_notes = spawn(QStringLiteral("gnote"), { QStringLiteral("--background") });
    if (m_notes < 0)
        return false;
    QDBusConnection bus = m_bus->connect(QStringLiteral("notes-check"));
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < std::chrono::milliseconds(kDesktopStartTimeout).count()) {
        QDBusMessage version = QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Gnote"),
            QStringLiteral("/org/gnome/Gnote/RemoteControl"), QStringLiteral("org.gnome.Gnote.RemoteControl"),
            QStringLiteral("Version"));
        if (bus.interface()->isServiceRegistered(QStringLiteral("org.gnome.Gnote"))
            && bus.call(version, QDBus::Block, 2000).type() == QDBusMessage::ReplyMessage)
            return true;
        if (::waitpid(m_notes, nullptr, WNOHANG) == m_notes) {
            m_notes = -1;
            break;
        }
        QThread::msleep(20);
    }
    m_error = QStringLiteral("gnote gave the test session bus no note service (see %1)")
                  .arg(m_dir.filePath(QStringLiteral("gnote.log")));
    return false;
}

QString TestDesktop::killAndRestartNotes()
{
    if (m_notes <= 0)
        return QStringLiteral("the desktop runs no note service");
    // A new Gnote that finds the name still owned hands itself over to the old one and ends.
    if (const QString gone = killUntilNameFree(m_notes, QStringLiteral("org.gnome.Gnote")); !gone.isEmpty())
        return gone;
    return startNotes() ? QString() : m_error;
}

QString TestDesktop::endAndRestartNotes()
{
    if (m_notes <= 0)
        return QStringLiteral("the desktop runs no note service");
    if (const QString gone = killUntilNameFree(m_notes, QStringLiteral("org.gnome.Gnote"), SIGTERM); !gone.isEmpty())
        return gone;
    return startNotes() ? QString() : m_error;
}

QString TestDesktop::killUntilNameFree(pid_t& pid, const QString& name, int signal)
{
    if (signal == SIGKILL) {
        // The group too: whatever the child started goes with it, and a stopped process ends on SIGKILL alone.
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    } else {
        // The process alone, as a session's end asks it; it may still be saving when asked.
        ::kill(pid, signal);
        if (!reapedWithin(pid, kDesktopStartTimeout)) {
            ::kill(-pid, SIGKILL);
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            pid = -1;
            return QStringLiteral("%1's owner did not end on signal %2").arg(name).arg(signal);
        }
    }
    pid = -1;
    QDBusConnection bus = m_bus->connect(QStringLiteral("name-freed"));
    if (!waitForBusName(bus, name, false, kDesktopStartTimeout))
        return QStringLiteral("the killed owner of %1 stayed on the bus").arg(name);
    return {};
}

DesktopToolRun TestDesktop::run(
    const QString& program, const QStringList& arguments, const QByteArray& input, std::chrono::milliseconds timeout) const
{
    DesktopToolRun result;
    result.description = program + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
    const QString path = findDesktopProgram(program);
    if (path.isEmpty()) {
        result.description += QStringLiteral(": ") + missingProgram({ program });
        return result;
    }
    QProcess process;
    process.setProcessEnvironment(m_environment);
    process.start(path, arguments);
    if (!process.waitForStarted(int(timeout.count()))) {
        result.description += QStringLiteral(": did not start: ") + process.errorString();
        return result;
    }
    result.started = true;
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(int(timeout.count()))) {
        process.kill();
        process.waitForFinished(2000);
        result.timedOut = true;
        result.description += QStringLiteral(": did not finish in time");
        return result;
    }
    result.finished = process.exitStatus() == QProcess::NormalExit;
    result.exitCode = process.exitCode();
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    result.description += QStringLiteral(": exit %1").arg(result.exitCode);
    if (!result.standardError.isEmpty())
        result.description += QStringLiteral(": ") + QString::fromLocal8Bit(result.standardError.trimmed());
    return result;
}

DesktopToolRun TestDesktop::waitForVisibleWindow(qint64 pid, std::chrono::milliseconds within) const
{
    const auto deadline = std::chrono::steady_clock::now() + within;
    for (;;) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // In slices of a second, each after a look at the process: one that ended is told now.
        if (const std::optional<char> state = processStateLetter(pid); !state || *state == 'Z') {
            DesktopToolRun ended;
            ended.description = QStringLiteral("process %1 ended before it showed a window").arg(pid);
            return ended;
        }
        DesktopToolRun search = run(QStringLiteral("xdotool"),
            { QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                QStringLiteral("--pid"), QString::number(pid) },
            {}, std::clamp(left, std::chrono::milliseconds(1), std::chrono::milliseconds(1000)));
        // A window destroyed under the search shows as BadWindow, or as BadDrawable when it went
        // between the listing and the geometry request.
        const bool windowWent = search.standardError.contains("BadWindow") || search.standardError.contains("BadDrawable");
        const bool again = search.timedOut || (search.finished && windowWent);
        if (search.succeeded() || !again || std::chrono::steady_clock::now() >= deadline)
            return search;
    }
}

DesktopToolRun TestDesktop::activateWindow(quint64 window, std::chrono::milliseconds within) const
{
    DesktopToolRun failed;
    QByteArray lastActive;
    const bool active = activateUntilActive(
        window, within,
        [&](const QStringList& arguments) -> std::optional<QByteArray> {
            const DesktopToolRun tool = xdotool(arguments);
            if (tool.succeeded())
                return tool.standardOutput;
            // A failed activation request is the answer; a failed look at the active window
            // (none is active yet) is not.
            if (arguments.constFirst() == QLatin1String("windowactivate"))
                failed = tool;
            return std::nullopt;
        },
        &lastActive);
    DesktopToolRun result;
    result.started = result.finished = true;
    result.exitCode = active ? 0 : 1;
    result.description = failed.description;
    if (!active && failed.description.isEmpty())
        result.description = QStringLiteral("window %1 was not the active window within %2 ms (the active one: %3)")
                                 .arg(window)
                                 .arg(within.count())
                                 .arg(QString::fromLatin1(lastActive));
    return result;
}

int runThisProgramAgainOnDesktop(const TestDesktop& desktop, const char* marker)
{
    QProcessEnvironment environment = desktop.environment();
    environment.insert(QString::fromLatin1(marker), QStringLiteral("1"));
    QProcess again;
    again.setProcessEnvironment(environment);
    again.setProcessChannelMode(QProcess::ForwardedChannels);
    again.start(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
    if (!again.waitForFinished(-1) || again.exitStatus() != QProcess::NormalExit)
        return 1;
    return again.exitCode();
}

QString TestDesktop::personKey(std::uint32_t keysym, bool press) const
{
    xcb_connection_t* connection = xcb_connect(m_displayName.constData(), nullptr);
    const auto closing = qScopeGuard([&] { xcb_disconnect(connection); });
    if (xcb_connection_has_error(connection))
        return QStringLiteral("no connection to the desktop's display");
    const xcb_query_extension_reply_t* input = xcb_get_extension_data(connection, &xcb_input_id);
    if (!input || !input->present)
        return QStringLiteral("the server has no XInput");
    std::free(xcb_input_xi_query_version_reply(connection, xcb_input_xi_query_version(connection, 2, 0), nullptr));
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const int keyCount = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, std::uint8_t(keyCount)), nullptr);
    xcb_input_xi_query_device_reply_t* devices
        = xcb_input_xi_query_device_reply(connection, xcb_input_xi_query_device(connection, XCB_INPUT_DEVICE_ALL), nullptr);
    const auto freeing = qScopeGuard([&] {
        std::free(mapping);
        std::free(devices);
    });
    if (!mapping || !devices)
        return QStringLiteral("the server did not say its keys or devices");
    int keyCode = 0;
    const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping);
    for (int key = 0; key < keyCount && !keyCode; ++key) {
        for (int column = 0; column < mapping->keysyms_per_keycode && !keyCode; ++column) {
            if (symbols[key * mapping->keysyms_per_keycode + column] == keysym)
                keyCode = setup->min_keycode + key;
        }
    }
    // The server's keyboard hangs off the core keyboard; while a client grabs it, it floats.
    int device = -1;
    for (auto it = xcb_input_xi_query_device_infos_iterator(devices); it.rem; xcb_input_xi_device_info_next(&it)) {
        const QByteArray name(xcb_input_xi_device_info_name(it.data), xcb_input_xi_device_info_name_length(it.data));
        const bool keyboard = it.data->type == XCB_INPUT_DEVICE_TYPE_SLAVE_KEYBOARD
            || (it.data->type == XCB_INPUT_DEVICE_TYPE_FLOATING_SLAVE && name.endsWith(" keyboard"));
        if (keyboard && !name.contains("XTEST") && device < 0)
            device = it.data->deviceid;
    }
    if (!keyCode)
        return QStringLiteral("no key gives the symbol 0x%1").arg(keysym, 0, 16);
    if (device < 0)
        return QStringLiteral("the server has no keyboard of its own");
    // Opened here, not linked: a test of the product's own late opening of it would see it open.
    static const auto fakeInput = reinterpret_cast<decltype(&xcb_test_fake_input_checked)>([] {
        void* library = ::dlopen("libxcb-xtest.so.0", RTLD_NOW | RTLD_LOCAL);
        return library ? ::dlsym(library, "xcb_test_fake_input_checked") : nullptr;
    }());
    if (!fakeInput)
        return QStringLiteral("cannot open libxcb-xtest.so.0");
    // The event types of a device's keys are XInput's own (its first event and the two after).
    const std::uint8_t type = std::uint8_t(input->first_event + (press ? 1 : 2));
    xcb_generic_error_t* error = xcb_request_check(connection,
        fakeInput(connection, type, std::uint8_t(keyCode), XCB_CURRENT_TIME, XCB_NONE, 0, 0, std::uint8_t(device)));
    if (error) {
        const int code = error->error_code;
        std::free(error);
        return QStringLiteral("the server refused the key (error %1)").arg(code);
    }
    return {};
}

} // namespace venkal::testing
