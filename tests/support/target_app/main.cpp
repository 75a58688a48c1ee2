// venkal-test-target-app: a small real application for desktop tests.
//
// Fields (object names): singleLine, multiLine, password (echo mode Password), readOnly,
// richText (formatted text, "I saw teh cat." with "saw" bold at the start), dialogField (in the
// modal dialog), keysOnly (a line edit whose accessible text can be read and selected but has
// no editing of its own: its text changes only by keys, typed or pasted); a push button
// pushButton; a menu bar with the menu
// "Edit" (actions "Clear All", "Mark"); a modal dialog opened by command.
//
// Prints one JSON object per line on stdout:
//   {"event":"ready","pid":N,"windowId":N,"accessibility":bool}
//   {"event":"field","field":NAME,"text":T,"caret":N,"selectionStart":N,"selectionLength":N}
//      (offsets in UTF-16 units; printed when the text, caret or selection changes; the
//      formatted field's line also has "html": its document as QTextEdit::toHtml() gives it)
//   {"event":"focus","field":NAME}          (the focused widget's object name, "" for none)
//   {"event":"key","type":"press"|"release","key":N,"keyName":S,"text":S,"keycode":N,
//    "nativeModifiers":N,"modifiers":N,"autoRepeat":bool,"target":NAME}
//   {"event":"active","active":bool}        (the application gained or lost activation)
//   {"event":"button","name":NAME}  {"event":"menu","action":TEXT}  {"event":"dialog","open":bool}
//   {"event":"done","command":NAME,"id":ID}  {"event":"error","message":S,"id":ID}
//   Every line also has "monotonicMicroseconds": CLOCK_MONOTONIC when it was printed.
// Reads one JSON command per line on stdin ("id" is echoed back in "done"):
//   {"command":"focus","field":NAME}  {"command":"setText","field":NAME,"text":T}
//   {"command":"select","field":NAME,"start":N,"length":N}  {"command":"activate"}
//   {"command":"setHtml","field":"richText","html":H}  (the formatted field's text as HTML)
//   {"command":"openDialog"}  {"command":"closeDialog"}  {"command":"state"}  {"command":"quit"}
//   {"command":"openMessageBox"} {"command":"closeMessageBox"}  (a window-modal QMessageBox,
//      title "Target Message", over the main window; its OK button takes the focus)
//   {"command":"openMenu"} {"command":"closeMenu"}  (the "Edit" menu opened from the menu bar,
//      its first action active)
//   {"command":"openContextMenu","field":NAME} {"command":"closeContextMenu"}  (the field's own
//      context menu, as a right click opens it: no action active, the field keeps its focus)
//   {"command":"minimize"} {"command":"restore"}  (the main window)
//
// --no-accessibility: the application never reaches the session bus, so it never registers
// with the accessibility registry (as an application without accessibility support).

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <cstdio>
#include <cstring>
#include <optional>

#include <time.h>
#include <unistd.h>

namespace {

// Every line carries the CLOCK_MONOTONIC time it was printed at, in microseconds: the
// end-to-end benchmark measures the program's share against it.
void printLine(QJsonObject object)
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    object.insert("monotonicMicroseconds", qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000);
    const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

QString widgetName(const QObject* widget)
{
    return widget ? widget->objectName() : QString();
}

// The accessible side of the keysOnly field: its text, caret and selection over the bus, and
// no text editing, as a toolkit that exposes reading but not writing.
class KeysOnlyLineAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit KeysOnlyLineAccessible(QLineEdit* line)
        : QAccessibleWidget(line, QAccessible::EditableText)
    {
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Value ? line()->text() : QAccessibleWidget::text(kind);
    }

    void selection(int index, int* start, int* end) const override
    {
        *start = *end = 0;
        if (index == 0 && line()->hasSelectedText()) {
            *start = line()->selectionStart();
            *end = *start + line()->selectionLength();
        }
    }
    int selectionCount() const override { return line()->hasSelectedText() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override { line()->deselect(); }
    void setSelection(int, int start, int end) override { line()->setSelection(start, end - start); }
    int cursorPosition() const override { return line()->cursorPosition(); }
    void setCursorPosition(int position) override { line()->setCursorPosition(position); }
    QString text(int start, int end) const override { return line()->text().mid(start, end - start); }
    int characterCount() const override { return int(line()->text().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override { }
    QString attributes(int, int* start, int* end) const override
    {
        *start = 0;
        *end = characterCount();
        return {};
    }

private:
    QLineEdit* line() const { return static_cast<QLineEdit*>(widget()); }
};

QAccessibleInterface* keysOnlyAccessible(const QString&, QObject* object)
{
    auto* line = qobject_cast<QLineEdit*>(object);
    return line && line->objectName() == QLatin1String("keysOnly") ? new KeysOnlyLineAccessible(line) : nullptr;
}

class TargetWindow : public QMainWindow {
public:
    explicit TargetWindow(bool accessibility)
        : m_accessibility(accessibility)
    {
        setWindowTitle(QStringLiteral("Venkal Test Target"));
        auto* central = new QWidget(this);
        auto* form = new QFormLayout(central);
        m_single = addLine(form, QStringLiteral("singleLine"), QStringLiteral("Single line"));
        m_password = addLine(form, QStringLiteral("password"), QStringLiteral("Password"));
        m_password->setEchoMode(QLineEdit::Password);
        m_readOnly = addLine(form, QStringLiteral("readOnly"), QStringLiteral("Read only"));
        m_readOnly->setText(QStringLiteral("Read-only text"));
        m_readOnly->setReadOnly(true);
        m_multi = new QPlainTextEdit(central);
        m_multi->setObjectName(QStringLiteral("multiLine"));
        m_multi->setAccessibleName(QStringLiteral("Multi line"));
        form->addRow(QStringLiteral("Multi line"), m_multi);
        connect(m_multi, &QPlainTextEdit::textChanged, this, [this] { reportMulti(); });
        connect(m_multi, &QPlainTextEdit::cursorPositionChanged, this, [this] { reportMulti(); });
        connect(m_multi, &QPlainTextEdit::selectionChanged, this, [this] { reportMulti(); });
        m_rich = new QTextEdit(central);
        m_rich->setObjectName(QStringLiteral("richText"));
        m_rich->setAccessibleName(QStringLiteral("Rich text"));
        m_rich->setHtml(QStringLiteral("I <b>saw</b> teh cat."));
        form->addRow(QStringLiteral("Rich text"), m_rich);
        connect(m_rich, &QTextEdit::textChanged, this, [this] { reportRich(); });
        connect(m_rich, &QTextEdit::cursorPositionChanged, this, [this] { reportRich(); });
        connect(m_rich, &QTextEdit::selectionChanged, this, [this] { reportRich(); });
        m_keysOnly = addLine(form, QStringLiteral("keysOnly"), QStringLiteral("Keys only"));
        auto* button = new QPushButton(QStringLiteral("Push me"), central);
        button->setObjectName(QStringLiteral("pushButton"));
        form->addRow(button);
        connect(button, &QPushButton::clicked, this,
            [] { printLine({ { "event", "button" }, { "name", "pushButton" } }); });
        setCentralWidget(central);

        QMenu* edit = menuBar()->addMenu(QStringLiteral("Edit"));
        edit->setObjectName(QStringLiteral("editMenu"));
        connect(edit->addAction(QStringLiteral("Clear All")), &QAction::triggered, this, [this] {
            for (QLineEdit* line : { m_single, m_password })
                line->clear();
            m_multi->clear();
            printLine({ { "event", "menu" }, { "action", "Clear All" } });
        });
        connect(edit->addAction(QStringLiteral("Mark")), &QAction::triggered, this,
            [] { printLine({ { "event", "menu" }, { "action", "Mark" } }); });

        m_dialog = new QDialog(this);
        m_dialog->setObjectName(QStringLiteral("dialog"));
        m_dialog->setWindowTitle(QStringLiteral("Target Dialog"));
        m_dialog->setModal(true);
        auto* dialogLayout = new QVBoxLayout(m_dialog);
        m_dialogField = new QLineEdit(m_dialog);
        m_dialogField->setObjectName(QStringLiteral("dialogField"));
        m_dialogField->setAccessibleName(QStringLiteral("Dialog field"));
        watchLine(m_dialogField);
        dialogLayout->addWidget(m_dialogField);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, m_dialog);
        dialogLayout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, m_dialog, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, m_dialog, &QDialog::reject);
        connect(m_dialog, &QDialog::finished, this, [] { printLine({ { "event", "dialog" }, { "open", false } }); });
        resize(640, 480);
    }

    QWidget* field(const QString& name) const
    {
        if (name == m_dialogField->objectName())
            return m_dialogField;
        return findChild<QWidget*>(name);
    }

    void reportAll()
    {
        for (QLineEdit* line : { m_single, m_password, m_readOnly, m_dialogField, m_keysOnly })
            reportLine(line, true);
        reportMulti(true);
        reportRich(true);
    }

    QString command(const QJsonObject& command)
    {
        const QString name = command.value("command").toString();
        const QString fieldName = command.value("field").toString();
        if (name == "setHtml") {
            if (fieldName != m_rich->objectName())
                return QStringLiteral("no formatted field named \"%1\"").arg(fieldName);
            m_rich->setHtml(command.value("html").toString());
            return {};
        }
        if (name == "focus" || name == "setText" || name == "select") {
            QWidget* target = field(fieldName);
            if (!target)
                return QStringLiteral("no field named \"%1\"").arg(fieldName);
            if (name == "focus") {
                target->window()->activateWindow();
                target->setFocus(Qt::OtherFocusReason);
            } else if (name == "setText") {
                const QString text = command.value("text").toString();
                if (auto* line = qobject_cast<QLineEdit*>(target))
                    line->setText(text);
                else if (auto* rich = qobject_cast<QTextEdit*>(target))
                    rich->setPlainText(text);
                else
                    static_cast<QPlainTextEdit*>(target)->setPlainText(text);
            } else {
                const int start = command.value("start").toInt();
                const int length = command.value("length").toInt();
                if (auto* line = qobject_cast<QLineEdit*>(target)) {
                    line->setSelection(start, length);
                } else if (auto* rich = qobject_cast<QTextEdit*>(target)) {
                    QTextCursor cursor = rich->textCursor();
                    cursor.setPosition(start);
                    cursor.setPosition(start + length, QTextCursor::KeepAnchor);
                    rich->setTextCursor(cursor);
                } else {
                    auto* multi = static_cast<QPlainTextEdit*>(target);
                    QTextCursor cursor = multi->textCursor();
                    cursor.setPosition(start);
                    cursor.setPosition(start + length, QTextCursor::KeepAnchor);
                    multi->setTextCursor(cursor);
                }
            }
        } else if (name == "activate") {
            raise();
            activateWindow();
        } else if (name == "openDialog") {
            m_dialog->open();
            m_dialogField->setFocus(Qt::OtherFocusReason);
            printLine({ { "event", "dialog" }, { "open", true } });
        } else if (name == "closeDialog") {
            m_dialog->reject();
        } else if (name == "openMessageBox") {
            if (!m_messageBox) {
                m_messageBox = new QMessageBox(QMessageBox::Warning, QStringLiteral("Target Message"),
                    QStringLiteral("Something needs an answer."), QMessageBox::Ok, this);
                m_messageBox->setObjectName(QStringLiteral("messageBox"));
            }
            // open(), not exec(): the command loop keeps running while the box is up.
            m_messageBox->open();
            if (QAbstractButton* ok = m_messageBox->button(QMessageBox::Ok))
                ok->setFocus(Qt::OtherFocusReason);
        } else if (name == "closeMessageBox") {
            if (m_messageBox)
                m_messageBox->done(QMessageBox::Ok);
        } else if (name == "openMenu") {
            QMenu* edit = findChild<QMenu*>(QStringLiteral("editMenu"));
            menuBar()->setActiveAction(edit->menuAction());
            if (!edit->actions().isEmpty())
                edit->setActiveAction(edit->actions().first());
        } else if (name == "closeMenu") {
            if (QMenu* edit = findChild<QMenu*>(QStringLiteral("editMenu")))
                edit->hide();
        } else if (name == "openContextMenu") {
            auto* line = qobject_cast<QLineEdit*>(field(fieldName));
            if (!line)
                return QStringLiteral("no line field named \"%1\"").arg(fieldName);
            if (!m_contextMenu) {
                m_contextMenu = line->createStandardContextMenu();
                m_contextMenu->setObjectName(QStringLiteral("contextMenu"));
                m_contextMenu->setAttribute(Qt::WA_DeleteOnClose);
                connect(m_contextMenu, &QObject::destroyed, this, [this] { m_contextMenu = nullptr; });
            }
            m_contextMenu->popup(line->mapToGlobal(QPoint(10, line->height() / 2)));
        } else if (name == "closeContextMenu") {
            if (m_contextMenu)
                m_contextMenu->close();
        } else if (name == "minimize") {
            showMinimized();
        } else if (name == "restore") {
            showNormal();
            raise();
            activateWindow();
        } else if (name == "state") {
            reportAll();
            printLine({ { "event", "focus" }, { "field", widgetName(QApplication::focusWidget()) } });
        } else if (name == "quit") {
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        } else {
            return QStringLiteral("unknown command \"%1\"").arg(name);
        }
        return {};
    }

    bool accessibility() const { return m_accessibility; }

private:
    QLineEdit* addLine(QFormLayout* form, const QString& name, const QString& label)
    {
        auto* line = new QLineEdit(form->parentWidget());
        line->setObjectName(name);
        line->setAccessibleName(label);
        form->addRow(label, line);
        watchLine(line);
        return line;
    }

    void watchLine(QLineEdit* line)
    {
        connect(line, &QLineEdit::textChanged, this, [this, line] { reportLine(line); });
        connect(line, &QLineEdit::cursorPositionChanged, this, [this, line] { reportLine(line); });
        connect(line, &QLineEdit::selectionChanged, this, [this, line] { reportLine(line); });
    }

    void report(const QString& name, const QString& text, int caret, int selectionStart, int selectionLength, bool always,
        const std::optional<QString>& html = std::nullopt)
    {
        QJsonObject state { { "event", "field" }, { "field", name }, { "text", text }, { "caret", caret },
            { "selectionStart", selectionStart }, { "selectionLength", selectionLength } };
        if (html)
            state.insert("html", *html);
        if (!always && m_lastReported.value(name) == state)
            return;
        m_lastReported.insert(name, state);
        printLine(state);
    }

    void reportLine(QLineEdit* line, bool always = false)
    {
        const bool selected = line->hasSelectedText();
        report(line->objectName(), line->text(), line->cursorPosition(),
            selected ? line->selectionStart() : line->cursorPosition(), selected ? line->selectionLength() : 0, always);
    }

    void reportMulti(bool always = false)
    {
        const QTextCursor cursor = m_multi->textCursor();
        report(m_multi->objectName(), m_multi->toPlainText(), cursor.position(), cursor.selectionStart(),
            cursor.selectionEnd() - cursor.selectionStart(), always);
    }

    void reportRich(bool always = false)
    {
        const QTextCursor cursor = m_rich->textCursor();
        report(m_rich->objectName(), m_rich->toPlainText(), cursor.position(), cursor.selectionStart(),
            cursor.selectionEnd() - cursor.selectionStart(), always, m_rich->toHtml());
    }

    bool m_accessibility;
    QLineEdit* m_single = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_readOnly = nullptr;
    QLineEdit* m_dialogField = nullptr;
    QLineEdit* m_keysOnly = nullptr;
    QPlainTextEdit* m_multi = nullptr;
    QTextEdit* m_rich = nullptr;
    QDialog* m_dialog = nullptr;
    QMessageBox* m_messageBox = nullptr;
    QMenu* m_contextMenu = nullptr;
    QHash<QString, QJsonObject> m_lastReported;
};

// Reports each key event once, where it enters the application (its window), with the widget
// that has the focus.
class KeyReporter : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && watched->isWindowType()) {
            const auto* key = static_cast<QKeyEvent*>(event);
            printLine({ { "event", "key" }, { "type", event->type() == QEvent::KeyPress ? "press" : "release" },
                { "key", key->key() }, { "keyName", QKeySequence(key->key()).toString() }, { "text", key->text() },
                { "keycode", qint64(key->nativeScanCode()) }, { "nativeModifiers", qint64(key->nativeModifiers()) },
                { "modifiers", qint64(key->modifiers().toInt()) }, { "autoRepeat", key->isAutoRepeat() },
                { "target", widgetName(QApplication::focusWidget()) } });
        }
        return false;
    }
};

} // namespace

int main(int argc, char** argv)
{
    bool accessibility = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-accessibility") == 0)
            accessibility = false;
    }
    if (accessibility) {
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    } else {
        // No session bus, no accessibility bus address: the bridge finds nothing to register with.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/venkal-no-session-bus");
        qunsetenv("AT_SPI_BUS_ADDRESS");
        qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    }
    QApplication application(argc, argv);
    QAccessible::installFactory(keysOnlyAccessible);
    application.setApplicationName(QStringLiteral("venkal-test-target-app"));
    KeyReporter keys;
    application.installEventFilter(&keys);

    TargetWindow window(accessibility);
    QObject::connect(&application, &QApplication::focusChanged, &window,
        [](QWidget*, QWidget* now) { printLine({ { "event", "focus" }, { "field", widgetName(now) } }); });
    QObject::connect(&application, &QGuiApplication::applicationStateChanged, &window,
        [](Qt::ApplicationState state) { printLine({ { "event", "active" }, { "active", state == Qt::ApplicationActive } }); });

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &window, [&] {
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            // The test is gone: so is the application.
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, got);
        qsizetype newline;
        while ((newline = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(newline).trimmed();
            pending.remove(0, newline + 1);
            if (line.isEmpty())
                continue;
            const QJsonObject command = QJsonDocument::fromJson(line).object();
            const QString error = command.isEmpty() ? QStringLiteral("not a JSON object") : window.command(command);
            if (error.isEmpty())
                printLine({ { "event", "done" }, { "command", command.value("command") }, { "id", command.value("id") } });
            else
                printLine({ { "event", "error" }, { "message", error }, { "id", command.value("id") } });
        }
    });

    window.show();
    window.field(QStringLiteral("singleLine"))->setFocus(Qt::OtherFocusReason);
    // Ready once the window is on the screen, so that keys sent after the line reach it.
    auto* readyCheck = new QTimer(&window);
    QObject::connect(readyCheck, &QTimer::timeout, &window, [&window, readyCheck] {
        if (!window.windowHandle() || !window.windowHandle()->isExposed())
            return;
        readyCheck->stop();
        window.reportAll();
        printLine({ { "event", "ready" }, { "pid", qint64(QCoreApplication::applicationPid()) },
            { "windowId", qint64(window.winId()) }, { "accessibility", window.accessibility() } });
    });
    readyCheck->start(10);
    return application.exec();
}
