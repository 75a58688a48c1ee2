#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string_view>

namespace venkal::testing {

class TestDesktop;

// Drives venkal-test-target-app (tests/support/target_app/main.cpp) on a TestDesktop: starts
// it, keeps every JSON line it printed, sends it commands and waits for lines. Lines are
// matched from a cursor that a test moves past what it has seen (mark()), so an old line never
// answers a new question.
class TargetApp {
public:
    struct Options {
        bool accessibility = true;
        QStringList extraArguments;
        // Another program speaking the same lines (gtk4Program(), gtk3Program()); empty: the Qt
        // application.
        QString program;
    };
    using LinePredicate = std::function<bool(const QJsonObject&)>;

    explicit TargetApp(const TestDesktop& desktop);
    TargetApp(const TestDesktop& desktop, Options options);
    ~TargetApp();
    TargetApp(const TargetApp&) = delete;
    TargetApp& operator=(const TargetApp&) = delete;

    // The GTK 4 text view (tests/support/gtk4_target/main.c, its one field "textView"); empty
    // when the build found no GTK 4.
    static QString gtk4Program();
    // The GTK 3 entry (tests/support/gtk3_target/main.py, its one field "entry"); it prints an
    // "unavailable" line and ends where GTK 3's introspection is not installed.
    static QString gtk3Program();

    // Starts the application and waits for its "ready" line; false with errorText() if not.
    bool start();
    QString errorText() const { return m_error; }
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    qint64 pid() const { return m_process.processId(); }
    quint32 windowId() const { return m_windowId; }

    // Sends a command and waits for its "done" line; false with errorText() on an "error" line
    // or none in time. The cursor stays where it was.
    bool command(QJsonObject command);
    bool focus(const QString& field) { return command({ { "command", "focus" }, { "field", field } }); }
    bool setText(const QString& field, const QString& text)
    {
        return command({ { "command", "setText" }, { "field", field }, { "text", text } });
    }

    // Every line so far, one a line, for a failure message.
    QString transcript() const;
    // Every line so far, in order.
    const QList<QJsonObject>& lines() const { return m_lines; }
    // Later waits look at lines printed from now on only.
    void mark() { m_cursor = m_lines.size(); }
    // Waits for a line after the cursor that matches; moves the cursor past it.
    std::optional<QJsonObject> waitForLine(const LinePredicate& matches, std::string_view what);
    std::optional<QJsonObject> waitForEvent(const QString& event, std::string_view what);
    // Waits until the field reports exactly this text (from any line, old or new).
    std::optional<QJsonObject> waitForFieldText(const QString& field, const QString& text);
    // The field's last reported state.
    std::optional<QJsonObject> lastFieldState(const QString& field) const;
    // The key lines after the cursor so far.
    QList<QJsonObject> keyLinesSinceMark() const;

private:
    void readLines();
    QString describeWindows() const;
    QString describeMainThread() const;

    const TestDesktop& m_desktop;
    Options m_options;
    QProcess m_process;
    QByteArray m_pending;
    QList<QJsonObject> m_lines;
    qsizetype m_cursor = 0;
    quint32 m_windowId = 0;
    int m_nextCommandId = 1;
    QString m_error;
};

} // namespace venkal::testing
