#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryFile>

#include <chrono>
#include <optional>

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
    // The same without running the event loop: the test's own X events (a SelectionClear)
    // stay unhandled meanwhile. False after the test wait deadline.
    bool waitForEventWithoutEventLoop(const QString& event);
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

// xclip owning CLIPBOARD with `bytes` in the foreground: the INCR owner users meet most, which
// serves one transfer at a time and drops every other request meanwhile. Killed with the object.
class XclipClipboardOwner {
public:
    XclipClipboardOwner(const QByteArray& bytes, const QProcessEnvironment& environment);
    ~XclipClipboardOwner();
    XclipClipboardOwner(const XclipClipboardOwner&) = delete;
    XclipClipboardOwner& operator=(const XclipClipboardOwner&) = delete;

    // Waits (running the event loop) until xclip says it owns the clipboard.
    bool waitUntilOwned();
    QString transcript() const { return m_transcript; }

private:
    QTemporaryFile m_input;
    QProcess m_process;
    QString m_transcript;
};

// What another client reads from CLIPBOARD with `xclip -o`: its byte count, none when xclip
// does not answer within `timeout` (it is killed then) or fails.
std::optional<qint64> xclipClipboardByteCount(const QProcessEnvironment& environment, std::chrono::milliseconds timeout);

} // namespace venkal::testing
