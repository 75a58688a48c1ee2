#include "onboarding/profile/profile_single_line_field.h"

#include "app/design/controls/surfaces/venkal_control_look.h"
#include "insertion/writer/internal_editor_insertion_manager.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"

#include <QFocusEvent>
#include <QPainter>

namespace venkal {

ProfileSingleLineField::ProfileSingleLineField(QWidget* owner, QWidget* parent)
    : QLineEdit(parent)
    , m_owner(owner)
{
    setFrame(false);
    setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::medium, 14));
    setTextMargins(horizontalPadding, 0, horizontalPadding, 0);
    setFixedHeight(fieldHeight);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    applyColours();
    VenkalControlLook::onAppearanceChange(this, [this] { applyColours(); });
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_isApplyingProgrammaticChange)
            return;
        registerAsActiveEditor();
        emit edited(text);
    });
}

void ProfileSingleLineField::applyColours()
{
    QPalette palette = this->palette();
    const QColor text = VenkalControlLook::textPrimary();
    // The secondary text colour as it stands: faded further, the placeholder fell under the
    // contrast floor on the dark appearance's field (3.75:1).
    const QColor placeholder = VenkalControlLook::textSecondary();
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive }) {
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Highlight, VenkalControlLook::editableAccent());
        palette.setColor(group, QPalette::PlaceholderText, placeholder);
    }
    palette.setColor(QPalette::Base, Qt::transparent);
    setPalette(palette);
}

void ProfileSingleLineField::registerAsActiveEditor()
{
    InternalEditorInsertionManager& registry = InternalEditorInsertionManager::shared();
    registry.registerEditor(this, m_owner);
    registry.activate(this);
}

void ProfileSingleLineField::setBoundText(const QString& value)
{
    // What the user is typing is theirs until they leave the field.
    if (m_isEditing || text() == value)
        return;
    m_isApplyingProgrammaticChange = true;
    setText(value);
    m_isApplyingProgrammaticChange = false;
}

QSize ProfileSingleLineField::sizeHint() const
{
    return QSize(QLineEdit::sizeHint().width(), fieldHeight);
}

void ProfileSingleLineField::focusInEvent(QFocusEvent* event)
{
    m_isEditing = true;
    registerAsActiveEditor();
    QLineEdit::focusInEvent(event);
}

void ProfileSingleLineField::focusOutEvent(QFocusEvent* event)
{
    // A context menu over the field is part of the editing.
    if (event->reason() != Qt::PopupFocusReason)
        m_isEditing = false;
    QLineEdit::focusOutEvent(event);
}

void ProfileSingleLineField::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        paintRoundedSurface(painter, QRectF(rect()), 4.0, VenkalControlLook::inputSurface(),
            hasFocus() ? VenkalControlLook::editableAccent() : VenkalControlLook::inputOutline(), 1.0);
    }
    QLineEdit::paintEvent(event);
}

}  // namespace venkal

#include "moc_profile_single_line_field.cpp"
