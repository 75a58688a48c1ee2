#include "tests/support/desktop/target_app.h"

#include "tests/support/desktop/test_desktop.h"
#include "tests/support/runner/test_wait.h"

#include <QFile>
#include <QJsonDocument>

namespace venkal::testing {

TargetApp::TargetApp(const TestDesktop& desktop)
    : TargetApp(desktop, Options {})
{
}

TargetApp::TargetApp(const TestDesktop& desktop, Options options)
    : m_desktop(desktop)
    , m_options(std::move(options))
{
    m_process.setProcessEnvironment(m_desktop.environment());
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { readLines(); });
}

TargetApp::~TargetApp()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.disconnect();
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(2000)) {
        m_process.terminate();
        if (!m_process.waitForFinished(2000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
}

QString TargetApp::gtk4Program()
{
#ifdef VENKAL_TEST_GTK4_TARGET
    return QStringLiteral(VENKAL_TEST_GTK4_TARGET);
#else
    return {};
#endif
}

QString TargetApp::gtk3Program()
{
    return QStringLiteral(VENKAL_TEST_GTK3_TARGET);
}

bool TargetApp::start()
{
    QStringList arguments = m_options.extraArguments;
    if (!m_options.accessibility)
        arguments.prepend(QStringLiteral("--no-accessibility"));
    m_process.start(m_options.program.isEmpty() ? QStringLiteral(VENKAL_TEST_TARGET_APP) : m_options.program, arguments);
    if (!m_process.waitForStarted(10000)) {
        m_error = QStringLiteral("the target application did not start: ") + m_process.errorString();
        return false;
    }
    const auto ready = waitForEvent(QStringLiteral("ready"), "the target application's ready line");
    if (!ready) {
        if (m_process.state() == QProcess::NotRunning) {
            m_error = QStringLiteral("the target application ended (exit %1) before its ready line%2")
                          .arg(m_process.exitCode())
                          .arg(m_lines.isEmpty() ? QString() : QStringLiteral(": ") + transcript());
            return false;
        }
        m_error
            = QStringLiteral("the target application printed no ready line: its window was never shown (%1; %2; %3)")
                  .arg(describeWindows(),
                      m_desktop.windowManagerRunning() ? QStringLiteral("openbox runs")
                                                       : QStringLiteral("openbox has ended"),
                      describeMainThread());
        return false;
    }
    m_windowId = quint32(ready->value("windowId").toInteger());
    return true;
}

// Whether openbox took the window in (its parent is a frame, not the root) and whether the
// server maps it: a window the server shows but whose application never saw it exposed is
// the application's fault, one still unmapped at the root is the window manager's.
QString TargetApp::describeWindows() const
{
    const DesktopToolRun search
        = m_desktop.xdotool({ QStringLiteral("search"), QStringLiteral("--pid"), QString::number(pid()) });
    QStringList windows;
    for (const QByteArray& id : search.standardOutput.simplified().split(' ')) {
        if (id.isEmpty())
            continue;
        const DesktopToolRun info = m_desktop.run(QStringLiteral("xwininfo"),
            { QStringLiteral("-id"), QString::fromLatin1(id), QStringLiteral("-tree"), QStringLiteral("-stats") });
        QStringList facts;
        for (const QByteArray& line : info.standardOutput.split('\n')) {
            const QByteArray fact = line.trimmed();
            if (fact.startsWith("Parent window id:") || fact.startsWith("Map State:") || fact.startsWith("-geometry"))
                facts.append(QString::fromLatin1(fact));
        }
        windows.append(
            QString::fromLatin1(id) + QStringLiteral(" [") + facts.join(QStringLiteral(", ")) + QLatin1Char(']'));
    }
    return windows.isEmpty() ? QStringLiteral("it has no window")
                             : QStringLiteral("its windows: ") + windows.join(QStringLiteral("; "));
}

// A main thread that sleeps in a call of its own (a bus call, a lock) never gets to its ready
// check: its state and the kernel function it waits in tell that apart from a window never shown.
QString TargetApp::describeMainThread() const
{
    const std::optional<char> state = processStateLetter(pid());
    QFile wait(QStringLiteral("/proc/%1/wchan").arg(pid()));
    if (!state || !wait.open(QIODevice::ReadOnly))
        return QStringLiteral("its main thread cannot be read");
    return QStringLiteral("its main thread in state %1, waiting in %2")
        .arg(QString(QLatin1Char(*state)), QString::fromLatin1(wait.readAll()));
}

void TargetApp::readLines()
{
    m_pending += m_process.readAllStandardOutput();
    qsizetype newline;
    while ((newline = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(newline);
        m_pending.remove(0, newline + 1);
        const QJsonDocument document = QJsonDocument::fromJson(line);
        if (document.isObject())
            m_lines.append(document.object());
    }
}

bool TargetApp::command(QJsonObject command)
{
    const int id = m_nextCommandId++;
    command.insert("id", id);
    m_process.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
    // The lines the command caused come before its answer: the test still wants to see them.
    const qsizetype cursor = m_cursor;
    const auto answer = waitForLine(
        [id](const QJsonObject& line) {
            const QString event = line.value("event").toString();
            return (event == "done" || event == "error") && line.value("id").toInt() == id;
        },
        "the target application's answer to a command");
    m_cursor = cursor;
    if (!answer) {
        m_error = QStringLiteral("the target application did not answer %1").arg(command.value("command").toString());
        return false;
    }
    if (answer->value("event").toString() == "error") {
        m_error = answer->value("message").toString();
        return false;
    }
    return true;
}

std::optional<QJsonObject> TargetApp::waitForLine(const LinePredicate& matches, std::string_view what)
{
    std::optional<QJsonObject> found;
    const bool arrived = static_cast<bool>(waitUntil(
        [&] {
            readLines();
            for (qsizetype i = m_cursor; i < m_lines.size(); ++i) {
                if (matches(m_lines.at(i))) {
                    found = m_lines.at(i);
                    m_cursor = i + 1;
                    return true;
                }
            }
            return false;
        },
        what));
    return arrived ? found : std::nullopt;
}

std::optional<QJsonObject> TargetApp::waitForEvent(const QString& event, std::string_view what)
{
    return waitForLine([&event](const QJsonObject& line) { return line.value("event").toString() == event; }, what);
}

std::optional<QJsonObject> TargetApp::waitForFieldText(const QString& field, const QString& text)
{
    std::optional<QJsonObject> found;
    const bool arrived = static_cast<bool>(waitUntil(
        [&] {
            readLines();
            found = lastFieldState(field);
            return found && found->value("text").toString() == text;
        },
        "the target field's text"));
    return arrived ? found : std::nullopt;
}

std::optional<QJsonObject> TargetApp::lastFieldState(const QString& field) const
{
    for (qsizetype i = m_lines.size() - 1; i >= 0; --i) {
        const QJsonObject& line = m_lines.at(i);
        if (line.value("event").toString() == "field" && line.value("field").toString() == field)
            return line;
    }
    return std::nullopt;
}

QString TargetApp::transcript() const
{
    QString text;
    for (const QJsonObject& line : m_lines)
        text += QString::fromUtf8(QJsonDocument(line).toJson(QJsonDocument::Compact)) + QLatin1Char('\n');
    return text;
}

QList<QJsonObject> TargetApp::keyLinesSinceMark() const
{
    QList<QJsonObject> keys;
    for (qsizetype i = m_cursor; i < m_lines.size(); ++i) {
        if (m_lines.at(i).value("event").toString() == "key")
            keys.append(m_lines.at(i));
    }
    return keys;
}

} // namespace venkal::testing
