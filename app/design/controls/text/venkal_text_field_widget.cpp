#include "app/design/controls/text/venkal_text_field_widget.h"

#include "app/design/controls/surfaces/venkal_control_look.h"
#include "ui-kit/surfaces/colour_contrast.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"

#include <QPainter>

#include <algorithm>

namespace venkal {

namespace {

// Qt's own selection is its light palette's blue under white words, which reads at 3.7 to 1: the
// selection keeps the white words every desktop selects with, on the appearance's accent deepened
// until they read.
void setSelectionColours(QPalette& palette) {
    const QColor words(Qt::white);
    const QColor fill = colour_contrast::legibleOn(VenkalControlLook::editableAccent(), words);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, fill);
        palette.setColor(group, QPalette::HighlightedText, words);
    }
}

void setSelectionColours(QWidget* input) {
    QPalette palette = input->palette();
    setSelectionColours(palette);
    input->setPalette(palette);
}

void setEditableColours(QWidget* input) {
    QPalette palette = input->palette();
    const QColor text = VenkalControlLook::textPrimary();
    // Qt's placeholder colour comes from the application's (light) palette: on a dark surface
    // it all but vanishes. The secondary text colour reads on every appearance's input surface.
    const QColor placeholder = VenkalControlLook::textSecondary();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::PlaceholderText, placeholder);
    }
    setSelectionColours(palette);
    palette.setColor(QPalette::Base, Qt::transparent);
    input->setPalette(palette);
}

}  // namespace

void applyVenkalEditableText(QWidget* input) {
    setEditableColours(input);
    VenkalControlLook::onAppearanceChange(input, [input] { setEditableColours(input); });
}

void applyVenkalSelectionColours(QWidget* text) {
    setSelectionColours(text);
    VenkalControlLook::onAppearanceChange(text, [text] { setSelectionColours(text); });
}

VenkalTextFieldWidget::VenkalTextFieldWidget(QWidget* parent) : QLineEdit(parent) {
    applyVenkalEditableText(this);
    setFrame(false);
    const int padding = static_cast<int>(VenkalTextFieldChromeModel::horizontalPadding);
    setTextMargins(padding, 0, padding, 0);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setMinimumHeight(static_cast<int>(VenkalTextFieldChromeModel::minimumHeight));
    setAttribute(Qt::WA_MacShowFocusRect, false);
}

VenkalTextFieldChromeModel VenkalTextFieldWidget::chrome() const {
    return VenkalTextFieldChromeModel{VenkalControlLook::isCreative()};
}

QSize VenkalTextFieldWidget::sizeHint() const {
    QSize size = QLineEdit::sizeHint();
    size.setHeight(std::max(size.height(), static_cast<int>(VenkalTextFieldChromeModel::minimumHeight)));
    return size;
}

QSize VenkalTextFieldWidget::minimumSizeHint() const {
    QSize size = QLineEdit::minimumSizeHint();
    size.setHeight(std::max(size.height(), static_cast<int>(VenkalTextFieldChromeModel::minimumHeight)));
    return size;
}

void VenkalTextFieldWidget::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        paintRoundedSurface(painter, QRectF(rect()), chrome().cornerRadius(), VenkalControlLook::inputSurface(),
                            VenkalControlLook::inputOutline(), VenkalTextFieldChromeModel::outlineWidth);
    }
    QLineEdit::paintEvent(event);
}

}  // namespace venkal

#include "moc_venkal_text_field_widget.cpp"
