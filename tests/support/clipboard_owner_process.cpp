#include "tests/support/clipboard_owner_process.h"

#include "tests/support/test_wait.h"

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

} // namespace venkal::testing
