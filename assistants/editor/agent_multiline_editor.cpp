#include "assistants/editor/agent_multiline_editor.h"

#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/home/custom_assistant_save.h"
#include "app/shell/tarvo_palette.h"
#include "insertion/writer/internal_editor_insertion_manager.h"
#include "ui-kit/text/painted_text.h"

#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace venkal {

AgentMultilineEditor::AgentMultilineEditor(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setTabChangesFocus(true);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    document()->setDocumentMargin(0);
    setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::medium, 14));
    applyTheme();
    VenkalControlLook::onAppearanceChange(this, [this] { applyTheme(); });
    InternalEditorInsertionManager::shared().registerEditor(this);
    connect(this, &QPlainTextEdit::textChanged, this, &AgentMultilineEditor::capChange);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        if (!m_applying && hasFocus())
            markActive();
    });
}

void AgentMultilineEditor::applyTheme()
{
    QPalette palette = this->palette();
    const QColor text = VenkalControlLook::textPrimary();
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive }) {
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::Base, Qt::transparent);
        palette.setColor(group, QPalette::Window, Qt::transparent);
    }
    setPalette(palette);
    update();
}

void AgentMultilineEditor::setPlaceholder(const QString& placeholder)
{
    if (placeholder == m_placeholder)
        return;
    m_placeholder = placeholder;
    viewport()->update();
}

bool AgentMultilineEditor::showsPlaceholder() const { return m_accepted.trimmed().isEmpty(); }

void AgentMultilineEditor::setBoundText(const QString& text)
{
    if (toPlainText() == text) {
        m_accepted = text;
        return;
    }
    m_applying = true;
    setPlainText(text);
    m_accepted = text;
    m_applying = false;
    viewport()->update();
}

void AgentMultilineEditor::setMinimumFieldHeight(int height) { setMinimumHeight(height); }

void AgentMultilineEditor::markActive() { InternalEditorInsertionManager::shared().activate(this); }

// The change is already in the document: what it replaced is found against the text kept
// before it (the common head and tail), and an insertion that does not fit is cut back.
void AgentMultilineEditor::capChange()
{
    if (m_applying)
        return;
    const QString now = toPlainText();
    const QString before = m_accepted;
    const int limit = m_maxCharacters.value_or(0);
    const bool fits = limit <= 0 || custom_assistant_save::keptTextCharacters(now) <= limit;
    qsizetype head = 0;
    const qsizetype shorter = std::min(before.size(), now.size());
    while (head < shorter && before.at(head) == now.at(head))
        ++head;
    // Never split a surrogate pair or a character from its combining marks.
    while (head > 0 && head < now.size() && (now.at(head).isLowSurrogate() || now.at(head).isMark()))
        --head;
    qsizetype tail = 0;
    while (tail < shorter - head && before.at(before.size() - 1 - tail) == now.at(now.size() - 1 - tail))
        ++tail;
    const QString inserted = now.mid(head, now.size() - head - tail);
    const QString replaced = before.mid(head, before.size() - head - tail);
    if (fits || inserted.isEmpty()) {
        m_accepted = now;
        emit edited(now);
        markActive();
        viewport()->update();
        return;
    }
    const int room = limit - (custom_assistant_save::keptTextCharacters(before) - custom_assistant_save::keptTextCharacters(replaced));
    const QString kept = room >= 1 ? custom_assistant_save::keptTextPrefix(inserted, room) : QString();
    m_applying = true;
    QTextCursor cursor(document());
    cursor.setPosition(int(head));
    cursor.setPosition(int(head + inserted.size()), QTextCursor::KeepAnchor);
    if (kept.isEmpty() && room < 1) {
        // No room: the text as it was, the caret where the change began.
        cursor.insertText(replaced);
        QTextCursor caret = textCursor();
        caret.setPosition(int(head + replaced.size()));
        setTextCursor(caret);
    } else {
        cursor.insertText(kept);
        QTextCursor caret = textCursor();
        caret.setPosition(int(head + kept.size()));
        setTextCursor(caret);
    }
    m_applying = false;
    if (toPlainText() != before) {
        m_accepted = toPlainText();
        emit edited(m_accepted);
    }
    markActive();
    viewport()->update();
}

void AgentMultilineEditor::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    markActive();
}

void AgentMultilineEditor::paintEvent(QPaintEvent* event)
{
    QPlainTextEdit::paintEvent(event);
    if (!showsPlaceholder() || m_placeholder.isEmpty())
        return;
    QPainter painter(viewport());
    QColor colour = TarvoPalette::shared().current().textSecondary;
    colour.setAlphaF(colour.alphaF() * 0.8);
    painter.setPen(colour);
    painter.setFont(font());
    painted_text::draw(painter, viewport()->rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_placeholder);
}

} // namespace venkal

#include "moc_agent_multiline_editor.cpp"
