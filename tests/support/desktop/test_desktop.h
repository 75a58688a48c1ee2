#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <memory>
#include <optional>
#include <sys/types.h>
#include <vector>

namespace venkal::testing {

class PrivateDbusBus;

// What a helper program run against the desktop did.
struct DesktopToolRun {
    bool started = false;
    bool finished = false;
    // Killed at its time-out.
    bool timedOut = false;
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;
    // "xdotool key ctrl+v: exit 1: <stderr>", for a failure message.
    QString description;
    bool succeeded() const { return started && finished && exitCode == 0; }
};

// A desktop of the test's own: an Xvfb server on a free display (found by the server itself,
// -displayfd), the openbox window manager, a private D-Bus session bus with the accessibility
// bus launcher on it (accessibility switched on, the registry started on demand), and the
// environment for children pointing at all of them. Everything it started is stopped when it
// goes. Start-up takes about a second: share one between the tests of a suite where they can.
//
// A missing program (Xvfb, openbox, at-spi-bus-launcher, xdotool...) is reported by
// errorText(); tests fail with it (ASSERT_TRUE(desktop.isRunning()) << desktop.errorText()).
//
// The launcher also writes the accessibility bus address to the root window (AT_SPI_BUS); the
// desktop removes it, so that clients find the bus only through the session bus, as on a
// user's desktop, and a child started without the session bus is invisible to accessibility.
class TestDesktop {
public:
    struct Options {
        bool windowManager = true;
        bool accessibility = true;
        int width = 1280;
        int height = 1024;
        // Xephyr instead of Xvfb: the desktop is a window on the outer display, for a person to
        // watch. Needs DISPLAY in this process's environment.
        bool nested = false;
        // gnome-keyring's secret service on the desktop's bus, its login keyring unlocked.
        bool keyring = false;
        // With the keyring: its unlock prompt (the installed prompter, started by the bus on
        // demand) opens as a window on this desktop, for the test to answer; without, an
        // unlock the keyring is asked for is dismissed at once, as no prompter can be started.
        // unlockPrompterMissing() says whether this machine has one.
        bool unlockPrompter = false;
        // Gnote's note service on the desktop's bus ("gnote --background"), its notes in the
        // desktop's own data folder.
        bool notes = false;
        // The desktop's settings in GLib's key-file form ("[org/gnome/…]" groups of keys and
        // their values as GVariant text): every program on it then reads them from its own
        // config/glib-2.0/settings/keyfile, as a session's settings daemon shares them. Without,
        // each program keeps its own settings in memory, at their defaults.
        QString settings;
    };

    TestDesktop();
    explicit TestDesktop(Options options);
    ~TestDesktop();
    TestDesktop(const TestDesktop&) = delete;
    TestDesktop& operator=(const TestDesktop&) = delete;

    bool isRunning() const { return m_error.isEmpty(); }
    QString errorText() const { return m_error; }

    // ":N"
    QByteArray displayName() const { return m_displayName; }
    // The processes the desktop started (server, window manager, bus launcher), for a check
    // that they are gone once it stops.
    std::vector<pid_t> processIDs() const;
    // Whether openbox still runs (false on a desktop without one): a map or activation request
    // that nothing answers is the window manager's, not the application's.
    bool windowManagerRunning() const;
    QString dbusAddress() const;
    // The environment for a program started on this desktop: DISPLAY, the session bus, its
    // own XDG folders, the xcb platform for Qt programs.
    QProcessEnvironment environment() const { return m_environment; }

    // The folder with every log of the desktop's processes (<program>.log); tests may put the
    // logs of their own children here.
    QString logDirectory() const { return m_dir.path(); }
    // The folder and its logs stay after the desktop goes, for a person to read.
    void keepLogs() { m_dir.setAutoRemove(false); }

    // Runs a program against the desktop and waits for it (at most `timeout`).
    DesktopToolRun run(const QString& program, const QStringList& arguments, const QByteArray& input = {},
        std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    DesktopToolRun xdotool(const QStringList& arguments) const { return run(QStringLiteral("xdotool"), arguments); }
    // Waits until the process has a visible window (xdotool search --sync). Debian 12's xdotool
    // dies of an X error when a window it looks at is destroyed under it ("BadWindow" or
    // "BadDrawable", a window of any program that comes and goes while a starting program maps
    // its own): such a search is run again within the same time. A process that ended (or
    // never was) ends the wait at once, without a window: a search by its number would only
    // end at the deadline.
    DesktopToolRun waitForVisibleWindow(qint64 pid, std::chrono::milliseconds within) const;
    // activateUntilActive() (desktop_tool_output.h) with the tools run on this desktop.
    DesktopToolRun activateWindow(quint64 window, std::chrono::milliseconds within = std::chrono::seconds(30)) const;
    DesktopToolRun xclip(const QStringList& arguments, const QByteArray& input = {}) const
    {
        return run(QStringLiteral("xclip"), arguments, input);
    }
    DesktopToolRun setxkbmap(const QStringList& arguments) const { return run(QStringLiteral("setxkbmap"), arguments); }
    // A key of the person's, pressed or let go through the server's own keyboard (a slave of
    // the core keyboard other than XTest's, as a real keyboard is), by its key symbol. xdotool
    // types through the XTest keyboard, the device Venkal's own keys go through. Empty once the
    // server has taken it, else why not.
    QString personKey(std::uint32_t keysym, bool press) const;

    // Ends the note service (Options::notes) with SIGKILL, as a crash ends it, also while it is
    // stopped, and starts it again on the same notes once its name is free on the bus. Empty
    // once it answers again, else why not.
    QString killAndRestartNotes();
    // Ends the note service with SIGTERM, as a session's logout ends it, and starts it again on
    // the same notes once its name is free on the bus. Empty once it answers again, else why not.
    QString endAndRestartNotes();
    // The keyring's default collection (Options::keyring) locked, as a screen lock or a person
    // locks it, and unlocked again with its password, as the desktop's unlock prompt does. Empty
    // once the collection says so, else why not.
    QString lockKeyring();
    QString unlockKeyring();
    // Ends the keyring's daemon with SIGKILL and starts it again on the same keyrings without
    // their password, as the session's bus starts it again after a crash: its default
    // collection locked. Empty once it answers so, else why not.
    QString killAndRestartKeyringLocked();
    // The two halves of that: the daemon ended with SIGKILL (also while held) once its name is
    // free on the bus, and left gone; then started again on the same keyrings, locked.
    QString killKeyring();
    QString restartKeyringLocked();
    // The keyring's daemon's process (for a watch that holds it at a call of its own); 0 while
    // none runs.
    pid_t keyringProcess() const { return m_keyring > 0 ? m_keyring : 0; }
    // The note service (Options::notes), to stop and continue it; 0 when it is not running.
    pid_t notesProcess() const { return m_notes > 0 ? m_notes : 0; }
    // The keyring's daemon stopped (SIGSTOP), as a loaded machine or a slow disk holds it, and
    // let go again (SIGCONT): what is asked of it meanwhile is answered once it goes on. Empty,
    // else why not.
    QString holdKeyring();
    QString releaseKeyring();

    // Why Options::unlockPrompter cannot be had here (no installed prompter), empty when it can.
    static QString unlockPrompterMissing();

    // The first of the programs that is not installed, empty when all are: for a loud
    // failure naming the Debian package.
    static QString missingProgram(const QStringList& programs);

private:
    bool startServer(const Options& options);
    bool startWindowManager();
    bool startAccessibility();
    bool startKeyring();
    bool startNotes();
    // passFd becomes the child's descriptor 3; inputFd its standard input (else /dev/null).
    pid_t spawn(const QString& program, const QStringList& arguments, int passFd = -1, int inputFd = -1);
    void stopChild(pid_t& pid);
    // Ends the child and its group with SIGKILL and waits until `name` has no owner on the bus;
    // empty then, else why not.
    QString killUntilNameFree(pid_t& pid, const QString& name, int signal = SIGKILL);

    QTemporaryDir m_dir;
    QByteArray m_displayName;
    QProcessEnvironment m_environment;
    QString m_error;
    pid_t m_server = -1;
    pid_t m_windowManager = -1;
    pid_t m_launcher = -1;
    pid_t m_keyring = -1;
    pid_t m_notes = -1;
    std::unique_ptr<PrivateDbusBus> m_bus;
};

// Starts this program again on `desktop` with `marker` set in its environment (so that the
// second run knows it is on the desktop), with this run's arguments, and answers its exit code;
// 1 when it could not run or crashed. For benchmarks that make a desktop of their own and
// measure on it in a process whose display and buses are the desktop's from the start.
int runThisProgramAgainOnDesktop(const TestDesktop& desktop, const char* marker);

// The process's state letter from /proc (R, S, D, Z...); none once it is reaped or unreadable.
std::optional<char> processStateLetter(qint64 pid);

} // namespace venkal::testing
