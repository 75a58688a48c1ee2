#pragma once

#include "app/localization/interface_language.h"
#include "app/workflows/voice_command_plan_values.h"

#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QStackedLayout;
class QToolButton;
class QWidget;

namespace venkal {

// The text conversions of one field's row: the value as it is typed, the typed text back as a
// value, and the value as it reads at rest. Pure functions.
namespace VoiceCommandFieldEditorText {

// "recipients", "cc" and "bcc": one address per line.
bool isListField(const std::optional<QString>& fieldName);
QString editableText(const VoiceCommandFieldValue& value, InterfaceLanguage language,
    const std::optional<QString>& timeZoneIdentifier, const std::optional<QString>& fieldName);
// The typed text as a value of the current value's case; none when it does not read (a date
// nobody can place, a priority that is not one of the three).
std::optional<VoiceCommandFieldValue> updatedValue(const VoiceCommandFieldValue& current, const QString& text,
    InterfaceLanguage language, const std::optional<QString>& timeZoneIdentifier, const std::optional<QString>& fieldName);
// What the row shows at rest: a priority's name, an instant in the language with its offset
// (from the value, not the typed text), else the text or an em dash for an empty one.
QString displayText(const VoiceCommandFieldValue& value, const QString& text, InterfaceLanguage language,
    const std::optional<QString>& timeZoneIdentifier);
// What the row says under a typed text it cannot read as a value of `current`'s case: for a
// date, the form it reads, with an example; empty for the other cases.
QString unreadNote(const VoiceCommandFieldValue& current, InterfaceLanguage language, const std::optional<QString>& timeZoneIdentifier);
// The priorities in their menu's order and their names; none for anything but the three.
QStringList priorityOptions();
std::optional<QString> priorityLabel(const QString& raw, InterfaceLanguage language);
QString doneLabel(InterfaceLanguage language);

} // namespace VoiceCommandFieldEditorText

// One field of an outcome card: its name, and its value at rest with a pencil; the pencil turns
// the value into the editor of its type (the three priorities, one line, one address per line,
// or a body with Done). A finished edit is read back as a value and handed to `onCommit`, which
// answers whether it was taken; only the newest commit's answer changes the row, and Escape
// brings back the text last taken.
class VoiceCommandFieldEditor final : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        QString name;
        VoiceCommandFieldValue value;
        QString editActionLabel;
        InterfaceLanguage language = InterfaceLanguage::english;
        std::optional<QString> timeZoneIdentifier;
        bool isReadOnly = false;
        std::optional<QString> fieldName;
        bool isMultiline = false;
        bool operator==(const Inputs&) const = default;
    };
    using Commit = std::function<QCoro::Task<bool>(VoiceCommandFieldValue value)>;

    VoiceCommandFieldEditor(Inputs inputs, Commit onCommit, QWidget* parent = nullptr);
    ~VoiceCommandFieldEditor() override;

    // A change from outside: taken while the row is at rest, ignored while it is edited.
    void setInputs(Inputs inputs);
    const Inputs& inputs() const { return m_inputs; }
    // How often the row was drawn from its inputs and state.
    int presentations() const { return m_presentations; }

    void beginEditing();
    void commit();
    void cancelEditing();

    QString text() const { return m_text; }
    void setText(const QString& text);
    QString displayText() const;
    bool isEditing() const { return m_isEditing; }
    bool isCommitInFlight() const { return m_multilineCommitInFlight; }
    QString lastCommittedText() const { return m_lastCommittedText; }
    // What the row says under it of the typed text it did not take; empty when nothing.
    QString noteText() const { return m_noteText; }
    qint64 generation() const { return m_generation; }
    // The control that takes the keyboard while editing: the line, the text editor or the menu.
    QWidget* editingControl() const;
    // The priorities' menu; none for other values.
    QMenu* priorityMenu() const { return m_priorityMenu; }

    // The row's fixed height: 120 for a body, 34 otherwise.
    static int rowHeight(bool isMultiline);

signals:
    void editingChanged(bool editing);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isPriority() const;
    void setEditing(bool editing);
    void focusLater();
    void focusChanged(bool gained);
    void leaveEditing();
    void runCommit(VoiceCommandFieldValue value, qint64 generation, QString text);
    void show();
    void applyStyle();

    Inputs m_inputs;
    Commit m_onCommit;
    QString m_text;
    QString m_lastCommittedText;
    QString m_noteText;
    qint64 m_generation = 0;
    // Each commit task's ticket; a task whose ticket is no longer the current one was cancelled.
    quint64 m_commitTicket = 0;
    bool m_commitRunning = false;
    int m_presentations = 0;
    bool m_isEditing = false;
    bool m_multilineCommitInFlight = false;
    bool m_syncing = false;

    QLabel* m_label = nullptr;
    QLabel* m_note = nullptr;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_rest = nullptr;
    QLabel* m_restText = nullptr;
    QPlainTextEdit* m_restBody = nullptr;
    QToolButton* m_pencil = nullptr;
    QToolButton* m_priority = nullptr;
    QMenu* m_priorityMenu = nullptr;
    QLineEdit* m_line = nullptr;
    QPlainTextEdit* m_lines = nullptr;
    QWidget* m_bodyBox = nullptr;
    QPlainTextEdit* m_body = nullptr;
    QToolButton* m_done = nullptr;
};

} // namespace venkal
