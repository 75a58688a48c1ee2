#include "tests/support/desktop/clipboard_owner_process.h"

#include "tests/support/runner/test_wait.h"

#include <QElapsedTimer>
#include <QJsonDocument>

namespace venkal::testing {

ClipboardOwnerProcess::ClipboardOwnerProcess(const QStringList& arguments, const QProcessEnvironment& environment)
{
    m_process.setProcessEnvironment(environment);
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process, [this] { readLines(); });
    QObject::connect(&m_process, &QProcess::readyReadStandardError, &m_process,
        [this] { m_transcript += QString::fromUtf8(m_process.readAllStandardError()); });
    m_process.start(programPath(), arguments);
}

ClipboardOwnerProcess::~ClipboardOwnerProcess()
{
    stop();
}

QString ClipboardOwnerProcess::programPath()
{
    return QStringLiteral(VENKAL_TEST_CLIPBOARD_OWNER);
}

void ClipboardOwnerProcess::readLines()
{
    m_pending += m_process.readAllStandardOutput();
    for (qsizetype end = m_pending.indexOf('\n'); end >= 0; end = m_pending.indexOf('\n')) {
        const QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 1);
        m_transcript += QString::fromUtf8(line) + QLatin1Char('\n');
        m_lines.append(QJsonDocument::fromJson(line).object());
    }
}

bool ClipboardOwnerProcess::waitForEvent(const QString& event, int count)
{
    return bool(waitUntil([&] {
        readLines();
        return events(event).size() >= count || m_process.state() == QProcess::NotRunning;
    }, "a line of the clipboard owner tool")) && events(event).size() >= count;
}

bool ClipboardOwnerProcess::waitForEventWithoutEventLoop(const QString& event)
{
    QElapsedTimer waited;
    waited.start();
    readLines();
    while (events(event).isEmpty() && m_process.state() != QProcess::NotRunning) {
        const qint64 left = testWaitDeadline().count() - waited.elapsed();
        if (left <= 0)
            return false;
        m_process.waitForReadyRead(int(left));
        readLines();
    }
    return !events(event).isEmpty();
}

QList<QJsonObject> ClipboardOwnerProcess::events(const QString& event) const
{
    QList<QJsonObject> found;
    for (const QJsonObject& line : m_lines) {
        if (line.value(QStringLiteral("event")).toString() == event)
            found.append(line);
    }
    return found;
}

QString ClipboardOwnerProcess::transcript() const
{
    return m_transcript + (m_process.error() == QProcess::FailedToStart ? QStringLiteral("(failed to start: %1)").arg(programPath()) : QString());
}

void ClipboardOwnerProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

XclipClipboardOwner::XclipClipboardOwner(const QByteArray& bytes, const QProcessEnvironment& environment)
{
    m_process.setProcessEnvironment(environment);
    QObject::connect(&m_process, &QProcess::readyReadStandardError, &m_process,
        [this] { m_transcript += QString::fromUtf8(m_process.readAllStandardError()); });
    // From a file: tens of megabytes through a pipe that the event loop refills now and then
    // take seconds. -quiet keeps xclip in the foreground (a child of the test) and makes it say
    // when it owns.
    if (!m_input.open() || m_input.write(bytes) != bytes.size() || !m_input.flush()) {
        m_transcript = QStringLiteral("the clipboard text could not be written to %1").arg(m_input.fileName());
        return;
    }
    m_process.start(QStringLiteral("xclip"),
        {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i"), m_input.fileName()});
}

XclipClipboardOwner::~XclipClipboardOwner()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(3000);
}

bool XclipClipboardOwner::waitUntilOwned()
{
    return bool(waitUntil([&] {
        return m_transcript.contains(QStringLiteral("Waiting")) || m_process.state() == QProcess::NotRunning;
    }, "xclip taking the clipboard")) && m_transcript.contains(QStringLiteral("Waiting"));
}

std::optional<qint64> xclipClipboardByteCount(const QProcessEnvironment& environment, std::chrono::milliseconds timeout)
{
    QProcess xclip;
    xclip.setProcessEnvironment(environment);
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o")});
    qint64 count = 0;
    QElapsedTimer elapsed;
    elapsed.start();
    while (xclip.state() != QProcess::NotRunning && elapsed.elapsed() < timeout.count()) {
        xclip.waitForReadyRead(50);
        count += xclip.readAllStandardOutput().size();
    }
    if (xclip.state() != QProcess::NotRunning) {
        xclip.kill();
        xclip.waitForFinished(3000);
        return std::nullopt;
    }
    count += xclip.readAllStandardOutput().size();
    if (xclip.exitStatus() != QProcess::NormalExit || xclip.exitCode() != 0)
        return std::nullopt;
    return count;
}

} // namespace venkal::testing
