#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace venkal::testing {

class TestDesktop;

// A terminal emulator on a TestDesktop whose program keeps every byte the terminal sends it:
// the tty is raw and without echo, so a paste, a typed text or a stray Ctrl+V (0x16) arrives
// exactly as the terminal passed it on. xterm and lxterminal (a VTE terminal) are known; the
// window is found by the terminal's process and given the input focus.
class TerminalProgram {
public:
    enum class Kind { xterm, lxterminal };

    TerminalProgram(const TestDesktop& desktop, Kind kind);
    ~TerminalProgram();
    TerminalProgram(const TerminalProgram&) = delete;
    TerminalProgram& operator=(const TerminalProgram&) = delete;

    // Starts the terminal and waits until its program runs and its window has the input
    // focus; false with errorText() (a missing program names its Debian package). A non-empty
    // `shownLine` is written on the terminal's first line before the program runs, for a test
    // to select it there.
    bool start(const QString& shownLine = {});
    QString errorText() const { return m_error; }
    qint64 pid() const { return m_process.processId(); }
    quint32 windowId() const { return m_windowId; }
    // The program's name as the desktop's tools know it ("xterm", "lxterminal").
    QString programName() const;

    // Activates and focuses its window again; false with errorText().
    bool focus();
    // Every byte the terminal gave its program so far.
    QByteArray received() const;
    // Waits until received() is exactly `bytes` (the test wait's deadline); false otherwise.
    bool waitForReceived(const QByteArray& bytes) const;

private:
    const TestDesktop& m_desktop;
    Kind m_kind;
    QTemporaryDir m_dir;
    QProcess m_process;
    quint32 m_windowId = 0;
    QString m_error;
};

} // namespace venkal::testing
