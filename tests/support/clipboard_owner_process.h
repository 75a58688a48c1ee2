#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <chrono>

namespace venkal::testing {

// venkal-test-clipboard-owner (tests/support/clipboard_owner) as a child of the test: started
// with its arguments on the display of `environment`, its JSON lines collected as they come.
// Killed with the object.
class ClipboardOwnerProcess {
public:
    ClipboardOwnerProcess(const QStringList& arguments, const QProcessEnvironment& environment);
    ~ClipboardOwnerProcess();
    ClipboardOwnerProcess(const ClipboardOwnerProcess&) = delete;
    ClipboardOwnerProcess& operator=(const ClipboardOwnerProcess&) = delete;

    // The tool's path beside the test programs.
    static QString programPath();

    // Waits (running the event loop) until a line with this "event" has come, `count` of them
    // in all; false after the test wait deadline.
    bool waitForEvent(const QString& event, int count = 1);
    // The lines so far with this "event".
    QList<QJsonObject> events(const QString& event) const;
    // Everything the tool wrote, for failure messages.
    QString transcript() const;
    // Ends the tool (SIGTERM, then SIGKILL) and waits for it.
    void stop();

private:
    void readLines();

    QProcess m_process;
    QByteArray m_pending;
    QList<QJsonObject> m_lines;
    QString m_transcript;
};

} // namespace venkal::testing
