#include "assistants/common-texts/common_text_single_line_field.h"

#include "app/design/controls/surfaces/venkal_control_look.h"
#include "insertion/writer/internal_editor_insertion_manager.h"

#include <QFocusEvent>

namespace venkal {

CommonTextSingleLineField::CommonTextSingleLineField(QWidget* owner, QWidget* parent)
    : QLineEdit(parent)
    , m_owner(owner)
{
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::medium, 14));
    applyTheme();
    VenkalControlLook::onAppearanceChange(this, [this] { applyTheme(); });
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_isApplyingProgrammaticChange)
            return;
        registerAsActiveEditor();
        emit edited(text);
    });
}

void CommonTextSingleLineField::applyTheme()
{
    QPalette palette = this->palette();
    const QColor text = VenkalControlLook::textPrimary();
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive }) {
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::WindowText, text);
    }
    palette.setColor(QPalette::Base, Qt::transparent);
    setPalette(palette);
}

void CommonTextSingleLineField::registerAsActiveEditor()
{
    InternalEditorInsertionManager& editors = InternalEditorInsertionManager::shared();
    editors.registerEditor(this, m_owner);
    editors.activate(this);
}

void CommonTextSingleLineField::setBoundText(const QString& value)
{
    // What the user is typing stays theirs until they leave the field.
    if (m_isEditing || text() == value)
        return;
    m_isApplyingProgrammaticChange = true;
    setText(value);
    m_isApplyingProgrammaticChange = false;
}

void CommonTextSingleLineField::focusInEvent(QFocusEvent* event)
{
    m_isEditing = true;
    registerAsActiveEditor();
    QLineEdit::focusInEvent(event);
}

void CommonTextSingleLineField::focusOutEvent(QFocusEvent* event)
{
    // A context menu over the field is part of the editing.
    if (event->reason() != Qt::PopupFocusReason)
        m_isEditing = false;
    QLineEdit::focusOutEvent(event);
}

} // namespace venkal

#include "moc_common_text_single_line_field.cpp"
