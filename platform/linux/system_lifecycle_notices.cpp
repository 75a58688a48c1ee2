#include "platform/linux/system_lifecycle_notices.h"

#include "platform/system/tasks/thread_name.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcLifecycle, "venkal.lifecycle")

namespace venkal {
namespace {

// The self-pipe: the handler may only write, so the GUI thread reads the signal from the
// pipe's other end through a socket notifier.
int signalPipe[2] = { -1, -1 };
std::atomic<bool> handlersTaken { false };
struct sigaction previousTerm;
struct sigaction previousInt;
// A closed terminal or an ended login session sends this one: it must flush like the others.
struct sigaction previousHup;

extern "C" void onSignal(int number)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // A full pipe already holds a wake-up; losing this byte loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

// Past the deadline the process is still on its way out (a flush, a thread or a window that
// hangs): it ends by the signal it was sent, as if it had not handled it. Only async-signal
// safe calls after the wait: the rest of the process may be tearing itself down.
void endProcessAfter(std::chrono::milliseconds deadline, int signalNumber)
{
    std::thread([deadline, signalNumber] {
        nameThisThread("quit-deadline");
        std::this_thread::sleep_for(deadline);
        static const char line[] = "venkal.lifecycle: the quit did not end in time; the process ends now\n";
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line, sizeof line - 1);
        struct sigaction standard = {};
        standard.sa_handler = SIG_DFL;
        sigemptyset(&standard.sa_mask);
        ::sigaction(signalNumber, &standard, nullptr);
        ::kill(::getpid(), signalNumber);
        ::_exit(128 + signalNumber);
    }).detach();
}

} // namespace

SystemLifecycleNotices::SystemLifecycleNotices(QObject* parent) : LifecycleNotices(parent)
{
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        m_active = QGuiApplication::applicationState() == Qt::ApplicationActive;
        connect(application, &QGuiApplication::applicationStateChanged, this,
            &SystemLifecycleNotices::onApplicationStateChanged);
    }
    if (QCoreApplication* application = QCoreApplication::instance()) {
        connect(application, &QCoreApplication::aboutToQuit, this, [this] {
            if (m_terminationNoticed)
                return;
            m_terminationNoticed = true;
            emit willTerminate();
        });
    }
}

SystemLifecycleNotices::~SystemLifecycleNotices()
{
    restoreSignalHandlers();
}

void SystemLifecycleNotices::onApplicationStateChanged(Qt::ApplicationState state)
{
    const bool active = state == Qt::ApplicationActive;
    if (active == m_active)
        return;
    m_active = active;
    if (active)
        emit didBecomeActive();
    else
        emit didResignActive();
}

bool SystemLifecycleNotices::installTerminationSignalHandlers(std::optional<std::chrono::milliseconds> quitDeadline)
{
    if (m_handlersInstalled)
        return true;
    m_quitDeadline = quitDeadline;
    bool expected = false;
    if (!handlersTaken.compare_exchange_strong(expected, true)) {
        qCWarning(lcLifecycle) << "The termination signal handlers are already held by another object";
        return false;
    }
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(lcLifecycle) << "Cannot make the signal pipe:" << strerror(errno);
        handlersTaken = false;
        return false;
    }
    m_signalNotifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(m_signalNotifier, &QSocketNotifier::activated, this, &SystemLifecycleNotices::onTerminationSignal);

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, &previousTerm);
    ::sigaction(SIGINT, &action, &previousInt);
    ::sigaction(SIGHUP, &action, &previousHup);
    m_handlersInstalled = true;
    return true;
}

void SystemLifecycleNotices::onTerminationSignal()
{
    unsigned char buffer[16];
    int lastSignal = 0;
    ssize_t count;
    while ((count = ::read(signalPipe[0], buffer, sizeof buffer)) > 0)
        lastSignal = buffer[count - 1];
    if (lastSignal == 0)
        return;
    // A second signal while the quit runs ends the process the default way: the user
    // or the session asked twice.
    restoreSignalHandlers();
    if (m_quitDeadline)
        endProcessAfter(*m_quitDeadline, lastSignal);
    qCInfo(lcLifecycle) << "Quitting on signal" << lastSignal;
    // Not quit(): in Qt 6 it first asks every window to close and gives up when one ignores
    // its close, as a sheet with unsaved changes does while it asks what to do with them. The
    // session asked this process to end; exit() leaves every event loop, nested ones too, and
    // the way out (aboutToQuit, where pending writes are flushed) runs as after a quit.
    QCoreApplication::exit(0);
}

void SystemLifecycleNotices::restoreSignalHandlers()
{
    if (!m_handlersInstalled)
        return;
    m_handlersInstalled = false;
    ::sigaction(SIGTERM, &previousTerm, nullptr);
    ::sigaction(SIGINT, &previousInt, nullptr);
    ::sigaction(SIGHUP, &previousHup, nullptr);
    // This may run inside the notifier's own signal: disable it now, free it later.
    if (m_signalNotifier) {
        m_signalNotifier->setEnabled(false);
        m_signalNotifier->deleteLater();
    }
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
    handlersTaken = false;
}

} // namespace venkal

#include "moc_system_lifecycle_notices.cpp"
