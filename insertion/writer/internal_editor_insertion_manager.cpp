#include "insertion/writer/internal_editor_insertion_manager.h"

#include "insertion/focus/focus_workspace.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QValidator>
#include <QWindow>

#include <algorithm>

namespace venkal {

namespace {

quintptr editorIdentity(const QObject* object)
{
    return reinterpret_cast<quintptr>(object);
}

QString editorText(const QWidget* editor)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(editor))
        return line->text();
    if (const auto* rich = qobject_cast<const QTextEdit*>(editor))
        return rich->toPlainText();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(editor))
        return plain->toPlainText();
    return {};
}

// Selection as (location, length) in UTF-16 units of the editor's plain text.
std::pair<qint64, qint64> editorSelection(const QWidget* editor)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(editor)) {
        if (line->hasSelectedText())
            return { line->selectionStart(), line->selectionLength() };
        return { line->cursorPosition(), 0 };
    }
    QTextCursor cursor;
    if (const auto* rich = qobject_cast<const QTextEdit*>(editor))
        cursor = rich->textCursor();
    else if (const auto* plain = qobject_cast<const QPlainTextEdit*>(editor))
        cursor = plain->textCursor();
    return { cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart() };
}

bool replaceThroughTextCursor(QTextCursor cursor, qint64 location, qint64 length, const QString& text)
{
    cursor.setPosition(int(location));
    cursor.setPosition(int(location + length), QTextCursor::KeepAnchor);
    cursor.insertText(text);
    return true;
}

// Edits through the widget's own editing, so its change signals fire and undo holds the step;
// a widget that would refuse the change (read-only, validator, length limit) is left as it is.
bool replaceEditorText(QWidget* editor, qint64 location, qint64 length, const QString& text)
{
    const qint64 caret = location + text.size();
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        if (line->isReadOnly() || !line->isEnabled())
            return false;
        QString proposed = line->text();
        proposed.replace(int(location), int(length), text);
        if (proposed.size() > line->maxLength())
            return false;
        if (const QValidator* validator = line->validator()) {
            int position = int(caret);
            if (validator->validate(proposed, position) == QValidator::Invalid)
                return false;
        }
        line->setSelection(int(location), int(length));
        line->insert(text);
        if (line->text() != proposed)
            return false;
        line->setCursorPosition(int(caret));
        return true;
    }
    if (auto* rich = qobject_cast<QTextEdit*>(editor)) {
        if (rich->isReadOnly() || !rich->isEnabled())
            return false;
        replaceThroughTextCursor(rich->textCursor(), location, length, text);
        QTextCursor after = rich->textCursor();
        after.setPosition(int(caret));
        rich->setTextCursor(after);
        return true;
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(editor)) {
        if (plain->isReadOnly() || !plain->isEnabled())
            return false;
        QString proposed = plain->toPlainText();
        proposed.replace(int(location), int(length), text);
        replaceThroughTextCursor(plain->textCursor(), location, length, text);
        // A field that holds its text to a length keeps what fits, with its caret after it:
        // only part of the result, or none, was written.
        if (plain->toPlainText() != proposed)
            return false;
        QTextCursor after = plain->textCursor();
        after.setPosition(int(caret));
        plain->setTextCursor(after);
        return true;
    }
    return false;
}

std::pair<qint64, qint64> clampedRange(qint64 textLength, qint64 location, qint64 length)
{
    const qint64 clampedLocation = std::max<qint64>(0, std::min(location, textLength));
    const qint64 clampedLength = std::max<qint64>(0, std::min(length, textLength - clampedLocation));
    return { clampedLocation, clampedLength };
}

} // namespace

InternalEditorInsertionManager& InternalEditorInsertionManager::shared()
{
    static InternalEditorInsertionManager manager;
    return manager;
}

bool InternalEditorInsertionManager::isSupportedEditor(const QObject* object)
{
    return qobject_cast<const QLineEdit*>(object) || qobject_cast<const QTextEdit*>(object)
        || qobject_cast<const QPlainTextEdit*>(object);
}

void InternalEditorInsertionManager::resetForTesting()
{
    m_editors.clear();
    m_activeEditorID.reset();
    applicationIsActive = {};
    workspace = nullptr;
}

void InternalEditorInsertionManager::cleanupStaleEditors()
{
    for (auto it = m_editors.begin(); it != m_editors.end();) {
        if (it->editor.isNull())
            it = m_editors.erase(it);
        else
            ++it;
    }
    if (m_activeEditorID && !m_editors.contains(*m_activeEditorID))
        m_activeEditorID.reset();
}

void InternalEditorInsertionManager::registerEditor(QWidget* editor, QWidget* owner)
{
    cleanupStaleEditors();
    if (!isSupportedEditor(editor))
        return;
    Registration& registration = m_editors[editorIdentity(editor)];
    registration.editor = editor;
    if (owner)
        registration.owner = owner;
}

void InternalEditorInsertionManager::activate(QWidget* editor)
{
    registerEditor(editor);
    if (isSupportedEditor(editor))
        m_activeEditorID = editorIdentity(editor);
}

QWidget* InternalEditorInsertionManager::resolvedCurrentEditor() const
{
    for (QWidget* window : { QApplication::activeWindow(), QApplication::focusWidget() ? QApplication::focusWidget()->window() : nullptr }) {
        if (window && isSupportedEditor(window->focusWidget()))
            return window->focusWidget();
    }
    if (m_activeEditorID) {
        const auto found = m_editors.constFind(*m_activeEditorID);
        if (found != m_editors.cend() && found->editor)
            return found->editor;
    }
    return nullptr;
}

QWidget* InternalEditorInsertionManager::inferredOwner(QWidget* editor) const
{
    const auto found = m_editors.constFind(editorIdentity(editor));
    if (found != m_editors.cend() && found->owner)
        return found->owner;
    return nullptr;
}

bool InternalEditorInsertionManager::isVenkalFrontmost() const
{
    const bool active = applicationIsActive ? applicationIsActive()
                                            : QGuiApplication::applicationState() == Qt::ApplicationActive;
    if (!active)
        return false;
    if (!workspace)
        return true;
    const std::optional<RunningApplication> frontmost = workspace->frontmostApplication();
    if (!frontmost || frontmost->processIdentifier <= 0)
        return true;
    return frontmost->processIdentifier == workspace->ownProcessIdentifier();
}

InternalEditorInsertionManager::Anchors InternalEditorInsertionManager::anchors(const QString& text, qint64 location, qint64 length)
{
    Anchors result;
    const qint64 prefixStart = std::max<qint64>(0, location - textAnchorLength);
    if (location > prefixStart)
        result.prefix = text.mid(prefixStart, location - prefixStart);
    const qint64 end = std::min<qint64>(location + length, text.size());
    const qint64 suffixLength = std::min<qint64>(text.size() - end, textAnchorLength);
    if (suffixLength > 0)
        result.suffix = text.mid(end, suffixLength);
    if (length > 0)
        result.selected = text.mid(location, length);
    return result;
}

std::optional<quint64> InternalEditorInsertionManager::windowNumber(const QWidget* editor)
{
    const QWidget* top = editor ? editor->window() : nullptr;
    if (!top || !top->isVisible() || !top->windowHandle())
        return std::nullopt;
    return quint64(top->windowHandle()->winId());
}

std::optional<InternalEditorContextSnapshot> InternalEditorInsertionManager::captureActiveContext()
{
    if (!isVenkalFrontmost())
        return std::nullopt;
    cleanupStaleEditors();
    QWidget* editor = resolvedCurrentEditor();
    if (!editor)
        return std::nullopt;
    const std::optional<quint64> window = windowNumber(editor);
    if (!window)
        return std::nullopt;
    activate(editor);
    const QString text = editorText(editor);
    const auto [rawLocation, rawLength] = editorSelection(editor);
    const auto [location, length] = clampedRange(text.size(), rawLocation, rawLength);
    const Anchors around = anchors(text, location, length);
    InternalEditorContextSnapshot snapshot;
    snapshot.editorID = editorIdentity(editor);
    snapshot.windowNumber = *window;
    if (QWidget* owner = inferredOwner(editor))
        snapshot.ownerID = editorIdentity(owner);
    snapshot.selectedLocation = location;
    snapshot.selectedLength = length;
    snapshot.prefixAnchor = around.prefix;
    snapshot.suffixAnchor = around.suffix;
    snapshot.selectedTextAnchor = around.selected;
    return snapshot;
}

bool InternalEditorInsertionManager::insert(const QString& text, const InternalEditorContextSnapshot& snapshot)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || !isVenkalFrontmost())
        return false;
    cleanupStaleEditors();
    const auto found = m_editors.constFind(snapshot.editorID);
    if (found == m_editors.cend() || !found->editor)
        return false;
    QWidget* editor = found->editor;
    if (windowNumber(editor) != snapshot.windowNumber)
        return false;
    QWidget* owner = inferredOwner(editor);
    const std::optional<quintptr> ownerID = owner ? std::optional<quintptr>(editorIdentity(owner)) : std::nullopt;
    if (ownerID != snapshot.ownerID)
        return false;
    const QString current = editorText(editor);
    const auto [location, length] = clampedRange(current.size(), snapshot.selectedLocation, snapshot.selectedLength);
    const Anchors now = anchors(current, location, length);
    const auto differ = [](const std::optional<QString>& recorded, const std::optional<QString>& seen) {
        return recorded && seen && *recorded != *seen;
    };
    if (differ(snapshot.prefixAnchor, now.prefix) || differ(snapshot.suffixAnchor, now.suffix)
        || differ(snapshot.selectedTextAnchor, now.selected))
        return false;
    if (!replaceEditorText(editor, location, length, trimmed))
        return false;
    activate(editor);
    return true;
}

VenkalTrackedTextEdit::VenkalTrackedTextEdit(QWidget* parent) : QTextEdit(parent) { }

void VenkalTrackedTextEdit::focusInEvent(QFocusEvent* event)
{
    QTextEdit::focusInEvent(event);
    InternalEditorInsertionManager::shared().activate(this);
}

} // namespace venkal

#include "moc_internal_editor_insertion_manager.cpp"
