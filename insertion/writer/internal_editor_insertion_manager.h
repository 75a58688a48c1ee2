#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QTextEdit>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

namespace venkal {

class FocusWorkspace;

// Where the caret of one of this application's own text widgets stood when a dictation
// started: identities only (compared, never used to reach an object), the top-level's window
// id, the selection in UTF-16 units and up to 24 units of text on each side of it.
struct InternalEditorContextSnapshot {
    quintptr editorID = 0;
    quint64 windowNumber = 0;
    std::optional<quintptr> ownerID;
    qint64 selectedLocation = 0;
    qint64 selectedLength = 0;
    std::optional<QString> prefixAnchor;
    std::optional<QString> suffixAnchor;
    std::optional<QString> selectedTextAnchor;

    bool operator==(const InternalEditorContextSnapshot&) const = default;
};

// Writes a dictation result straight into this application's own text widget (line edits,
// rich and plain text edits) when the dictation started there: no accessibility, clipboard or
// synthetic keys. The result goes only where the snapshot was taken: the same widget, in the
// same window, under the same owner, with the same text around the recorded selection; else
// nothing changes and the caller delivers another way. Registrations are weak: a widget that
// goes away leaves an entry the next call drops. GUI thread only.
class InternalEditorInsertionManager {
public:
    static constexpr int textAnchorLength = 24;

    static InternalEditorInsertionManager& shared();

    // Whether this application is active; by default Qt's application state.
    std::function<bool()> applicationIsActive;
    // The frontmost application as the desktop tells it; absent: the activity alone decides.
    FocusWorkspace* workspace = nullptr;

    // Records the widget (a QLineEdit, QTextEdit or QPlainTextEdit), or refreshes its entry; an
    // absent owner never clears one given earlier. Never changes the active editor.
    void registerEditor(QWidget* editor, QWidget* owner = nullptr);
    // Registers the widget and makes it the active editor (a tracked widget taking the focus).
    void activate(QWidget* editor);
    std::optional<InternalEditorContextSnapshot> captureActiveContext();
    // True only when the trimmed text replaced the snapshot's range; the caret ends after it.
    bool insert(const QString& text, const InternalEditorContextSnapshot& snapshot);

    // For tests: forget every registration.
    void resetForTesting();

    static bool isSupportedEditor(const QObject* object);

private:
    struct Registration {
        QPointer<QWidget> editor;
        QPointer<QWidget> owner;
    };
    struct Anchors {
        std::optional<QString> prefix;
        std::optional<QString> suffix;
        std::optional<QString> selected;
    };

    void cleanupStaleEditors();
    QWidget* resolvedCurrentEditor() const;
    QWidget* inferredOwner(QWidget* editor) const;
    bool isVenkalFrontmost() const;
    static Anchors anchors(const QString& text, qint64 location, qint64 length);
    static std::optional<quint64> windowNumber(const QWidget* editor);

    QHash<quintptr, Registration> m_editors;
    std::optional<quintptr> m_activeEditorID;
};

// The multi-line editor the application's own forms use: it registers itself as the active
// editor whenever it takes the keyboard focus.
class VenkalTrackedTextEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit VenkalTrackedTextEdit(QWidget* parent = nullptr);
    const QUuid internalEditorID = QUuid::createUuid();

protected:
    void focusInEvent(QFocusEvent* event) override;
};

} // namespace venkal
