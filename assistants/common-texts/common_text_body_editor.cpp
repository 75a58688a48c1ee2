#include "assistants/common-texts/common_text_body_editor.h"

#include "app/design/controls/surfaces/venkal_control_look.h"
#include "insertion/writer/internal_editor_insertion_manager.h"

#include <QTextDocument>

namespace venkal {

CommonTextBodyEditor::CommonTextBodyEditor(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setTabChangesFocus(true);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    document()->setDocumentMargin(0);
    setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::medium, 14));
    applyTheme();
    VenkalControlLook::onAppearanceChange(this, [this] { applyTheme(); });
    InternalEditorInsertionManager::shared().registerEditor(this);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (m_isApplyingProgrammaticChange)
            return;
        emit edited(toPlainText());
    });
}

void CommonTextBodyEditor::applyTheme()
{
    QPalette palette = this->palette();
    const QColor text = VenkalControlLook::textPrimary();
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive })
        palette.setColor(group, QPalette::Text, text);
    palette.setColor(QPalette::Base, Qt::transparent);
    setPalette(palette);
}

void CommonTextBodyEditor::setBoundText(const QString& value)
{
    if (toPlainText() == value)
        return;
    m_isApplyingProgrammaticChange = true;
    setPlainText(value);
    m_isApplyingProgrammaticChange = false;
}

void CommonTextBodyEditor::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    InternalEditorInsertionManager::shared().activate(this);
}

} // namespace venkal

#include "moc_common_text_body_editor.cpp"
