#include "tests/support/desktop/terminal_program.h"

#include "tests/support/desktop/test_desktop.h"
#include "tests/support/runner/test_wait.h"

#include <QFile>
#include <QFileInfo>

namespace venkal::testing {

TerminalProgram::TerminalProgram(const TestDesktop& desktop, Kind kind) : m_desktop(desktop), m_kind(kind) { }

TerminalProgram::~TerminalProgram()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
}

QString TerminalProgram::programName() const
{
    return m_kind == Kind::xterm ? QStringLiteral("xterm") : QStringLiteral("lxterminal");
}

bool TerminalProgram::start(const QString& shownLine)
{
    if (const QString missing = TestDesktop::missingProgram({ programName(), QStringLiteral("xdotool") }); !missing.isEmpty()) {
        m_error = missing;
        return false;
    }
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder for the terminal's program");
        return false;
    }
    // The program: a raw tty without echo, so every byte the terminal sends stays as it was,
    // written to a file as it comes (cat writes what each read gives).
    const QString script = m_dir.filePath(QStringLiteral("keep-bytes.sh"));
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("cannot write ") + script;
        return false;
    }
    const QString shown = m_dir.filePath(QStringLiteral("shown"));
    file.write(QStringLiteral("#!/bin/sh\ncat '%3'\nstty raw -echo\n: > '%1'\nexec cat > '%2'\n")
                   .arg(m_dir.filePath(QStringLiteral("ready")), m_dir.filePath(QStringLiteral("received")), shown)
                   .toUtf8());
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile shownFile(shown);
    if (!shownFile.open(QIODevice::WriteOnly) || shownFile.write(shownLine.toUtf8()) != shownLine.toUtf8().size()) {
        m_error = QStringLiteral("cannot write ") + shown;
        return false;
    }
    shownFile.close();

    QStringList arguments;
    if (m_kind == Kind::xterm)
        arguments << QStringLiteral("-geometry") << QStringLiteral("80x24+40+40") << QStringLiteral("-e") << script;
    else
        // One process per window: a second lxterminal would otherwise hand its window to the first.
        arguments << QStringLiteral("--no-remote") << QStringLiteral("--geometry=80x24") << QStringLiteral("-e") << script;
    m_process.setProcessEnvironment(m_desktop.environment());
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.setStandardOutputFile(m_dir.filePath(programName() + QStringLiteral(".log")));
    m_process.start(programName(), arguments);
    if (!m_process.waitForStarted(10000)) {
        m_error = programName() + QStringLiteral(" did not start: ") + m_process.errorString();
        return false;
    }
    if (!waitUntil([&] { return QFileInfo::exists(m_dir.filePath(QStringLiteral("ready"))) || m_process.state() == QProcess::NotRunning; },
            "the terminal's program runs")
        || m_process.state() == QProcess::NotRunning) {
        m_error = programName() + QStringLiteral(" ended before its program ran");
        return false;
    }
    const bool found = waitUntil(
        [&] {
            const DesktopToolRun search = m_desktop.xdotool(
                { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid()) });
            const QList<QByteArray> windows = search.standardOutput.trimmed().split('\n');
            m_windowId = search.succeeded() && !windows.isEmpty() ? windows.last().toUInt() : 0;
            return m_windowId != 0;
        },
        "the terminal's window is mapped");
    if (!found) {
        m_error = QStringLiteral("no window of %1 (pid %2)").arg(programName()).arg(pid());
        return false;
    }
    return focus();
}

bool TerminalProgram::focus()
{
    const QString window = QString::number(m_windowId);
    const DesktopToolRun activate = m_desktop.activateWindow(m_windowId);
    const DesktopToolRun focused = m_desktop.xdotool({ QStringLiteral("windowfocus"), QStringLiteral("--sync"), window });
    if (!activate.succeeded() || !focused.succeeded()) {
        m_error = activate.succeeded() ? focused.description : activate.description;
        return false;
    }
    return true;
}

QByteArray TerminalProgram::received() const
{
    QFile file(m_dir.filePath(QStringLiteral("received")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool TerminalProgram::waitForReceived(const QByteArray& bytes) const
{
    return bool(waitUntil([&] { return received() == bytes; }, "the terminal's program receives the text"));
}

} // namespace venkal::testing
